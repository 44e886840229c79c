/*
 * Files a bone's children as child bones or skins, keeps the root skeleton's name registry in step
 * with them, and draws the kite-shaped rack. Adding or removing a child updates these lists first
 * and then runs the plain node code. Visiting computes the transform, walks the children in z
 * order and draws the rack only for a bone without a root skeleton. Under a root, the skeleton
 * uses appendBoneRack and visitBoneSkins instead, and both rely on the _modelViewTransform left by
 * the bone's own visit. Changes of z order, visibility, name or filing are passed on to the root.
 */
#include "engine/editor/timeline/BoneNode.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/math/AffineTransform.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <new>

namespace editor {
namespace timeline {

BoneNode* BoneNode::create() {
    return engine::autoreleasedIfInitialised(new (std::nothrow) BoneNode(), [](BoneNode* bone) { return bone->init(); });
}

// The callback captures this, which is sound because the command is a member and so lives no
// longer than the bone.
BoneNode::BoneNode() {
    // Set once: the command draws with what draw() stored for this frame, so
    // queueing it allocates nothing.
    _rackCommand.drawCallback = [this]() { drawRack(_rackTransform, _rackFlags); };
}

BoneNode::~BoneNode() = default;

bool BoneNode::init() {
    _rackLength = 50;
    _rackWidth = 20;
    rebuildRackVertices();
    updateColor();
    // transformCorners has already applied the model-view transform to the corners, so the program
    // must not apply it a second time.
    setGLProgramState(
        engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

// Puts the z order in the high 32 bits and the arrival order in the low ones, so one signed
// compare sorts by z and then by arrival. With arrival 5, z 1 gives 4294967301 and z -1 gives
// -4294967291, so negative z sorts first.
int64_t BoneNode::zKey(engine::Node* node) {
    return int64_t((uint64_t(uint32_t(node->getLocalZOrder())) << 32) | node->getOrderOfArrival());
}

// --- filing ------------------------------------------------------------

void BoneNode::addChild(engine::Node* child, int localZOrder, int tag) {
    registerChild(child);
    engine::Node::addChild(child, localZOrder, tag);
}

void BoneNode::addChild(engine::Node* child, int localZOrder, const std::string& name) {
    registerChild(child);
    engine::Node::addChild(child, localZOrder, name);
}

void BoneNode::removeChild(engine::Node* child, bool cleanup) {
    if (!child || !_children.contains(child)) {
        return;
    }
    // Held while it is unfiled and removed.
    child->retain();
    // Unfiled while the child is still attached; the base call then detaches it from the node
    // tree.
    unregisterChild(child);
    engine::Node::removeChild(child, cleanup);
    child->release();
}

void BoneNode::registerChild(engine::Node* node) {
    if (!node) {
        return;
    }
    // A nested skeleton is a BoneNode too, so it is filed as a bone and never as a skin.
    if (auto* bone = dynamic_cast<BoneNode*>(node)) {
        registerBone(bone);
    } else {
        registerSkin(node);
    }
}

void BoneNode::unregisterChild(engine::Node* node) {
    if (!node) {
        return;
    }
    if (auto* bone = dynamic_cast<BoneNode*>(node)) {
        unregisterBone(bone);
    } else {
        unregisterSkin(node);
    }
}

// Walks the tree with an explicit stack instead of recursion. A bone comes before its own
// descendants, but siblings come out last first: for children A and B, where A has child C, the
// result is B, A, C.
engine::Vector<BoneNode*> BoneNode::collectSubBones(BoneNode* bone) {
    engine::Vector<BoneNode*> result;
    std::vector<BoneNode*> stack(bone->_childBones.begin(), bone->_childBones.end());
    while (!stack.empty()) {
        BoneNode* top = stack.back();
        stack.pop_back();
        result.pushBack(top);
        stack.insert(stack.end(), top->_childBones.begin(), top->_childBones.end());
    }
    return result;
}

// Without a root skeleton the bone is only listed as a child. Its subtree gets a root and registry
// entries later, when an ancestor is registered under a bone that has one.
void BoneNode::registerBone(BoneNode* bone) {
    _childBones.pushBack(bone);
    BoneNode* root = _rootSkeleton;
    if (!root) {
        return;
    }
    // A skeleton, or a bone that already has a root, keeps its root and gets no new registry
    // entry; the root only has to rebuild its order.
    if (bone->isSkeleton() || bone->_rootSkeleton) {
        root->markBoneOrderDirty(true);
        return;
    }
    engine::Vector<BoneNode*> bones = collectSubBones(bone);
    // The bone goes last, so when it shares a name with one of its descendants, the descendant
    // takes the entry.
    bones.pushBack(bone);
    for (BoneNode* each : bones) {
        each->_rootSkeleton = root;
        // The first bone filed under a name keeps the entry.
        if (!root->filedBone(each->getName())) {
            root->fileBone(each->getName(), each);
            root->markBoneOrderDirty(true);
        }
    }
}

void BoneNode::unregisterBone(BoneNode* bone) {
    if (BoneNode* root = _rootSkeleton) {
        // A nested skeleton keeps its own root and bones, so the outer root has no entries to
        // drop, only its order to refresh.
        if (bone->isSkeleton()) {
            root->markBoneOrderDirty(true);
        } else {
            engine::Vector<BoneNode*> bones = collectSubBones(bone);
            bones.pushBack(bone);
            for (BoneNode* each : bones) {
                if (!each->_rootSkeleton) {
                    continue;
                }
                each->_rootSkeleton = nullptr;
                // Only the bone's own entry goes: another bone of the same
                // name keeps the one it was filed under.
                if (root->filedBone(each->getName()) == each) {
                    root->unfileBone(each->getName());
                    root->markBoneOrderDirty(true);
                }
            }
        }
    }
    // Erased last, because the steps above still use the bone and the list may hold a reference to
    // it.
    _childBones.eraseObject(bone);
}

// A new skin that can blend takes over the bone's blend function, so skins added after
// setBlendFunc match the earlier ones.
void BoneNode::registerSkin(engine::Node* node) {
    _skins.pushBack(node);
    if (auto* blending = dynamic_cast<engine::BlendProtocol*>(node)) {
        if (blending->getBlendFunc() != _blendFunc) {
            blending->setBlendFunc(_blendFunc);
        }
    }
}

void BoneNode::unregisterSkin(engine::Node* node) {
    _skins.eraseObject(node);
}

bool BoneNode::isSkin(engine::Node* node) const {
    return _skins.contains(node);
}

// --- skins -------------------------------------------------------------

void BoneNode::addSkin(engine::Node* skin, bool show, bool hideOthers) {
    if (!skin) {
        return;
    }
    // The others are hidden before the new skin is added, so its own visibility depends on show
    // alone.
    if (hideOthers) {
        for (engine::Node* each : _skins) {
            each->setVisible(false);
        }
    }
    engine::Node::addChild(skin);
    skin->setVisible(show);
}

// Matches by pointer within _skins. With hideOthers, a null or foreign pointer matches nothing and
// hides every skin.
void BoneNode::showSkin(engine::Node* skin, bool hideOthers) {
    for (engine::Node* each : _skins) {
        if (each == skin) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

// Shows every skin that has the name, not just the first one. With hideOthers, a name that no skin
// has hides them all.
void BoneNode::showSkin(const std::string& skinName, bool hideOthers) {
    for (engine::Node* each : _skins) {
        if (each->getName() == skinName) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

engine::Vector<engine::Node*> BoneNode::getVisibleSkins() const {
    engine::Vector<engine::Node*> visible;
    for (engine::Node* skin : _skins) {
        if (skin->isVisible()) {
            visible.pushBack(skin);
        }
    }
    return visible;
}

// Skins that do not implement BlendProtocol are passed over and keep their own blending.
void BoneNode::setBlendFunc(const engine::BlendFunc& blendFunc) {
    if (blendFunc == _blendFunc) {
        return;
    }
    _blendFunc = blendFunc;
    for (engine::Node* skin : _skins) {
        if (auto* blending = dynamic_cast<engine::BlendProtocol*>(skin)) {
            blending->setBlendFunc(blendFunc);
        }
    }
}

// --- node overrides ----------------------------------------------------

void BoneNode::setLocalZOrder(int localZOrder) {
    engine::Node::setLocalZOrder(localZOrder);
    if (_rootSkeleton) {
        // A z change passes false because the set of bones stays the same; filing, unfiling and
        // visibility changes pass true.
        _rootSkeleton->markBoneOrderDirty(false);
    }
}

// The rack's corners are offsets from the anchor in points, so the kite must be rebuilt whenever
// the anchor or the content size changes.
void BoneNode::setAnchorPoint(const engine::Vec2& anchorPoint) {
    engine::Node::setAnchorPoint(anchorPoint);
    rebuildRackVertices();
}

void BoneNode::setContentSize(const engine::Size& contentSize) {
    engine::Node::setContentSize(contentSize);
    rebuildRackVertices();
}

void BoneNode::setVisible(bool visible) {
    // Setting the same value again stops here, so a timeline that repeats it does not make the
    // skeleton rebuild its order.
    if (visible == _visible) {
        return;
    }
    engine::Node::setVisible(visible);
    if (_rootSkeleton) {
        _rootSkeleton->markBoneOrderDirty(true);
    }
}

void BoneNode::setName(const std::string& name) {
    // A copy, because the base call replaces the name and the old one is still needed to find the
    // registry entry.
    const std::string old = getName();
    engine::Node::setName(name);
    BoneNode* root = _rootSkeleton;
    if (!root || old == name) {
        return;
    }
    BoneNode* filed = root->filedBone(old);
    if (filed && !root->filedBone(name)) {
        // Between the two calls the registry holds no reference to the bone, so one is kept here.
        // A new name that is already filed leaves the registry as it was.
        filed->retain();
        root->unfileBone(old);
        root->fileBone(name, filed);
        filed->release();
    }
}

void BoneNode::sortAllChildren() {
    // Both lists are sorted while the dirty flag is still set, with the same key, so skins and
    // child bones are walked in z order.
    if (_reorderChildDirty) {
        auto byZ = [](engine::Node* a, engine::Node* b) { return zKey(a) < zKey(b); };
        std::stable_sort(_childBones.begin(), _childBones.end(), byZ);
        std::stable_sort(_skins.begin(), _skins.end(), byZ);
    }
    engine::Node::sortAllChildren();
}

// --- colour ------------------------------------------------------------

void BoneNode::updateDisplayedOpacity(uint8_t) {
    if (!_cascadeOpacityEnabled) {
        return;
    }
    for (engine::Node* skin : _skins) {
        skin->updateDisplayedOpacity(_displayedOpacity);
    }
}

void BoneNode::updateDisplayedColor(const engine::Color3B&) {
    if (!_cascadeColorEnabled) {
        return;
    }
    for (engine::Node* skin : _skins) {
        skin->updateDisplayedColor(_displayedColor);
    }
}

void BoneNode::disableCascadeOpacity() {
    for (engine::Node* skin : _skins) {
        // 255 is full opacity, the neutral parent value, so a skin falls back to its own opacity.
        // White plays that part for colour.
        skin->updateDisplayedOpacity(255);
    }
}

void BoneNode::disableCascadeColor() {
    for (engine::Node* skin : _skins) {
        skin->updateDisplayedColor(engine::Color3B::WHITE);
    }
}

void BoneNode::updateColor() {
    for (engine::Color4F& color : _rackColors) {
        color = _rackColor;
    }
    _contentSizeDirty = true;
    markTransformDirty();
}

// --- rack ----------------------------------------------------------------

void BoneNode::setRackLength(float length) {
    _rackLength = int(length);
    rebuildRackVertices();
}

void BoneNode::setRackWidth(float width) {
    _rackWidth = int(width);
    rebuildRackVertices();
}

void BoneNode::setRackColor(const engine::Color4F& color) {
    _rackColor = color;
    updateColor();
}

// The kite starts at the anchor, is widest at a tenth of its length and ends in a point at full
// length. With anchor (0, 0), length 50 and width 20 the corners are (5, -10), (0, 0), (5, 10) and
// (50, 0).
void BoneNode::rebuildRackVertices() {
    const float length = float(_rackLength);
    const float width = float(_rackWidth);
    const engine::Vec2& a = getAnchorPointInPoints();
    const engine::Vec2 corners[4] = {a + engine::Vec2(0.1f * length, -0.5f * width), a,
                                     a + engine::Vec2(0.1f * length, 0.5f * width), a + engine::Vec2(length, 0.0f)};
    // Unchanged corners return early, so the transform is not marked dirty for nothing.
    if (std::equal(std::begin(corners), std::end(corners), std::begin(_rackVertices))) {
        return;
    }
    std::copy(std::begin(corners), std::end(corners), std::begin(_rackVertices));
    _contentSizeDirty = true;
    markTransformDirty();
}

void BoneNode::transformCorners(const engine::Vec2* corners, engine::Vec3* out, int count) const {
    for (int i = 0; i < count; ++i) {
        engine::Vec4 corner(corners[i].x, corners[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&corner);
        out[i] = engine::Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

// Only queues the command. The corners are transformed after addCommand, which works because the
// callback reads them when the renderer runs the queue.
void BoneNode::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    _rackCommand.init(_globalZOrder, transform, flags);
    _rackTransform = transform;
    _rackFlags = flags;
    renderer->addCommand(&_rackCommand);
    const engine::Vec2* corners = nullptr;
    engine::Vec3* screen = nullptr;
    const int count = rackCorners(&corners, &screen);
    transformCorners(corners, screen, count);
}

// The vertices must already be transformed, and both arrays must hold count entries. runLength has
// to be above zero and divide count: a count of 8 with runs of 4 draws from vertex 0 and from
// vertex 4.
void BoneNode::drawClientVertices(const engine::Mat4& transform, const engine::Vec3* vertices,
                                  const engine::Color4F* colors, int count, unsigned mode, int runLength) {
    engine::GLProgram* program = _glProgramState ? _glProgramState->getGLProgram() : nullptr;
    if (!program || count <= 0) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    engine::GLStateCache::enableVertexAttribs(engine::GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                              engine::GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
    // Client-memory arrays follow (OpenGL ES 2 allows them).
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colors);
    engine::GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);
    for (int first = 0; first < count; first += runLength) {
        glDrawArrays(mode, first, runLength);
    }
    engine::Renderer* renderer = engine::startedEngineServices().renderer;
    assert(renderer && "the renderer is published before anything draws");
    renderer->addDrawCalls(1);
    renderer->addDrawnVertices(size_t(count));
}

void BoneNode::drawRack(const engine::Mat4& transform, uint32_t) {
    drawClientVertices(transform, _rackScreenVertices, _rackColors, 4, GL_TRIANGLE_FAN, 4);
}

// --- visiting ----------------------------------------------------------

void BoneNode::visitChildren(engine::Renderer* renderer, uint32_t flags, bool skipSkins, bool drawsRack) {
    // The split at z 0 below works only on sorted children.
    sortAllChildren();
    const ssize_t count = _children.size();
    ssize_t i = 0;
    for (; i < count; ++i) {
        engine::Node* child = _children.at(i);
        if (skipSkins && isSkin(child)) {
            continue;
        }
        if (!child || child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (drawsRack) {
        draw(renderer, _modelViewTransform, flags);
    }
    // Goes on from the index where the first loop stopped. For z orders -2, -1, 0 and 3, the first
    // two children lie under the rack and the other two over it.
    for (; i < count; ++i) {
        engine::Node* child = _children.at(i);
        if (child && !(skipSkins && isSkin(child))) {
            child->visit(renderer, _modelViewTransform, flags);
        }
    }
}

void BoneNode::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    engine::MatrixStack* matrices = engine::services().matrixStack;
    matrices->push(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    matrices->load(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // A bone with a root leaves its rack to the root's batch. Child bones are still visited below,
    // which keeps their transforms current.
    const bool drawsRack = isVisitableByVisitingCamera() && _rackShown && !_rootSkeleton;
    if (!_children.empty()) {
        visitChildren(renderer, flags, _rootSkeleton != nullptr, drawsRack);
    } else if (drawsRack) {
        draw(renderer, _modelViewTransform, flags);
    }
    matrices->pop(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Uses the bone's current _modelViewTransform, so the bone has to be visited first. A bone without
// a root adds nothing.
void BoneNode::appendBoneRack(BoneNode* bone) {
    if (!bone->isVisitableByVisitingCamera()) {
        return;
    }
    bone->transformCorners(bone->_rackVertices, bone->_rackScreenVertices, 4);
    if (BoneNode* root = bone->_rootSkeleton) {
        root->appendToRackBatch(bone->_rackScreenVertices, bone->_rackColors, 4);
    }
}

// Tests only the bone's own visible flag, not that of its ancestors; the caller has to pick bones
// whose ancestors are shown.
void BoneNode::visitBoneSkins(engine::Renderer* renderer, BoneNode* bone) {
    if (!bone->_visible) {
        return;
    }
    engine::MatrixStack* matrices = engine::services().matrixStack;
    matrices->push(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    matrices->load(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, bone->_modelViewTransform);
    if (!bone->_skins.empty()) {
        // Sorts the skins as well, so a z change made since the last visit takes effect before
        // they are drawn.
        bone->sortAllChildren();
        for (engine::Node* skin : bone->_skins) {
            skin->visit(renderer, bone->_modelViewTransform, 1);
        }
    }
    matrices->pop(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// --- bounds ------------------------------------------------------------

namespace {

// All four values must be close to zero. An empty box at (10, 5) is therefore not a zero rectangle
// and still counts in the bounds.
bool isZeroRect(const engine::Rect& r) {
    return std::fabs(r.origin.x) < FLT_EPSILON && std::fabs(r.origin.y) < FLT_EPSILON &&
           std::fabs(r.size.width) < FLT_EPSILON && std::fabs(r.size.height) < FLT_EPSILON;
}

} // namespace

// The first box replaces the initial zeros instead of being merged with them; otherwise a box from
// (10, 10) to (20, 20) would stretch back to the origin.
void BoneNode::Bounds::add(float x0, float y0, float x1, float y1) {
    if (empty) {
        empty = false;
        minX = x0;
        minY = y0;
        maxX = x1;
        maxY = y1;
        return;
    }
    minX = std::min(minX, x0);
    minY = std::min(minY, y0);
    maxX = std::max(maxX, x1);
    maxY = std::max(maxY, y1);
}

engine::Rect BoneNode::getVisibleSkinsBox() const {
    Bounds bounds;
    // The rack counts only when both the bone and its root show racks. A 50 by 20 rack and a skin
    // box from (10, -5) to (30, 15) give a box from (0, -5) to (50, 20).
    if (_rackShown && _rootSkeleton && _rootSkeleton->_rackShown) {
        bounds.add(0.0f, 0.0f, float(_rackLength), float(_rackWidth));
    }
    // Without a counted skin the box stays zero, whatever the rack.
    bool counted = false;
    for (engine::Node* skin : _skins) {
        const engine::Rect box = skin->getBoundingBox();
        if (!skin->isVisible() || isZeroRect(box)) {
            continue;
        }
        bounds.add(box);
        counted = true;
    }
    return counted ? bounds.rect() : engine::Rect::ZERO;
}

// The result is in the parent's space. Without a visible skin it is an empty rectangle at the
// point where the bone's origin lands, not at (0, 0).
engine::Rect BoneNode::getBoundingBox() const {
    return engine::RectApplyAffineTransform(getVisibleSkinsBox(), getNodeToParentAffineTransform());
}

} // namespace timeline
} // namespace editor
