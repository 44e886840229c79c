/*
 * Routes a picture name to the file or sprite-frame loader of a renderer by its resource type, and
 * gives a widget that has no size yet the size of its picture.
 */
#include "engine/ui/WidgetPictures.h"

#include "engine/scene/Sprite.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {
namespace ui {

void initPicture(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    if (name.empty()) {
        return;
    }
    switch (type) {
    case Widget::TextureResType::LOCAL: renderer->initWithFile(name); break;
    case Widget::TextureResType::PLIST: renderer->initWithSpriteFrameName(name); break;
    default: break;
    }
}

// Unlike initPicture, this hands an empty name on to the sprite as it is.
void setPicture(Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    switch (type) {
    case Widget::TextureResType::LOCAL: renderer->setTexture(name); break;
    case Widget::TextureResType::PLIST: renderer->setSpriteFrame(name); break;
    default: break;
    }
}

void adoptPictureSize(Widget* widget, Size* customSize, const Size& pictureSize) {
    // A size of 0x0 with a 64x32 picture becomes 64x32; a size of 100x50 stays.
    if (!widget->isIgnoreSize() && customSize->equals(Size::ZERO)) {
        *customSize = pictureSize;
    }
}

} // namespace ui
} // namespace engine
