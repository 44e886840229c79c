#pragma once

#include "engine/skeleton/BatchSupport.h"
#include "engine/math/Mat4.h"
#include "engine/foundation/Types.h"
#include "engine/renderer/TrianglesCommand.h"

#include <cstddef>
#include <cstdint>

namespace engine {
class EventListenerCustom;
class GLProgramState;
class Renderer;
class Texture2D;
} // namespace engine

namespace skeleton {

// The frame's memory for every skeleton drawn with plain vertices: a vertex
// array, an index array and a pool of triangle commands, handed out while
// skeletons are visited and taken back all at once after the frame has been
// drawn ("director_after_draw"). The memory keeps its size from frame to
// frame; when it has to grow mid-frame, the commands handed out earlier in
// the frame are moved along with it.
//
// Process-wide, created by the first skeleton draw; it follows the director
// across a reset. Main thread only.
class SkeletonBatch {
public:
    static constexpr int kInitialCommands = 10000;

    static SkeletonBatch* getInstance();

    // Room for n vertices, zeroed when new, valid until the frame ends.
    engine::V3F_C4B_T2F* allocateVertices(uint32_t numVertices);
    // Gives back the last n vertices handed out.
    void deallocateVertices(uint32_t numVertices);
    unsigned short* allocateIndices(uint32_t numIndices);
    // A pooled command initialised with the arguments and queued on the renderer.
    engine::TrianglesCommand* addCommand(engine::Renderer* renderer, float globalOrder, engine::Texture2D* texture,
                                         engine::GLProgramState* glProgramState, engine::BlendFunc blendType,
                                         const engine::TrianglesCommand::Triangles& triangles,
                                         const engine::Mat4& mv, uint32_t flags);

    // What the frame has taken so far, and the memory kept.
    size_t getCommandPoolSize() const { return _memory.commandPoolSize(); }
    size_t getCommandsInUse() const { return _memory.commandsInUse(); }
    size_t getVertexCapacity() const { return _memory.vertexCapacity(); }
    size_t getVertexCount() const { return _memory.vertexCount(); }
    int getIndexCapacity() const { return _memory.indexCapacity(); }
    int getIndexCount() const { return _memory.indexCount(); }

private:
    // A pooled command whose triangle pointers follow the batch's memory.
    class PooledCommand : public engine::TrianglesCommand {
    public:
        void relocateVertices(uintptr_t from, uintptr_t to, size_t bytes) {
            relocate(&_triangles.verts, from, to, bytes);
        }
        void relocateIndices(uintptr_t from, uintptr_t to, size_t bytes) {
            relocate(&_triangles.indices, from, to, bytes);
        }
    };

    SkeletonBatch();
    ~SkeletonBatch();
    SkeletonBatch(const SkeletonBatch&) = delete;
    SkeletonBatch& operator=(const SkeletonBatch&) = delete;

    // Registers the frame listeners with the running director when not yet done.
    void attach();
    void reset();

    FrameMemory<engine::V3F_C4B_T2F, PooledCommand> _memory;
    engine::EventListenerCustom* _afterDrawListener = nullptr;
    engine::EventListenerCustom* _resetListener = nullptr;
};

} // namespace skeleton
