#pragma once

namespace engine {

// What the renderer asks of the platform's GL context layer (the Linux half
// is in renderer/linux/; the window and headless surfaces in shell/linux/
// are the only other code that talks to EGL).

// The address of an OpenGL ES entry point beyond core ES 2, or null when the
// driver has none. The address does not depend on the context.
void* getGLProcAddress(const char* name);

// Whether this thread has a GL context current.
bool hasCurrentGLContext();

} // namespace engine
