#pragma once
// For benchmarks that draw: an off-screen stage for the director, and engine
// time told apart from driver time.
//
// The off-screen context is usually Mesa's software renderer, which shades
// and bins vertices inside the draw and upload calls on the calling thread.
// That work belongs to the driver, not the engine, so the GL calls that carry
// vertex data are defined here: the engine's calls resolve to these, which
// forward to the GL library's own and add their main-thread CPU time to
// gDriverSeconds. A benchmark's engine time is its CPU time minus that.
// Include it from exactly one source file of a benchmark program (it also
// brings the allocation counter).

#include "bench/support/CountingAllocator.h"
#include "engine/foundation/Configuration.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "tests/support/GLContext.h"
#include "tests/support/TestGLView.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <ctime>
#include <functional>
#include <string>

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

// An off-screen context of the given size that the director draws into
// through the test kit's view; director and renderer stay null without a context.
struct OffscreenStage {
    testsupport::GLContext gl;
    engine::Director* director = nullptr;
    engine::Renderer* renderer = nullptr;

    OffscreenStage(int width, int height) : gl(width, height) {
        if (!gl.isReady() || !gl.hasDefaultFramebuffer()) {
            return;
        }
        engine::Configuration::getInstance()->gatherGPUInfo();
        director = engine::Director::getInstance();
        engine::GLStateCache::invalidateStateCache();
        director->setOpenGLView(testsupport::TestGLView::create(float(width), float(height)));
        renderer = director->getRenderer();
        glViewport(0, 0, width, height);
    }
};

// The parts of one frame: `untimed` (the application's share, left out),
// `prepared` (timed, and reported apart as prepareCounter when one is named),
// then `frame` (timed: the director's frame).
struct FrameSteps {
    std::function<void()> untimed = [] {};
    std::function<void()> prepared = [] {};
    std::function<void()> frame;
    const char* prepareCounter = nullptr;
};

// Runs warmUp frames, then one frame per benchmark iteration. Each
// iteration's time is its timed CPU time minus the driver's share. Counters,
// per frame: "engine_ms", "gl_ms" (driver time), "draw_calls_per_frame",
// "allocs_per_frame" (operator new calls) and the prepare counter.
inline void timeFrames(benchmark::State& state, engine::Renderer* renderer, const FrameSteps& steps,
                       int warmUp) {
    for (int i = 0; i < warmUp; ++i) {
        steps.untimed();
        steps.prepared();
        steps.frame();
        glFinish();
    }
    double drawCalls = 0.0;
    double preparedSeconds = 0.0;
    double frameSeconds = 0.0;
    double driverSeconds = 0.0;
    const unsigned long long newsBefore = gNewCalls.load();
    for (auto _ : state) {
        steps.untimed();
        gDriverSeconds = 0.0;
        const double start = threadCpuSeconds();
        steps.prepared();
        const double prepared = threadCpuSeconds();
        steps.frame();
        const double end = threadCpuSeconds();
        const double driver = gDriverSeconds;
        glFinish();
        // The director clears the statistics at the start of every frame.
        drawCalls += static_cast<double>(renderer->getDrawCalls());
        preparedSeconds += prepared - start;
        frameSeconds += end - start;
        driverSeconds += driver;
        state.SetIterationTime(end - start - driver);
    }
    const unsigned long long newsDuringFrames = gNewCalls.load() - newsBefore;
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = (frameSeconds - driverSeconds) * 1e3 / frames;
    state.counters["gl_ms"] = driverSeconds * 1e3 / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(newsDuringFrames) / frames;
    state.counters["draw_calls_per_frame"] = drawCalls / frames;
    if (steps.prepareCounter) {
        state.counters[steps.prepareCounter] = preparedSeconds * 1e3 / frames;
    }
}

} // namespace

extern "C" {
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = realGL<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    timedGL(real, mode, count, type, indices);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = realGL<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    timedGL(real, mode, first, count);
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
