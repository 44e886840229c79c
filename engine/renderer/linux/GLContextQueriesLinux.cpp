#include "engine/renderer/GLContextQueries.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

namespace engine {

void* getGLProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool hasCurrentGLContext() {
    // Whichever interface made the context (GLX for a window, EGL off
    // screen): with none current, GL answers every query with nothing.
    return glGetString(GL_VERSION) != nullptr;
}

} // namespace engine
