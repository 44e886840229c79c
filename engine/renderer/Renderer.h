#pragma once

// The renderer's row: foundation, math and platform (images) below it, GL
// ES 2 beside it, nothing above: nodes and cameras reach it through
// CameraView and the hooks their code registers, the director through the
// published services (EngineServices.h).
#include "engine/foundation/Types.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class CameraView;
class GroupCommandManager;
class MeshCommand;
class RenderCommand;
class Renderer;
class TrianglesCommand;

// The commands of one render queue, filed into five buckets, plus the GL
// state saved while the queue is visited.
class RenderQueue {
public:
    enum Bucket {
        NegativeGlobalZ = 0, // global order < 0, sorted by global order
        Opaque3D = 1,        // 3-D, global order 0, not transparent; arrival order
        Transparent3D = 2,   // 3-D, global order 0, transparent; farthest first
        ZeroGlobalZ = 3,     // 2-D, global order 0; arrival order
        PositiveGlobalZ = 4, // global order > 0, sorted by global order
        BucketCount = 5,
    };

    // Files the command into its bucket.
    void push_back(RenderCommand* command);
    static Bucket bucketFor(const RenderCommand* command);
    // Commands in all buckets.
    size_t size() const;
    // Stable sorts of the transparent, negative and positive buckets.
    void sort();
    // Empties every bucket (their storage is kept for the next frame).
    void clear();

    const std::vector<RenderCommand*>& getSubQueue(Bucket bucket) const { return _commands[bucket]; }
    size_t getSubQueueSize(Bucket bucket) const { return _commands[bucket].size(); }

    // Remembers face culling, depth test and the depth write mask.
    void saveRenderState();
    // Puts them back, and records them in the default state block.
    void restoreRenderState();

    // What merging needs of a triangles command, taken when it is queued.
    struct Merge {
        // A command's own indices; not read when it has quad indices.
        const unsigned short* indices = nullptr;
        uint32_t materialID = 0;
        int vertexCount = 0;
        int indexCount = 0;
        // Its vertices in the renderer's staging array, in world space;
        // -1 for any command the renderer must read when it draws it.
        int stagedFirst = -1;
        bool quadIndices = false;
        bool skipBatching = false;
    };

private:
    friend class Renderer;

    // Only the buckets drawn in arrival order: sorting would part a command
    // from what was taken of it.
    static bool keepsMerges(Bucket bucket) { return bucket == ZeroGlobalZ || bucket == Opaque3D; }

    std::vector<RenderCommand*> _commands[BucketCount];
    // Beside each command of the buckets drawn in arrival order (the others
    // are sorted, and their commands read when drawn).
    std::vector<Merge> _merge[BucketCount];
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    GLboolean _isDepthWrite = GL_FALSE;
    // Guards against visiting a queue from inside its own visit.
    bool _isVisiting = false;
};

// The deferred command renderer: nodes queue commands during the visit; render
// sorts them into buckets, merges consecutive textured triangles that share a
// material into single draw calls and runs every other command in place.
// Main thread only, with the GL context current.
class Renderer {
public:
    // Vertices and indices the batch arrays hold.
    static constexpr int BATCH_VERTEX_CAPACITY = 65536;
    static constexpr int BATCH_INDEX_CAPACITY = 98304;
    static constexpr int INITIAL_TRIANGLE_BATCH_CAPACITY = 500;

    // One draw call of a flush: the command whose material draws it, the
    // number of indices and the first index in the batch index buffer.
    struct TriangleBatch {
        TrianglesCommand* cmd;
        GLsizei indicesToDraw;
        GLsizei offset;
    };

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the GL buffers (and vertex array object); nothing is drawn
    // before. Calling it again replaces them, for a new context.
    void initGLView();

    // Files a command into the queue on top of the group stack; the renderer
    // does not own it and it must live until the next render has returned.
    // A null command is ignored. A triangles command's vertices are moved to
    // world space here, while its owner is still in the cache, and merged
    // from that copy when the queue is drawn.
    void addCommand(RenderCommand* command);
    // Nested queues: commands added between push and pop go to that queue.
    void pushGroup(int renderQueueID);
    // The bottom entry (the main queue) is never popped.
    void popGroup();
    // Appends an empty queue and returns its index (for the group command manager).
    int createRenderQueue();
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

    // Sorts and draws the main queue (group queues from their commands), then
    // empties every queue.
    void render();
    // Empties every queue without drawing; the statistics are kept.
    void clean();
    // Clears colour and depth with the clear colour.
    void clear();

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    // Depth test and depth writes for the 2-D buckets.
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Whether a box of that size under the transform can be seen through the
    // running scene's default camera (always true for other cameras). The
    // camera's view is taken once per pass: render and clean end a pass.
    bool checkVisibility(const Mat4& transform, const Size& size);

    // Draw statistics: every draw call adds one call and its element count.
    void addDrawCalls(size_t number) { _drawnBatches += number; }
    void addDrawnVertices(size_t number) { _drawnVertices += number; }
    size_t getDrawCalls() const { return _drawnBatches; }
    size_t getDrawnVertices() const { return _drawnVertices; }
    void resetDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    // Older names of the same counters, still used by the director.
    void clearDrawStats() { resetDrawStats(); }
    size_t getDrawnBatches() const { return getDrawCalls(); }

    bool isRendering() const { return _isRendering; }

protected:
    void visitRenderQueue(int queueIndex);
    void processRenderCommand(RenderCommand* command);
    void flush();
    void flushTriangles();
    void flushMeshes();
    void drawQueuedTriangles();
    // A command too large for the batch arrays, drawn alone in pieces.
    void drawOversizedTriangles(TrianglesCommand* command);
    // Copies the command into the batch arrays (drawing what they hold first
    // when it does not fit) and adds it to the draw calls.
    void queueTriangles(TrianglesCommand* command, const RenderQueue::Merge& merge);
    void copyTriangles(const TrianglesCommand* command, const RenderQueue::Merge& merge);
    void copyVertices(const TrianglesCommand* command, int first, int count);
    // Moves the command's vertices to world space in the staging array and
    // describes it in merge; leaves merge unstaged when they are left to be
    // transformed as they are drawn.
    void stageTriangles(const TrianglesCommand* command, RenderQueue::Merge* merge);
    // Moves the batch's vertices out of the staging array, where they have
    // been left while they formed one run of it, into the batch array.
    void takeOutOfStaging();
    void uploadAndDrawBatches(int batchCount);
    bool growTriangleBatches();
    void releaseGLObjects();

    // What culling needs of the visiting camera, the same for every node of a pass.
    struct CullingView {
        const CameraView* camera = nullptr;
        bool culls = false;
        Mat4 viewProjection;
        Size winSize;
        Rect visibleRect;
    };
    void takeCullingView(const CameraView* camera);

    void set2DState();
    void setOpaque3DState();
    void setTransparent3DState();

    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    // A vector, so pushing and popping never allocate once it has grown.
    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    // The mesh command whose GL set-up is in effect, until its run ends.
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    // The merged triangles waiting in the batch arrays: how many commands,
    // the draw call being formed and what decides whether the next joins it.
    int _queuedTriangles = 0;
    int _batchIndex = 0;
    uint32_t _prevMaterialID = 0;
    bool _batchOpen = false;

    V3F_C4B_T2F _verts[BATCH_VERTEX_CAPACITY];
    GLushort _indices[BATCH_INDEX_CAPACITY];

    GLuint _buffersVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};
    // Decided when the GL objects are made, so drawing matches their set-up.
    bool _useVAO = false;

    int _triBatchesToDrawCapacity = 0;
    TriangleBatch* _triBatchesToDraw = nullptr;

    int _filledVertex = 0;
    int _filledIndex = 0;

    // The vertices of the triangles commands queued this pass, in world
    // space, in the order they were queued; emptied when a pass ends.
    V3F_C4B_T2F* _staged = nullptr;
    int _stagedCount = 0;
    int _stagedCapacity = 0;
    // While the batch's vertices are one unbroken run of the staging array,
    // in order, they stay there and are uploaded from there: where it starts.
    // -1 when they are in the batch array.
    int _batchInStaging = -1;
    // While the batch is whole quads from vertex 0, its indices are the
    // start of a run made once, and nothing is written to _indices.
    bool _indicesAreQuadRun = true;

    bool _glViewAssigned = false;
    size_t _drawnBatches = 0;
    size_t _drawnVertices = 0;
    bool _isRendering = false;
    bool _isDepthTestFor2D = false;

    GroupCommandManager* _groupCommandManager = nullptr;
    // Valid while camera is set; reset when a pass ends.
    CullingView _cullingView;
};

} // namespace engine
