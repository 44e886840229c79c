/*
 * Sets up and draws a node whose quads live in a texture atlas it holds a reference to.
 * initWithTexture has to succeed first, since draw returns at once without an atlas; it builds the
 * atlas, picks the blend function, counts the grid cells and chooses the shader. Colour is kept
 * twice: as the caller set it, and as the value handed to Node, which is scaled by opacity while
 * _isOpacityModifyRGB is on.
 */
#include "engine/scene/AtlasNode.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"

#include <new>

namespace engine {

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() {
    if (_textureAtlas) {
        _textureAtlas->release();
        _textureAtlas = nullptr;
    }
}

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender) {
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, itemsToRender)) {
        // Covers a failed allocation too, as deleting null does nothing. An atlas from an earlier
        // call stays in place, because it is released only once the new one is ready.
        delete atlas;
        return false;
    }
    if (_textureAtlas) {
        _textureAtlas->release();
    }
    // Takes over the reference that came with new, so there is no retain; the destructor releases
    // it.
    _textureAtlas = atlas;

    // Has to follow the assignment above, because it finds the texture through the atlas.
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();

    calculateMaxItems();
    _quadsToDraw = itemsToRender;

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (!texture) {
        _itemsPerColumn = 0;
        _itemsPerRow = 0;
        return;
    }
    const Size s = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // A zero item size would divide by zero: such a grid has no items.
    _itemsPerColumn = _itemHeight > 0 ? static_cast<int>(s.height / static_cast<float>(_itemHeight)) : 0;
    // The cast drops a partial cell: a texture 100 wide with items 32 wide gives 3 per row.
    _itemsPerRow = _itemWidth > 0 ? static_cast<int>(s.width / static_cast<float>(_itemWidth)) : 0;
}

void AtlasNode::updateAtlasValues() {}

// ---------------------------------------------------------------------------
// Texture and blending

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) {
        return;
    }
    _textureAtlas->setTexture(texture);
    // Picks the blend function to suit the new texture, replacing one set earlier through
    // setBlendFunc.
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
}

BlendFunc AtlasNode::getBlendFunc() const {
    return _blendFunc;
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void AtlasNode::setIgnoreContentScaleFactor(bool ignoreContentScaleFactor) {
    _ignoreContentScaleFactor = ignoreContentScaleFactor;
}

// ---------------------------------------------------------------------------
// Colour, with the RGB premultiplied by opacity when the texture is

const Color3B& AtlasNode::getColor() const {
    // While the flag is on, Node holds the darkened colour, so the caller's own value comes from
    // the separate copy.
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // The product is an int, so it cannot overflow the byte: 200 at opacity 128 gives 25600 /
        // 255, cut to 100.
        shown.r = static_cast<uint8_t>(shown.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(shown.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(shown.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    // Comes before setColor, which scales by the displayed opacity.
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) {
        // Copied: setColor overwrites the field the reference would point at.
        const Color3B color = _colorUnmodified;
        setColor(color);
    }
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // Read under the old flag, which decides where getColor looks, and copied because setColor
    // overwrites both sources.
    const Color3B oldColor = getColor();
    _isOpacityModifyRGB = value;
    setColor(oldColor);
}

bool AtlasNode::isOpacityModifyRGB() const {
    return _isOpacityModifyRGB;
}

// ---------------------------------------------------------------------------
// Drawing

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas) {
        return;
    }
    // Never more than the atlas holds: a subclass may set a larger count.
    ssize_t quads = _quadsToDraw;
    if (quads > _textureAtlas->getCapacity()) {
        quads = _textureAtlas->getCapacity();
    }
    if (quads < 0) {
        quads = 0;
    }
    // The command is a member because the renderer is given its address, which must stay valid
    // after draw returns.
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture(), getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), quads, transform, flags);
    renderer->addCommand(&_quadCommand);
}

} // namespace engine
