#include "engine/renderer/Renderer.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Prefetch.h"
#include "engine/math/MathUtil.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CameraView.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/EngineServices.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Mirrors a GL state change into the default state block, when there is one.
template <class Fn> void record(Fn&& change) {
    if (RenderState::StateBlock* block = RenderState::StateBlock::_defaultState) {
        change(block);
    }
}

void setVertexAttribPointers() {
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B_T2F),
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

bool globalOrderLess(const RenderCommand* a, const RenderCommand* b) {
    return a->getGlobalOrder() < b->getGlobalOrder();
}

bool depthGreater(const RenderCommand* a, const RenderCommand* b) {
    return a->getDepth() > b->getDepth();
}

// Quad q of a quad command: corners 4q .. 4q + 3 drawn as 0, 1, 2, 3, 2, 1.
inline void writeQuadIndices(GLushort* out, int quadCount, int firstVertex) {
    for (int q = 0; q < quadCount; ++q) {
        const GLushort base = static_cast<GLushort>(firstVertex + 4 * q);
        out[0] = base;
        out[1] = static_cast<GLushort>(base + 1);
        out[2] = static_cast<GLushort>(base + 2);
        out[3] = static_cast<GLushort>(base + 3);
        out[4] = static_cast<GLushort>(base + 2);
        out[5] = static_cast<GLushort>(base + 1);
        out += 6;
    }
}

// Indices of whole quads laid one after another from vertex 0: a batch of
// nothing else uses a prefix of these, written once.
const GLushort* quadIndexRun() {
    static const std::vector<GLushort> run = [] {
        std::vector<GLushort> indices(Renderer::BATCH_INDEX_CAPACITY);
        writeQuadIndices(indices.data(), Renderer::BATCH_INDEX_CAPACITY / 6, 0);
        return indices;
    }();
    return run.data();
}

// Merged vertices live in world space, so that commands with different
// transforms can share a draw call. One pass: each vertex is read once, and
// written in two stores: the position as four lanes (the fourth lands on the
// colour, written over right after), then the colour and texture coordinates
// together.
void transformVertices(const V3F_C4B_T2F* in, int count, const Mat4& modelView, V3F_C4B_T2F* out) {
    static_assert(offsetof(V3F_C4B_T2F, vertices) == 0 && sizeof(Vec3) == 12 &&
                      offsetof(V3F_C4B_T2F, colors) == 12 && offsetof(V3F_C4B_T2F, texCoords) == 16 &&
                      sizeof(V3F_C4B_T2F) == 24,
                  "vertex layout");
    constexpr size_t kTail = sizeof(V3F_C4B_T2F) - offsetof(V3F_C4B_T2F, colors);
    for (int i = 0; i < count; ++i) {
        const Vec3& p = in[i].vertices;
        const MathUtil::Float4 moved = MathUtil::transformFloat4(modelView.m, p.x, p.y, p.z, 1.0f);
        auto* to = reinterpret_cast<unsigned char*>(&out[i]);
        std::memcpy(to, &moved, sizeof(moved));
        std::memcpy(to + offsetof(V3F_C4B_T2F, colors),
                    reinterpret_cast<const unsigned char*>(&in[i]) + offsetof(V3F_C4B_T2F, colors), kTail);
    }
}

// What merging needs of a command that it reads as it draws; staging adds
// where its vertices went.
RenderQueue::Merge mergeOf(const TrianglesCommand* command) {
    RenderQueue::Merge merge;
    merge.indices = command->getIndices();
    merge.materialID = command->getMaterialID();
    merge.vertexCount = command->getVertexCount();
    merge.indexCount = command->getIndexCount();
    merge.quadIndices = command->hasQuadIndices();
    merge.skipBatching = command->isSkipBatching();
    return merge;
}

// Commands whose counts promise data they do not point at are not drawn.
bool hasDrawableData(const TrianglesCommand* command) {
    const TrianglesCommand::Triangles& triangles = command->getTriangles();
    if (triangles.vertCount > 0 && !triangles.verts) {
        return false;
    }
    return triangles.indexCount == 0 || command->hasQuadIndices() || triangles.indices;
}

// Commands live in the nodes that queue them, spread over memory: loading
// the commands a few places ahead, and the vertices of those nearer, keeps
// several of them in flight while the current one is merged. Every line of
// each is asked for: neither starts on a line boundary.
void prefetchAhead(const std::vector<RenderCommand*>& commands, size_t i) {
    constexpr size_t kCommandsAhead = 12;
    constexpr size_t kVerticesAhead = 6;
    if (i + kCommandsAhead < commands.size()) {
        const RenderCommand* command = commands[i + kCommandsAhead];
        // Reads stop at the end of a triangles command, the largest the merge reads.
        prefetchLines(command, reinterpret_cast<const char*>(command) + sizeof(TrianglesCommand));
    }
    if (i + kVerticesAhead < commands.size()) {
        const RenderCommand* command = commands[i + kVerticesAhead];
        if (command->getType() == RenderCommand::Type::TRIANGLES_COMMAND) {
            const auto* triangles = static_cast<const TrianglesCommand*>(command);
            // A quad's worth: the merge is cheap next to the miss for larger meshes.
            if (const V3F_C4B_T2F* verts = triangles->getVertices()) {
                prefetchLines(verts, verts + std::min(triangles->getVertexCount(), 4));
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// RenderQueue

RenderQueue::Bucket RenderQueue::bucketFor(const RenderCommand* command) {
    const float z = command->getGlobalOrder();
    if (z < 0.0f) {
        return NegativeGlobalZ;
    }
    if (z > 0.0f) {
        return PositiveGlobalZ;
    }
    if (!command->is3D()) {
        return ZeroGlobalZ;
    }
    return command->isTransparent() ? Transparent3D : Opaque3D;
}

void RenderQueue::push_back(RenderCommand* command) {
    const Bucket bucket = bucketFor(command);
    _commands[bucket].push_back(command);
    if (keepsMerges(bucket)) {
        _merge[bucket].emplace_back();
    }
}

size_t RenderQueue::size() const {
    size_t total = 0;
    for (const auto& bucket : _commands) {
        total += bucket.size();
    }
    return total;
}

void RenderQueue::sort() {
    // std::stable_sort may allocate a buffer; these buckets are usually
    // small, and insertion sort (stable, in place) is cheap for them.
    auto stableSort = [](std::vector<RenderCommand*>& v,
                         bool (*less)(const RenderCommand*, const RenderCommand*)) {
        if (v.size() < 64) {
            for (size_t i = 1; i < v.size(); ++i) {
                RenderCommand* item = v[i];
                size_t j = i;
                while (j > 0 && less(item, v[j - 1])) {
                    v[j] = v[j - 1];
                    --j;
                }
                v[j] = item;
            }
        } else {
            std::stable_sort(v.begin(), v.end(), less);
        }
    };
    stableSort(_commands[Transparent3D], depthGreater);
    stableSort(_commands[NegativeGlobalZ], globalOrderLess);
    stableSort(_commands[PositiveGlobalZ], globalOrderLess);
}

void RenderQueue::clear() {
    for (auto& bucket : _commands) {
        bucket.clear();
    }
    for (auto& bucket : _merge) {
        bucket.clear();
    }
}

void RenderQueue::saveRenderState() {
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
}

void RenderQueue::restoreRenderState() {
    if (_isCullEnabled) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
    record([&](RenderState::StateBlock* b) { b->setCullFace(_isCullEnabled); });

    if (_isDepthEnabled) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    record([&](RenderState::StateBlock* b) { b->setDepthTest(_isDepthEnabled); });

    glDepthMask(_isDepthWrite);
    record([&](RenderState::StateBlock* b) { b->setDepthWrite(_isDepthWrite != GL_FALSE); });
}

// ---------------------------------------------------------------------------
// Renderer: life

Renderer::Renderer() : _verts(), _indices() {
    _groupCommandManager = new (std::nothrow) GroupCommandManager(this);
    _commandGroupStack.reserve(8);
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _triBatchesToDraw =
        static_cast<TriangleBatch*>(std::malloc(sizeof(TriangleBatch) * INITIAL_TRIANGLE_BATCH_CAPACITY));
    _triBatchesToDrawCapacity = _triBatchesToDraw ? INITIAL_TRIANGLE_BATCH_CAPACITY : 0;
}

Renderer::~Renderer() {
    std::free(_staged);
    _staged = nullptr;
    _renderGroups.clear();
    if (_groupCommandManager) {
        // Group commands keep the manager alive; they must not reach back here.
        _groupCommandManager->detachRenderer();
        _groupCommandManager->release();
        _groupCommandManager = nullptr;
    }
    releaseGLObjects();
    std::free(_triBatchesToDraw);
    _triBatchesToDraw = nullptr;
}

void Renderer::releaseGLObjects() {
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) {
        glDeleteBuffers(2, _buffersVBO);
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    if (_buffersVAO != 0) {
        glext::deleteVertexArrays(1, &_buffersVAO);
        _buffersVAO = 0;
        GLStateCache::bindVAO(0);
    }
    _useVAO = false;
}

void Renderer::initGLView() {
    releaseGLObjects();

    if (Configuration::getInstance()->supportsShareableVAO() && glext::hasVertexArrayObjects()) {
        glext::genVertexArrays(1, &_buffersVAO);
        GLStateCache::bindVAO(_buffersVAO);

        glGenBuffers(2, _buffersVBO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        setVertexAttribPointers();

        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);

        GLStateCache::bindVAO(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        _useVAO = _buffersVAO != 0;
    } else {
        glGenBuffers(2, _buffersVBO);
    }
    _glViewAssigned = true;
}

// ---------------------------------------------------------------------------
// Queuing

void Renderer::addCommand(RenderCommand* command) {
    if (!command) {
        return;
    }
    const int queueIndex = _commandGroupStack.back();
    if (queueIndex < 0 || static_cast<size_t>(queueIndex) >= _renderGroups.size()) {
        return;
    }
    RenderQueue& queue = _renderGroups[static_cast<size_t>(queueIndex)];
    const RenderQueue::Bucket bucket = RenderQueue::bucketFor(command);
    queue._commands[bucket].push_back(command);
    if (RenderQueue::keepsMerges(bucket)) {
        // Filled in place: a copy made right after its fields were written
        // would wait for them.
        RenderQueue::Merge& merge = queue._merge[bucket].emplace_back();
        if (command->getType() == RenderCommand::Type::TRIANGLES_COMMAND) {
            stageTriangles(static_cast<const TrianglesCommand*>(command), &merge);
        }
    }
}

void Renderer::stageTriangles(const TrianglesCommand* command, RenderQueue::Merge* merge) {
    const int count = command->getVertexCount();
    // Commands too large to merge are drawn in pieces from their own vertices.
    if (count <= 0 || count > BATCH_VERTEX_CAPACITY || command->getIndexCount() > BATCH_INDEX_CAPACITY ||
        !hasDrawableData(command)) {
        return;
    }
    if (count > _stagedCapacity - _stagedCount) {
        // Doubles, so that a frame's worth is reached in a few frames and
        // then never allocated again. Without room the command is simply
        // transformed when it is drawn.
        constexpr int kLimit = INT_MAX / 2;
        if (_stagedCount > kLimit - count) {
            return;
        }
        const int wanted = std::max({_stagedCount + count, _stagedCapacity * 2, 4096});
        const int capacity = std::min(wanted, kLimit);
        auto* grown = static_cast<V3F_C4B_T2F*>(std::realloc(_staged, sizeof(V3F_C4B_T2F) * capacity));
        if (!grown) {
            return;
        }
        _staged = grown;
        _stagedCapacity = capacity;
    }
    transformVertices(command->getVertices(), count, command->getModelView(), _staged + _stagedCount);
    *merge = mergeOf(command);
    if (!merge->quadIndices && count == 4 && merge->indexCount == 6) {
        // A lone quad in the usual order (a sprite's) merges as one.
        const unsigned short* i = merge->indices;
        merge->quadIndices = i[0] == 0 && i[1] == 1 && i[2] == 2 && i[3] == 3 && i[4] == 2 && i[5] == 1;
    }
    merge->stagedFirst = _stagedCount;
    _stagedCount += count;
}

void Renderer::pushGroup(int renderQueueID) {
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    if (_commandGroupStack.size() > 1) {
        _commandGroupStack.pop_back();
    }
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size() - 1);
}

// ---------------------------------------------------------------------------
// The frame pass

void Renderer::render() {
    _isRendering = true;
    if (_glViewAssigned) {
        for (auto& queue : _renderGroups) {
            queue.sort();
        }
        visitRenderQueue(0);
    }
    clean();
    _isRendering = false;
}

void Renderer::clean() {
    for (auto& queue : _renderGroups) {
        queue.clear();
    }
    // Whatever was staged belongs to commands that are no longer queued.
    _stagedCount = 0;
    _batchInStaging = -1;
    _lastBatchedMeshCommand = nullptr;
    _queuedTriangles = 0;
    _batchIndex = 0;
    _filledVertex = 0;
    _filledIndex = 0;
    // The next pass may see through another camera, or this one moved.
    _cullingView.camera = nullptr;
}

void Renderer::clear() {
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    record([](RenderState::StateBlock* b) { b->setDepthWrite(false); });
}

void Renderer::setDepthTest(bool enable) {
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        record([](RenderState::StateBlock* b) {
            b->setDepthTest(true);
            b->setDepthFunction(GL_LEQUAL);
        });
    } else {
        glDisable(GL_DEPTH_TEST);
        record([](RenderState::StateBlock* b) { b->setDepthTest(false); });
    }
    _isDepthTestFor2D = enable;
}

void Renderer::set2DState() {
    const bool depth = _isDepthTestFor2D;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
    glEnable(GL_BLEND);
    record([&](RenderState::StateBlock* b) {
        b->setDepthTest(depth);
        b->setDepthWrite(depth);
        b->setBlend(true);
    });
    glDisable(GL_CULL_FACE);
    record([](RenderState::StateBlock* b) { b->setCullFace(false); });
}

void Renderer::setOpaque3DState() {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    record([](RenderState::StateBlock* b) {
        b->setDepthTest(true);
        b->setDepthWrite(true);
        b->setBlend(false);
        b->setCullFace(true);
    });
}

void Renderer::setTransparent3DState() {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    record([](RenderState::StateBlock* b) {
        b->setDepthTest(true);
        b->setDepthWrite(false);
        b->setBlend(true);
        b->setCullFace(true);
    });
}

void Renderer::visitRenderQueue(int queueIndex) {
    // Queues are addressed by index throughout: a command may make a group
    // command (and so a new queue) while the queues are being visited.
    if (queueIndex < 0 || static_cast<size_t>(queueIndex) >= _renderGroups.size() ||
        _renderGroups[static_cast<size_t>(queueIndex)]._isVisiting) {
        return;
    }
    const size_t index = static_cast<size_t>(queueIndex);
    _renderGroups[index].saveRenderState();
    _renderGroups[index]._isVisiting = true;

    static constexpr RenderQueue::Bucket kOrder[] = {RenderQueue::NegativeGlobalZ, RenderQueue::Opaque3D,
                                                     RenderQueue::Transparent3D, RenderQueue::ZeroGlobalZ,
                                                     RenderQueue::PositiveGlobalZ};
    for (RenderQueue::Bucket bucket : kOrder) {
        if (_renderGroups[index]._commands[bucket].empty()) {
            continue;
        }
        switch (bucket) {
        case RenderQueue::Opaque3D:
            setOpaque3DState();
            break;
        case RenderQueue::Transparent3D:
            setTransparent3DState();
            break;
        default:
            set2DState();
            break;
        }
        for (size_t i = 0; i < _renderGroups[index]._commands[bucket].size(); ++i) {
            const RenderQueue& queue = _renderGroups[index];
            const std::vector<RenderQueue::Merge>& merges = queue._merge[bucket];
            RenderCommand* command = queue._commands[bucket][i];
            if (i < merges.size() && merges[i].stagedFirst >= 0) {
                // Staged: merged from what was taken when it was queued,
                // without reading the command.
                const RenderQueue::Merge merge = merges[i];
                flushMeshes();
                queueTriangles(static_cast<TrianglesCommand*>(command), merge);
                continue;
            }
            prefetchAhead(queue._commands[bucket], i);
            processRenderCommand(command);
        }
        flush();
    }

    _renderGroups[index]._isVisiting = false;
    _renderGroups[index].restoreRenderState();
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Type::TRIANGLES_COMMAND: {
        flushMeshes();
        auto* triangles = static_cast<TrianglesCommand*>(command);
        if (!hasDrawableData(triangles)) {
            break;
        }
        if (triangles->getVertexCount() > BATCH_VERTEX_CAPACITY ||
            triangles->getIndexCount() > BATCH_INDEX_CAPACITY) {
            drawQueuedTriangles();
            drawOversizedTriangles(triangles);
            break;
        }
        queueTriangles(triangles, mergeOf(triangles));
        break;
    }
    case RenderCommand::Type::MESH_COMMAND: {
        flushTriangles();
        auto* mesh = static_cast<MeshCommand*>(command);
        if (!mesh->isSkipBatching() && _lastBatchedMeshCommand &&
            _lastBatchedMeshCommand->getMaterialID() == mesh->getMaterialID()) {
            // The run's set-up is in effect: only the draw repeats.
            mesh->batchDraw(*this);
            break;
        }
        flushMeshes();
        if (mesh->isSkipBatching()) {
            mesh->execute(*this);
        } else {
            mesh->preBatchDraw();
            mesh->batchDraw(*this);
            _lastBatchedMeshCommand = mesh;
        }
        break;
    }
    case RenderCommand::Type::GROUP_COMMAND:
        flush();
        visitRenderQueue(static_cast<GroupCommand*>(command)->getRenderQueueID());
        break;
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute(*this);
        break;
    default:
        break;
    }
}

void Renderer::flush() {
    flushTriangles();
    flushMeshes();
}

void Renderer::flushTriangles() {
    drawQueuedTriangles();
}

void Renderer::flushMeshes() {
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Merging and drawing triangles

bool Renderer::growTriangleBatches() {
    int newCapacity = static_cast<int>(_triBatchesToDrawCapacity * 1.4);
    if (newCapacity <= _triBatchesToDrawCapacity) {
        newCapacity = _triBatchesToDrawCapacity + INITIAL_TRIANGLE_BATCH_CAPACITY;
    }
    auto* grown =
        static_cast<TriangleBatch*>(std::realloc(_triBatchesToDraw, sizeof(TriangleBatch) * newCapacity));
    if (!grown) {
        return false;
    }
    _triBatchesToDraw = grown;
    _triBatchesToDrawCapacity = newCapacity;
    return true;
}

void Renderer::copyVertices(const TrianglesCommand* command, int first, int count) {
    transformVertices(command->getVertices() + first, count, command->getModelView(), _verts + _filledVertex);
}

void Renderer::takeOutOfStaging() {
    if (_batchInStaging >= 0) {
        std::memcpy(_verts, _staged + _batchInStaging, sizeof(V3F_C4B_T2F) * static_cast<size_t>(_filledVertex));
        _batchInStaging = -1;
    }
}

void Renderer::copyTriangles(const TrianglesCommand* command, const RenderQueue::Merge& merge) {
    const int vertexCount = merge.vertexCount;
    const int indexCount = merge.indexCount;
    // Commands queued one after another were staged one after another: as
    // long as the batch follows the staging array, nothing is copied.
    if (merge.stagedFirst >= 0) {
        if (_filledVertex == 0) {
            _batchInStaging = merge.stagedFirst;
        } else if (_batchInStaging < 0 || merge.stagedFirst != _batchInStaging + _filledVertex) {
            takeOutOfStaging();
            std::memcpy(_verts + _filledVertex, _staged + merge.stagedFirst,
                        sizeof(V3F_C4B_T2F) * static_cast<size_t>(vertexCount));
        }
    } else {
        takeOutOfStaging();
        copyVertices(command, 0, vertexCount);
    }

    if (_indicesAreQuadRun) {
        if (merge.quadIndices && indexCount % 6 == 0 && vertexCount * 6 == indexCount * 4) {
            // Still whole quads from vertex 0: nothing to write.
            _filledVertex += vertexCount;
            _filledIndex += indexCount;
            return;
        }
        std::memcpy(_indices, quadIndexRun(), sizeof(GLushort) * static_cast<size_t>(_filledIndex));
        _indicesAreQuadRun = false;
    }
    GLushort* out = _indices + _filledIndex;
    if (merge.quadIndices) {
        writeQuadIndices(out, indexCount / 6, _filledVertex);
    } else {
        const unsigned short* in = merge.indices;
        for (int i = 0; i < indexCount; ++i) {
            out[i] = static_cast<GLushort>(_filledVertex + in[i]);
        }
    }
    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

void Renderer::queueTriangles(TrianglesCommand* command, const RenderQueue::Merge& merge) {
    if (_filledVertex + merge.vertexCount > BATCH_VERTEX_CAPACITY ||
        _filledIndex + merge.indexCount > BATCH_INDEX_CAPACITY) {
        drawQueuedTriangles();
    }
    // Copied as they arrive, while the command is still in the cache; the
    // draw calls are recorded as they form.
    if (_triBatchesToDrawCapacity < 1 && !growTriangleBatches()) {
        // Nothing to record the draw calls in: the frame loses these triangles.
        return;
    }
    copyTriangles(command, merge);

    const bool first = _queuedTriangles == 0;
    const bool joins = !merge.skipBatching && (first || (_batchOpen && merge.materialID == _prevMaterialID));
    if (first) {
        _batchIndex = 0;
        _triBatchesToDraw[0] = TriangleBatch{command, merge.indexCount, 0};
    } else if (joins) {
        _triBatchesToDraw[_batchIndex].indicesToDraw += merge.indexCount;
        _triBatchesToDraw[_batchIndex].cmd = command;
    } else {
        const TriangleBatch& previous = _triBatchesToDraw[_batchIndex];
        const GLsizei offset = previous.offset + previous.indicesToDraw;
        ++_batchIndex;
        _triBatchesToDraw[_batchIndex] = TriangleBatch{command, merge.indexCount, offset};
    }
    _prevMaterialID = merge.materialID;
    _batchOpen = !merge.skipBatching;
    ++_queuedTriangles;

    if (_batchIndex + 1 >= _triBatchesToDrawCapacity && !growTriangleBatches()) {
        // No room for another batch: draw what has been gathered and go on
        // with the commands still to come.
        drawQueuedTriangles();
    }
}

void Renderer::drawQueuedTriangles() {
    if (_queuedTriangles > 0) {
        uploadAndDrawBatches(_batchIndex + 1);
    }
    _queuedTriangles = 0;
    _batchIndex = 0;
    _filledVertex = 0;
    _filledIndex = 0;
    _batchInStaging = -1;
    _indicesAreQuadRun = true;
}

void Renderer::drawOversizedTriangles(TrianglesCommand* command) {
    if (_triBatchesToDrawCapacity < 1 && !growTriangleBatches()) {
        return;
    }
    // Its pieces write their own indices.
    _indicesAreQuadRun = false;
    const int vertexCount = command->getVertexCount();
    const int indexCount = command->getIndexCount();

    if (command->hasQuadIndices()) {
        // Pieces of whole quads that fill the vertex array exactly.
        constexpr int kQuadsPerPiece = BATCH_VERTEX_CAPACITY / 4;
        const int quadCount = std::min(vertexCount / 4, indexCount / 6);
        for (int firstQuad = 0; firstQuad < quadCount; firstQuad += kQuadsPerPiece) {
            const int quads = std::min(kQuadsPerPiece, quadCount - firstQuad);
            _filledVertex = 0;
            _filledIndex = 0;
            copyVertices(command, firstQuad * 4, quads * 4);
            writeQuadIndices(_indices, quads, 0);
            _filledVertex = quads * 4;
            _filledIndex = quads * 6;
            _triBatchesToDraw[0] = TriangleBatch{command, _filledIndex, 0};
            uploadAndDrawBatches(1);
        }
    } else {
        // Pieces of whole triangles that fill the index array at most; each
        // piece takes the range of vertices its indices use, which 16-bit
        // indices keep within the vertex array. Triangles that point past
        // the command's vertices are left out.
        const unsigned short* in = command->getIndices();
        for (int start = 0; start < indexCount; start += BATCH_INDEX_CAPACITY) {
            const int end = std::min(indexCount, start + BATCH_INDEX_CAPACITY);
            int lowest = INT_MAX;
            int highest = -1;
            for (int i = start; i + 2 < end; i += 3) {
                const int a = in[i], b = in[i + 1], c = in[i + 2];
                if (a < vertexCount && b < vertexCount && c < vertexCount) {
                    lowest = std::min({lowest, a, b, c});
                    highest = std::max({highest, a, b, c});
                }
            }
            if (highest < 0) {
                continue;
            }
            _filledVertex = 0;
            copyVertices(command, lowest, highest - lowest + 1);
            int written = 0;
            for (int i = start; i + 2 < end; i += 3) {
                const int a = in[i], b = in[i + 1], c = in[i + 2];
                if (a < vertexCount && b < vertexCount && c < vertexCount) {
                    _indices[written++] = static_cast<GLushort>(a - lowest);
                    _indices[written++] = static_cast<GLushort>(b - lowest);
                    _indices[written++] = static_cast<GLushort>(c - lowest);
                }
            }
            _filledVertex = highest - lowest + 1;
            _filledIndex = written;
            _triBatchesToDraw[0] = TriangleBatch{command, written, 0};
            uploadAndDrawBatches(1);
        }
    }
    _filledVertex = 0;
    _filledIndex = 0;
    _indicesAreQuadRun = true;
}

void Renderer::uploadAndDrawBatches(int batchCount) {
    const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(sizeof(_verts[0])) * _filledVertex;
    const V3F_C4B_T2F* vertices = _batchInStaging >= 0 ? _staged + _batchInStaging : _verts;
    if (_useVAO) {
        GLStateCache::bindVAO(_buffersVAO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        // New storage, so that the driver need not wait for draws still
        // reading the old one, filled in the same call: one copy, no mapping.
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices, GL_DYNAMIC_DRAW);
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexAttribPointers();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(_indices[0])) * _filledIndex,
                 _indicesAreQuadRun ? quadIndexRun() : _indices, GL_STATIC_DRAW);

    for (int i = 0; i < batchCount; ++i) {
        const TriangleBatch& batch = _triBatchesToDraw[i];
        if (!batch.cmd) {
            continue;
        }
        batch.cmd->useMaterial();
        glDrawElements(
            GL_TRIANGLES, batch.indicesToDraw, GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(static_cast<uintptr_t>(batch.offset) * sizeof(_indices[0])));
        _drawnBatches += 1;
        _drawnVertices += static_cast<size_t>(batch.indicesToDraw);
    }

    if (_useVAO) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// ---------------------------------------------------------------------------
// Culling

void Renderer::takeCullingView(const CameraView* camera) {
    const EngineServices& engine = services();
    _cullingView.camera = camera;
    _cullingView.culls = camera->cullsWith(&_cullingView.viewProjection);
    if (!_cullingView.culls) {
        return;
    }
    _cullingView.winSize = engine.winSize;
    // Without a view nothing is visible, as the director reports.
    _cullingView.visibleRect = engine.glView ? engine.visibleRect() : Rect(Vec2::ZERO, Size::ZERO);
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    const CameraView* camera = CameraView::getVisiting();
    if (!camera) {
        return true;
    }
    if (_cullingView.camera != camera) {
        takeCullingView(camera);
    }
    if (!_cullingView.culls) {
        return true;
    }

    Rect visibleRect = _cullingView.visibleRect;

    const float hSizeX = size.width * 0.5f;
    const float hSizeY = size.height * 0.5f;
    // Four lanes at a time, summed in the same order as the scalar form.
    const MathUtil::Float4 center = MathUtil::transformFloat4(transform.m, hSizeX, hSizeY, 0.0f, 1.0f);
    const Vec2 v2p = CameraView::projectGL(_cullingView.viewProjection, _cullingView.winSize,
                                       Vec3(center[0], center[1], center[2]));

    const float* m = transform.m;
    const float wshw =
        std::max(std::fabs(hSizeX * m[0] + hSizeY * m[4]), std::fabs(hSizeX * m[0] - hSizeY * m[4]));
    const float wshh =
        std::max(std::fabs(hSizeX * m[1] + hSizeY * m[5]), std::fabs(hSizeX * m[1] - hSizeY * m[5]));

    visibleRect.origin.x -= wshw;
    visibleRect.origin.y -= wshh;
    visibleRect.size.width += wshw * 2;
    visibleRect.size.height += wshh * 2;
    return visibleRect.containsPoint(v2p);
}

} // namespace engine
