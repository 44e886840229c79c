/*
 * Places a sprite by its bone and turns it into one quad in armature space. setSkinData fixes the
 * pose inside the bone, updateArmatureTransform combines it with the bone's transform,
 * updateTransform writes the corners, and draw queues them. The steps depend on that order: after
 * the bone moves, the transform and then the corners must be refreshed before drawing, because
 * draw sends the stored quad as it is.
 */
#include "engine/editor/armature/Skin.h"

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/Bone.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/SpriteFrameCache.h"

#include <cassert>
#include <new>
#include <utility>

namespace editor {

namespace {
constexpr float kRadiansToDegrees = 57.29578f;
}

Skin* Skin::create() {
    auto* skin = new (std::nothrow) Skin();
    if (skin && skin->Sprite::init()) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

Skin* Skin::create(const std::string& fileName) {
    auto* skin = new (std::nothrow) Skin();
    if (skin && skin->initWithFile(fileName)) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

Skin* Skin::createWithSpriteFrameName(const std::string& name) {
    auto* skin = new (std::nothrow) Skin();
    if (skin && skin->initWithSpriteFrameName(name)) {
        skin->autorelease();
        return skin;
    }
    delete skin;
    return nullptr;
}

Skin::Skin() = default;
Skin::~Skin() = default;

bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName) {
    _displayName = spriteFrameName;
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    return frame && initWithSpriteFrame(frame);
}

bool Skin::initWithFile(const std::string& fileName) {
    _displayName = fileName;
    // The qualified call reaches the base version; an unqualified one would come straight back
    // into this override.
    return engine::Sprite::initWithFile(fileName);
}

void Skin::setSkinData(const BaseData& skinData) {
    _skinData.copy(&skinData);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    setRotationSkewX(_skinData.skewX * kRadiansToDegrees);
    // An unsheared rotation has skewX equal to -skewY, so the sign is turned here to give both
    // node angles the same value: 0.5 and -0.5 radians both become about 28.65 degrees.
    setRotationSkewY(_skinData.skewY * -kRadiansToDegrees);
    setPosition(_skinData.x, _skinData.y);
    // Captured before updateArmatureTransform replaces the node's transform with the combined one;
    // afterwards the skin's own pose could not be read back from the node.
    _skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

// A null bone, or one without an armature, leaves the earlier _armature in place, and
// getNodeToWorldTransform falls back on it when there is no bone. Neither pointer is retained
// here.
void Skin::setBone(Bone* bone) {
    _bone = bone;
    if (Armature* armature = bone ? bone->getArmature() : nullptr) {
        _armature = armature;
    }
}

void Skin::updateArmatureTransform() {
    if (!_bone) {
        return;
    }
    setNodeToParentTransform(engine::TransformConcat(_bone->getNodeToArmatureTransform(), _skinTransform));
}

void Skin::updateTransform() {
    engine::V3F_C4B_T2F_Quad& quad = editQuad();
    if (!isVisible()) {
        // Collapsing the corners to one point leaves nothing to fill, while the skin keeps its
        // atlas slot for when it is shown again.
        quad.bl.vertices = quad.br.vertices = quad.tl.vertices = quad.tr.vertices = engine::Vec3(0, 0, 0);
    } else {
        const engine::Mat4& m = getNodeToParentTransform();
        const engine::Size& size = _rect.size;
        float x1 = _offsetPosition.x;
        float y1 = _offsetPosition.y;
        float x2 = x1 + size.width;
        float y2 = y1 + size.height;
        // Swapping the edges mirrors the picture without touching the texture coordinates. With
        // offset 0 and width 10, x1 becomes 10 and x2 becomes 0, so the left corners land on the
        // right.
        if (_flippedX) {
            std::swap(x1, x2);
        }
        if (_flippedY) {
            std::swap(y1, y2);
        }
        const float cr = m.m[0];
        const float sr = m.m[1];
        const float cr2 = m.m[5];
        // The minus sign cancels the one in the corner formulas. For a quarter turn cr and cr2 are
        // 0 and sr and sr2 are 1, so corner (10, 4) lands at (-4, 10) plus the translation.
        const float sr2 = -m.m[4];
        const float tx = m.m[12];
        const float ty = m.m[13];
        const float z = getPositionZ();
        quad.bl.vertices = engine::Vec3(x1 * cr - y1 * sr2 + tx, x1 * sr + y1 * cr2 + ty, z);
        quad.br.vertices = engine::Vec3(x2 * cr - y1 * sr2 + tx, x2 * sr + y1 * cr2 + ty, z);
        quad.tr.vertices = engine::Vec3(x2 * cr - y2 * sr2 + tx, x2 * sr + y2 * cr2 + ty, z);
        quad.tl.vertices = engine::Vec3(x1 * cr - y2 * sr2 + tx, x1 * sr + y2 * cr2 + ty, z);
    }
    if (_textureAtlas) {
        // The skin keeps one slot of the atlas: the first update claims the
        // next free one, later updates rewrite it in place.
        if (_atlasIndex < 0) {
            _atlasIndex = _textureAtlas->getTotalQuads();
        }
        _textureAtlas->updateQuad(&quad, _atlasIndex);
    }
}

engine::Mat4 Skin::getNodeToWorldTransform() const {
    // While a bone is set, its armature decides, even when it is null; _armature is not consulted
    // then.
    const Armature* armature = _bone ? _bone->getArmature() : _armature;
    if (!armature) {
        return getNodeToParentTransform();
    }
    return engine::TransformConcat(armature->getNodeToWorldTransform(), getNodeToParentTransform());
}

void Skin::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    (void)transform;
    const engine::EngineServices& engineServices = engine::services();
    assert(engineServices.matrixStack && "the director publishes the matrix stack");
    // The armature's visit loaded its model-view matrix; the quad is in armature space.
    const engine::Mat4& modelView =
        engineServices.matrixStack->get(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // The command is a member because the renderer is handed its address, which has to outlive
    // this call.
    _quadCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, &editQuad(), 1, modelView, flags);
    renderer->addCommand(&_quadCommand);
}

} // namespace editor
