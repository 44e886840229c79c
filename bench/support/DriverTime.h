#pragma once
// Separates the engine's CPU time from the GL driver's. The off-screen
// context is usually Mesa's software renderer, which shades and bins vertices
// inside glDrawElements on the calling thread: that work belongs to the
// driver, not the engine. The GL calls that carry vertex data are defined
// here, forward to the GL library's own and add the main thread's CPU time
// spent inside them to gDriverSeconds.
// Include it from exactly one source file of a benchmark program.

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <ctime>

namespace {

// CPU time of the calling thread: the driver's rasteriser threads and time
// spent waiting for them are left out.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds of main-thread CPU spent inside the wrapped GL calls.
double gDriverSeconds = 0.0;

template <class F> F realGL(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Runs the real GL entry point and adds its CPU time to the driver's share.
template <class F, class... Args> void timedGL(F real, Args... args) {
    const double start = threadCpuSeconds();
    real(args...);
    gDriverSeconds += threadCpuSeconds() - start;
}

} // namespace

// The engine's calls to these resolve to the definitions in this program,
// which forward to the GL library's own.
extern "C" {
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = realGL<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    timedGL(real, mode, count, type, indices);
}
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    static auto real = realGL<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    timedGL(real, target, size, data, usage);
}
void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    static auto real = realGL<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    timedGL(real, target, offset, size, data);
}
void glClear(GLbitfield mask) {
    static auto real = realGL<void (*)(GLbitfield)>("glClear");
    timedGL(real, mask);
}
}
