/*
 * Keeps a skeleton's bones filed by name and sorted for drawing, and draws from that sorted list.
 * markBoneOrderDirty only raises flags; refreshBoneOrder does the work later, when a visit or a
 * batch draw needs the list. visit walks the list to show the bones' skins, then hands the
 * renderer a command whose callback, set once in init, refills the reused vertex and colour arrays
 * through appendToRackBatch and draws them.
 */
#include "engine/editor/timeline/SkeletonNode.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/math/AffineTransform.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <new>

namespace editor {
namespace timeline {

SkeletonNode* SkeletonNode::create() {
    return engine::autoreleasedIfInitialised(new (std::nothrow) SkeletonNode(),
                                             [](SkeletonNode* skeleton) { return skeleton->init(); });
}

bool SkeletonNode::init() {
    // The rack corners are computed from these two sizes, so both are set before the rebuild.
    _rackLength = 20;
    _rackWidth = 20;
    rebuildRackVertices();
    setGLProgramState(
        engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    _rootSkeleton = this;
    // Set once: the batch draws with the transform visit() stored.
    _batchCommand.drawCallback = [this]() { drawBatchedRacks(_batchTransform); };
    // No updateColor here: the skeleton's own figure stays transparent until
    // a rack colour is set.
    return true;
}

SkeletonNode::~SkeletonNode() {
    // Every bone below, filed or not, loses its pointer to this skeleton
    // (bones below a nested skeleton keep theirs).
    for (BoneNode* bone : collectSubBones(this)) {
        if (bone->getRootSkeleton() == this) {
            setRootSkeletonOf(bone, nullptr);
        }
    }
    // Gives back the one retain that fileBone took for each entry. The root pointers are cleared
    // first, while the registry still keeps the filed bones alive.
    for (auto& entry : _boneRegistry) {
        entry.second->release();
    }
    _boneRegistry.clear();
}

// --- the registry --------------------------------------------------------

BoneNode* SkeletonNode::filedBone(const std::string& name) const {
    auto found = _boneRegistry.find(name);
    return found == _boneRegistry.end() ? nullptr : found->second;
}

// Each entry owns exactly one retain: filing the same bone again under its name changes nothing,
// and a different bone replaces and releases the old one. The bone must not be null.
void SkeletonNode::fileBone(const std::string& name, BoneNode* bone) {
    auto found = _boneRegistry.find(name);
    if (found != _boneRegistry.end()) {
        if (found->second == bone) {
            return;
        }
        found->second->release();
        _boneRegistry.erase(found);
    }
    bone->retain();
    _boneRegistry.emplace(name, bone);
}

void SkeletonNode::unfileBone(const std::string& name) {
    auto found = _boneRegistry.find(name);
    if (found == _boneRegistry.end()) {
        return;
    }
    BoneNode* bone = found->second;
    // The entry goes before the release, which may destroy the bone, so the registry never holds a
    // dead pointer.
    _boneRegistry.erase(found);
    bone->release();
}

// A z change needs only a new sort. A rebuild yields plain traversal order, so bonesToo raises
// both flags and the sort follows.
void SkeletonNode::markBoneOrderDirty(bool bonesToo) {
    _boneOrderDirty = true;
    if (bonesToo) {
        _bonesDirty = true;
    }
}

// --- ordering ------------------------------------------------------------

void SkeletonNode::collectVisibleBones() {
    _orderedBones.clear();
    _boneStack.clear();
    for (BoneNode* bone : _childBones) {
        if (bone->isVisible()) {
            _boneStack.push_back(bone);
        }
    }
    // Depth first with an explicit stack, so the last sibling comes out first: children A and B,
    // with C below A, give B, A, C. Children of a hidden bone are never pushed, which drops its
    // whole branch.
    while (!_boneStack.empty()) {
        BoneNode* bone = _boneStack.back();
        _boneStack.pop_back();
        _orderedBones.pushBack(bone);
        for (BoneNode* child : bone->getChildBones()) {
            if (child->isVisible()) {
                _boneStack.push_back(child);
            }
        }
    }
}

void SkeletonNode::refreshBoneOrder() {
    if (_bonesDirty) {
        collectVisibleBones();
        _bonesDirty = false;
    }
    if (_boneOrderDirty) {
        // Stable, so bones with equal keys keep the order in which they were collected and do not
        // swap between sorts.
        std::stable_sort(_orderedBones.begin(), _orderedBones.end(),
                         [](engine::Node* a, engine::Node* b) { return zKey(a) < zKey(b); });
        _boneOrderDirty = false;
    }
}

// --- the figure and the batch ---------------------------------------------

void SkeletonNode::updateColor() {
    for (engine::Color4F& color : _skeletonRackColors) {
        color = _rackColor;
    }
    _contentSizeDirty = true;
    markTransformDirty();
}

void SkeletonNode::rebuildRackVertices() {
    const float l = float(_rackLength);
    const float w = float(_rackWidth);
    const engine::Vec2& a = getAnchorPointInPoints();
    // Two thin diamonds crossing at the anchor, four corners each in strip order. With length and
    // width 20, the first runs from 10 below to 10 above and is 5 wide; the second runs from 10
    // left to 10 right and is 5 high.
    const engine::Vec2 corners[8] = {
        a + engine::Vec2(0.0f, -w / 2), a + engine::Vec2(l / 8, 0.0f),  a + engine::Vec2(-l / 8, 0.0f),
        a + engine::Vec2(0.0f, w / 2),  a + engine::Vec2(0.0f, -w / 8), a + engine::Vec2(-l / 2, 0.0f),
        a + engine::Vec2(l / 2, 0.0f),  a + engine::Vec2(0.0f, w / 8)};
    // Unchanged corners leave the size and transform flags alone.
    if (std::equal(std::begin(corners), std::end(corners), std::begin(_skeletonRackVertices))) {
        return;
    }
    std::copy(std::begin(corners), std::end(corners), std::begin(_skeletonRackVertices));
    _contentSizeDirty = true;
    markTransformDirty();
}

void SkeletonNode::drawRack(const engine::Mat4& transform, uint32_t) {
    drawClientVertices(transform, _skeletonRackScreenVertices, _skeletonRackColors, 8, GL_TRIANGLE_STRIP, 4);
}

void SkeletonNode::appendToRackBatch(const engine::Vec3* corners, const engine::Color4F* colors, int count) {
    const size_t n = size_t(_batchedVertexCount);
    // Makes room for eight corners, so count must not exceed 8. An empty batch grows to 100; with
    // four corners per bone, 92 used still fits and 96 used grows it to 196. Both arrays are
    // resized together, so one check covers both.
    if (n + 8 > _batchedVertices.size()) {
        _batchedVertices.resize(n + 100);
        _batchedColors.resize(n + 100);
    }
    std::copy(corners, corners + count, _batchedVertices.begin() + ssize_t(n));
    std::copy(colors, colors + count, _batchedColors.begin() + ssize_t(n));
    _batchedVertexCount += count;
}

void SkeletonNode::drawBatchedRacks(const engine::Mat4& transform) {
    refreshBoneOrder();
    // Only the count is reset; the arrays keep their size for reuse. Their data pointers are read
    // after the loop because an append may reallocate them.
    _batchedVertexCount = 0;
    for (BoneNode* bone : _orderedBones) {
        appendBoneRack(bone);
    }
    drawClientVertices(transform, _batchedVertices.data(), _batchedColors.data(), _batchedVertexCount,
                       GL_TRIANGLE_FAN, 4);
}

// --- visiting --------------------------------------------------------------

void SkeletonNode::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    engine::MatrixStack* matrices = engine::services().matrixStack;
    matrices->push(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // Replaces the pushed matrix rather than multiplying it; the pop at the end restores the
    // caller's.
    matrices->load(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (!_children.empty()) {
        // The skeleton's own skins are ordinary children here.
        visitChildren(renderer, flags, false, false);
    }
    refreshBoneOrder();
    for (BoneNode* bone : _orderedBones) {
        visitBoneSkins(renderer, bone);
    }
    if (_rackShown) {
        // The ordered list starts at the child bones, so the skeleton's own figure needs this
        // separate draw.
        draw(renderer, _modelViewTransform, flags);
        _batchCommand.init(_globalZOrder, _modelViewTransform, parentFlags);
        _batchTransform = _modelViewTransform;
        // The command is a member and its callback captures this, so the skeleton must outlive the
        // command's execution.
        renderer->addCommand(&_batchCommand);
    }
    matrices->pop(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// --- bounds ------------------------------------------------------------------

engine::Rect SkeletonNode::getBoundingBox() const {
    Bounds bounds;
    const engine::Rect own = getVisibleSkinsBox();
    if (!own.equals(engine::Rect::ZERO)) {
        bounds.add(own);
    }
    // Uses a fresh walk instead of the ordered list, which may be stale and cannot be refreshed
    // from a const method.
    for (BoneNode* bone : collectSubBones(const_cast<SkeletonNode*>(this))) {
        // A bone without a box is skipped before its transform could move it.
        const engine::Rect box = bone->getVisibleSkinsBox();
        if (!box.equals(engine::Rect::ZERO)) {
            bounds.add(engine::RectApplyAffineTransform(
                box, bone->getNodeToParentAffineTransformFromAncestor(bone->getRootSkeleton())));
        }
    }
    // The boxes were joined in the skeleton's own space; this last step moves the result into its
    // parent's.
    return engine::RectApplyAffineTransform(bounds.rect(), getNodeToParentAffineTransform());
}

} // namespace timeline
} // namespace editor
