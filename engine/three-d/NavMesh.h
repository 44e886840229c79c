#pragma once

// The glue between a navigation mesh and the scene: the scene updates the
// mesh once a frame, which moves crowd agents over the polygons and keeps
// dynamic obstacles in a tile cache, copying positions between the agent and
// obstacle components and their nodes around those updates; a debug draw
// shows the mesh, obstacles, agents and off-mesh connections with the
// renderer. The path finding itself belongs to the back end, which stays
// inside this module's source; nothing in the engine creates a mesh.

#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/RenderState.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneSimulation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class NavAgent;
class NavMesh;
namespace navmesh_detail {
struct Crowd;
struct TileCache;
} // namespace navmesh_detail

// One draw of the debug picture: a run of vertices and how to draw them.
struct NavDebugPrimitive {
    // GL_POINTS (0), GL_LINES (1) or GL_TRIANGLES (4); 0 also for quads.
    uint32_t glType = 0;
    bool depthMask = true;
    uint16_t start = 0;
    uint16_t end = 0;
    float size = 1.0f;
};

// Collects the back end's debug picture as primitives and draws the ones the
// renderer can: points and quads are kept but not drawn.
class NavMeshDebugDraw {
public:
    enum Kind { kPoints = 0, kLines = 1, kTriangles = 2, kQuads = 3 };

    struct Vertex {
        float position[3];
        float colour[4];
    };

    NavMeshDebugDraw();
    ~NavMeshDebugDraw();
    NavMeshDebugDraw(const NavMeshDebugDraw&) = delete;
    NavMeshDebugDraw& operator=(const NavMeshDebugDraw&) = delete;

    void depthMask(bool state) { _depthMask = state; }
    // Ignored while a primitive is open: its vertices join the open one.
    void begin(int kind, float size = 1.0f);
    // Colour as RGBA bytes with red in the lowest.
    void vertex(float x, float y, float z, uint32_t colour);
    void end();
    void clear();
    void draw(Renderer* renderer);

    const std::vector<Vertex>& getVertices() const { return _vertices; }
    const std::vector<NavDebugPrimitive>& getPrimitives() const { return _primitives; }
    bool hasOpenPrimitive() const { return _hasCurrent; }

private:
    void drawImplementation(const Mat4& transform, uint32_t flags);

    std::vector<Vertex> _vertices;
    std::vector<NavDebugPrimitive> _primitives;
    NavDebugPrimitive _current;
    bool _hasCurrent = false;
    GLProgram* _program = nullptr;
    CustomCommand _customCommand;
    RenderState::StateBlock* _stateBlock = nullptr;
    bool _depthMask = true;
    GLuint _vbo = 0;
    bool _dirty = false;
    Renderer* _renderer = nullptr;
};

struct NavAgentParams {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 7.2f;
    float pathOptimizationRange = 18.0f;
    float separationWeight = 2.0f;
    uint8_t updateFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x10;
    uint8_t obstacleAvoidanceType = 3;
    uint8_t queryFilterType = 0;
};

// Walks its owner node over the mesh.
class NavAgent : public Component {
public:
    static constexpr unsigned kNodeToAgent = 1;
    static constexpr unsigned kAgentToNode = 2;
    // The crowd's agent states.
    static constexpr uint8_t kStateInvalid = 0;
    static constexpr uint8_t kStateWalking = 1;
    static constexpr uint8_t kStateOffMesh = 2;

    using MoveCallback = std::function<void(NavAgent* agent, float totalTimeAfterMove)>;

    static NavAgent* create(const NavAgentParams& params);

    // Asks to walk to the point; the callback hears the time since the request each frame.
    void move(const Vec3& destination, MoveCallback callback = nullptr);
    void setSyncFlags(unsigned flags) { _syncFlags = flags; }
    unsigned getSyncFlags() const { return _syncFlags; }
    // The owner's facing in its own space; the owner turns toward its velocity when asked.
    void setForwardDirection(const Vec3& direction) { _forwardDirection = direction; }
    void setTurnWithVelocity(bool turn) { _turnWithVelocity = turn; }
    uint8_t getState() const { return _state; }
    void setState(uint8_t state) { _state = state; }
    float getMoveTime() const { return _moveTime; }
    bool needsMove() const { return _needMove; }
    int getAgentId() const { return _agentId; }
    const NavAgentParams& getParams() const { return _agentParams; }
    Vec3 getVelocity() const;

    void beforeCrowdUpdate(float deltaTime);
    void afterCrowdUpdate();
    void pushNodeToAgent();
    void pullAgentToNode();

protected:
    friend class NavMesh;
    NavAgent() = default;

    MoveCallback _moveCallback;
    NavAgentParams _agentParams;
    unsigned _syncFlags = kNodeToAgent | kAgentToNode;
    Vec3 _moveTarget;
    Vec3 _forwardDirection{0, 0, 1};
    uint8_t _state = kStateInvalid;
    bool _turnWithVelocity = false;
    int _agentId = -1;
    bool _paramsDirty = true;
    bool _needMove = false;
    float _moveTime = 0.0f;
    navmesh_detail::Crowd* _crowd = nullptr;
};

// A cylinder that blocks the mesh where its owner node stands.
class NavObstacle : public Component {
public:
    static constexpr unsigned kNodeToObstacle = 1;
    static constexpr unsigned kObstacleToNode = 2;

    static NavObstacle* create(float radius, float height);

    void setSyncFlags(unsigned flags) { _syncFlags = flags; }
    float getRadius() const { return _radius; }
    float getHeight() const { return _height; }
    uint32_t getObstacleRef() const { return _obstacleRef; }
    // Where the tile cache holds it (false without one).
    bool getObstaclePosition(Vec3* position) const;

    void beforeCacheUpdate();
    void afterCacheUpdate();
    void pushNodeToObstacle();
    void pullObstacleToNode();

protected:
    friend class NavMesh;
    NavObstacle() = default;

    float _radius = 0.0f;
    float _height = 0.0f;
    unsigned _syncFlags = kNodeToObstacle;
    uint32_t _obstacleRef = 0;
    navmesh_detail::TileCache* _tileCache = nullptr;
};

class NavMesh : public SceneNavMesh {
public:
    // One off-mesh connection: two ends, a radius, both ways or one.
    struct OffMeshConnection {
        Vec3 start;
        Vec3 end;
        float radius = 0.5f;
        bool bidirectional = true;
    };

    // A mesh built from triangles (three vertex indices each) for agents of
    // the given radius, height and climb, in one tile of a tile cache.
    static NavMesh* create(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                           float agentRadius = 0.5f, float agentHeight = 2.0f, float agentClimb = 0.9f,
                           const std::vector<OffMeshConnection>& connections = {});

    void addNavAgent(NavAgent* agent);
    void removeNavAgent(NavAgent* agent);
    void addNavObstacle(NavObstacle* obstacle);
    void removeNavObstacle(NavObstacle* obstacle);

    void update(float deltaTime) override;
    void debugDraw(Renderer* renderer) override;
    void setDebugDrawEnable(bool enabled) { _debugDrawEnabled = enabled; }
    bool isDebugDrawEnabled() const { return _debugDrawEnabled; }
    NavMeshDebugDraw& getDebugDraw() { return _debugDraw; }

    // The point of the mesh nearest to the given one, within the agents'
    // query extents; false when none is.
    bool findNearestPoint(const Vec3& point, Vec3* nearest) const;

    ~NavMesh() override;

protected:
    struct BackEnd;

    NavMesh();

    void drawAll();
    void drawObstacles();
    void drawAgents();
    void drawOffMeshConnections();

    std::unique_ptr<BackEnd> _backEnd;
    std::vector<NavAgent*> _agents;
    std::vector<NavObstacle*> _obstacles;
    NavMeshDebugDraw _debugDraw;
    bool _debugDrawEnabled = false;
};

} // namespace engine
