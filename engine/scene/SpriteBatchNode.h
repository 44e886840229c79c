#pragma once

#include "engine/foundation/Types.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace engine {

class Renderer;
class Sprite;
class TextureAtlas;

// Draws any number of sprites sharing one texture with a single batch
// command. The sprite children (and their sprite children, to any depth) do
// not draw themselves: each keeps one quad in this node's texture atlas, and
// the quads are kept in the order the node tree would draw them.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    // Capacity used when none (0 or less) is given.
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    // A new autoreleased batch node drawing from texture, or null when the
    // texture is null or the atlas cannot be made.
    static SpriteBatchNode* create(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;
    std::string getDescription() const override;

    // Only sprites may be added: any other node is refused with a log line.
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::draw;
    using Node::visit;
    bool init() override;

    // TextureProtocol
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    BlendFunc getBlendFunc() const override;

    virtual bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    virtual bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

    // Every batched sprite in atlas order: descendant i has atlas index i.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Puts the sprite (and its sprite children, recursively) into the atlas
    // at the end of the descendants. The sprite is expected to be, or about to
    // become, a child of this node or of one of its batched sprites. When the
    // atlas is full and cannot grow the sprite is not batched (log line).
    void appendChild(Sprite* sprite);
    // Takes the sprite's quad (and its children's, recursively) out of the
    // atlas and returns the sprite to drawing itself. A sprite that is not
    // batched by this node, or whose atlas index is out of range, is left
    // alone (log line).
    void removeSpriteFromAtlas(Sprite* sprite);
    // Sets the reorder flag; batched sprites call it when their children
    // change order.
    void reorderBatch(bool reorder);

    // Puts a sprite's quad into the atlas at index without adding the sprite
    // to the node tree (labels use this). The descendants are not changed.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // Grows the atlas to hold capacity quads; never shrinks.
    void reserveCapacity(ssize_t capacity);

protected:
    SpriteBatchNode();

    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);
    void updateBlendFunc();
    // Grows the atlas by the growth rule; false when it cannot.
    bool increaseAtlasCapacity();
    // The child as a sprite this node can batch: a sprite without a parent
    // whose subtree fits in the atlas; else null, with a log line.
    Sprite* acceptableChild(Node* child) const;
    // Whether sprite is batched by this node at a valid atlas index.
    bool ownsAtlasSlot(const Sprite* sprite) const;

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

} // namespace engine
