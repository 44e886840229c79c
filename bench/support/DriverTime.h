#pragma once
// Keeps the driver's time apart from the engine's. The off-screen context is
// usually Mesa's software renderer, which shades and bins vertices inside
// glDrawElements (and copies inside the buffer uploads and glClear) on the
// calling thread. That work belongs to the driver, so these GL calls are
// wrapped here and the main thread's CPU time inside them is added to
// gDriverSeconds; a benchmark reports its frame's CPU time minus that.
// Include it from exactly one source file of a benchmark program: the
// engine's calls then resolve to these definitions, which forward to the GL
// library's own.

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

} // namespace benchsupport

extern "C" {
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = benchsupport::realGL<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    benchsupport::timedGL(real, mode, count, type, indices);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = benchsupport::realGL<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    benchsupport::timedGL(real, mode, first, count);
}
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    static auto real =
        benchsupport::realGL<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    benchsupport::timedGL(real, target, size, data, usage);
}
void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    static auto real =
        benchsupport::realGL<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    benchsupport::timedGL(real, target, offset, size, data);
}
void glClear(GLbitfield mask) {
    static auto real = benchsupport::realGL<void (*)(GLbitfield)>("glClear");
    benchsupport::timedGL(real, mask);
}
}
