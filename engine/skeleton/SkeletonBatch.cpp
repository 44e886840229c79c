/*
 * Hands out one frame's vertices, indices and triangle commands for skeletons drawn with plain
 * vertices, all from a single FrameMemory. A draw takes vertices and indices first, fills them,
 * then calls addCommand to wrap and queue them. Frame listeners rewind the memory, so nothing
 * handed out may be kept past the frame.
 */
#include "engine/skeleton/SkeletonBatch.h"

#include "engine/skeleton/BatchSupport.h"
#include "engine/renderer/Renderer.h"

namespace skeleton {

namespace {

SkeletonBatch* s_instance = nullptr;

} // namespace

SkeletonBatch* SkeletonBatch::getInstance() {
    if (!s_instance) {
        s_instance = new SkeletonBatch();
    }
    s_instance->attach();
    return s_instance;
}

SkeletonBatch::SkeletonBatch() : _memory(kInitialCommands) {}

SkeletonBatch::~SkeletonBatch() {
    detachFrameListeners(&_afterDrawListener, &_resetListener);
}

// The listener pointer doubles as the "already attached" mark, which lets getInstance call this on
// each use at little cost.
void SkeletonBatch::attach() {
    if (_afterDrawListener) {
        return;
    }
    attachFrameListeners(&_afterDrawListener, &_resetListener, [this] { reset(); }, [this] { reset(); });
}

void SkeletonBatch::reset() {
    _memory.reset();
}

engine::V3F_C4B_T2F* SkeletonBatch::allocateVertices(uint32_t numVertices) {
    return _memory.allocateVertices(numVertices);
}

void SkeletonBatch::deallocateVertices(uint32_t numVertices) {
    _memory.deallocateVertices(numVertices);
}

unsigned short* SkeletonBatch::allocateIndices(uint32_t numIndices) {
    return _memory.allocateIndices(numIndices);
}

engine::TrianglesCommand* SkeletonBatch::addCommand(engine::Renderer* renderer, float globalOrder,
                                                    engine::Texture2D* texture,
                                                    engine::GLProgramState* glProgramState,
                                                    engine::BlendFunc blendType,
                                                    const engine::TrianglesCommand::Triangles& triangles,
                                                    const engine::Mat4& mv, uint32_t flags) {
    // The pool keeps ownership of the command. With a null renderer it is still initialised and
    // returned, just not queued.
    engine::TrianglesCommand* command = _memory.nextCommand();
    command->init(globalOrder, texture, glProgramState, blendType, triangles, mv, flags);
    if (renderer) {
        renderer->addCommand(command);
    }
    return command;
}

} // namespace skeleton
