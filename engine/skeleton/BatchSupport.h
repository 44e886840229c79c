#pragma once

// What the two skeleton batches share: the frame memory they hand out and
// following the director's frames.

#include "engine/skeleton/runtime/Array.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {
class EventListenerCustom;
}

namespace skeleton {

// Registers `endOfFrame` for "director_after_draw" with the running
// director, unless *afterDraw says it is registered already. When the
// director resets, `directorGone` runs and both listeners are forgotten (the
// director drops them), so that the next call registers with the director
// that follows.
void attachFrameListeners(engine::EventListenerCustom** afterDraw, engine::EventListenerCustom** directorReset,
                          const std::function<void()>& endOfFrame, const std::function<void()>& directorGone);
void detachFrameListeners(engine::EventListenerCustom** afterDraw, engine::EventListenerCustom** directorReset);

// A block of `bytes` moved from address `from` to `to`: a pointer into it
// follows; pointers elsewhere stay.
template <class T> void relocate(T** pointer, uintptr_t from, uintptr_t to, size_t bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(*pointer);
    if (*pointer && at >= from && at < from + bytes) {
        *pointer = reinterpret_cast<T*>(to + (at - from));
    }
}

// One frame's vertices, indices and pooled commands. When the vertex or index
// array has to grow, the commands handed out this frame are moved along with
// it (Command::relocateVertices / relocateIndices); the pool grows to twice
// its size and one when it runs out. reset() takes everything back and keeps
// the memory.
//
// The pool has its full size from the start, but each of its commands is
// made when it is first handed out and kept from then on: a process whose
// skeletons need a few dozen commands a frame does not pay, at its first
// skeleton draw, for ten thousand it never uses. Which command a hand-out
// gets, and the pool's size, are as if all had been made at once.
template <class Vertex, class Command> class FrameMemory {
public:
    explicit FrameMemory(size_t commands) : _commands(commands, nullptr) { _indices = skShortArray_create(8); }

    ~FrameMemory() {
        skShortArray_dispose(_indices);
        for (Command* command : _commands) {
            delete command;
        }
    }

    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;

    Vertex* allocateVertices(uint32_t count) {
        if (_vertices.size() - _vertexCount < count) {
            const uintptr_t from = reinterpret_cast<uintptr_t>(_vertices.data());
            const size_t bytes = _vertices.size() * sizeof(Vertex);
            _vertices.resize(2 * (_vertices.size() + count) + 1);
            const uintptr_t to = reinterpret_cast<uintptr_t>(_vertices.data());
            for (size_t i = 0; i < _commandsInUse; ++i) {
                _commands[i]->relocateVertices(from, to, bytes);
            }
        }
        Vertex* vertices = _vertices.data() + _vertexCount;
        _vertexCount += count;
        return vertices;
    }

    void deallocateVertices(uint32_t count) { _vertexCount = count < _vertexCount ? _vertexCount - count : 0; }

    // Null when the memory cannot be had.
    unsigned short* allocateIndices(uint32_t count) {
        const int wanted = _indices->size + static_cast<int>(count);
        if (_indices->capacity - _indices->size < static_cast<int>(count)) {
            const uintptr_t from = reinterpret_cast<uintptr_t>(_indices->items);
            const size_t bytes = static_cast<size_t>(_indices->capacity) * sizeof(unsigned short);
            if (!skShortArray_ensureCapacity(_indices, wanted)) {
                return nullptr;
            }
            const uintptr_t to = reinterpret_cast<uintptr_t>(_indices->items);
            for (size_t i = 0; i < _commandsInUse; ++i) {
                _commands[i]->relocateIndices(from, to, bytes);
            }
        }
        unsigned short* indices = _indices->items + _indices->size;
        _indices->size = wanted;
        return indices;
    }

    Command* nextCommand() {
        if (_commandsInUse >= _commands.size()) {
            _commands.resize(2 * _commands.size() + 1, nullptr);
        }
        Command*& slot = _commands[_commandsInUse];
        if (!slot) {
            slot = new Command();
        }
        ++_commandsInUse;
        return slot;
    }

    void reset() {
        _commandsInUse = 0;
        _vertexCount = 0;
        _indices->size = 0;
    }

    size_t commandPoolSize() const { return _commands.size(); }
    size_t commandsInUse() const { return _commandsInUse; }
    size_t vertexCapacity() const { return _vertices.size(); }
    size_t vertexCount() const { return _vertexCount; }
    int indexCapacity() const { return _indices->capacity; }
    int indexCount() const { return _indices->size; }

private:
    std::vector<Command*> _commands;
    size_t _commandsInUse = 0;
    std::vector<Vertex> _vertices;
    size_t _vertexCount = 0;
    skShortArray* _indices = nullptr;
};

} // namespace skeleton
