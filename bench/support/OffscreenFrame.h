#pragma once
// For benchmarks that draw frames off-screen: a director over an off-screen
// view, and the driver's share of the frame. The off-screen context is
// usually Mesa's software renderer, which shades and bins vertices inside
// glDrawElements on the calling thread: that work belongs to the driver, not
// the engine. The GL calls that carry vertex data are wrapped here and the
// main thread's CPU time spent inside them is added to gDriverSeconds, so
// that a benchmark can report the engine's share of a frame apart.
// Include it from exactly one source file of a benchmark program: it defines
// those GL entry points, which forward to the GL library's own.

#include "engine/foundation/Configuration.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/support/GLContext.h"
#include "tests/support/TestGLView.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <ctime>

namespace benchsupport {

// CPU time of the calling thread: the driver's rasteriser threads and time
// spent waiting for them are left out.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of main-thread CPU spent inside the wrapped GL calls.
inline double gDriverSeconds = 0.0;

template <class F> F realGL(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Runs the real GL entry point and adds its CPU time to the driver's share.
template <class F, class... Args> void timedGL(F real, Args... args) {
    const double start = threadCpuSeconds();
    real(args...);
    gDriverSeconds += threadCpuSeconds() - start;
}

// A director drawing into the context's default frame buffer through the
// test kit's view of its size; null when the context cannot be used.
inline engine::Director* startOffscreenDirector(const testsupport::GLContext& gl, int width, int height) {
    if (!gl.isReady() || !gl.hasDefaultFramebuffer()) {
        return nullptr;
    }
    engine::Configuration::getInstance()->gatherGPUInfo();
    engine::Director* director = engine::Director::getInstance();
    engine::GLStateCache::invalidateStateCache();
    director->setOpenGLView(testsupport::TestGLView::create(float(width), float(height)));
    glViewport(0, 0, width, height);
    return director;
}

} // namespace benchsupport

// The engine's calls to these resolve to the definitions in this program.
extern "C" {
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = benchsupport::realGL<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    benchsupport::timedGL(real, mode, count, type, indices);
}
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    static auto real = benchsupport::realGL<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    benchsupport::timedGL(real, target, size, data, usage);
}
void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    static auto real = benchsupport::realGL<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    benchsupport::timedGL(real, target, offset, size, data);
}
void glClear(GLbitfield mask) {
    static auto real = benchsupport::realGL<void (*)(GLbitfield)>("glClear");
    benchsupport::timedGL(real, mask);
}
}
