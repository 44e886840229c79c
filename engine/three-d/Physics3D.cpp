/*
 * Steps a rigid-body world and keeps scene nodes and bodies in line with each other. A step sends
 * node transforms to the bodies through the links, advances the simulation, copies the results
 * back to the nodes and then reports touching bodies to their contact callbacks. Bodies and links
 * are reference counted: a link retains its body, and the world retains the bodies and links added
 * to it. Dirty flags put off the search for colliders and callbacks until the next step. An
 * optional drawer gathers the world's debug lines and queues them as a single draw.
 */
#include "engine/three-d/Physics3D.h"

// The only file that sees the rigid-body back end.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include "engine/foundation/Configuration.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

namespace {

// Both sides use sixteen column-major floats. Bullet takes the upper 3x3 part as the rotation, so
// any scale in the matrix would end up there; pushNodeTransform removes it first.
btTransform toBullet(const Mat4& m) {
    btTransform t;
    t.setFromOpenGLMatrix(m.m);
    return t;
}

Mat4 fromBullet(const btTransform& t) {
    Mat4 m;
    t.getOpenGLMatrix(m.m);
    return m;
}

Vec3 fromBullet(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}

// Divides each of the first three columns by its length: the transform
// without its scale.
void removeScale(Mat4* m) {
    // Columns start at floats 0, 4 and 8, so the translation at 12 to 14 is left alone. A column
    // (0, 3, 0) has length 3 and becomes (0, 1, 0); one of zero length is kept as it is to avoid
    // dividing by zero.
    for (int column = 0; column < 3; ++column) {
        float* c = m->m + column * 4;
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (length > 0.0f) {
            c[0] /= length;
            c[1] /= length;
            c[2] /= length;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The debug drawer: the back end's lines as 28-byte vertices (position, colour).

class Physics3DDebugDrawer : public btIDebugDraw {
public:
    struct LineVertex {
        float position[3];
        float colour[4];
    };

    ~Physics3DDebugDrawer() override {
        if (_vbo) {
            glDeleteBuffers(1, &_vbo);
        }
        if (_vao) {
            glext::deleteVertexArrays(1, &_vao);
        }
    }

    // Resets only the count and keeps the storage, so a picture of similar size is collected next
    // frame without allocating.
    void clear() { _count = 0; }

    void draw(Renderer* renderer) {
        _renderer = renderer;
        _customCommand.init(0.0f, Mat4::IDENTITY, 0);
        // The callback captures this drawer and the command is one of its members, so the drawer
        // must outlive the renderer's use of the command, and its lines must stay unchanged until
        // then.
        _customCommand.drawCallback = [this]() { drawImplementation(Mat4::IDENTITY, 0); };
        renderer->addCommand(&_customCommand);
    }

    size_t getLineVertexCount() const { return _count; }

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        append(from, color);
        append(to, color);
    }
    void drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB, btScalar distance, int lifeTime,
                          const btVector3& color) override {
        (void)distance;
        (void)lifeTime;
        // Shown as a line from the contact point along the normal, one unit long for a unit
        // normal, whatever the distance.
        drawLine(pointOnB, pointOnB + normalOnB, color);
    }
    void reportErrorWarning(const char* warningString) override { (void)warningString; }
    void draw3dText(const btVector3& location, const char* textString) override {
        (void)location;
        (void)textString;
    }
    void setDebugMode(int debugMode) override { _debugMode = debugMode; }
    int getDebugMode() const override { return _debugMode; }

private:
    // The vector's size serves as capacity and _count as the number of vertices in use. It grows
    // from 0 to 64 and then doubles: 32 lines fill 64 vertices, and the 33rd makes it 128.
    void append(const btVector3& p, const btVector3& c) {
        if (_count == _vertices.size()) {
            _vertices.resize(std::max<size_t>(64, _vertices.size() * 2));
        }
        _vertices[_count++] = LineVertex{{p.x(), p.y(), p.z()}, {c.x(), c.y(), c.z(), 1.0f}};
        _dirty = true;
    }

    void drawImplementation(const Mat4& transform, uint32_t flags) {
        (void)flags;
        if (_count == 0) {
            return;
        }
        if (!_program) {
            _program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
        }
        if (!_program) {
            return;
        }
        _program->use();
        _program->setUniformsForBuiltins(transform);
        glEnable(GL_DEPTH_TEST);
        GLStateCache::setBlendFunc(_blend.src, _blend.dst);
        if (!_vbo) {
            glGenBuffers(1, &_vbo);
        }
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        // Uploads the whole vector, including unused entries past _count; the draw call below
        // limits itself to the vertices in use.
        if (_dirty) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(LineVertex)),
                         _vertices.data(), GL_STREAM_DRAW);
            _dirty = false;
        }
        GLStateCache::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                          (1u << GLProgram::VERTEX_ATTRIB_COLOR));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                              reinterpret_cast<GLvoid*>(0));
        // The colour follows three position floats of 4 bytes each, hence the offset of 12 in a
        // vertex of 28 bytes.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                              reinterpret_cast<GLvoid*>(12));
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(_count));
        if (_renderer) {
            _renderer->addDrawCalls(1);
            _renderer->addDrawnVertices(_count);
        }
        // Depth testing was switched on by a direct GL call, so it is switched off the same way
        // and the default state block is told as well, which keeps its record equal to the real GL
        // state.
        glDisable(GL_DEPTH_TEST);
        if (RenderState::StateBlock::_defaultState) {
            RenderState::StateBlock::_defaultState->setDepthTest(false);
        }
    }

    GLuint _vao = 0;
    GLuint _vbo = 0;
    std::vector<LineVertex> _vertices;
    size_t _count = 0;
    BlendFunc _blend = BlendFunc::DISABLE;
    GLProgram* _program = nullptr;
    bool _dirty = false;
    CustomCommand _customCommand;
    Renderer* _renderer = nullptr;
    // Bullet reads this mode to decide what to send: the default asks for shape outlines, and
    // contact points arrive only once DBG_DrawContactPoints is added through setDebugMode.
    int _debugMode = DBG_DrawWireframe;
};

// ---------------------------------------------------------------------------
// Bodies

struct Physics3DBody::BackEnd {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btDefaultMotionState> motionState;
    std::unique_ptr<btRigidBody> rigidBody;
    std::unique_ptr<btPairCachingGhostObject> ghost;
};

Physics3DBody::Physics3DBody() : _backEnd(new BackEnd()) {}

Physics3DBody::~Physics3DBody() = default;

void Physics3DBody::setContactCallback(ContactCallback callback) {
    _contactCallback = std::move(callback);
    // The world remembers whether any of its bodies has a callback, so it must look again after a
    // change. A body outside a world needs no notice, since addBody marks the world too.
    if (_world) {
        _world->markCollisionCheckingDirty();
    }
}

// The address serves as the body's identity in findBody. It can be compared with a manifold's
// btCollisionObject pointer because both Bullet classes derive from that class by single
// inheritance, so the addresses agree.
const void* Physics3DBody::getBackEndObject() const {
    if (_backEnd->rigidBody) {
        return _backEnd->rigidBody.get();
    }
    return _backEnd->ghost.get();
}

Physics3DRigidBody* Physics3DRigidBody::createBox(const Vec3& halfExtents, float mass, const Mat4& transform) {
    return autoreleasedIfInitialised(new (std::nothrow) Physics3DRigidBody(), [&](Physics3DRigidBody* body) {
        BackEnd& back = *body->_backEnd;
        // Bullet takes half sizes: extents of (1, 2, 3) give a box measuring 2 by 4 by 6.
        back.shape.reset(new btBoxShape(btVector3(halfExtents.x, halfExtents.y, halfExtents.z)));
        btVector3 inertia(0, 0, 0);
        // A mass of 0 makes the body static in Bullet, and its inertia has to stay zero; a moving
        // body needs the value worked out from its shape, or it could not be turned by forces.
        if (mass > 0.0f) {
            back.shape->calculateLocalInertia(mass, inertia);
        }
        back.motionState.reset(new btDefaultMotionState(toBullet(transform)));
        btRigidBody::btRigidBodyConstructionInfo info(mass, back.motionState.get(), back.shape.get(), inertia);
        back.rigidBody.reset(new btRigidBody(info));
        return true;
    });
}

// Reads the motion state rather than the body. Bullet writes the interpolated pose there, so
// movement stays smooth when the frame time is not a whole number of fixed steps.
Mat4 Physics3DRigidBody::getWorldTransform() const {
    btTransform t;
    _backEnd->motionState->getWorldTransform(t);
    return fromBullet(t);
}

Vec3 Physics3DRigidBody::getLinearVelocity() const {
    return fromBullet(_backEnd->rigidBody->getLinearVelocity());
}

Physics3DCollider* Physics3DCollider::createBox(const Vec3& halfExtents, const Mat4& transform) {
    return autoreleasedIfInitialised(new (std::nothrow) Physics3DCollider(), [&](Physics3DCollider* body) {
        BackEnd& back = *body->_backEnd;
        back.shape.reset(new btBoxShape(btVector3(halfExtents.x, halfExtents.y, halfExtents.z)));
        back.ghost.reset(new btPairCachingGhostObject());
        back.ghost->setCollisionShape(back.shape.get());
        // Contacts are still found, so callbacks can hear of them, but nothing is pushed away by
        // the collider.
        back.ghost->setCollisionFlags(back.ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        back.ghost->setWorldTransform(toBullet(transform));
        return true;
    });
}

Mat4 Physics3DCollider::getWorldTransform() const {
    return fromBullet(_backEnd->ghost->getWorldTransform());
}

// ---------------------------------------------------------------------------
// Node links

Physics3DNodeLink* Physics3DNodeLink::create(Physics3DBody* body, unsigned syncFlags, const Mat4& physicsOffset) {
    return autoreleasedIfInitialised(new (std::nothrow) Physics3DNodeLink(), [&](Physics3DNodeLink* link) {
        // Failing before the retain leaves _body null, so the destructor has no reference to give
        // back.
        if (!body || !link->init()) {
            return false;
        }
        body->retain();
        link->_body = body;
        link->_syncFlags = syncFlags;
        link->_physicsOffset = physicsOffset;
        // Inverted once here, because pullBodyTransform needs the inverse on every step.
        link->_physicsOffsetInverse = physicsOffset.getInversed();
        link->setName("physics3DNodeLink");
        return true;
    });
}

Physics3DNodeLink::~Physics3DNodeLink() {
    if (_body) {
        _body->release();
        _body = nullptr;
    }
}

// Places the body at the node's world transform, without scale, followed by the offset. With an
// offset of (0, 1, 0), an unrotated node at (0, 5, 0) puts its body at (0, 6, 0). Does nothing
// without the kNodeToBody flag, a body or an owner.
void Physics3DNodeLink::pushNodeTransform() {
    Node* owner = getOwner();
    if (!(_syncFlags & kNodeToBody) || !_body || !owner) {
        return;
    }
    const int kind = _body->getBodyKind();
    if (kind != Physics3DBody::kRigidBody && kind != Physics3DBody::kCollider) {
        return;
    }
    Mat4 m = owner->getNodeToWorldTransform();
    removeScale(&m);
    m = m * _physicsOffset;
    Physics3DBody::BackEnd& back = *_body->_backEnd;
    if (kind == Physics3DBody::kRigidBody) {
        // The motion state and the body are both set: getWorldTransform reads the first, while the
        // simulation moves the second. Reading the value back passes it through the motion state's
        // own conversion before the body receives it.
        back.motionState->setWorldTransform(toBullet(m));
        btTransform refreshed;
        back.motionState->getWorldTransform(refreshed);
        back.rigidBody->setWorldTransform(refreshed);
    } else {
        // Setting the transform also counts up the object's update revision.
        back.ghost->setWorldTransform(toBullet(m));
    }
}

// The reverse of pushNodeTransform: the body's world transform is brought into the parent's space
// and the offset undone. Under an unscaled, unrotated parent at the origin, a body at (0, 6, 0)
// with an offset of (0, 1, 0) returns the node to (0, 5, 0).
void Physics3DNodeLink::pullBodyTransform() {
    Node* owner = getOwner();
    if (!(_syncFlags & kBodyToNode) || !_body || !owner) {
        return;
    }
    const int kind = _body->getBodyKind();
    if (kind != Physics3DBody::kRigidBody && kind != Physics3DBody::kCollider) {
        return;
    }
    const Mat4 parent = owner->getParent() ? owner->getParent()->getNodeToWorldTransform() : Mat4::IDENTITY;
    Mat4 m = parent.getInversed() * _body->getWorldTransform();
    // The parent's inverse brings in the inverse of its scale, which would spoil the rotation
    // taken from the matrix below.
    removeScale(&m);
    m = m * _physicsOffsetInverse;
    Vec3 translation;
    Quaternion rotation;
    m.decompose(nullptr, &rotation, &translation);
    rotation.normalize();
    // Only position and rotation are written, so the node keeps the scale it was given.
    owner->setPosition3D(translation);
    owner->setRotationQuat(rotation);
}

// ---------------------------------------------------------------------------
// The world

struct Physics3DWorld::BackEnd {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btGhostPairCallback ghostPairCallback;
    // Reused by every dispatch: reports allocate nothing once warmed up.
    Physics3DContactReport report;
};

Physics3DWorld::Physics3DWorld() = default;

Physics3DWorld* Physics3DWorld::create(const Vec3& gravity) {
    return autoreleasedIfInitialised(new (std::nothrow) Physics3DWorld(), [&](Physics3DWorld* world) {
        world->_backEnd.reset(new BackEnd());
        world->_backEnd->world.setGravity(btVector3(gravity.x, gravity.y, gravity.z));
        return true;
    });
}

Physics3DWorld::~Physics3DWorld() {
    for (Physics3DNodeLink* link : _links) {
        link->release();
    }
    _links.clear();
    // Taking the bodies out while the back end still exists clears their _world pointers, so a
    // body that someone else retains can be added to another world.
    while (!_bodies.empty()) {
        removeBody(_bodies.back());
    }
    if (_backEnd) {
        _backEnd->world.setDebugDrawer(nullptr);
        _backEnd->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
    }
    delete _debugDrawer;
}

void Physics3DWorld::addBody(Physics3DBody* body) {
    // A body belongs to one world at a time; one that already has a world, even this one, is
    // ignored and not retained again.
    if (!body || body->_world) {
        return;
    }
    body->retain();
    body->_world = this;
    _bodies.push_back(body);
    Physics3DBody::BackEnd& back = *body->_backEnd;
    if (back.rigidBody) {
        _backEnd->world.addRigidBody(back.rigidBody.get());
    } else if (back.ghost) {
        // The mask leaves out the collider's own group, so two colliders never form a pair with
        // each other, while rigid bodies are still matched against them.
        _backEnd->world.addCollisionObject(back.ghost.get(), btBroadphaseProxy::SensorTrigger,
                                           btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger);
    }
    _collisionCheckingDirty = true;
    _ghostPairCallbackDirty = true;
}

void Physics3DWorld::removeBody(Physics3DBody* body) {
    auto found = std::find(_bodies.begin(), _bodies.end(), body);
    if (found == _bodies.end()) {
        return;
    }
    _bodies.erase(found);
    Physics3DBody::BackEnd& back = *body->_backEnd;
    if (back.rigidBody) {
        _backEnd->world.removeRigidBody(back.rigidBody.get());
    } else if (back.ghost) {
        _backEnd->world.removeCollisionObject(back.ghost.get());
    }
    body->_world = nullptr;
    // The release may delete the body, so it comes after the Bullet object has left the world and
    // the last field has been written.
    body->release();
    _collisionCheckingDirty = true;
    _ghostPairCallbackDirty = true;
}

void Physics3DWorld::addLink(Physics3DNodeLink* link) {
    if (link && std::find(_links.begin(), _links.end(), link) == _links.end()) {
        link->retain();
        _links.push_back(link);
    }
}

void Physics3DWorld::removeLink(Physics3DNodeLink* link) {
    auto found = std::find(_links.begin(), _links.end(), link);
    if (found != _links.end()) {
        _links.erase(found);
        link->release();
    }
}

void Physics3DWorld::markCollisionCheckingDirty() {
    _collisionCheckingDirty = true;
    // Both flags are set together, though a new contact callback affects only the first; the
    // second costs one more scan of the bodies at the next step.
    _ghostPairCallbackDirty = true;
}

void Physics3DWorld::stepSimulate(float deltaTime) {
    if (!_backEnd) {
        return;
    }
    if (_ghostPairCallbackDirty) {
        const bool anyCollider = std::any_of(_bodies.begin(), _bodies.end(), [](const Physics3DBody* body) {
            return body->getBodyKind() == Physics3DBody::kCollider;
        });
        // Bullet's ghost objects learn of their overlaps through this callback. It is put in place
        // before the simulation runs, and taken out when no collider is left so that pairs do
        // without the extra call.
        _backEnd->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(
            anyCollider ? &_backEnd->ghostPairCallback : nullptr);
        _ghostPairCallbackInstalled = anyCollider;
        _ghostPairCallbackDirty = false;
    }
    // Nodes are pushed before the simulation and pulled after it. With both directions set on a
    // link, a node moved by the game carries its body along first, and the simulated result then
    // comes back to the node.
    for (Physics3DNodeLink* link : _links) {
        link->pushNodeTransform();
    }
    // Runs fixed steps of 1/60 second, at most 3 per call. A frame of 0.11 seconds asks for 6
    // steps, gets 3 and loses the time of the others, so slow frames slow the simulation rather
    // than piling up work. Time below one step is carried over to the next call.
    _backEnd->world.stepSimulation(deltaTime, 3, 1.0f / 60.0f);
    for (Physics3DNodeLink* link : _links) {
        link->pullBodyTransform();
    }
    // Contacts are handed out once per call, however many fixed steps ran, so a touch that begins
    // and ends between two of them may go unreported.
    if (needsCollisionChecking()) {
        dispatchContacts();
    }
}

// The scan over the bodies runs only after a body or a callback has changed; otherwise the stored
// answer is returned, which makes a world without callbacks cheap to step.
bool Physics3DWorld::needsCollisionChecking() {
    if (_collisionCheckingDirty) {
        _needCollisionChecking = std::any_of(_bodies.begin(), _bodies.end(),
                                             [](const Physics3DBody* body) { return bool(body->_contactCallback); });
        _collisionCheckingDirty = false;
    }
    return _needCollisionChecking;
}

// A linear search, made twice for each manifold that has contacts, so the cost of reporting grows
// with the number of bodies.
Physics3DBody* Physics3DWorld::findBody(const void* backEndObject) const {
    for (Physics3DBody* body : _bodies) {
        if (body->getBackEndObject() == backEndObject) {
            return body;
        }
    }
    return nullptr;
}

void Physics3DWorld::dispatchContacts() {
    btCollisionDispatcher& dispatcher = _backEnd->dispatcher;
    Physics3DContactReport& report = _backEnd->report;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const int contacts = manifold->getNumContacts();
        // Bullet keeps a manifold while two bounding boxes overlap, even when the shapes do not
        // touch, so an empty one is no contact.
        if (contacts <= 0) {
            continue;
        }
        Physics3DBody* a = findBody(manifold->getBody0());
        Physics3DBody* b = findBody(manifold->getBody1());
        // Objects the glue did not register are not reported.
        if (!a || !b || (!a->_contactCallback && !b->_contactCallback)) {
            continue;
        }
        report.bodyA = a;
        report.bodyB = b;
        // One report object serves every manifold: both callbacks of a pair receive the same
        // bodies and points, and the next pair overwrites them.
        report.points.clear();
        for (int j = 0; j < contacts; ++j) {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            report.points.push_back({fromBullet(point.m_localPointA), fromBullet(point.getPositionWorldOnA()),
                                     fromBullet(point.m_localPointB), fromBullet(point.getPositionWorldOnB()),
                                     fromBullet(point.m_normalWorldOnB)});
        }
        // Callbacks may change the bodies: each is copied before it runs.
        if (a->_contactCallback) {
            const Physics3DBody::ContactCallback callback = a->_contactCallback;
            callback(report);
        }
        if (b->_contactCallback) {
            const Physics3DBody::ContactCallback callback = b->_contactCallback;
            callback(report);
        }
    }
}

void Physics3DWorld::setDebugDrawEnable(bool enabled) {
    if (enabled && !_debugDrawer) {
        _debugDrawer = new Physics3DDebugDrawer();
        _backEnd->world.setDebugDrawer(_debugDrawer);
    } else if (!enabled && _debugDrawer) {
        // Bullet holds only a plain pointer to the drawer, so it is detached before the delete.
        _backEnd->world.setDebugDrawer(nullptr);
        delete _debugDrawer;
        _debugDrawer = nullptr;
    }
}

bool Physics3DWorld::isDebugDrawEnabled() const {
    return _backEnd && _backEnd->world.getDebugDrawer() != nullptr;
}

void Physics3DWorld::debugDraw(Renderer* renderer) {
    if (!_debugDrawer) {
        return;
    }
    // The lines are collected afresh on each call: debugDrawWorld calls back into drawLine, which
    // appends to the emptied list, and the finished list is then queued.
    _debugDrawer->clear();
    _backEnd->world.debugDrawWorld();
    _debugDrawer->draw(renderer);
}

} // namespace engine
