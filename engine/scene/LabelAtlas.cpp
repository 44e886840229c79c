/*
 * Draws a string from a texture that holds equal-sized glyph cells in a grid, with one quad in the
 * inherited texture atlas per byte of the string. Setting a string makes room in the atlas,
 * rebuilds the quads and then updates the content size and the quad count. A colour change
 * rewrites only the vertex colours of the quads already built. Both paths take the tint from the
 * displayed colour and opacity, so new text keeps the current tint.
 */
#include "engine/scene/LabelAtlas.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

#include <new>

namespace engine {

LabelAtlas::LabelAtlas() = default;

LabelAtlas::~LabelAtlas() = default;

// Returns an autoreleased label with no texture or text yet, or null when allocation fails;
// initWithString must follow.
LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label) {
        label->autorelease();
    }
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size()))) {
        return false;
    }
    // Has to be set before setString, which subtracts it from each byte to find the glyph cell.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label) {
    const auto len = static_cast<ssize_t>(label.size());
    // Room comes first, because updateAtlasValues writes nothing when the string exceeds the
    // capacity.
    if (_textureAtlas && len > _textureAtlas->getCapacity()) {
        _textureAtlas->resizeCapacity(len);
    }
    _string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(len * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = len;
}

void LabelAtlas::updateAtlasValues() {
    // A zero row length would cause a division by zero in the cell lookup below.
    if (_itemsPerRow == 0 || !_textureAtlas) {
        return;
    }
    const auto n = static_cast<ssize_t>(_string.size());
    if (n > _textureAtlas->getCapacity()) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture) {
        return;
    }
    // Texture coordinates are measured in pixels, vertices in unscaled units. At scale 2 a 16-wide
    // item spans 32 pixels, so column 3 of a 256-pixel texture runs from 0.375 to 0.5.
    float itemWidthInPixels = static_cast<float>(_itemWidth);
    float itemHeightInPixels = static_cast<float>(_itemHeight);
    if (!_ignoreContentScaleFactor) {
        const float scale = startedEngineServices().contentScale;
        itemWidthInPixels *= scale;
        itemHeightInPixels *= scale;
    }
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const auto itemWidth = static_cast<float>(_itemWidth);
    const auto itemHeight = static_cast<float>(_itemHeight);

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < n; ++i) {
        // The unsigned cast keeps bytes above 127 positive, and the wrap brings the cell into
        // 0..255. With start 48 and 10 items per row, byte 55 gives cell 7 (row 0, column 7),
        // while a space (32) gives -16, hence cell 240 in row 24.
        const int index = (static_cast<unsigned char>(_string[i]) - _mapStartChar) % 256;
        const int cell = index < 0 ? index + 256 : index;
        const int row = cell / _itemsPerRow;
        const int column = cell % _itemsPerRow;
        V3F_C4B_T2F_Quad& quad = quads[i];
        const float x = static_cast<float>(i) * itemWidth;
        if (row >= _itemsPerColumn) {
            // No glyph for this byte (the statistics text has spaces): an empty cell.
            quad = V3F_C4B_T2F_Quad();
            // All four corners coincide, so the cell has no area; updateColor recognises it by
            // this.
            quad.tl.vertices = quad.tr.vertices = quad.bl.vertices = quad.br.vertices = Vec3(x, 0.0f, 0.0f);
            quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = Color4B(0, 0, 0, 0);
            continue;
        }
        const float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);

        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x + itemWidth, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x, itemHeight, 0.0f);
        quad.tr.vertices = Vec3(x + itemWidth, itemHeight, 0.0f);

        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    }
    if (n > 0) {
        _textureAtlas->setDirty(true);
        // The total only grows here: going from 3 to 5 quads adds 2, while a shorter string lowers
        // just _quadsToDraw.
        const ssize_t totalQuads = _textureAtlas->getTotalQuads();
        if (n > totalQuads) {
            _textureAtlas->increaseTotalQuadsWith(n - totalQuads);
        }
    }
}

void LabelAtlas::updateColor() {
    if (!_textureAtlas) {
        return;
    }
    // With opacity modifying RGB the atlas node keeps its colour multiplied
    // by the opacity already: it is not multiplied twice.
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    // Bounded by the capacity as well, since the string may be longer than the quad buffer.
    const auto n = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    for (ssize_t i = 0; i < n; ++i) {
        // Empty cells stay transparent.
        if (quads[i].tl.vertices == quads[i].br.vertices) {
            continue;
        }
        quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
        _textureAtlas->updateQuad(&quads[i], i);
    }
}

std::string LabelAtlas::getDescription() const {
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

} // namespace engine
