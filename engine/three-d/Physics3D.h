#pragma once

// The glue between a 3-D rigid-body world and the scene: the scene steps the
// world once a frame, node links copy transforms between nodes and bodies
// around each step, contact reports reach the bodies that asked for them, and
// a debug drawer draws the world's debug lines with the renderer. The
// dynamics themselves belong to the back end, which stays inside this
// module's source; nothing in the engine creates a world.

#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneSimulation.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Physics3DBody;
class Physics3DDebugDrawer;
class Physics3DWorld;

struct Physics3DContactPoint {
    Vec3 localPositionOnA;
    Vec3 worldPositionOnA;
    Vec3 localPositionOnB;
    Vec3 worldPositionOnB;
    Vec3 worldNormalOnB;
};

struct Physics3DContactReport {
    Physics3DBody* bodyA = nullptr;
    Physics3DBody* bodyB = nullptr;
    std::vector<Physics3DContactPoint> points;
};

// A body of the world: a rigid body (kind 1) or a collider that only detects
// overlaps (kind 2). Both are boxes here.
class Physics3DBody : public Ref {
public:
    enum Kind { kRigidBody = 1, kCollider = 2 };

    using ContactCallback = std::function<void(const Physics3DContactReport&)>;

    virtual int getBodyKind() const = 0;
    virtual Mat4 getWorldTransform() const = 0;

    // Marks the world's checks dirty: whether any body listens decides
    // whether contacts are dispatched at all.
    void setContactCallback(ContactCallback callback);
    const ContactCallback& getContactCallback() const { return _contactCallback; }

    // The back end's object of this body (for matching contact reports).
    const void* getBackEndObject() const;

    ~Physics3DBody() override;

protected:
    friend class Physics3DNodeLink;
    friend class Physics3DWorld;
    struct BackEnd;

    Physics3DBody();

    ContactCallback _contactCallback;
    Physics3DWorld* _world = nullptr;
    std::unique_ptr<BackEnd> _backEnd;
};

class Physics3DRigidBody : public Physics3DBody {
public:
    // A box of the half extents; mass 0 makes it static.
    static Physics3DRigidBody* createBox(const Vec3& halfExtents, float mass, const Mat4& transform);

    int getBodyKind() const override { return kRigidBody; }
    // The motion state's transform.
    Mat4 getWorldTransform() const override;
    Vec3 getLinearVelocity() const;

protected:
    Physics3DRigidBody() = default;
};

class Physics3DCollider : public Physics3DBody {
public:
    static Physics3DCollider* createBox(const Vec3& halfExtents, const Mat4& transform);

    int getBodyKind() const override { return kCollider; }
    Mat4 getWorldTransform() const override;

protected:
    Physics3DCollider() = default;
};

// Ties its owner node to a body: bit 0 of the sync flags copies the node's
// transform (without scale) to the body before a step, bit 1 the body's back
// to the node after it (the node keeps its scale).
class Physics3DNodeLink : public Component {
public:
    static constexpr unsigned kNodeToBody = 1;
    static constexpr unsigned kBodyToNode = 2;

    static Physics3DNodeLink* create(Physics3DBody* body, unsigned syncFlags = kNodeToBody | kBodyToNode,
                                     const Mat4& physicsOffset = Mat4::IDENTITY);

    void pushNodeTransform();
    void pullBodyTransform();

    Physics3DBody* getBody() const { return _body; }
    void setSyncFlags(unsigned flags) { _syncFlags = flags; }
    unsigned getSyncFlags() const { return _syncFlags; }

    ~Physics3DNodeLink() override;

protected:
    Physics3DNodeLink() = default;

    Mat4 _physicsOffsetInverse;
    Mat4 _physicsOffset;
    Physics3DBody* _body = nullptr;
    unsigned _syncFlags = kNodeToBody | kBodyToNode;
};

class Physics3DWorld : public ScenePhysics3DWorld {
public:
    // A dynamics world with the gravity.
    static Physics3DWorld* create(const Vec3& gravity);

    // Retained until removed or the world goes.
    void addBody(Physics3DBody* body);
    void removeBody(Physics3DBody* body);
    // The link's body must be in the world; retained.
    void addLink(Physics3DNodeLink* link);
    void removeLink(Physics3DNodeLink* link);
    const std::vector<Physics3DBody*>& getBodies() const { return _bodies; }

    void stepSimulate(float deltaTime) override;
    // Whether some body has a contact callback (recomputed when dirty).
    bool needsCollisionChecking();
    void dispatchContacts();
    // The registered body of a back-end object, or null.
    Physics3DBody* findBody(const void* backEndObject) const;
    void markCollisionCheckingDirty();

    // Debug lines on or off: a drawer is made or dropped.
    void setDebugDrawEnable(bool enabled);
    bool isDebugDrawEnabled() const override;
    void debugDraw(Renderer* renderer) override;
    // Whether the overlapping-pair cache has the ghost-pair callback now.
    bool isGhostPairCallbackInstalled() const { return _ghostPairCallbackInstalled; }

    ~Physics3DWorld() override;

protected:
    struct BackEnd;

    Physics3DWorld();

    std::vector<Physics3DBody*> _bodies;
    std::vector<Physics3DNodeLink*> _links;
    bool _needCollisionChecking = false;
    bool _collisionCheckingDirty = true;
    bool _ghostPairCallbackDirty = true;
    bool _ghostPairCallbackInstalled = false;
    std::unique_ptr<BackEnd> _backEnd;
    Physics3DDebugDrawer* _debugDrawer = nullptr;
};

} // namespace engine
