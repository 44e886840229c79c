#pragma once
// For benchmarks that draw: an off-screen stage for the director and a frame
// timer that reports engine time apart from driver time (DriverTime.h).
// Include it from exactly one source file of a benchmark program (it brings
// the GL wrappers and the allocation counter).

#include "bench/support/CountingAllocator.h"
#include "bench/support/DriverTime.h"
#include "bench/support/OffscreenDirector.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <functional>

namespace {

using benchsupport::gDriverSeconds;
using benchsupport::threadCpuSeconds;

// An off-screen context of the given size that the director draws into
// through the test kit's view; director and renderer stay null without a context.
struct OffscreenStage {
    testsupport::GLContext gl;
    engine::Director* director = nullptr;
    engine::Renderer* renderer = nullptr;

    OffscreenStage(int width, int height) : gl(width, height) {
        director = benchsupport::startOffscreenDirector(gl, width, height);
        if (director) {
            renderer = director->getRenderer();
        }
    }

    // Makes the scene the running one, in place of the last benchmark's.
    void show(engine::Scene* scene) {
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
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
// "allocs_per_frame" (operator new calls in the timed steps),
// "frames_with_allocs" (the share of frames that made any), with
// CountingMalloc.h included first "mallocs_per_frame" (the C library's
// allocation calls on this thread in the timed steps: operator new's, the
// libraries' and the driver's), and the prepare counter.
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
    unsigned long long news = 0;
    unsigned long long framesWithNews = 0;
#ifdef BENCH_COUNTS_MALLOC
    unsigned long long mallocs = 0;
#endif
    for (auto _ : state) {
        steps.untimed();
        gDriverSeconds = 0.0;
        const unsigned long long newsBefore = gNewCalls.load();
#ifdef BENCH_COUNTS_MALLOC
        const unsigned long long mallocsBefore = benchsupport::mallocCallsOnThisThread();
#endif
        const double start = threadCpuSeconds();
        steps.prepared();
        const double prepared = threadCpuSeconds();
        steps.frame();
        const double end = threadCpuSeconds();
        // The timed steps' own: the driver's compiler may allocate in glFinish.
        const unsigned long long frameNews = gNewCalls.load() - newsBefore;
        news += frameNews;
        framesWithNews += frameNews > 0;
#ifdef BENCH_COUNTS_MALLOC
        mallocs += benchsupport::mallocCallsOnThisThread() - mallocsBefore;
#endif
        const double driver = gDriverSeconds;
        glFinish();
        // The director clears the statistics at the start of every frame.
        drawCalls += static_cast<double>(renderer->getDrawCalls());
        preparedSeconds += prepared - start;
        frameSeconds += end - start;
        driverSeconds += driver;
        state.SetIterationTime(end - start - driver);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = (frameSeconds - driverSeconds) * 1e3 / frames;
    state.counters["gl_ms"] = driverSeconds * 1e3 / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(news) / frames;
    state.counters["frames_with_allocs"] = static_cast<double>(framesWithNews) / frames;
#ifdef BENCH_COUNTS_MALLOC
    state.counters["mallocs_per_frame"] = static_cast<double>(mallocs) / frames;
#endif
    state.counters["draw_calls_per_frame"] = drawCalls / frames;
    if (steps.prepareCounter) {
        state.counters[steps.prepareCounter] = preparedSeconds * 1e3 / frames;
    }
}

} // namespace
