/*
 * Looks up GL entry points and checks the calling thread's current context through EGL.
 */
#include "engine/shell/GLContextQueries.h"

#include <EGL/egl.h>

namespace engine {

void* getGLProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool hasCurrentGLContext() {
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

} // namespace engine
