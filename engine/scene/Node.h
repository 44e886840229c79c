#pragma once

// The scene graph's row: the renderer's row below it (commands, textures,
// the services); no director: a node takes the scheduler, action manager
// and dispatcher from the published services when it is made.
#include "engine/foundation/Ref.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Types.h"
#include "engine/foundation/Vector.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Touch;

// Whether the screen point pt, cast as a ray through the camera, meets the
// rectangle lying in the plane z = 0 of the space that worldToLocal maps into.
// When p is given it receives the intersection point.
bool isScreenPointInRect(const Vec2& pt, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* p);

// The base of everything placed on the screen: a tree of retained children
// ordered by local z-order and order of arrival, a lazily rebuilt transform,
// colour and opacity with an optional cascade, and the enter/exit protocol
// that switches a node's timers, actions and listeners on and off.
class alignas(64) Node : public Ref {
public:
    // Bits of the word a visit hands down the tree and to draw.
    static constexpr uint32_t kFlagTransformDirty = 1;
    static constexpr uint32_t kFlagContentSizeDirty = 2;
    static constexpr uint32_t kFlagsDirtyMask = kFlagTransformDirty | kFlagContentSizeDirty;

    // Sentinel of the tag field: a node without a tag.
    static constexpr int INVALID_TAG = -1;

    // A new autoreleased node, or null when init fails.
    static Node* create();

    // Orders of arrival handed out so far in the process (the last one given).
    static uint32_t getGlobalOrderOfArrival() { return s_globalOrderOfArrival; }

    ~Node() override;
    virtual std::string getDescription() const;

    // --- z-order --------------------------------------------------------
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Writes the local z-order half of the sort key only.
    virtual void _setLocalZOrder(int z);
    virtual int getLocalZOrder() const;
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // --- scale ----------------------------------------------------------
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    // --- position -------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    virtual void setPositionNormalized(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position) { setPositionNormalized(position); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getPositionNormalized() const { return _normalizedPosition; }
    virtual const Vec2& getNormalizedPosition() const { return getPositionNormalized(); }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // --- skew, anchor, size, visibility ---------------------------------
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // --- rotation (degrees) ---------------------------------------------
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual void ignoreAnchorPointForPosition(bool ignore) { setIgnoreAnchorPointForPosition(ignore); }
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // --- tree -----------------------------------------------------------
    // The child must not be null, must have no parent and must not be this
    // node or one of its ancestors.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls callback for each descendant whose name path matches the pattern
    // until it returns true. "//" in front searches the whole subtree, "/.."
    // at the end searches from the parent; each path segment is an ECMAScript
    // regular expression matched against the whole name.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    // Stores the parent pointer only; it does not move the node between lists.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    // --- tags, names, user data, program state --------------------------
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);
    virtual void setGLProgram(GLProgram* program);
    virtual void setGLProgramState(GLProgramState* glProgramState);
    virtual bool isRunning() const { return _running; }

    // --- lifecycle ------------------------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    // --- drawing --------------------------------------------------------
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();
    // The scene at the root of this node's tree, or null (also for a root itself).
    virtual Scene* getScene() const;
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // --- services -------------------------------------------------------
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    virtual void resume();
    virtual void pause();
    virtual void update(float delta);
    virtual void updateTransform();

    // --- transforms -----------------------------------------------------
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual Mat4 getNodeToParentTransformFromAncestor(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransformFromAncestor(Node* ancestor) const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // --- components -----------------------------------------------------
    virtual bool addComponent(Component* component);
    virtual bool removeComponentByName(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // --- colour and opacity ---------------------------------------------
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value) { (void)value; }
    virtual bool isOpacityModifyRGB() const { return false; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    virtual bool init() { return true; }

    // --- not virtual ----------------------------------------------------
    unsigned short getCameraMask() const { return _cameraMask; }

    void updateOrderOfArrival();
    // The order of arrival half of the sort key.
    uint32_t getOrderOfArrival() const;

    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    bool isVisitableByVisitingCamera() const;
    // parentTransform x the node-to-parent matrix.
    Mat4 transform(const Mat4& parentTransform);
    // The same, written straight into out.
    void transformInto(const Mat4& parentTransform, Mat4* out);
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // An extra matrix applied after the node's own transform; null removes it
    // and restores the transform in force before.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform);

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLProgram* getGLProgram() const;

    Component* getComponent(const std::string& name);

    // Timers and the per-frame update, all registered paused while the node
    // is not running.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(SEL_SCHEDULE selector);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();

    void stopAllActions();
    void stopAction(Action* action);
    Action* getActionByTag(int tag);

    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _onEnterCallback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    const std::function<void()>& getOnExitCallback() const { return _onExitCallback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getOnEnterTransitionDidFinishCallback() const {
        return _onEnterTransitionDidFinishCallback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getOnExitTransitionDidStartCallback() const {
        return _onExitTransitionDidStartCallback;
    }

    bool isTransitionFinished() const { return _isTransitionFinished; }

protected:
    Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The shared end of every addChild form: setTag true takes the tag, else the name.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    // Whether the child may join this node's tree; logs why not, naming the operation.
    bool canAdopt(const Node* child, const char* operation) const;
    // The end of every add: a running node enters the new child, and a
    // cascading one passes its colour and opacity on.
    void welcomeChild(Node* child);
    // By z-order, then order of arrival.
    static void sortNodes(Vector<Node*>& nodes);
    // Calls fn on each child in list order. The list is read by index, so
    // children added during the walk are reached and removals cannot
    // invalidate it; the child being called is held until its call returns.
    template <class Fn> static void forEachChild(Vector<Node*>& children, Fn fn) {
        for (ssize_t i = 0; i < children.size(); ++i) {
            Node* child = children.at(i);
            child->retain();
            fn(child);
            child->release();
        }
    }
    // Starts loading the child at index (when there is one) ahead of its
    // visit, so that a long child list is not walked one cache miss at a time.
    static constexpr ssize_t kPrefetchAhead = 4;
    void prefetchChild(ssize_t index) const;
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    // Exit (when running), cleanup (when asked) and release of one child of
    // the list, or of all of them; this node's running state decides the exit.
    void detachChild(Vector<Node*>& children, Node* child, ssize_t index, bool doCleanup);
    void detachAll(Vector<Node*>& children, bool cleanup);
    void childrenAlloc();

    void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    void updateCascadeColor();
    virtual void disableCascadeColor();
    // Node kinds rebuild their vertex colours here from the displayed values.
    virtual void updateColor() {}

    // Quaternion from the Euler angles, and the angles back from the quaternion.
    void updateRotationQuat();
    void updateRotation3D();

    // The local transform without the additional matrix, built from the
    // position, rotation, scale, skew and anchor into out.
    void computeNodeToParentTransform(Mat4& out) const;
    // Records whether the quaternion is exactly the identity.
    void noteRotationQuat();

    // Marks the cached transform, its inverse and the visit flag dirty.
    void markTransformDirty() {
        _transformDirty = true;
        _inverseDirty = true;
        _transformUpdated = true;
    }

    bool doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const Node* node, const std::string& name,
                              const std::function<bool(Node*)>& callback) const;

    static uint32_t s_globalOrderOfArrival;

    // What a moving node touches every frame comes first, so that a move and
    // a visit read few cache lines; the rest follows. Nodes start on a cache
    // line, so these offsets are the lines themselves.
    //
    // Line 0: everything a move reads or writes. The flags are single bits in
    // the bytes the base leaves free (they start in the constructor: a bit
    // field takes no default here); then the position and the children, which
    // a sprite's move looks at to mark them.
    bool _dirty : 1;
    bool _recursiveDirty : 1;
    // The transform caches are filled lazily by the const queries.
    mutable bool _transformDirty : 1;
    mutable bool _inverseDirty : 1;
    mutable bool _additionalTransformDirty : 1;
    bool _transformUpdated : 1;
    bool _contentSizeDirty : 1;
    bool _usingNormalizedPosition : 1;
    bool _normalizedPositionDirty : 1;
    bool _visible : 1;
    bool _ignoreAnchorPointForPosition : 1;
    bool _reorderChildDirty : 1;
    // The quaternion is exactly (0, 0, 0, 1): the transform need not read it.
    bool _rotationQuatIsIdentity : 1;
    Vec2 _position;
    Vector<Node*> _children;

    // Line 1: what an unrotated node's local transform is built from, and
    // the parent a batch update looks at.
    float _positionZ = 0.0f;
    unsigned short _cameraMask = 1;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    float _globalZOrder = 0.0f;
    Node* _parent = nullptr;
    // [0] the extra matrix, [1] the transform without it.
    mutable Mat4* _additionalTransform = nullptr;

    // Line 2: the rest of a visit and a draw.
    Quaternion _rotationQuat;
    Size _contentSize;
    // High 32 bits: local z-order (signed); low 32 bits: order of arrival.
    int64_t _localZOrderAndArrival = 0;
    GLProgramState* _glProgramState = nullptr;
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    bool _running = false;
    bool _isTransitionFinished = false;
    int _tag = INVALID_TAG;

    // Lines 3 and 4.
    mutable Mat4 _transform;
    Mat4 _modelViewTransform;

    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    Vec2 _normalizedPosition;
    Vec2 _anchorPoint;
    mutable Mat4 _inverse;

    std::string _name;
    size_t _hashOfName = 0;

    void* _userData = nullptr;
    Ref* _userObject = nullptr;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    ComponentContainer* _componentContainer = nullptr;
    // Kind of the script engine installed when the node was made (ScriptType); 0 without one.
    int _scriptType = 0;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;
};

} // namespace engine
