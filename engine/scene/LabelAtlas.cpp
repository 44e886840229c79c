#include "engine/scene/LabelAtlas.h"

#include <new>

namespace engine {

LabelAtlas::LabelAtlas() = default;

LabelAtlas::~LabelAtlas() = default;

LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label) {
        label->autorelease();
    }
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // No texture atlas yet: the cells are not drawn.
    (void)texture;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label) {
    _string = label;
    setContentSize(Size(static_cast<float>(_string.size()) * static_cast<float>(_itemWidth),
                        static_cast<float>(_itemHeight)));
}

} // namespace engine
