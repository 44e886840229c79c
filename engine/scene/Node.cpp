/*
 * Implements the scene tree's base object: parent and child links, cached transforms, life-cycle
 * calls, drawing order, and colour and opacity handed down the tree. Geometry setters compute no
 * matrix; they mark the transform dirty, and the next visit combines those marks with the parent's
 * flags, rebuilds the model-view matrix if needed and passes the flags on to the children. Adding
 * a child links it first and then replays the enter calls and cascaded colours it has missed.
 * Removing one runs exit callbacks, optional cleanup and unlinking, in that order. The scheduler,
 * action manager and event dispatcher are shared services the node retains, resumes on entering
 * and pauses on leaving.
 */
#include "engine/scene/Node.h"

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Prefetch.h"
#include "engine/foundation/ScriptSupport.h"
#include "engine/math/MathBase.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentContainer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
// libstdc++ 12's regex compiler trips a false -Wmaybe-uninitialized when
// inlined under the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// Truncation of real x parent / 255, computed in double precision.
uint8_t scaleChannel(uint8_t real, uint8_t parent) {
    // A channel of 200 under a parent of 128 gives 100.39 and is stored as 100. A parent of 255
    // returns the channel unchanged, which the colour and opacity resets at the end rely on.
    return static_cast<uint8_t>(static_cast<double>(real) * static_cast<double>(parent) / 255.0);
}

// Tells an installed script engine about a life-cycle step of the node. True
// when the engine took the step over, so the node skips its own behaviour.
bool scriptHandledNodeEvent(Node* node, int scriptType, int action) {
    // Unchecked engines are told but cannot take the step over: the result is false, so the node
    // goes on with its own behaviour.
    if (scriptType == kScriptTypeUnchecked) {
        ScriptEngineManager::sendNodeEventToScriptUnchecked(node, action);
        return false;
    }
    // For any other script type the first test fails and no event is sent.
    return scriptType == kScriptTypeTracked && ScriptEngineManager::sendNodeEventToScript(node, action);
}

// A material's passes draw with their target node's program state.
[[maybe_unused]] const bool s_targetProgramStateHookRegistered =
    Material::setTargetProgramStateHook([](Node* target) { return target->getGLProgramState(); });

} // namespace

// Shared by all nodes and incremented before use, so the first number handed out is 1.
uint32_t Node::s_globalOrderOfArrival = 0;

// ---------------------------------------------------------------------------
// Creation and destruction

Node::Node()
    : _dirty(false), _recursiveDirty(false), _transformDirty(true), _inverseDirty(true),
      _additionalTransformDirty(false), _transformUpdated(true), _contentSizeDirty(true),
      _usingNormalizedPosition(false), _normalizedPositionDirty(false), _visible(true),
      _ignoreAnchorPointForPosition(false), _reorderChildDirty(false), _rotationQuatIsIdentity(true) {
    // The script type is read at construction, and the life-cycle methods consult this copy
    // instead of asking the manager again. Without a manager or an engine it keeps its default.
    if (ScriptEngineManager* manager = ScriptEngineManager::getInstance()) {
        if (ScriptEngineProtocol* scriptEngine = manager->getScriptEngine()) {
            _scriptType = scriptEngine->getScriptType();
        }
    }
    // A node made before any director starts one, as it always has.
    const EngineServices& engine = startedEngineServices();
    _scheduler = engine.scheduler;
    _actionManager = engine.actionManager;
    _eventDispatcher = engine.eventDispatcher;
    // Each service is retained so that it outlives the node; the destructor still calls into all
    // three.
    if (_scheduler) {
        _scheduler->retain();
    }
    if (_actionManager) {
        _actionManager->retain();
    }
    if (_eventDispatcher) {
        _eventDispatcher->retain();
    }
}

Node* Node::create() {
    // The nothrow form yields null when memory runs out, and the delete below accepts null. A node
    // whose init fails is deleted directly, because it has not been handed to the autorelease pool
    // yet.
    Node* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// Runs while other objects may still hold this address, so each of them is told to forget the node
// before the node's reference to it is given up.
Node::~Node() {
    if (_userObject) {
        _userObject->release();
        _userObject = nullptr;
    }
    if (_glProgramState) {
        // The program state may live on in other hands, so its binding to this node has to go
        // before the release.
        _glProgramState->unbindNode(this);
        _glProgramState->release();
        _glProgramState = nullptr;
    }

    // Children retained elsewhere outlive this node. Clearing their back pointer keeps them from
    // following a dead parent; no exit or cleanup callback runs for them here.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }

    // Components are removed while the node is still intact, since their container was built with
    // a pointer to it.
    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    // Actions and timers refer to this node as their target, and scheduled updates capture it in a
    // lambda. They must be gone before the managers are released, as a release may destroy the
    // manager.
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    }
    if (_actionManager) {
        _actionManager->release();
        _actionManager = nullptr;
    }
    if (_scheduler) {
        _scheduler->release();
        _scheduler = nullptr;
    }

    // The same order holds for listeners: first drop those of this node, then the reference to the
    // dispatcher.
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }

    delete[] _additionalTransform;
    _additionalTransform = nullptr;
    // _children releases every child when it goes.
}

std::string Node::getDescription() const {
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// ---------------------------------------------------------------------------
// Z-order

void Node::_setLocalZOrder(int z) {
    // The z-order fills the high 32 bits and the arrival number the low 32, so one signed
    // comparison sorts by z first and by arrival second. For example, z = -1 with arrival 5 packs
    // to 0xffffffff00000005, a negative number that sorts before anything with z = 0.
    const uint64_t arrival = static_cast<uint64_t>(_localZOrderAndArrival) & 0xffffffffu;
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(z)) << 32;
    _localZOrderAndArrival = static_cast<int64_t>(high | arrival);
}

int Node::getLocalZOrder() const {
    // Shifting drops the arrival number, and the cast to a signed 32-bit value restores the sign:
    // 0xffffffff reads back as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(_localZOrderAndArrival) >> 32));
}

uint32_t Node::getOrderOfArrival() const {
    return static_cast<uint32_t>(static_cast<uint64_t>(_localZOrderAndArrival) & 0xffffffffu);
}

// Gives the node the newest arrival number and keeps the high half, so the z-order is untouched.
// _setLocalZOrder does the reverse, which is why the two can be called in either order.
void Node::updateOrderOfArrival() {
    const uint32_t arrival = ++s_globalOrderOfArrival;
    const uint64_t high = static_cast<uint64_t>(_localZOrderAndArrival) & 0xffffffff00000000u;
    _localZOrderAndArrival = static_cast<int64_t>(high | arrival);
}

// An unchanged z returns early and so keeps the node's place among its siblings. A changed one
// goes through the parent's reorderChild, which also hands out a new arrival number: the node
// lands behind the siblings that already have that z.
void Node::setLocalZOrder(int z) {
    if (getLocalZOrder() == z) {
        return;
    }
    _setLocalZOrder(z);
    if (_parent) {
        _parent->reorderChild(this, z);
    }
    if (_eventDispatcher) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// The global z-order plays no part in sorting the children here, so no parent is told, only the
// dispatcher.
void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder != globalZOrder) {
        _globalZOrder = globalZOrder;
        if (_eventDispatcher) {
            _eventDispatcher->setDirtyForNode(this);
        }
    }
}

// ---------------------------------------------------------------------------
// Geometry setters

void Node::setScaleX(float scaleX) {
    // An unchanged value leaves the transform clean, so repeating a call costs no matrix rebuild
    // below this node. The other scale, position, skew and rotation-angle setters return early in
    // the same way.
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

// Leaves the Z scale alone, unlike the one-argument form.
void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

// Forwards to the virtual two-float overload, as setPositionX, setPositionY and setPosition3D do,
// so a subclass that overrides that one is reached from each of them.
void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) {
        return;
    }
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    // An explicit position ends the normalized mode; otherwise processParentFlags would overwrite
    // it the next time the parent's size changes.
    _usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) {
    setPosition(x, _position.y);
}

void Node::setPositionY(float y) {
    setPosition(_position.x, y);
}

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) {
        return;
    }
    _positionZ = positionZ;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const {
    return Vec3(_position.x, _position.y, _positionZ);
}

// Stores only the fraction. The position itself is worked out by processParentFlags during the
// next visit, because it depends on the parent's content size at that time.
void Node::setPositionNormalized(const Vec2& position) {
    if (_normalizedPosition.equals(position)) {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) {
        return;
    }
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) {
        return;
    }
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint.equals(_anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    // The anchor in points is a cached product that setContentSize refreshes as well: an anchor of
    // (0.5, 0.5) on a size of 100 x 40 gives (50, 20).
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(_contentSize)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
    // The next visit turns this into kFlagContentSizeDirty for the subtree, which makes children
    // with a normalized position measure again.
    _contentSizeDirty = true;
}

void Node::setVisible(bool visible) {
    if (visible == _visible) {
        return;
    }
    _visible = visible;
    // A hidden node returns from visit before it looks at the parent's flags, so it may have
    // missed ancestors moving. Marking it dirty when it reappears forces a fresh matrix; hiding
    // needs nothing.
    if (_visible) {
        markTransformDirty();
    }
}

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) {
        return;
    }
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    // The quaternion is derived from the angles, so each angle setter has to rebuild it after
    // storing the new values.
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_Y = _rotationZ_X = rotation.z;
    updateRotationQuat();
}

Vec3 Node::getRotation3D() const {
    return Vec3(_rotationX, _rotationY, _rotationZ_X);
}

// Here the quaternion is the source and the angles are derived from it. updateRotationQuat is not
// called, since it would replace the given quaternion with one rebuilt from rounded angles.
void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    noteRotationQuat();
    updateRotation3D();
    markTransformDirty();
}

// Changing one half alone makes the two Z parts differ, for example 30 and 0, and
// updateRotationQuat then leaves Z out of the quaternion. Once the halves agree again, Z goes back
// in.
void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) {
        return;
    }
    _rotationZ_X = rotationX;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) {
        return;
    }
    _rotationZ_Y = rotationY;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore != _ignoreAnchorPointForPosition) {
        _ignoreAnchorPointForPosition = ignore;
        markTransformDirty();
    }
}

void Node::updateRotationQuat() {
    // Half angles in radians; a Z rotation goes into the quaternion only when
    // both of its parts agree, otherwise the transform applies it as a skew.
    const float halfRadx = _rotationX * 0.5f * MATH_DEG_TO_RAD_FACTOR;
    const float halfRady = _rotationY * 0.5f * MATH_DEG_TO_RAD_FACTOR;
    const float halfRadz =
        _rotationZ_X == _rotationZ_Y ? -(_rotationZ_X * 0.5f * MATH_DEG_TO_RAD_FACTOR) : 0.0f;
    const float coshalfRadx = std::cos(halfRadx), sinhalfRadx = std::sin(halfRadx);
    const float coshalfRady = std::cos(halfRady), sinhalfRady = std::sin(halfRady);
    const float coshalfRadz = std::cos(halfRadz), sinhalfRadz = std::sin(halfRadz);
    // Rotating by 90 degrees around Z alone gives halfRadz = -pi/4, hence x = y = 0, z about
    // -0.707 and w about 0.707. updateRotation3D negates the Z angle again and so gets 90 back.
    _rotationQuat.x = sinhalfRadx * coshalfRady * coshalfRadz - coshalfRadx * sinhalfRady * sinhalfRadz;
    _rotationQuat.y = coshalfRadx * sinhalfRady * coshalfRadz + sinhalfRadx * coshalfRady * sinhalfRadz;
    _rotationQuat.z = coshalfRadx * coshalfRady * sinhalfRadz - sinhalfRadx * sinhalfRady * coshalfRadz;
    _rotationQuat.w = coshalfRadx * coshalfRady * coshalfRadz + sinhalfRadx * sinhalfRady * sinhalfRadz;
    noteRotationQuat();
}

// Has to run after each write to _rotationQuat, or the identity flag goes stale. Both
// setRotationQuat and updateRotationQuat call it.
void Node::noteRotationQuat() {
    // Bit for bit: a negative zero turns some products into negative zeros,
    // which the identity matrix would not reproduce.
    const Quaternion identity;
    _rotationQuatIsIdentity = std::memcmp(&_rotationQuat, &identity, sizeof(Quaternion)) == 0;
}

// Recovers the three angles from the quaternion, in radians first and then in degrees.
void Node::updateRotation3D() {
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2.f * (w * x + y * z), 1.f - 2.f * (x * x + y * y));
    float sy = 2.f * (w * y - z * x);
    // Rounding can push the value slightly past 1 or -1, where asin returns NaN; the clamp keeps
    // it in range.
    sy = std::max(-1.0f, std::min(1.0f, sy));
    _rotationY = std::asin(sy);
    _rotationZ_X = std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (y * y + z * z));

    _rotationX *= MATH_RAD_TO_DEG_FACTOR;
    _rotationY *= MATH_RAD_TO_DEG_FACTOR;
    // Undoes the sign change made in updateRotationQuat. Both Z halves get the same angle, so an
    // earlier rotation skew does not survive a setRotationQuat.
    _rotationZ_X = _rotationZ_Y = -_rotationZ_X * MATH_RAD_TO_DEG_FACTOR;
}

// ---------------------------------------------------------------------------
// Tree

void Node::childrenAlloc() {
    // Called when the first child arrives, so childless nodes reserve no room.
    _children.reserve(4);
}

// Keeps the z-order and name the child already has. Null is tested here because both are read from
// the child before addChildHelper could refuse it.
void Node::addChild(Node* child) {
    if (!child) {
        log("Node::addChild: a null child is not added");
        return;
    }
    addChild(child, child->getLocalZOrder(), child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: a null child is not added");
        return;
    }
    addChild(child, localZOrder, child->_name);
}

// With setTag true the helper ignores the empty name, so the child keeps its own.
void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, "", true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    // Copied: name may be the child's own name, which setName overwrites.
    const std::string childName = name;
    // With setTag false the helper ignores INVALID_TAG, so the child keeps the tag it had.
    addChildHelper(child, localZOrder, INVALID_TAG, childName, false);
}

// Runs before anything is changed, so a refused child leaves both nodes as they were; the
// operation name is used for the log only.
bool Node::canAdopt(const Node* child, const char* operation) const {
    // A null child, a child that already has a parent, or an ancestor (which
    // would close a cycle) would corrupt the tree: refuse them.
    if (!child) {
        log("%s: a null child is not added", operation);
        return false;
    }
    if (child->_parent) {
        log("%s: the child already has a parent and is not added", operation);
        return false;
    }
    // The walk starts at this node, so adding a node to itself is refused too. If B is a child of
    // A, then B adding A checks B, then A, and stops there. The cost grows with the depth of the
    // tree, not with the number of children.
    for (const Node* node = this; node; node = node->_parent) {
        if (node == child) {
            log("%s: a node cannot be added below itself", operation);
            return false;
        }
    }
    return true;
}

// Shared end of the addChild overloads. The child is fully linked before welcomeChild runs,
// because its callbacks may already ask for the parent, the scene or the name.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (!canAdopt(child, "Node::addChild")) {
        return;
    }
    if (_children.empty()) {
        childrenAlloc();
    }
    // Makes the next visit pass kFlagTransformDirty down from this node, so the newcomer's matrix
    // is built from the current parent matrix.
    _transformUpdated = true;
    // The list is only appended to; the sort waits for the next visit, so adding many children in
    // one frame sorts them once.
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_setLocalZOrder(localZOrder);

    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }

    // The parent must be set before welcomeChild, as the enter callbacks may call getScene, which
    // climbs the parent links.
    child->setParent(this);
    child->updateOrderOfArrival();
    welcomeChild(child);
}

// Brings a newly linked child up to this node's state. If this node is not running, the enter
// calls are left to its own onEnter.
void Node::welcomeChild(Node* child) {
    if (_running) {
        child->onEnter();
        // A child added while this node is still entering gets the
        // transition call from this node's own pass instead.
        if (_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }

    // Only the newcomer's displayed colour and opacity can change: refreshing
    // every sibling made loading a node of n children quadratic.
    if (_cascadeColorEnabled) {
        child->updateDisplayedColor(_displayedColor);
    }
    if (_cascadeOpacityEnabled) {
        child->updateDisplayedOpacity(_displayedOpacity);
    }
}

// Any change of parent changes the matrix the node is built on, hence the dirty mark. The parent
// is not retained here; its destructor clears this pointer.
void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

// The parent's list may hold the last reference, so the node must not be used after this call
// unless the caller has retained it. Without a parent nothing happens, and no cleanup is done
// either.
void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) {
        _parent->removeChild(this, cleanup);
    }
}

// A node that is not a direct child has index -1 and is ignored silently.
void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) {
        return;
    }
    const ssize_t index = _children.getIndex(child);
    if (index != -1) {
        detachChild(child, index, cleanup);
    }
}

// Removes one child at most: the first match in list order, when several share the tag.
void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

// With cleanup false, the children keep their actions and timers, which onExit has paused if this
// node was running. They can then be added elsewhere and carry on.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    detachAll(_children, cleanup);
}

// Works on the list it is given rather than on _children directly, though the running state it
// checks is this node's.
void Node::detachAll(Vector<Node*>& children, bool cleanup) {
    // Walk a copy: exit and cleanup callbacks may change the list.
    const Vector<Node*> leaving = children;
    for (Node* child : leaving) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
    }
    // Comparing sizes alone is not enough: if a callback removes B from [A, B] and adds C, the
    // size is still 2 but C must stay. Only an unchanged list is cleared in one go.
    if (children.size() == leaving.size() && std::equal(leaving.begin(), leaving.end(), children.begin())) {
        children.clear();
        return;
    }
    // A callback changed the list: drop exactly the children detached above and
    // keep any that were added meanwhile (they are attached to this node).
    for (Node* child : leaving) {
        children.eraseObject(child);
    }
}

void Node::detachChild(Node* child, ssize_t index, bool doCleanup) {
    detachChild(_children, child, index, doCleanup);
}

void Node::detachChild(Vector<Node*>& children, Node* child, ssize_t index, bool doCleanup) {
    // Keep the child alive until it is out of the list, whatever its
    // callbacks do to the tree.
    child->retain();
    // The exit calls come first, while the child still has its parent and its place in the list,
    // so its callbacks see the tree as it was.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);

    // The callbacks may have moved the child in the list.
    if (index >= children.size() || children.at(index) != child) {
        index = children.getIndex(child);
    }
    // An index of -1 means a callback has already taken the child out, so there is nothing left to
    // erase.
    if (index != -1) {
        children.erase(index);
    }
    // Balances the retain above. This may destroy the child, so it has to be the last use of the
    // pointer.
    child->release();
}

// The new arrival number puts the child after siblings of equal z, even if its z stays the same:
// with A (arrival 1) and B (arrival 2) both at z = 0, reordering A to 0 gives it arrival 3 and
// draws it after B. The child must not be null, and the list is not sorted until the next visit.
void Node::reorderChild(Node* child, int localZOrder) {
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->_setLocalZOrder(localZOrder);
}

// std::sort is not stable, but the arrival number in the low half settles equal z-orders, so
// siblings keep the order in which they came.
void Node::sortNodes(Vector<Node*>& nodes) {
    std::sort(nodes.begin(), nodes.end(), [](const Node* a, const Node* b) {
        return a->_localZOrderAndArrival < b->_localZOrderAndArrival;
    });
}

// Sorting is put off until visit needs the order, so any number of changes between two visits
// costs one sort. The dispatcher is told only if a sort took place.
void Node::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    sortNodes(_children);
    _reorderChildDirty = false;
    if (_eventDispatcher) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// Looks at direct children only and returns the first match in list order, which a later sort can
// change when tags repeat.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // Comparing hashes first rejects nearly all other names without touching their text; the full
    // comparison then rules out a collision.
    const size_t hash = std::hash<std::string>{}(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

// Name and hash have to change together, or getChildByName would no longer find the node.
void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = std::hash<std::string>{}(name);
}

// Strips the path markers and starts the search; what remains is split at each slash, and each
// piece is a regular expression. For "//enemy/.." the start is 2 and the end is 7, which leaves
// "enemy" and turns it into "[[:alnum:]]+/enemy": at any depth, nodes called enemy below a node
// with an alphanumeric name. The callback returns true to stop the search.
void Node::enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const {
    const size_t length = name.length();
    size_t start = 0;
    size_t end = length;

    bool searchRecursively = false;
    if (length > 2 && name[0] == '/' && name[1] == '/') {
        searchRecursively = true;
        start = 2;
    }

    bool searchFromParent = false;
    if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
        searchFromParent = true;
        end = length - 3;
    }

    // "//.." overlaps both markers; what is left between them is empty.
    std::string newName = start < end ? name.substr(start, end - start) : std::string();
    if (searchFromParent) {
        newName.insert(0, "[[:alnum:]]+/");
    }

    if (searchRecursively) {
        doEnumerateRecursive(this, newName, callback);
    } else {
        doEnumerate(newName, callback);
    }
}

// Tries the whole pattern with each node of the subtree as its starting point, parents before
// their children. True means the callback asked to stop, and it is passed straight up.
bool Node::doEnumerateRecursive(const Node* node, const std::string& name,
                                const std::function<bool(Node*)>& callback) const {
    if (node->doEnumerate(name, callback)) {
        return true;
    }
    const Vector<Node*>& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        // The callback may remove this child from the tree; the extra reference keeps it alive
        // until its own subtree has been walked.
        child->retain();
        const bool stop = doEnumerateRecursive(child, name, callback);
        child->release();
        if (stop) {
            return true;
        }
    }
    return false;
}

// Matches one path segment against the direct children and hands the rest to those that match. The
// name is taken by value because it is shortened here: "a/b/c" becomes the segment "a" and the
// remainder "b/c".
bool Node::doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const {
    const size_t pos = name.find('/');
    std::string searchName = name;
    bool needRecursive = false;
    if (pos != std::string::npos) {
        searchName = name.substr(0, pos);
        name.erase(0, pos + 1);
        needRecursive = true;
    }

    // Compiled when the first child is tested, so a list without children
    // never looks at the pattern; the same expression serves every child.
    std::unique_ptr<std::regex> segment;
    // By index: the callback may add or remove children of this node.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (!segment) {
            // A malformed pattern makes std::regex throw std::regex_error at this point, so it
            // goes unnoticed on a node without children.
            segment = std::make_unique<std::regex>(searchName);
        }
        // regex_match needs the whole name to fit: "en" does not match a child called "enemy",
        // while "en.*" does.
        if (!std::regex_match(child->_name, *segment)) {
            continue;
        }
        child->retain();
        // The callback is reached only on the last segment; earlier segments merely select the
        // nodes to descend into.
        const bool stop = needRecursive ? child->doEnumerate(name, callback) : callback(child);
        child->release();
        if (stop) {
            return true;
        }
    }
    return false;
}

// Climbs to the topmost ancestor on each call, so the cost is the node's depth. The result is null
// for a node without a parent, and also when the root is not a Scene, as in a detached subtree.
Scene* Node::getScene() const {
    if (!_parent) {
        return nullptr;
    }
    const Node* root = _parent;
    while (root->_parent) {
        root = root->_parent;
    }
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// ---------------------------------------------------------------------------
// User data and program state

void Node::setUserObject(Ref* userObject) {
    // The new object is retained before the old one is released, so passing the object already
    // held cannot destroy it in between.
    if (userObject) {
        userObject->retain();
    }
    if (_userObject) {
        _userObject->release();
    }
    _userObject = userObject;
}

// Setting the current state again returns early and leaves its binding to this node untouched.
void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) {
        return;
    }
    // The new state is taken before the old one goes, in case the old one
    // holds the last other reference to it.
    if (glProgramState) {
        glProgramState->retain();
    }
    if (_glProgramState) {
        // The old state may stay in use elsewhere, so it has to drop its binding to this node
        // first.
        _glProgramState->unbindNode(this);
        _glProgramState->release();
    }
    _glProgramState = glProgramState;
    if (_glProgramState) {
        _glProgramState->setNodeBinding(this);
    }
}

void Node::setGLProgram(GLProgram* program) {
    // If the current state already runs this program, it is kept, along with whatever has been set
    // on it.
    if (_glProgramState && _glProgramState->getGLProgram() == program) {
        return;
    }
    if (_glProgramState) {
        _glProgramState->unbindNode(this);
        _glProgramState->release();
        _glProgramState = nullptr;
    }
    _glProgramState = GLProgramState::getOrCreateWithGLProgram(program);
    if (_glProgramState) {
        // This reference is the node's own; it is given back by the next change of state or by the
        // destructor.
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// applyChildren reaches the descendants present at the time of the call. Children added later keep
// their own mask, since addChild does not copy it.
void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) {
            child->setCameraMask(mask, applyChildren);
        }
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

void Node::onEnter() {
    // When a tracked script takes this step over, everything below is skipped, including the walk
    // over the children and the change of _running.
    if (scriptHandledNodeEvent(this, _scriptType, kNodeOnEnter)) {
        return;
    }
    if (_onEnterCallback) {
        _onEnterCallback();
    }
    if (_componentContainer && !_componentContainer->isEmpty()) {
        _componentContainer->onEnter();
    }
    _isTransitionFinished = false;

    forEachChild(_children, [](Node* child) { child->onEnter(); });

    // Actions, timers and listeners set up while the node was off stage are waiting in a paused
    // state; this starts them.
    this->resume();
    // Set last, so welcomeChild does not enter a child that the callback above adds; the walk over
    // the children enters it instead.
    _running = true;
}

void Node::onEnterTransitionDidFinish() {
    if (scriptHandledNodeEvent(this, _scriptType, kNodeOnEnterTransitionDidFinish)) {
        return;
    }
    if (_onEnterTransitionDidFinishCallback) {
        _onEnterTransitionDidFinishCallback();
    }
    // Set before the walk, so that a child added to this running node from now on gets its
    // transition call from welcomeChild.
    _isTransitionFinished = true;
    forEachChild(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    if (scriptHandledNodeEvent(this, _scriptType, kNodeOnExitTransitionDidStart)) {
        return;
    }
    if (_onExitTransitionDidStartCallback) {
        _onExitTransitionDidStartCallback();
    }
    forEachChild(_children, [](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
    if (scriptHandledNodeEvent(this, _scriptType, kNodeOnExit)) {
        return;
    }
    if (_onExitCallback) {
        _onExitCallback();
    }
    if (_componentContainer && !_componentContainer->isEmpty()) {
        _componentContainer->onExit();
    }
    // Pauses rather than removes, so a node that enters again resumes where it stopped. Removal is
    // left to cleanup.
    this->pause();
    // Cleared before the children leave, so a child that one of their callbacks adds here is not
    // entered.
    _running = false;

    forEachChild(_children, [](Node* child) { child->onExit(); });
}

// Drops actions and timers for this node and its subtree, whether or not it is running. Event
// listeners are not touched; they stay until the destructor or a change of dispatcher removes
// them.
void Node::cleanup() {
    if (scriptHandledNodeEvent(this, _scriptType, kNodeOnCleanup)) {
        return;
    }
    this->stopAllActions();
    this->unscheduleAllCallbacks();

    forEachChild(_children, [](Node* child) { child->cleanup(); });
}

// ---------------------------------------------------------------------------
// Visit and draw

void Node::draw() {
    // Draws with the matrix cached by the last visit; it does not bring the transform up to date
    // first.
    draw(services().renderer, _modelViewTransform, kFlagTransformDirty);
}

// The base node has nothing to draw; subclasses override this, and visit decides when it is
// called.
void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

void Node::visit() {
    const EngineServices& engine = services();
    const Mat4& parentTransform = engine.matrixStack->get(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // Copied: the visit pushes onto the stack the reference points into.
    const Mat4 transform = parentTransform;
    // Passing kFlagTransformDirty forces the matrices below to be rebuilt, since the cached ones
    // may have been made from a different parent matrix.
    visit(engine.renderer, transform, kFlagTransformDirty);
}

// Resolves a normalized position, merges the node's pending changes into the parent's flags and
// rebuilds the matrix if anything is dirty. The position must come first, because resolving it can
// itself make the transform dirty.
uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    if (_usingNormalizedPosition) {
        if ((parentFlags & kFlagContentSizeDirty) || _normalizedPositionDirty) {
            // A node without a parent has no content size to measure against
            // and keeps its position.
            if (_parent) {
                // A normalized position of (0.5, 0.25) in a parent of 960 x 640 gives (480, 160).
                const Size& s = _parent->getContentSize();
                _position.x = _normalizedPosition.x * s.width;
                _position.y = _normalizedPosition.y * s.height;
                // Written directly instead of through setPosition, which would switch the
                // normalized mode off. That is why the dirty marks are set by hand.
                _transformUpdated = _transformDirty = _inverseDirty = true;
            }
            _normalizedPositionDirty = false;
        }
    }

    // A camera that does not see this node leaves its flags pending for the
    // pass of one that does.
    if (!isVisitableByVisitingCamera()) {
        return parentFlags;
    }

    uint32_t flags = parentFlags;
    // Flags are only added, never cleared, on the way down, so one moved ancestor makes the whole
    // subtree below it rebuild its matrices.
    flags |= (_transformUpdated ? kFlagTransformDirty : 0);
    flags |= (_contentSizeDirty ? kFlagContentSizeDirty : 0);

    if (flags & kFlagsDirtyMask) {
        // With no dirty flag the matrix from an earlier visit is still right and is used as it is.
        transformInto(parentTransform, &_modelViewTransform);
    }

    // Cleared only after the changes have gone into the returned flags, which carry them on to the
    // children.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

// One shared bit is enough: a camera flag of 2 sees a node with mask 3 but not one with mask 1.
// When no camera is visiting, each node counts as visible.
bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return camera ? ((camera->getCameraFlag() & _cameraMask) != 0) : true;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Leaves before the flags are processed, so changes to a hidden node stay pending, and its
    // whole subtree is skipped.
    if (!_visible) {
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    MatrixStack* matrices = services().matrixStack;
    // Lets code that reads the matrix stack during the visit find this node's matrix. The pop at
    // the end has to match, so no path may return in between.
    matrices->push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Affects this node's own draw only. The children are visited either way, as each has a camera
    // mask of its own.
    const bool visibleByCamera = isVisitableByVisitingCamera();

    if (!_children.empty()) {
        // The two loops below rely on sorted children, with those of negative z in front.
        sortAllChildren();
        // Indexed with the size read each time: a draw that changes the list
        // cannot make the walk run off its end.
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* node = _children.at(i);
            prefetchChild(i + kPrefetchAhead);
            if (node && node->getLocalZOrder() < 0) {
                node->visit(renderer, _modelViewTransform, flags);
            } else {
                // The first child with z of 0 or more ends this loop, and i stays on it for the
                // second loop. With z-orders -2, -1, 0 and 3 it stops at index 2: two children are
                // drawn behind the node and two in front.
                break;
            }
        }
        if (visibleByCamera) {
            this->draw(renderer, _modelViewTransform, flags);
        }
        for (; i < _children.size(); ++i) {
            prefetchChild(i + kPrefetchAhead);
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        this->draw(renderer, _modelViewTransform, flags);
    }

    matrices->pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Callers pass an index some way ahead of the current child, so near the end of the list it lies
// out of range and is ignored.
void Node::prefetchChild(ssize_t index) const {
    if (index < _children.size()) {
        // What a visit reads: the node's transform inputs and caches, then,
        // for the usual drawn child, a sprite, its own members (texture,
        // command, mesh). Asking for a sprite's worth of every child is
        // cheaper than finding out its type, and measured faster than
        // asking for the hot stretches alone; for a smaller node the rest
        // of the hint is only wasted.
        const auto* child = reinterpret_cast<const char*>(_children.at(index));
        prefetchLines(child, child + sizeof(Sprite));
    }
}

// The base class only passes the call on; a subclass that overrides it has to call this version or
// loop over the children itself.
void Node::updateTransform() {
    for (Node* child : _children) {
        child->updateTransform();
    }
}

// ---------------------------------------------------------------------------
// Services

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    // Listeners are removed from the old dispatcher, not moved to the new one, so they have to be
    // registered again. The old dispatcher is released last, after its last use here.
    if (dispatcher != _eventDispatcher) {
        if (_eventDispatcher) {
            _eventDispatcher->removeEventListenersForTarget(this);
        }
        if (dispatcher) {
            dispatcher->retain();
        }
        if (_eventDispatcher) {
            _eventDispatcher->release();
        }
        _eventDispatcher = dispatcher;
    }
}

// Actions running under the old manager are dropped, not carried over to the new one.
void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager != _actionManager) {
        if (_actionManager) {
            _actionManager->removeAllActionsFromTarget(this);
        }
        if (actionManager) {
            actionManager->retain();
        }
        if (_actionManager) {
            _actionManager->release();
        }
        _actionManager = actionManager;
    }
}

// This drops the node's timers, including the per-frame update; whoever needs them must schedule
// them again.
void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler != _scheduler) {
        if (_scheduler) {
            _scheduler->unscheduleAllForTarget(this);
        }
        if (scheduler) {
            scheduler->retain();
        }
        if (_scheduler) {
            _scheduler->release();
        }
        _scheduler = scheduler;
    }
}

// The last argument adds the action paused if the node is not running yet; onEnter then resumes
// it. The action is returned even if there is no manager to run it.
Action* Node::runAction(Action* action) {
    if (_actionManager) {
        _actionManager->addAction(action, this, !_running);
    }
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
    }
}

void Node::stopAction(Action* action) {
    if (_actionManager) {
        _actionManager->removeAction(action);
    }
}

Action* Node::getActionByTag(int tag) {
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    if (_scheduler) {
        // The lambda holds a bare pointer to the node, which is valid because the destructor
        // unschedules everything for this target. It calls the virtual update, so a subclass
        // override is the one that runs.
        _scheduler->schedulePerFrame([this](float dt) { this->update(dt); }, this, priority, !_running);
    }
}

void Node::unscheduleUpdate() {
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
    }
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (_scheduler) {
        _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
    }
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, ENG_REPEAT_FOREVER, 0.0f);
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key) {
    if (_scheduler) {
        _scheduler->schedule(callback, this, 0.0f, !_running, key);
    }
}

// The key is what unschedule needs later to find this callback again, as a std::function cannot be
// compared with another.
void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    if (_scheduler) {
        _scheduler->schedule(callback, this, interval, !_running, key);
    }
}

// With a repeat count and an interval of 0, only the delay decides when the selector fires.
void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    schedule(selector, 0.0f, 0, delay);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    if (_scheduler) {
        _scheduler->schedule(callback, this, 0.0f, 0, delay, !_running, key);
    }
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector == nullptr || !_scheduler) {
        return;
    }
    _scheduler->unschedule(selector, this);
}

void Node::unschedule(const std::string& key) {
    if (_scheduler) {
        _scheduler->unschedule(key, this);
    }
}

void Node::unscheduleAllCallbacks() {
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    }
}

// Counterpart of pause, called by onEnter; it reaches this node only, as the children resume in
// their own onEnter.
void Node::resume() {
    if (_scheduler) {
        _scheduler->resumeTarget(this);
    }
    if (_actionManager) {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->resumeEventListenersForTarget(this);
    }
}

void Node::pause() {
    if (_scheduler) {
        _scheduler->pauseTarget(this);
    }
    if (_actionManager) {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->pauseEventListenersForTarget(this);
    }
}

// Runs only if an update has been scheduled, which addComponent sees to. A subclass that overrides
// update without calling this version leaves its components without their per-frame visit.
void Node::update(float delta) {
    if (_componentContainer && !_componentContainer->isEmpty()) {
        _componentContainer->visit(delta);
    }
}

// ---------------------------------------------------------------------------
// Components

Component* Node::getComponent(const std::string& name) {
    // The container is created by the first addComponent, so a missing one simply means there are
    // no components.
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

bool Node::addComponent(Component* component) {
    if (!_componentContainer) {
        _componentContainer = new ComponentContainer(this);
    }
    // Scheduled whether or not the container takes the component.
    scheduleUpdate();
    return _componentContainer->add(component);
}

bool Node::removeComponentByName(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
    return _componentContainer ? _componentContainer->remove(component) : false;
}

// Empties the container but keeps it for later use; only the destructor deletes it.
void Node::removeAllComponents() {
    if (_componentContainer) {
        _componentContainer->removeAll();
    }
}

// ---------------------------------------------------------------------------
// Colour and opacity

void Node::setOpacity(uint8_t opacity) {
    // The displayed value set here is provisional: updateCascadeOpacity replaces it at once with
    // one scaled by the parent.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

// Scales the real opacity afresh each time, so repeated calls do not fade the node further: a real
// 128 under a parent of 128 gives 64 however often it is called. Children get the scaled value,
// and so the fading multiplies down the tree.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = scaleChannel(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) {
        return;
    }
    // The flag must be set before the update, as updateDisplayedOpacity checks it to decide
    // whether to go on to the children.
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

// Asking the direct parent is enough, since its displayed opacity already includes its own
// ancestors. Without a cascading parent, 255 leaves the real opacity as it is.
void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) {
        // Passing 255 gives each child its real opacity back; children that cascade themselves
        // pass the change on.
        child->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

// Works like updateDisplayedOpacity, channel by channel: a real red of 255 under a parent's red of
// 100 shows as 100, while a black parent turns the node black.
void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = scaleChannel(_realColor.r, parentColor.r);
    _displayedColor.g = scaleChannel(_realColor.g, parentColor.g);
    _displayedColor.b = scaleChannel(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedColor(_displayedColor);
        }
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) {
        return;
    }
    _cascadeColorEnabled = cascadeColorEnabled;
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

// White is 255 in each channel, so the children return to their real colours; this node's own
// displayed colour is left as it is.
void Node::disableCascadeColor() {
    for (Node* child : _children) {
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

} // namespace engine
