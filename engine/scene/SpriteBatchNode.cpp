/*
 * Draws a tree of sprites that share one texture with a single batch command, by keeping their
 * quads in one atlas. Adding a child puts it in the node tree, then appends it and its sprite
 * descendants to the atlas and to _descendants, a flat list in which a sprite's place normally
 * equals its atlas index. Removal closes the gap in both. A visit first sorts atlas and list into
 * z order if _reorderChildDirty is set, then has the children update their quads and queues the
 * command. Atlas, list and stored indices must change together, or a sprite would write over
 * another's quad.
 */
#include "engine/scene/SpriteBatchNode.h"

#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {

// The quads the sprite and its sprite descendants need in the atlas.
ssize_t quadsNeededFor(Sprite* sprite) {
    // Starts at one for the sprite itself. A sprite with two sprite children, one of which has a
    // sprite child of its own, gives 4. Sprites below a non-sprite child are not counted, which
    // matches the way appendChild descends.
    ssize_t count = 1;
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            count += quadsNeededFor(childSprite);
        }
    }
    return count;
}

} // namespace

SpriteBatchNode* SpriteBatchNode::create(Texture2D* texture, ssize_t capacity) {
    auto* batchNode = new (std::nothrow) SpriteBatchNode();
    if (batchNode && batchNode->initWithTexture(texture, capacity)) {
        batchNode->autorelease();
        return batchNode;
    }
    // Reached with a null pointer or a half-initialised node; the destructor copes with an atlas
    // that was never made.
    delete batchNode;
    return nullptr;
}

SpriteBatchNode::SpriteBatchNode() = default;

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites may outlive this node (someone else holds them): they must not
    // keep pointing at the atlas released here.
    for (Sprite* sprite : _descendants) {
        // A listed sprite that has since been given another batch node must keep that one, so the
        // link is cut just where it still leads here.
        if (sprite->getBatchNode() == this) {
            sprite->setBatchNode(nullptr);
        }
    }
    _descendants.clear();
    if (_textureAtlas) {
        _textureAtlas->release();
        _textureAtlas = nullptr;
    }
}

// Returns false for a null texture or a failed atlas; a capacity of zero or less means the
// default. The new atlas is complete before the old one is released, so a failure leaves the old
// atlas in place.
bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!texture) {
        return false;
    }
    if (capacity <= 0) {
        capacity = DEFAULT_CAPACITY;
    }
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                  : BlendFunc::ALPHA_NON_PREMULTIPLIED;

    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        delete atlas;
        return false;
    }
    if (_textureAtlas) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;

    updateBlendFunc();

    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));

    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    Texture2D* texture = services().textureCache->addImage(fileImage);
    // If the load yields no texture, the null check in initWithTexture turns that into a false
    // result.
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::init() {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return false;
    }
    texture->autorelease();
    // The empty texture still gives the node an atlas, which setTexture needs in order to do
    // anything; the capacity 0 selects the default.
    return initWithTexture(texture, 0);
}

std::string SpriteBatchNode::getDescription() const {
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

// ---------------------------------------------------------------------------
// Texture and blending

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) {
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    // Texture coordinates are fractions of the atlas texture's size.
    for (Sprite* sprite : _descendants) {
        // Dirty also marks the texture coordinates for a rebuild, which a move alone would not do.
        // A rectangle 32 wide covers 0.5 of a texture 64 wide but 0.25 of one 128 wide, so the old
        // coordinates would show the wrong area.
        sprite->setDirty(true);
    }
}

void SpriteBatchNode::setBlendFunc(const BlendFunc& blendFunc) {
    // Lasts until updateBlendFunc runs again: a later setTexture replaces this value with the one
    // that suits the new texture.
    _blendFunc = blendFunc;
}

BlendFunc SpriteBatchNode::getBlendFunc() const {
    return _blendFunc;
}

void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    // A missing texture takes the non-premultiplied branch. The blend function and the opacity
    // flag are set as a pair, since colours must be multiplied by opacity exactly when the
    // blending expects premultiplied input.
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---------------------------------------------------------------------------
// Children

Sprite* SpriteBatchNode::acceptableChild(Node* child) const {
    if (!child) {
        return nullptr;
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode::addChild: only sprites can be added to a batch node; child ignored");
        return nullptr;
    }
    if (sprite->getParent()) {
        log("SpriteBatchNode::addChild: the sprite already has a parent; child ignored");
        return nullptr;
    }
    // The whole subtree is counted against the atlas's upper limit, not its present capacity,
    // because appendChild can still grow the atlas.
    if (!_textureAtlas ||
        _textureAtlas->getTotalQuads() + quadsNeededFor(sprite) > TextureAtlas::MAX_CAPACITY) {
        log("SpriteBatchNode::addChild: the atlas cannot hold more quads; child ignored");
        return nullptr;
    }
    return sprite;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    if (Sprite* sprite = acceptableChild(child)) {
        // The node tree comes first, then the atlas. The new quads go to the end whatever the z
        // order; the next sort moves them to their place.
        Node::addChild(child, zOrder, tag);
        appendChild(sprite);
    }
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    if (Sprite* sprite = acceptableChild(child)) {
        Node::addChild(child, zOrder, name);
        appendChild(sprite);
    }
}

// Capacity 29 grows to 30 * 4 / 3 = 40. The added one matters for small atlases: without it,
// integer division would leave 2 at 8 / 3 = 2 for ever. Returns false at the limit or when the
// resize fails.
bool SpriteBatchNode::increaseAtlasCapacity() {
    const ssize_t capacity = _textureAtlas->getCapacity();
    if (capacity >= TextureAtlas::MAX_CAPACITY) {
        return false;
    }
    // Grow by a third so that appends stay amortised; the last step is cut at
    // the atlas's limit so every slot up to it can be used.
    const ssize_t grown = std::min<ssize_t>((capacity + 1) * 4 / 3, TextureAtlas::MAX_CAPACITY);
    return _textureAtlas->resizeCapacity(grown);
}

// Adds the sprite before its children, depth first. If the atlas cannot grow, it returns before
// touching the sprite, and the children below are not batched either.
void SpriteBatchNode::appendChild(Sprite* sprite) {
    if (!sprite || !_textureAtlas) {
        return;
    }
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity() && !increaseAtlasCapacity()) {
        log("SpriteBatchNode::appendChild: the atlas cannot grow beyond %ld quads; sprite not batched",
            static_cast<long>(_textureAtlas->getCapacity()));
        return;
    }
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    // The quad inserted below is whatever the sprite holds now; being dirty makes the next update
    // rewrite it for its place in this batch.
    sprite->setDirty(true);

    _descendants.push_back(sprite);
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            appendChild(childSprite);
        }
    }
}

// The test to pass before using a sprite's atlas index: the batch link alone is not enough, since
// the index may be -1 or beyond the quads in use. Null gives false.
bool SpriteBatchNode::ownsAtlasSlot(const Sprite* sprite) const {
    if (!sprite || sprite->getBatchNode() != this || !_textureAtlas) {
        return false;
    }
    const ssize_t index = sprite->getAtlasIndex();
    return index >= 0 && index < _textureAtlas->getTotalQuads();
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (!ownsAtlasSlot(sprite)) {
        if (sprite) {
            log("SpriteBatchNode::removeSpriteFromAtlas: the sprite has no quad in this batch node; ignored");
        }
        return;
    }
    // Read before the batch link is cut, because the list lookup below still needs it.
    const ssize_t index = sprite->getAtlasIndex();
    _textureAtlas->removeQuadAtIndex(index);
    sprite->setBatchNode(nullptr);

    // The sprite's atlas index is its place in the list unless it was put in
    // by insertQuadFromSprite; look further only then.
    auto it = _descendants.end();
    if (index < static_cast<ssize_t>(_descendants.size()) &&
        _descendants[static_cast<size_t>(index)] == sprite) {
        it = _descendants.begin() + index;
    } else {
        it = std::find(_descendants.begin(), _descendants.end(), sprite);
    }
    if (it != _descendants.end()) {
        // Sprites behind the removed one follow their quads down by one: with A, B, C at 0, 1, 2,
        // removing A leaves B at 0 and C at 1. This must precede the recursion, which reads the
        // children's indices afresh.
        for (auto later = it + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }

    for (Node* child : sprite->getChildren()) {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        // A child that never got a quad (the atlas was full) has nothing to take out.
        if (ownsAtlasSlot(childSprite)) {
            removeSpriteFromAtlas(childSprite);
        }
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child) {
        return;
    }
    if (child->getParent() != this) {
        log("SpriteBatchNode::removeChild: not a child of this batch node; ignored");
        return;
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    // The quad goes while the sprite is certain to exist, as Node's removeChild may drop the last
    // reference. A child without a slot skips this step but still leaves the node tree.
    if (ownsAtlasSlot(sprite)) {
        removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Links are cut before Node lets go of the children, while the listed pointers are still
    // valid. Clearing everything at once also avoids shifting the indices for each sprite.
    for (Sprite* sprite : _descendants) {
        if (sprite->getBatchNode() == this) {
            sprite->setBatchNode(nullptr);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas) {
        _textureAtlas->removeAllQuads();
    }
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
    if (!child || child->getParent() != this) {
        return;
    }
    // An unchanged z order returns early and so causes no new sort.
    if (zOrder == child->getLocalZOrder()) {
        return;
    }
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::reorderBatch(bool reorder) {
    // sortAllChildren does nothing while this flag is false. Passing true requests a new atlas
    // order at the next sort; passing false drops a pending one.
    _reorderChildDirty = reorder;
}

// ---------------------------------------------------------------------------
// Atlas order

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    Node::sortAllChildren();
    if (!_children.empty()) {
        // Each child's own list must be in order before indices are handed out, because
        // updateAtlasIndex relies on negative z orders coming first.
        for (Node* child : _children) {
            child->sortAllChildren();
        }
        ssize_t index = 0;
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                updateAtlasIndex(sprite, &index);
            }
        }
    }
    _reorderChildDirty = false;
}

// Gives the subtree consecutive slots from *curIndex in drawing order: children with negative z,
// the sprite, then the rest. With A at 0 and its child B (z -1) at 1, B is assigned 0 and swaps
// with A, which moves to 1; A's own turn then finds it already in place. Slots below *curIndex are
// final.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex) {
    // A sprite without a quad here (never batched, or taken out) has no place
    // in the atlas order, and neither have its children.
    if (!ownsAtlasSlot(sprite)) {
        return;
    }
    auto assign = [this, curIndex](Sprite* s) {
        const ssize_t oldIndex = s->getAtlasIndex();
        s->setAtlasIndex(*curIndex);
        if (oldIndex != *curIndex) {
            swap(oldIndex, *curIndex);
        }
        ++*curIndex;
    };

    auto& children = sprite->getChildren();
    if (children.empty()) {
        assign(sprite);
        return;
    }

    bool assigned = false;
    // In a sorted list a first child at zero or above means that no child belongs behind the
    // sprite.
    if (children.at(0)->getLocalZOrder() >= 0) {
        assign(sprite);
        assigned = true;
    }
    for (Node* child : children) {
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (!childSprite) {
            continue;
        }
        // The first sprite child at zero or above marks the point where the parent's own quad
        // belongs.
        if (!assigned && childSprite->getLocalZOrder() >= 0) {
            assign(sprite);
            assigned = true;
        }
        updateAtlasIndex(childSprite, curIndex);
    }
    // All sprite children were behind the parent, so it takes the last slot of its subtree.
    if (!assigned) {
        assign(sprite);
    }
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    // Quads put in by insertQuadFromSprite are not in the list, so the two lengths can differ; the
    // smaller one bounds both accesses.
    const ssize_t count = std::min(static_cast<ssize_t>(_descendants.size()), _textureAtlas->getTotalQuads());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) {
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Updates just the displaced sprite, as the caller has already stored the new index in the
    // other. This must come before the list entries change places, or it would reach the wrong
    // sprite.
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// ---------------------------------------------------------------------------
// Drawing

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // Must precede draw, whose walk has the sprites write to their atlas indices. A hidden node
    // returns above and keeps its sort pending.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera()) {
        return;
    }
    MatrixStack* matrices = services().matrixStack;
    matrices->push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    matrices->pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0) {
        return;
    }
    // The walk meets the sprites in atlas order: loading a few of them ahead
    // keeps several sprites' memory traffic in flight instead of one at a time.
    constexpr size_t kAhead = 12;
    const size_t total = _descendants.size();
    size_t ahead = 0;
    for (; ahead < std::min(kAhead, total); ++ahead) {
        _descendants[ahead]->prefetchForUpdate();
    }
    for (Node* child : _children) {
        // With 100 childless sprites, 0 to 11 are loaded before the loop and number 12 just before
        // child 0 is updated. The window moves one sprite per direct child; it is only a hint and
        // does not affect the result.
        if (ahead < total) {
            _descendants[ahead++]->prefetchForUpdate();
        }
        child->updateTransform();
    }
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    // The renderer receives a pointer to a member, so this node must stay alive until the command
    // has been processed.
    renderer->addCommand(&_batchCommand);
}

// ---------------------------------------------------------------------------
// Quads outside the node tree

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (!sprite || !_textureAtlas || index < 0) {
        return;
    }
    // Needs both the index within capacity and a free slot for the insertion. For index 40 and
    // capacity 29 it grows twice: to 40, which is still too small, then to 54.
    while (index >= _textureAtlas->getCapacity() ||
           _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            log("SpriteBatchNode::insertQuadFromSprite: the atlas cannot grow to hold index %ld; ignored",
                static_cast<long>(index));
            return;
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    // The sprite becomes neither a child nor a list entry, so draw's walk does not reach it; its
    // quad is therefore written at once.
    sprite->setDirty(true);
    sprite->updateTransform();
}

void SpriteBatchNode::reserveCapacity(ssize_t capacity) {
    // Never shrinks the atlas: a request at or below the present capacity is ignored without a
    // message.
    if (!_textureAtlas || capacity <= _textureAtlas->getCapacity()) {
        return;
    }
    if (!_textureAtlas->resizeCapacity(capacity)) {
        log("SpriteBatchNode::reserveCapacity: the atlas cannot hold %ld quads", static_cast<long>(capacity));
    }
}

} // namespace engine
