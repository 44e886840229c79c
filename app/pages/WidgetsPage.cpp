// The widgets page: a clipping panel whose pictures are placed by a column
// and a relative layout; pressing one darkens it while the finger stays on
// it, releasing it inside gives it focus, drawn as an outline.
#include "app/pages/WidgetsPage.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "app/DemoPages.h"

#include "engine/director/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"

#include <new>

namespace demo {

using namespace engine;
using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;

namespace {

const Color4F kOutline(1.0f, 0.85f, 0.1f, 1.0f);

} // namespace

PictureWidget* PictureWidget::create(const std::string& frameName) {
    auto* widget = new (std::nothrow) PictureWidget(frameName);
    // init() can succeed although the sprite frame is unknown, so _picture is checked as well. A
    // widget without its picture is deleted and the caller gets null.
    if (widget && widget->init() && widget->_picture) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

// The picture lies below the widget's ordinary content (-1) and the outline above it (1). A
// missing outline is tolerated here and in adaptRenderers, whereas a missing picture makes
// create() fail.
void PictureWidget::initRenderer() {
    _picture = Sprite::createWithSpriteFrameName(_frameName);
    if (_picture) {
        addProtectedChild(_picture, -1, -1);
    }
    _outline = DrawNode::create(3.0f);
    if (_outline) {
        addProtectedChild(_outline, 1, -1);
    }
}

Size PictureWidget::getVirtualRendererSize() const {
    return _picture ? _picture->getContentSize() : Size::ZERO;
}

void PictureWidget::onPressStateChangedToNormal() {
    if (_picture) {
        _picture->setColor(Color3B::WHITE);
        _picture->setScale(1.0f);
    }
}

void PictureWidget::onPressStateChangedToPressed() {
    if (_picture) {
        // The tint multiplies the picture's colours, so red and green fall to about 43% (110 of
        // 255). The scale is set on the sprite and not on the widget, so the widget's own size
        // stays the same while pressed.
        _picture->setColor(Color3B(110, 110, 130));
        _picture->setScale(0.92f);
    }
}

// Refits the picture and the outline to the size and the focus.
void PictureWidget::adaptRenderers() {
    const Size size = getContentSize();
    if (_picture) {
        _picture->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
    }
    // The outline is redrawn only when the focus or the size differs from what was last drawn, and
    // both remembered values are updated together. Losing focus clears the drawing and adds
    // nothing. For a focused 40 by 40 widget the corners run from (-2, -2) to (42, 42), just
    // outside the picture.
    if (_outline && (_outlined != isFocused() || !_outlinedSize.equals(size))) {
        _outlined = isFocused();
        _outlinedSize = size;
        _outline->clear();
        if (_outlined) {
            const Vec2 corners[4] = {Vec2(-2, -2), Vec2(size.width + 2, -2), Vec2(size.width + 2, size.height + 2),
                                     Vec2(-2, size.height + 2)};
            _outline->drawPolygon(corners, 4, Color4F(0, 0, 0, 0), 2.0f, kOutline);
        }
    }
}

WidgetsPage* WidgetsPage::create(const std::string& assetDir) {
    return autoreleasedIfInitialised(new (std::nothrow) WidgetsPage(),
                                     [&](WidgetsPage* page) { return page->initWithAssets(assetDir); });
}

// Returns null, with nothing added to the parent or to _pictures, when the frame is missing;
// callers skip that picture. The frame name becomes the widget's name, so the star and the ball,
// used in both layouts, share names across them.
PictureWidget* WidgetsPage::picture(const std::string& frame, Layout* parent) {
    PictureWidget* widget = PictureWidget::create(frame);
    if (!widget) {
        return nullptr;
    }
    widget->setName(frame);
    widget->setTouchEnabled(true);
    parent->addChild(widget);
    _pictures.push_back(widget);
    return widget;
}

bool WidgetsPage::initWithAssets(const std::string& assetDir) {
    if (!Scene::init()) {
        return false;
    }
    // The frames must be in the shared cache before a picture is made, since PictureWidget looks
    // them up by name. Finding one known frame afterwards serves as the test that the sheet was
    // loaded.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(assetDir + "/demo-f0.plist");
    if (!SpriteFrameCache::getInstance()->getSpriteFrameByName("f0/ball.png")) {
        log("engine-demo: the sprite sheet demo-f0.plist is not in %s", assetDir.c_str());
        return false;
    }
    const Size win = Director::getInstance()->getWinSize();

    _panel = Layout::create();
    _panel->setContentSize(Size(win.width * 0.7f, win.height * 0.6f));
    _panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _panel->setPosition(Vec2(win.width / 2.0f, win.height / 2.0f));
    _panel->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    _panel->setBackGroundColor(Color3B(40, 90, 170), Color3B(20, 30, 70));
    // Clipping is what cuts off the pictures that run past the panel's edges; without it they
    // would be drawn over the background around it.
    _panel->setClippingEnabled(true);
    addChild(_panel);
    const Size panel = _panel->getContentSize();

    // A column taller than the panel: its last picture is cut off at the bottom.
    _column = Layout::create();
    // The type is set before pictures are added because the unchecked cast below expects their
    // layout parameters to be linear ones. The relative layout further down depends on the same
    // order.
    _column->setLayoutType(Layout::Type::VERTICAL);
    _column->setContentSize(Size(80.0f, panel.height));
    _column->setPosition(Vec2(12.0f, 0.0f));
    _panel->addChild(_column);
    for (const char* frame : {"f0/ball.png", "f0/star.png", "f0/spinner-01.png", "f0/tile-1.png"}) {
        if (PictureWidget* widget = picture(frame, _column)) {
            auto* parameter = static_cast<LinearLayoutParameter*>(widget->getLayoutParameter());
            parameter->setGravity(LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);
            // The margins run left, top, right, bottom, so neighbouring pictures are 14 apart: 4
            // below one and 10 above the next.
            parameter->setMargin(Margin(0.0f, 10.0f, 0.0f, 4.0f));
        }
    }

    // Pictures placed around a centred star; the last one runs past the right edge.
    _relative = Layout::create();
    _relative->setLayoutType(Layout::Type::RELATIVE);
    // The column ends at 12 + 80 = 92, and this layout starts 12 further right, at 104, and takes
    // the remaining width. A window 800 wide gives a panel of 560 and 456 here.
    _relative->setContentSize(Size(panel.width - 104.0f, panel.height));
    _relative->setPosition(Vec2(104.0f, 0.0f));
    _panel->addChild(_relative);
    struct Placement {
        const char* frame;
        RelativeLayoutParameter::RelativeAlign align;
        const char* relativeTo;
        Margin margin;
    };
    using Align = RelativeLayoutParameter::RelativeAlign;
    // The ball and the spinner are placed against the star through its frame name, 12 to its left
    // and 8 above it. The negative right margin of the last entry pushes it 30 past the layout's
    // right edge, which is also the panel's.
    const Placement placements[] = {
        {"f0/star.png", Align::CENTER_IN_PARENT, "", Margin()},
        {"f0/ball.png", Align::LOCATION_LEFT_OF_CENTER, "f0/star.png", Margin(0, 0, 12, 0)},
        {"f0/spinner-02.png", Align::LOCATION_ABOVE_CENTER, "f0/star.png", Margin(0, 0, 0, 8)},
        {"f0/tile-2.png", Align::PARENT_RIGHT_BOTTOM, "", Margin(0, 0, -30, 10)},
    };
    for (const Placement& p : placements) {
        if (PictureWidget* widget = picture(p.frame, _relative)) {
            auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
            parameter->setAlign(p.align);
            // Registers the picture under its frame name, the name by which the relativeTo entries
            // refer to it.
            parameter->setRelativeName(p.frame);
            parameter->setRelativeToWidgetName(p.relativeTo);
            parameter->setMargin(p.margin);
        }
    }
    return true;
}

engine::Scene* createWidgetsPage(const PageContext& context) {
    return WidgetsPage::create(context.assetDir);
}

} // namespace demo
