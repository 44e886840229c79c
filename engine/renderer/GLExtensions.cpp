/*
 * Reaches the OES vertex array and buffer mapping calls, which core ES 2 lacks, through pointers
 * looked up by name. The wrappers share one table filled on first use; where the driver lacks an
 * entry point they do nothing, or return null or GL_FALSE.
 */
#include "engine/renderer/GLExtensions.h"

#include "engine/foundation/Configuration.h"
#include "engine/renderer/GLContextQueries.h"

namespace engine {
namespace glext {

namespace {

using GenVertexArraysFn = void (*)(GLsizei, GLuint*);
using BindVertexArrayFn = void (*)(GLuint);
using DeleteVertexArraysFn = void (*)(GLsizei, const GLuint*);
using MapBufferFn = void* (*)(GLenum, GLenum);
using UnmapBufferFn = GLboolean (*)(GLenum);

template <class Fn> Fn lookUp(const char* name) {
    return reinterpret_cast<Fn>(getGLProcAddress(name));
}

// The pointers do not depend on the context (EGL hands out dispatch stubs),
// so one lookup serves the process.
struct Entries {
    GenVertexArraysFn genVertexArrays = lookUp<GenVertexArraysFn>("glGenVertexArraysOES");
    BindVertexArrayFn bindVertexArray = lookUp<BindVertexArrayFn>("glBindVertexArrayOES");
    DeleteVertexArraysFn deleteVertexArrays = lookUp<DeleteVertexArraysFn>("glDeleteVertexArraysOES");
    MapBufferFn mapBuffer = lookUp<MapBufferFn>("glMapBufferOES");
    UnmapBufferFn unmapBuffer = lookUp<UnmapBufferFn>("glUnmapBufferOES");
};

const Entries& entries() {
    // Built once, on the first call; an entry point not found then stays null for the life of the
    // process.
    static const Entries table;
    return table;
}

} // namespace

bool hasVertexArrayObjects() {
    const Entries& e = entries();
    return e.genVertexArrays && e.bindVertexArray && e.deleteVertexArrays;
}

// Without the entry point the names in arrays stay as the caller left them, so ask
// hasVertexArrayObjects first.
void genVertexArrays(GLsizei n, GLuint* arrays) {
    if (entries().genVertexArrays) {
        entries().genVertexArrays(n, arrays);
    }
}

void bindVertexArray(GLuint array) {
    if (entries().bindVertexArray) {
        entries().bindVertexArray(array);
    }
}

void deleteVertexArrays(GLsizei n, const GLuint* arrays) {
    if (entries().deleteVertexArrays) {
        entries().deleteVertexArrays(n, arrays);
    }
}

bool vertexArraysInUse() {
    // Support in the driver is not enough: the configuration must allow it too, and is asked
    // first.
    return Configuration::getInstance()->supportsShareableVAO() && hasVertexArrayObjects();
}

bool hasMapBuffer() {
    // Both are needed, since GL cannot draw from a buffer that is still mapped.
    return entries().mapBuffer && entries().unmapBuffer;
}

void* mapBuffer(GLenum target, GLenum access) {
    return entries().mapBuffer ? entries().mapBuffer(target, access) : nullptr;
}

GLboolean unmapBuffer(GLenum target) {
    return entries().unmapBuffer ? entries().unmapBuffer(target) : GL_FALSE;
}

} // namespace glext
} // namespace engine
