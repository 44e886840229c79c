/*
 * Bakes a triangle mesh into one navigation tile behind a tile cache, then lets a crowd of agents
 * walk it while cylinder obstacles are cut out of it. Agents and obstacles are components that
 * hold a plain pointer into the mesh's back end from the time they are added until they are
 * removed or the mesh dies. An update copies node positions in, steps the crowd, lets the tile
 * cache rebuild, and copies the results back to the nodes, with sync flags choosing the
 * directions. Debug drawing records coloured vertices and runs first, and turns them into GL calls
 * when the renderer runs the queued command.
 */
#include "engine/three-d/NavMesh.h"

// The only file that sees the navigation back end.
#include <recastnavigation/DebugDraw.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourDebugDraw.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>
#include <recastnavigation/Recast.h>

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine {

namespace navmesh_detail {
// Pairs the crowd with the query that finds its move targets, so that an agent needs one pointer
// for both. The struct frees nothing itself; the back end's destructor does.
struct Crowd {
    dtCrowd* crowd = nullptr;
    dtNavMeshQuery* query = nullptr;
};
struct TileCache {
    dtTileCache* tileCache = nullptr;
};
} // namespace navmesh_detail

namespace {

// The crowd is sized once with this number and does not grow, so a 65th agent is turned away by
// addNavAgent().
constexpr int kMaxAgents = 64;
constexpr int kMaxObstacles = 128;
constexpr unsigned char kGroundArea = 0;
// The default query filter accepts a polygon only if it shares a flag bit with the filter, so a
// polygon left with flags of 0 could not be walked on.
constexpr unsigned short kWalkFlag = 1;

unsigned int rgba(int r, int g, int b, int a) {
    return duRGBA(r, g, b, a);
}

// The tile cache keeps its layers as they are: copying is the compression.
struct CopyCompressor : public dtTileCacheCompressor {
    // The tile cache sizes its output buffer from this answer. A plain copy never grows, so the
    // input size is enough.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        // A buffer that is too small is refused before anything is written, and the size output is
        // then left untouched.
        if (bufferSize > maxCompressedSize) {
            return DT_FAILURE;
        }
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        // The stored size is the original size, since compress() copied byte for byte, so it can
        // be compared directly with the room in the output.
        if (compressedSize > maxBufferSize) {
            return DT_FAILURE;
        }
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Walkable polygons become ground that agents may walk; the off-mesh
// connections go into every tile built.
struct AreaToFlags : public dtTileCacheMeshProcess {
    // Runs whenever the tile cache turns a layer into a navigation mesh tile, which happens at
    // creation and again when an obstacle changes the tile. The connections therefore have to stay
    // in these vectors for as long as the tile cache lives.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) {
                polyAreas[i] = kGroundArea;
            }
            polyFlags[i] = kWalkFlag;
        }
        // Only pointers are handed over, so the vectors must not grow or shrink while a tile is
        // being built.
        params->offMeshConVerts = connectionVerts.data();
        params->offMeshConRad = connectionRadii.data();
        params->offMeshConDir = connectionDirs.data();
        params->offMeshConAreas = connectionAreas.data();
        params->offMeshConFlags = connectionFlags.data();
        params->offMeshConUserID = connectionIds.data();
        // The count comes from the radii, which have one entry per connection, while the vertices
        // have six floats for each: two connections give 2 radii and 12 floats.
        params->offMeshConCount = static_cast<int>(connectionRadii.size());
    }

    // The arrays run in parallel: entry i of each describes connection i, with its start and end
    // points at floats 6i to 6i+5 here.
    std::vector<float> connectionVerts;
    std::vector<float> connectionRadii;
    std::vector<unsigned char> connectionDirs;
    std::vector<unsigned char> connectionAreas;
    std::vector<unsigned short> connectionFlags;
    std::vector<unsigned int> connectionIds;
};

// Forwards the back end's debug drawing to the engine's debug draw.
struct DebugDrawAdapter : public duDebugDraw {
    // The target is borrowed, not owned. Adapters are made on the stack for one drawing pass and
    // share the same target, so what they record ends up in one list.
    explicit DebugDrawAdapter(NavMeshDebugDraw* target) : draw(target) {}
    void depthMask(bool state) override { draw->depthMask(state); }
    void texture(bool state) override { (void)state; }
    void begin(duDebugDrawPrimitives prim, float size) override { draw->begin(static_cast<int>(prim), size); }
    void vertex(const float* pos, unsigned int color) override { draw->vertex(pos[0], pos[1], pos[2], color); }
    void vertex(const float x, const float y, const float z, unsigned int color) override {
        draw->vertex(x, y, z, color);
    }
    // Textured forms are not drawn.
    void vertex(const float* pos, unsigned int color, const float* uv) override {
        (void)pos;
        (void)color;
        (void)uv;
    }
    void vertex(const float x, const float y, const float z, unsigned int color, const float u,
                const float v) override {
        (void)x;
        (void)y;
        (void)z;
        (void)color;
        (void)u;
        (void)v;
    }
    void end() override { draw->end(); }

    NavMeshDebugDraw* draw;
};

// The crowd's form of an agent's parameters, without user data.
dtCrowdAgentParams crowdParams(const NavAgentParams& p) {
    // The braces zero the whole struct first, so a field of the library's struct that is not
    // copied below starts as zero rather than as stack contents.
    dtCrowdAgentParams params{};
    params.radius = p.radius;
    params.height = p.height;
    params.maxAcceleration = p.maxAcceleration;
    params.maxSpeed = p.maxSpeed;
    params.collisionQueryRange = p.collisionQueryRange;
    params.pathOptimizationRange = p.pathOptimizationRange;
    params.separationWeight = p.separationWeight;
    params.updateFlags = p.updateFlags;
    params.obstacleAvoidanceType = p.obstacleAvoidanceType;
    params.queryFilterType = p.queryFilterType;
    params.userData = nullptr;
    return params;
}

Vec3 toVec3(const float* v) {
    return Vec3(v[0], v[1], v[2]);
}

} // namespace

// ---------------------------------------------------------------------------
// Debug draw

NavMeshDebugDraw::NavMeshDebugDraw() = default;

// The buffer exists only once something has been drawn, and deleting it needs the GL context to be
// current.
NavMeshDebugDraw::~NavMeshDebugDraw() {
    if (_vbo) {
        glDeleteBuffers(1, &_vbo);
    }
    if (_stateBlock) {
        _stateBlock->release();
    }
}

// Opens a run of vertices, which end() closes. Runs do not nest: a begin() while one is open is
// ignored, and the vertices that follow join the open run.
void NavMeshDebugDraw::begin(int kind, float size) {
    if (_hasCurrent) {
        return;
    }
    _current = NavDebugPrimitive();
    switch (kind) {
    case kPoints:
        _current.glType = GL_POINTS;
        break;
    case kLines:
        _current.glType = GL_LINES;
        break;
    case kTriangles:
        _current.glType = GL_TRIANGLES;
        break;
    default:
        // Kinds with no GL type here, such as the back end's quads, are still recorded so that
        // begin() and end() stay paired, but the draw loop passes over them.
        _current.glType = 0;
        break;
    }
    // The mask is copied into the run, so depthMask() affects only runs opened after it.
    _current.depthMask = _depthMask;
    // A run is a half-open range of the shared vertex list: one opened at 120 vertices and closed
    // at 126 is drawn as 6 vertices from 120.
    _current.start = static_cast<uint16_t>(_vertices.size());
    _current.size = size;
    _hasCurrent = true;
}

void NavMeshDebugDraw::vertex(float x, float y, float z, uint32_t colour) {
    if (!_hasCurrent) {
        return;
    }
    // The colour is packed with red in the lowest byte and alpha in the highest, as duRGBA makes
    // it. For example rgba(255, 192, 0, 192) becomes about (1.0, 0.75, 0.0, 0.75).
    Vertex v{{x, y, z},
             {(colour & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f, ((colour >> 16) & 0xff) / 255.0f,
              ((colour >> 24) & 0xff) / 255.0f}};
    _vertices.push_back(v);
    _dirty = true;
}

void NavMeshDebugDraw::end() {
    if (!_hasCurrent) {
        return;
    }
    _current.end = static_cast<uint16_t>(_vertices.size());
    _primitives.push_back(_current);
    _hasCurrent = false;
}

// Empties the lists for a new frame and drops a run that was left open. The depth mask and the GL
// buffer are kept.
void NavMeshDebugDraw::clear() {
    _vertices.clear();
    _primitives.clear();
    _hasCurrent = false;
}

// Only queues the work. The callback captures this object and reads the lists when the renderer
// runs the command, so the object must live, and its lists must stay as they are, until then.
void NavMeshDebugDraw::draw(Renderer* renderer) {
    _renderer = renderer;
    _customCommand.init(0.0f, Mat4::IDENTITY, 8);
    _customCommand.drawCallback = [this]() { drawImplementation(Mat4::IDENTITY, 0); };
    renderer->addCommand(&_customCommand);
}

void NavMeshDebugDraw::drawImplementation(const Mat4& transform, uint32_t flags) {
    (void)flags;
    // Program and state block are made on the first draw, when a GL context is sure to be in use,
    // and kept for later frames.
    if (!_program) {
        _program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    }
    if (!_stateBlock) {
        _stateBlock = RenderState::StateBlock::create();
        // This reference keeps the block alive between frames; the destructor gives it back.
        _stateBlock->retain();
        _stateBlock->setDepthTest(true);
        _stateBlock->setBlend(true);
        _stateBlock->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    }
    if (!_program || _vertices.empty()) {
        return;
    }
    _program->use();
    _program->setUniformsForBuiltins(transform);
    if (!_vbo) {
        glGenBuffers(1, &_vbo);
    }
    // The buffer has to be bound before the attribute pointers are set, because GL ties each
    // pointer to the array buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    GLStateCache::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                      (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<GLvoid*>(0));
    // The colour starts 12 bytes into the vertex, after three position floats of 4 bytes each.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<GLvoid*>(12));
    // Vertices are uploaded only if some were added since the last upload, so drawing an unchanged
    // list again reuses the buffer.
    if (_dirty) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)), _vertices.data(),
                     GL_STATIC_DRAW);
        _dirty = false;
    }
    for (const NavDebugPrimitive& primitive : _primitives) {
        // GL_POINTS itself has the value 0, so point runs and runs of an unknown kind look alike
        // here, and neither is drawn.
        if (primitive.glType == 0 || primitive.glType == GL_POINTS) {
            continue;
        }
        // The depth write setting differs between runs, so it is set before the bind that applies
        // the block to GL.
        _stateBlock->setDepthWrite(primitive.depthMask);
        if (primitive.glType == GL_LINES) {
            glLineWidth(primitive.size);
        }
        _stateBlock->bind();
        glDrawArrays(primitive.glType, primitive.start, primitive.end - primitive.start);
        if (_renderer) {
            _renderer->addDrawCalls(1);
            _renderer->addDrawnVertices(static_cast<size_t>(primitive.end - primitive.start));
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------
// Agents

NavAgent* NavAgent::create(const NavAgentParams& params) {
    return autoreleasedIfInitialised(new (std::nothrow) NavAgent(), [&](NavAgent* agent) {
        agent->_agentParams = params;
        agent->setName("navAgent");
        return agent->init();
    });
}

// Only notes the request; beforeCrowdUpdate() passes it to the crowd. A move asked for before the
// agent joins a mesh therefore waits, and a second call before the next update replaces the first,
// callback included.
void NavAgent::move(const Vec3& destination, MoveCallback callback) {
    _moveTarget = destination;
    _moveCallback = std::move(callback);
    _needMove = true;
}

// The crowd's current velocity in world space, or zero while the agent belongs to no mesh.
Vec3 NavAgent::getVelocity() const {
    if (!_crowd || _agentId < 0) {
        return Vec3();
    }
    return toVec3(_crowd->crowd->getAgent(_agentId)->vel);
}

// Runs before the crowd steps. The order matters: the node's position goes in first, so that a
// move requested in the same update starts from where the node is now.
void NavAgent::beforeCrowdUpdate(float deltaTime) {
    if (_state != kStateInvalid) {
        _moveTime += deltaTime;
        if (_moveCallback) {
            _moveCallback(this, _moveTime);
        }
    }
    if (_syncFlags & kNodeToAgent) {
        pushNodeToAgent();
    }
    // A request made while the agent is crossing an off-mesh connection stays pending, because
    // _needMove is cleared only once the request has been handed over.
    if (_needMove && _crowd && _crowd->query && _state != kStateOffMesh) {
        _state = kStateWalking;
        _moveTime = 0.0f;
        dtPolyRef ref = 0;
        float nearest[3];
        const float target[3] = {_moveTarget.x, _moveTarget.y, _moveTarget.z};
        // The crowd wants a polygon and a point on it, not a free position, so the destination is
        // first snapped to the nearest polygon within the crowd's own search extents, using its
        // filter 0.
        _crowd->query->findNearestPoly(target, _crowd->crowd->getQueryExtents(), _crowd->crowd->getFilter(0), &ref,
                                       nearest);
        _crowd->crowd->requestMoveTarget(_agentId, ref, nearest);
        _needMove = false;
    }
}

void NavAgent::afterCrowdUpdate() {
    if (_syncFlags & kAgentToNode) {
        pullAgentToNode();
    }
}

// Writes the node's world position straight into the crowd's agent. It does nothing without a mesh
// or an owner node.
void NavAgent::pushNodeToAgent() {
    if (!_crowd || _agentId < 0 || !getOwner()) {
        return;
    }
    dtCrowdAgent* agent = _crowd->crowd->getEditableAgent(_agentId);
    const Mat4 world = getOwner()->getNodeToWorldTransform();
    // Elements 12 to 14 of the column-major matrix are its translation, which is the node's origin
    // in world space.
    agent->npos[0] = world.m[12];
    agent->npos[1] = world.m[13];
    agent->npos[2] = world.m[14];
    // Changed parameters travel with the position, so they reach the crowd in an update that has
    // node-to-agent sync switched on.
    if (_paramsDirty) {
        agent->params = crowdParams(_agentParams);
        agent->state = _state;
        _paramsDirty = false;
    }
}

// Moves the owner node to where the crowd put the agent, takes over the agent's state and, if
// asked, turns the node to face its velocity.
void NavAgent::pullAgentToNode() {
    Node* owner = getOwner();
    if (!_crowd || _agentId < 0 || !owner) {
        return;
    }
    const dtCrowdAgent* agent = _crowd->crowd->getAgent(_agentId);
    if (!agent || !agent->active) {
        return;
    }
    // The crowd works in world space while a node's position is relative to its parent, so the
    // result goes through the parent's inverse transform. A node without a parent needs no
    // conversion.
    const Mat4 m = owner->getParent() ? owner->getParent()->getWorldToNodeTransform() : Mat4::IDENTITY;
    const Vec4 position = m * Vec4(agent->npos[0], agent->npos[1], agent->npos[2], 1.0f);
    owner->setPosition3D(Vec3(position.x, position.y, position.z));
    _state = agent->state;
    // Slow movement leaves the rotation alone, since its direction is unsteady. The test is per
    // axis: a velocity of (0.2, 0, 0.29) does not turn the node, while (0.31, 0, 0) does.
    if (_turnWithVelocity &&
        (std::fabs(agent->vel[0]) > 0.3f || std::fabs(agent->vel[1]) > 0.3f || std::fabs(agent->vel[2]) > 0.3f)) {
        Vec3 a = _forwardDirection;
        a.normalize();
        // The w of 0 keeps the parent's translation out of it, since a velocity is a direction;
        // the position above uses 1.
        const Vec4 velocity = m * Vec4(agent->vel[0], agent->vel[1], agent->vel[2], 0.0f);
        Vec3 v(velocity.x, velocity.y, velocity.z);
        v.normalize();
        // Rounding can push the cosine past 1; a turn of nothing is skipped,
        // and a half turn goes about an axis across the facing.
        const float cosine = std::max(-1.0f, std::min(1.0f, a.dot(v)));
        Vec3 axis;
        Vec3::cross(a, v, &axis);
        // For unit vectors the squared length of the cross product is the squared sine of the
        // angle, so this catches directions within about a millionth of a radian of parallel or
        // opposite.
        if (axis.lengthSquared() < 1e-12f) {
            if (cosine > 0.0f) {
                return;
            }
            // The helper axis must not be parallel to the facing, or this cross product would
            // vanish too. Y serves unless the facing is itself close to Y, and then X does.
            Vec3::cross(a, std::fabs(a.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), &axis);
        }
        axis.normalize();
        // With a forward direction of (0, 0, 1) and a velocity along (1, 0, 0), the axis is (0, 1,
        // 0) and the cosine 0, which gives a quarter turn about Y.
        owner->setRotationQuat(Quaternion(axis, std::acos(cosine)));
    }
}

// ---------------------------------------------------------------------------
// Obstacles

NavObstacle* NavObstacle::create(float radius, float height) {
    return autoreleasedIfInitialised(new (std::nothrow) NavObstacle(), [&](NavObstacle* obstacle) {
        obstacle->_radius = radius;
        obstacle->_height = height;
        obstacle->setName("navObstacle");
        return obstacle->init();
    });
}

// Reads the position from the tile cache, not from the node. It returns false and leaves the
// output alone when the obstacle is in no mesh or its reference no longer names one.
bool NavObstacle::getObstaclePosition(Vec3* position) const {
    if (!_tileCache) {
        return false;
    }
    const dtTileCacheObstacle* obstacle = _tileCache->tileCache->getObstacleByRef(_obstacleRef);
    if (!obstacle) {
        return false;
    }
    *position = toVec3(obstacle->cylinder.pos);
    return true;
}

void NavObstacle::beforeCacheUpdate() {
    if (_syncFlags & kNodeToObstacle) {
        pushNodeToObstacle();
    }
}

void NavObstacle::afterCacheUpdate() {
    if (_syncFlags & kObstacleToNode) {
        pullObstacleToNode();
    }
}

// Carries a change of the node's position, or of the radius or height, into the tile cache.
void NavObstacle::pushNodeToObstacle() {
    if (!_tileCache || !getOwner()) {
        return;
    }
    dtTileCache* cache = _tileCache->tileCache;
    const dtTileCacheObstacle* obstacle = cache->getObstacleByRef(_obstacleRef);
    if (!obstacle) {
        return;
    }
    const Mat4 world = getOwner()->getNodeToWorldTransform();
    const float p[3] = {world.m[12], world.m[13], world.m[14]};
    const float* pos = obstacle->cylinder.pos;
    // An obstacle in the tile cache cannot be moved or resized, so a change means removing it and
    // adding another. The exact comparison keeps a resting obstacle from causing a rebuild in
    // every update.
    if (p[0] != pos[0] || p[1] != pos[1] || p[2] != pos[2] || obstacle->cylinder.radius != _radius ||
        obstacle->cylinder.height != _height) {
        cache->removeObstacle(_obstacleRef);
        dtObstacleRef ref = 0;
        cache->addObstacle(p, _radius, _height, &ref);
        // The replacement has its own reference; the old one stops being valid once the removal is
        // carried out.
        _obstacleRef = ref;
    }
}

void NavObstacle::pullObstacleToNode() {
    Node* owner = getOwner();
    if (!_tileCache || !owner) {
        return;
    }
    const dtTileCacheObstacle* obstacle = _tileCache->tileCache->getObstacleByRef(_obstacleRef);
    if (!obstacle) {
        return;
    }
    Vec3 position = toVec3(obstacle->cylinder.pos);
    if (owner->getParent()) {
        // The cylinder's position is in world space, so it is brought into the parent's space
        // before it becomes the node's position.
        const Vec4 local = owner->getParent()->getWorldToNodeTransform() * Vec4(position.x, position.y, position.z, 1);
        position.set(local.x, local.y, local.z);
    }
    owner->setPosition3D(position);
    _radius = obstacle->cylinder.radius;
    _height = obstacle->cylinder.height;
}

// ---------------------------------------------------------------------------
// The mesh

struct NavMesh::BackEnd {
    // Crowd and query both point into the navigation mesh, so they go before it. This body runs
    // before the members are destroyed, so the allocator, compressor and mesh process are still
    // there when the tile cache is freed. The free functions accept null, which covers a build
    // that stopped half way.
    ~BackEnd() {
        dtFreeCrowd(crowd.crowd);
        dtFreeNavMeshQuery(crowd.query);
        dtFreeTileCache(tiles.tileCache);
        dtFreeNavMesh(navMesh);
    }

    dtNavMesh* navMesh = nullptr;
    navmesh_detail::Crowd crowd;
    navmesh_detail::TileCache tiles;
    dtTileCacheAlloc allocator;
    CopyCompressor compressor;
    AreaToFlags meshProcess;
    // A copy of the caller's connections, kept for the debug drawing.
    std::vector<NavMesh::OffMeshConnection> connections;
};

NavMesh::NavMesh() = default;

// Agents and obstacles can outlive the mesh if something else retains them, so their pointers into
// the back end are cleared before the mesh's reference is given up. The back end is a member and
// is freed after this body.
NavMesh::~NavMesh() {
    for (NavAgent* agent : _agents) {
        agent->_crowd = nullptr;
        agent->release();
    }
    for (NavObstacle* obstacle : _obstacles) {
        obstacle->_tileCache = nullptr;
        obstacle->release();
    }
}

NavMesh* NavMesh::create(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, float agentRadius,
                         float agentHeight, float agentClimb, const std::vector<OffMeshConnection>& connections) {
    return autoreleasedIfInitialised(new (std::nothrow) NavMesh(), [&](NavMesh* mesh) {
        // The indices must form whole triangles: 7 of them leave a remainder of 1 and are refused.
        // The range check below matters because the back end reads the vertices by index without
        // checking.
        if (vertices.empty() || triangles.size() < 3 || triangles.size() % 3 != 0) {
            log("NavMesh: no triangles to build from");
            return false;
        }
        for (int index : triangles) {
            if (index < 0 || static_cast<size_t>(index) >= vertices.size()) {
                log("NavMesh: a triangle names vertex %d of %zu", index, vertices.size());
                return false;
            }
        }
        // Kept on the heap because the tile cache and the components store addresses of its
        // members, which must not move.
        mesh->_backEnd.reset(new BackEnd());
        BackEnd& back = *mesh->_backEnd;
        back.connections = connections;
        for (size_t i = 0; i < connections.size(); ++i) {
            const OffMeshConnection& c = connections[i];
            back.meshProcess.connectionVerts.insert(back.meshProcess.connectionVerts.end(),
                                                    {c.start.x, c.start.y, c.start.z, c.end.x, c.end.y, c.end.z});
            back.meshProcess.connectionRadii.push_back(c.radius);
            back.meshProcess.connectionDirs.push_back(c.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
            back.meshProcess.connectionAreas.push_back(kGroundArea);
            back.meshProcess.connectionFlags.push_back(kWalkFlag);
            // The id leads back to the connection's place in the list: the third one gets 1002.
            back.meshProcess.connectionIds.push_back(static_cast<unsigned int>(1000 + i));
        }

        std::vector<float> verts;
        for (const Vec3& v : vertices) {
            verts.insert(verts.end(), {v.x, v.y, v.z});
        }
        const int nverts = static_cast<int>(vertices.size());
        const int ntris = static_cast<int>(triangles.size() / 3);
        float bmin[3];
        float bmax[3];
        rcCalcBounds(verts.data(), nverts, bmin, bmax);

        rcConfig cfg{};
        cfg.cs = 0.25f;
        cfg.ch = 0.2f;
        cfg.walkableSlopeAngle = 45.0f;
        // Sizes become whole cells, rounded to the cautious side: height and radius up, climb
        // down. A height of 1.9 is 9.5 cells and becomes 10, a radius of 0.6 is 2.4 and becomes 3,
        // and a climb of 0.5 is 2.5 and becomes 2.
        cfg.walkableHeight = static_cast<int>(std::ceil(agentHeight / cfg.ch));
        cfg.walkableClimb = static_cast<int>(std::floor(agentClimb / cfg.ch));
        cfg.walkableRadius = static_cast<int>(std::ceil(agentRadius / cfg.cs));
        cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
        cfg.maxSimplificationError = 1.3f;
        cfg.minRegionArea = 8 * 8;
        cfg.mergeRegionArea = 20 * 20;
        cfg.maxVertsPerPoly = 6;
        cfg.detailSampleDist = 6.0f * cfg.cs;
        cfg.detailSampleMaxError = cfg.ch;
        int gw = 0;
        int gh = 0;
        rcCalcGridSize(bmin, bmax, cfg.cs, &gw, &gh);
        // One tile over the whole mesh.
        cfg.tileSize = std::max(gw, gh);
        // The margin lets erosion and filtering see past the tile's edge. With a radius of 3 cells
        // it is 6, so a tile of 80 is rasterised on a grid of 92 by 92.
        cfg.borderSize = cfg.walkableRadius + 3;
        cfg.width = cfg.tileSize + cfg.borderSize * 2;
        cfg.height = cfg.tileSize + cfg.borderSize * 2;

        dtTileCacheParams tcparams{};
        rcVcopy(tcparams.orig, bmin);
        tcparams.cs = cfg.cs;
        tcparams.ch = cfg.ch;
        tcparams.width = cfg.tileSize;
        tcparams.height = cfg.tileSize;
        // The tile cache takes the agent's sizes in world units, unlike the configuration above,
        // which counts cells.
        tcparams.walkableHeight = agentHeight;
        tcparams.walkableRadius = agentRadius;
        tcparams.walkableClimb = agentClimb;
        tcparams.maxSimplificationError = cfg.maxSimplificationError;
        // The one tile is stored as a separate cache entry for each layer, so this bounds how many
        // layers, such as storeys above one another, can be held.
        tcparams.maxTiles = 32;
        tcparams.maxObstacles = kMaxObstacles;
        back.tiles.tileCache = dtAllocTileCache();
        if (!back.tiles.tileCache ||
            dtStatusFailed(back.tiles.tileCache->init(&tcparams, &back.allocator, &back.compressor, &back.meshProcess))) {
            log("NavMesh: cannot make the tile cache");
            return false;
        }

        dtNavMeshParams params{};
        rcVcopy(params.orig, bmin);
        // Tile width in world units: 80 cells of 0.25 make 20. It has to agree with the tile
        // cache's cell size and tile size, and so does the origin, or the built tiles would not
        // line up.
        params.tileWidth = cfg.tileSize * cfg.cs;
        params.tileHeight = cfg.tileSize * cfg.cs;
        params.maxTiles = 32;
        // A 32-bit polygon reference is shared out between tile, polygon and salt: 32 tiles take 5
        // bits and 65536 polygons 16, which leaves 11 for the salt. Detour wants at least 10, so
        // raising either limit soon makes init() fail.
        params.maxPolys = 1 << 16;
        back.navMesh = dtAllocNavMesh();
        if (!back.navMesh || dtStatusFailed(back.navMesh->init(&params))) {
            log("NavMesh: cannot make the navigation mesh");
            return false;
        }

        rcContext context(false);
        rcConfig tcfg = cfg;
        rcVcopy(tcfg.bmin, bmin);
        rcVcopy(tcfg.bmax, bmax);
        // The box is first widened to the square tile and then pushed out by the border on its
        // four sides. With a border of 6 cells that is 1.5 units a side, so 20 units become 23,
        // which matches the 92 cells of the grid.
        tcfg.bmax[0] = bmin[0] + cfg.tileSize * cfg.cs;
        tcfg.bmax[2] = bmin[2] + cfg.tileSize * cfg.cs;
        tcfg.bmin[0] -= tcfg.borderSize * tcfg.cs;
        tcfg.bmin[2] -= tcfg.borderSize * tcfg.cs;
        tcfg.bmax[0] += tcfg.borderSize * tcfg.cs;
        tcfg.bmax[2] += tcfg.borderSize * tcfg.cs;

        // These working structures are needed only during the build; the unique pointers free them
        // on each way out.
        std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> solid(rcAllocHeightfield(), rcFreeHeightField);
        std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(rcAllocCompactHeightfield(),
                                                                                    rcFreeCompactHeightfield);
        std::unique_ptr<rcHeightfieldLayerSet, void (*)(rcHeightfieldLayerSet*)> layers(
            rcAllocHeightfieldLayerSet(), rcFreeHeightfieldLayerSet);
        // Marking only touches triangles that are flat enough, so the others have to start as 0,
        // the area that cannot be walked on.
        std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
        if (!solid || !chf || !layers ||
            !rcCreateHeightfield(&context, *solid, tcfg.width, tcfg.height, tcfg.bmin, tcfg.bmax, tcfg.cs, tcfg.ch)) {
            return false;
        }
        rcMarkWalkableTriangles(&context, tcfg.walkableSlopeAngle, verts.data(), nverts, triangles.data(), ntris,
                                areas.data());
        if (!rcRasterizeTriangles(&context, verts.data(), nverts, triangles.data(), areas.data(), ntris, *solid,
                                  tcfg.walkableClimb)) {
            return false;
        }
        // The first filter lets low steps count as walkable, and the next two take walkability
        // away at ledges and under low ceilings. The first must come before the ledge filter,
        // since it would otherwise undo that filter's work.
        rcFilterLowHangingWalkableObstacles(&context, tcfg.walkableClimb, *solid);
        rcFilterLedgeSpans(&context, tcfg.walkableHeight, tcfg.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(&context, tcfg.walkableHeight, *solid);
        // Erosion pulls the walkable area back from walls and edges by the agent's radius, so that
        // its centre can later be steered as a point. It has to come before the layers are cut,
        // because they copy the areas.
        if (!rcBuildCompactHeightfield(&context, tcfg.walkableHeight, tcfg.walkableClimb, *solid, *chf) ||
            !rcErodeWalkableArea(&context, tcfg.walkableRadius, *chf) ||
            !rcBuildHeightfieldLayers(&context, *chf, tcfg.borderSize, tcfg.walkableHeight, *layers)) {
            log("NavMesh: the geometry gives no walkable layer");
            return false;
        }
        for (int i = 0; i < layers->nlayers; ++i) {
            const rcHeightfieldLayer& layer = layers->layers[i];
            dtTileCacheLayerHeader header{};
            header.magic = DT_TILECACHE_MAGIC;
            header.version = DT_TILECACHE_VERSION;
            // The tile sits at (0, 0) in the grid, the same coordinates buildNavMeshTilesAt() is
            // given below; only the layer number differs between entries.
            header.tx = 0;
            header.ty = 0;
            header.tlayer = i;
            rcVcopy(header.bmin, layer.bmin);
            rcVcopy(header.bmax, layer.bmax);
            header.width = static_cast<unsigned char>(layer.width);
            header.height = static_cast<unsigned char>(layer.height);
            header.minx = static_cast<unsigned char>(layer.minx);
            header.maxx = static_cast<unsigned char>(layer.maxx);
            header.miny = static_cast<unsigned char>(layer.miny);
            header.maxy = static_cast<unsigned char>(layer.maxy);
            header.hmin = static_cast<unsigned short>(layer.hmin);
            header.hmax = static_cast<unsigned short>(layer.hmax);
            unsigned char* data = nullptr;
            int dataSize = 0;
            // The flag hands the data to the tile cache, which frees it later, but only if
            // addTile() succeeds. On failure it is still ours and is freed here; if the layer was
            // never built, the pointer is null and freeing it does nothing.
            if (dtStatusFailed(dtBuildTileCacheLayer(&back.compressor, &header, layer.heights, layer.areas, layer.cons,
                                                     &data, &dataSize)) ||
                dtStatusFailed(back.tiles.tileCache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
                dtFree(data);
                return false;
            }
        }
        if (dtStatusFailed(back.tiles.tileCache->buildNavMeshTilesAt(0, 0, back.navMesh))) {
            log("NavMesh: cannot build the mesh's tile");
            return false;
        }

        back.crowd.query = dtAllocNavMeshQuery();
        back.crowd.crowd = dtAllocCrowd();
        // The crowd derives its search extents from this radius, so it is kept at 2 or more even
        // for small agents: a radius of 0.6 gives 2, and 1.5 gives 3.
        if (!back.crowd.query || dtStatusFailed(back.crowd.query->init(back.navMesh, 2048)) || !back.crowd.crowd ||
            !back.crowd.crowd->init(kMaxAgents, std::max(agentRadius, 1.0f) * 2.0f, back.navMesh)) {
            return false;
        }
        return true;
    });
}

// Looks for the closest point on the mesh within the crowd's search extents. The output is written
// only on success.
bool NavMesh::findNearestPoint(const Vec3& point, Vec3* nearest) const {
    const float p[3] = {point.x, point.y, point.z};
    float out[3];
    dtPolyRef ref = 0;
    const dtCrowd* crowd = _backEnd->crowd.crowd;
    // A search that finds nothing still reports success, with a reference of 0, so both have to be
    // checked.
    if (dtStatusFailed(_backEnd->crowd.query->findNearestPoly(p, crowd->getQueryExtents(), crowd->getFilter(0), &ref,
                                                             out)) ||
        ref == 0) {
        return false;
    }
    *nearest = toVec3(out);
    return true;
}

// Puts the agent into the crowd at its node's world position, or at the origin if it has no owner,
// and retains it. Null and an agent already in the list are ignored; a full crowd leaves the agent
// unchanged.
void NavMesh::addNavAgent(NavAgent* agent) {
    if (!agent || std::find(_agents.begin(), _agents.end(), agent) != _agents.end()) {
        return;
    }
    Vec3 at;
    if (agent->getOwner()) {
        const Mat4 world = agent->getOwner()->getNodeToWorldTransform();
        at.set(world.m[12], world.m[13], world.m[14]);
    }
    const float pos[3] = {at.x, at.y, at.z};
    const dtCrowdAgentParams params = crowdParams(agent->_agentParams);
    const int id = _backEnd->crowd.crowd->addAgent(pos, &params);
    if (id < 0) {
        log("NavMesh: the crowd is full");
        return;
    }
    agent->_agentId = id;
    agent->_crowd = &_backEnd->crowd;
    agent->_state = _backEnd->crowd.crowd->getAgent(id)->state;
    // The parameters were just handed over by addAgent(), so there is nothing left to push.
    agent->_paramsDirty = false;
    agent->retain();
    _agents.push_back(agent);
}

// Takes the agent out of the crowd and cuts its link to the mesh. An agent that is not in this
// mesh's list is left alone.
void NavMesh::removeNavAgent(NavAgent* agent) {
    auto found = std::find(_agents.begin(), _agents.end(), agent);
    if (found == _agents.end()) {
        return;
    }
    _backEnd->crowd.crowd->removeAgent(agent->_agentId);
    agent->_crowd = nullptr;
    agent->_agentId = -1;
    _agents.erase(found);
    // The release comes last because it may destroy the agent.
    agent->release();
}

// Asks the tile cache for a cylinder at the node's world position, or at the origin without an
// owner, and retains the component. The cache queues the request, so the mesh is cut during a
// later update().
void NavMesh::addNavObstacle(NavObstacle* obstacle) {
    if (!obstacle || std::find(_obstacles.begin(), _obstacles.end(), obstacle) != _obstacles.end()) {
        return;
    }
    Vec3 at;
    if (obstacle->getOwner()) {
        const Mat4 world = obstacle->getOwner()->getNodeToWorldTransform();
        at.set(world.m[12], world.m[13], world.m[14]);
    }
    const float pos[3] = {at.x, at.y, at.z};
    dtObstacleRef ref = 0;
    if (dtStatusFailed(_backEnd->tiles.tileCache->addObstacle(pos, obstacle->_radius, obstacle->_height, &ref))) {
        log("NavMesh: the tile cache takes no more obstacles");
        return;
    }
    obstacle->_obstacleRef = ref;
    obstacle->_tileCache = &_backEnd->tiles;
    obstacle->retain();
    _obstacles.push_back(obstacle);
}

void NavMesh::removeNavObstacle(NavObstacle* obstacle) {
    auto found = std::find(_obstacles.begin(), _obstacles.end(), obstacle);
    if (found == _obstacles.end()) {
        return;
    }
    _backEnd->tiles.tileCache->removeObstacle(obstacle->_obstacleRef);
    obstacle->_tileCache = nullptr;
    _obstacles.erase(found);
    obstacle->release();
}

// One step of the simulation. The crowd moves over the mesh as the last update left it, and only
// then does the tile cache apply obstacle changes, so agents meet a new obstacle from the next
// step on.
void NavMesh::update(float deltaTime) {
    // Move callbacks run inside this loop, so they must not add agents to this mesh or remove them
    // from it.
    for (NavAgent* agent : _agents) {
        if (agent) {
            agent->beforeCrowdUpdate(deltaTime);
        }
    }
    for (NavObstacle* obstacle : _obstacles) {
        if (obstacle) {
            obstacle->beforeCacheUpdate();
        }
    }
    if (_backEnd->crowd.crowd) {
        _backEnd->crowd.crowd->update(deltaTime, nullptr);
    }
    if (_backEnd->tiles.tileCache) {
        _backEnd->tiles.tileCache->update(deltaTime, _backEnd->navMesh);
    }
    for (NavAgent* agent : _agents) {
        if (agent) {
            agent->afterCrowdUpdate();
        }
    }
    for (NavObstacle* obstacle : _obstacles) {
        if (obstacle) {
            obstacle->afterCacheUpdate();
        }
    }
}

void NavMesh::debugDraw(Renderer* renderer) {
    if (!_debugDrawEnabled) {
        return;
    }
    // The picture is recorded afresh for each frame, so without this the runs of earlier frames
    // would pile up.
    _debugDraw.clear();
    drawAll();
    _debugDraw.draw(renderer);
}

void NavMesh::drawAll() {
    drawObstacles();
    _debugDraw.depthMask(false);
    DebugDrawAdapter adapter(&_debugDraw);
    duDebugDrawNavMeshWithClosedList(&adapter, *_backEnd->navMesh, *_backEnd->crowd.query,
                                     DU_DRAWNAVMESH_OFFMESHCONS | DU_DRAWNAVMESH_CLOSEDLIST);
    drawAgents();
    drawOffMeshConnections();
    // Clearing the recorder does not reset the mask, so it is set back here for the next frame,
    // whose obstacles are drawn first and should write depth.
    _debugDraw.depthMask(true);
}

void NavMesh::drawObstacles() {
    DebugDrawAdapter adapter(&_debugDraw);
    dtTileCache* cache = _backEnd->tiles.tileCache;
    for (NavObstacle* component : _obstacles) {
        const dtTileCacheObstacle* obstacle = component ? cache->getObstacleByRef(component->_obstacleRef) : nullptr;
        // An obstacle whose reference has lapsed, or whose slot is free, has no cylinder to show.
        if (!obstacle || obstacle->state == DT_OBSTACLE_EMPTY) {
            continue;
        }
        float bmin[3];
        float bmax[3];
        cache->getObstacleBounds(obstacle, bmin, bmax);
        unsigned int col = 0;
        // Yellow marks an obstacle still being cut into the mesh, orange one that is in place, and
        // red one on its way out.
        if (obstacle->state == DT_OBSTACLE_PROCESSING) {
            col = rgba(255, 255, 0, 128);
        } else if (obstacle->state == DT_OBSTACLE_PROCESSED) {
            col = rgba(255, 192, 0, 192);
        } else if (obstacle->state == DT_OBSTACLE_REMOVING) {
            col = rgba(220, 0, 0, 128);
        }
        duDebugDrawCylinder(&adapter, bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], col);
        duDebugDrawCylinderWire(&adapter, bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], duDarkenCol(col),
                                2.0f);
    }
}

void NavMesh::drawAgents() {
    DebugDrawAdapter adapter(&_debugDraw);
    dtCrowd* crowd = _backEnd->crowd.crowd;
    static const unsigned int kBodyColours[6] = {rgba(255, 32, 16, 128),  rgba(220, 220, 220, 128),
                                                 rgba(208, 192, 224, 128), rgba(208, 192, 224, 128),
                                                 rgba(173, 109, 237, 128), rgba(141, 237, 109, 128)};
    static const unsigned int kTopColours[6] = {rgba(255, 32, 16, 192),  rgba(220, 220, 220, 192),
                                                rgba(208, 192, 224, 192), rgba(208, 192, 224, 192),
                                                rgba(173, 109, 237, 192), rgba(141, 237, 109, 192)};
    auto byState = [](const unsigned int* colours, unsigned char state, unsigned int otherwise) {
        // Target states 1 to 6 pick entries 0 to 5, so state 5 takes the fifth colour; state 0, an
        // agent without a target, falls back to grey.
        return state >= 1 && state <= 6 ? colours[state - 1] : otherwise;
    };
    for (NavAgent* agent : _agents) {
        const dtCrowdAgent* ag = agent ? crowd->getAgent(agent->_agentId) : nullptr;
        if (!ag) {
            continue;
        }
        const float* pos = ag->npos;
        const float radius = agent->_agentParams.radius;
        const float height = agent->_agentParams.height;
        duDebugDrawCircle(&adapter, pos[0], pos[1], pos[2], radius, rgba(0, 0, 0, 32), 2.0f);
        // The body starts a tenth of the radius above the ground, 0.06 for a radius of 0.6, which
        // keeps it clear of the floor it would otherwise coincide with.
        duDebugDrawCylinder(&adapter, pos[0] - radius, pos[1] + radius * 0.1f, pos[2] - radius, pos[0] + radius,
                            pos[1] + height, pos[2] + radius,
                            byState(kBodyColours, ag->targetState, rgba(220, 220, 220, 128)));
    }
    // A second pass, so that the tops and arrows are recorded after the translucent bodies and
    // blend over them.
    for (NavAgent* agent : _agents) {
        const dtCrowdAgent* ag = agent ? crowd->getAgent(agent->_agentId) : nullptr;
        if (!ag) {
            continue;
        }
        const float* pos = ag->npos;
        const float height = ag->params.height;
        const float* vel = ag->vel;
        duDebugDrawCircle(&adapter, pos[0], pos[1] + height, pos[2], ag->params.radius,
                          byState(kTopColours, ag->targetState, rgba(220, 220, 220, 192)), 2.0f);
        // The arrow ends where the agent would be after one second at its present velocity.
        duDebugDrawArrow(&adapter, pos[0], pos[1] + height, pos[2], pos[0] + vel[0], pos[1] + height + vel[1],
                         pos[2] + vel[2], 0.0f, 0.4f, rgba(0, 0, 0, 160), 2.0f);
    }
}

void NavMesh::drawOffMeshConnections() {
    DebugDrawAdapter adapter(&_debugDraw);
    const unsigned int baseColour = rgba(0, 0, 0, 64);
    // The append helpers below only add vertices and open no run of their own, so the whole set of
    // connections is drawn inside this one run of lines.
    adapter.begin(DU_DRAW_LINES, 2.0f);
    for (const OffMeshConnection& c : _backEnd->connections) {
        // Reads the three coordinates as an array, which relies on x, y and z lying next to each
        // other in Vec3.
        const float* a = &c.start.x;
        const float* b = &c.end.x;
        // Vertices pair up into lines, so these four make two upright posts of 0.2 units, one at
        // each end.
        adapter.vertex(a[0], a[1], a[2], baseColour);
        adapter.vertex(a[0], a[1] + 0.2f, a[2], baseColour);
        adapter.vertex(b[0], b[1], b[2], baseColour);
        adapter.vertex(b[0], b[1] + 0.2f, b[2], baseColour);
        duAppendCircle(&adapter, a[0], a[1] + 0.1f, a[2], c.radius, baseColour);
        duAppendCircle(&adapter, b[0], b[1] + 0.1f, b[2], c.radius, baseColour);
        // The last two sizes are the arrow heads at the start and the end. A one-way connection
        // gets 0 at its start, so it shows a head only where it leads.
        duAppendArc(&adapter, a[0], a[1], a[2], b[0], b[1], b[2], 0.25f, c.bidirectional ? 0.6f : 0.0f, 0.6f,
                    rgba(192, 0, 128, 192));
    }
    adapter.end();
}

} // namespace engine
