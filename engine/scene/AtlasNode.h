#pragma once

#include "engine/foundation/Types.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <sys/types.h>

namespace engine {

class Renderer;
class TextureAtlas;

// A node that draws cells of a grid-cut texture through its own texture
// atlas: the texture is divided into equal items, and a subclass fills the
// atlas with one quad per item to show (updateAtlasValues). The node keeps
// the grid, colour and opacity (premultiplied when the texture is) and draws
// the first quadsToDraw quads with one quad command.
class AtlasNode : public Node, public TextureProtocol {
public:
    ~AtlasNode() override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    // Fills the atlas quads; nothing in this class.
    virtual void updateAtlasValues();

    // TextureProtocol
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    BlendFunc getBlendFunc() const override;

    // False when the atlas cannot be made (for instance a negative count or
    // one beyond the atlas's limit).
    bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

    ssize_t getQuadsToDraw() const { return _quadsToDraw; }

    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

    // Cells in pixels, whatever the content scale factor (used by the next
    // calculateMaxItems).
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor);
    bool isIgnoreContentScaleFactor() const { return _ignoreContentScaleFactor; }

protected:
    AtlasNode();

    // Items per row and column from the texture's size and the item size.
    void calculateMaxItems();
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B::WHITE;
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

} // namespace engine
