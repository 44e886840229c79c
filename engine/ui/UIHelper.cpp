/*
 * Answers small questions for the widgets: finding one by tag, cutting text by characters, laying
 * out children, and fitting or converting rectangles. The functions keep no state between calls,
 * and those that take a pointer accept null and then do nothing or return an empty result.
 */
#include "engine/ui/UIHelper.h"

#include "engine/foundation/StringUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/shell/GLView.h"
#include "engine/ui/LayoutComponent.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

Widget* Helper::seekWidgetByActionTag(Widget* root, int tag) {
    if (!root) {
        return nullptr;
    }
    if (root->getActionTag() == tag) {
        return root;
    }
    for (Node* child : root->getChildren()) {
        // A child that is no widget casts to null, which the recursive call answers with null, so
        // widgets below a plain node are not found.
        if (Widget* found = seekWidgetByActionTag(dynamic_cast<Widget*>(child), tag)) {
            return found;
        }
    }
    return nullptr;
}

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length) {
    std::u32string utf32;
    // The size check must come before substr, which throws for a start beyond the end. A start
    // equal to the size passes and gives an empty string; a length past the end is cut. With
    // "héllo", start 1 and length 3 give "éll".
    if (!StringUtils::UTF8ToUTF32(str, utf32) || utf32.size() < start) {
        return std::string();
    }
    std::string result;
    if (!StringUtils::UTF32ToUTF8(utf32.substr(start, length), result)) {
        return std::string();
    }
    return result;
}

void Helper::doLayout(Node* node) {
    if (!node) {
        return;
    }
    for (Node* child : node->getChildren()) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME));
        if (component && child->getParent()) {
            component->refreshLayout();
        }
    }
}

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize) {
    float x = capInsets.origin.x;
    float y = capInsets.origin.y;
    float width = capInsets.size.width;
    float height = capInsets.size.height;
    // Each axis is judged alone: insets 50 wide on a picture 30 wide become x 15, width 1, while a
    // fitting height stays as it was.
    if (textureSize.width < width) {
        x = textureSize.width / 2.0f;
        width = textureSize.width > 0.0f ? 1.0f : 0.0f;
    }
    if (textureSize.height < height) {
        y = textureSize.height / 2.0f;
        height = textureSize.height > 0.0f ? 1.0f : 0.0f;
    }
    return Rect(x, y, width, height);
}

Rect Helper::convertBoundingBoxToScreen(Node* node) {
    const EngineServices& engine = services();
    GLView* view = engine.glView;
    if (!node || !view) {
        return Rect::ZERO;
    }
    const Size frame = view->getFrameSize();
    const Size win = engine.winSize;
    const float sx = view->getScaleX();
    const float sy = view->getScaleY();
    const Size size = node->getContentSize();
    const Vec2 a = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 b = node->convertToWorldSpace(Vec2(size.width, size.height));
    // World y grows upwards, so the top edge comes from b. With a frame of 800x600, a window of
    // 400x300, scale 2, a (100, 50) and b (200, 100), the result is x 200, y 400, width 200,
    // height 100.
    return Rect(frame.width / 2.0f + (a.x - win.width / 2.0f) * sx,
                frame.height / 2.0f - (b.y - win.height / 2.0f) * sy, (b.x - a.x) * sx, (b.y - a.y) * sy);
}

} // namespace ui
} // namespace engine
