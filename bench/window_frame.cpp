// Frames in a window: the engine drawing an empty scene, and 1,000 moving
// sprites, into an 800 x 600 window, against a bare GLFW loop that only
// clears and swaps the same kind of window, each with the window's context
// made through GLX and through EGL. One X server serves the whole run: an
// Xvfb started here (every benchmark is skipped, with the reason, when none
// can be started). No vertical sync: frames run back to back, as fast as they
// can be shown.
//
// The benchmark's time is wall-clock time per frame: a frame counts once its
// swap has handed it to the X server. Counters, per frame:
//   "swap_ms"   wall time inside glfwSwapBuffers (the driver finishing the
//               frame and the copy to the server), wrapped below;
//   "engine_ms" the rest of the frame: the engine's work, or for the bare
//               loop the clear and the event poll;
//   "cpu_ms"    CPU time of the whole process (the rasteriser's threads
//               included);
//   "vs_bare"   the frame's time over the bare clear-and-swap through the
//               same interface, measured earlier in the same run (the goal
//               for an empty frame is at most 1.2);
//   "direct"    1 when the engine draws straight into the window.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/WindowBench.h"

namespace {

using benchsupport::wallSeconds;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall time spent inside buffer swaps.
double gSwapSeconds = 0.0;

} // namespace

// The engine's and the bare loop's swaps resolve to this definition, which
// forwards to GLFW's own.
extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    static auto real = reinterpret_cast<void (*)(GLFWwindow*)>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    const double start = wallSeconds();
    real(window);
    gSwapSeconds += wallSeconds() - start;
}

using namespace engine;
using WindowContext = EngEGLView::WindowContext;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kWarmUpFrames = 20;

const std::string& displayProblem() {
    return benchsupport::displayProblem("window_frame");
}

int contextIndex(WindowContext context) {
    return context == WindowContext::GLX ? 0 : 1;
}

// The bare loop's milliseconds per frame, per interface (0 until measured).
double gBareMs[2] = {0.0, 0.0};

struct FrameTimes {
    double wall = 0.0;
    double swap = 0.0;
    double cpu = 0.0;

    void start() {
        gSwapSeconds = 0.0;
        wall = wallSeconds();
        cpu = processCpuSeconds();
    }
    void stop() {
        wall = wallSeconds() - wall;
        cpu = processCpuSeconds() - cpu;
        swap = gSwapSeconds;
    }
};

void report(benchmark::State& state, const FrameTimes& times, WindowContext context) {
    const double frames = static_cast<double>(state.iterations());
    const double frameMs = times.wall * 1e3 / frames;
    state.counters["swap_ms"] = times.swap * 1e3 / frames;
    state.counters["engine_ms"] = (times.wall - times.swap) * 1e3 / frames;
    state.counters["cpu_ms"] = times.cpu * 1e3 / frames;
    const double bare = gBareMs[contextIndex(context)];
    if (bare > 0.0) {
        state.counters["vs_bare"] = frameMs / bare;
    }
}

void BM_BareClearAndSwap(benchmark::State& state, WindowContext context) {
    if (!displayProblem().empty()) {
        state.SkipWithError(displayProblem().c_str());
        return;
    }
    if (glfwInit() != GLFW_TRUE) {
        state.SkipWithError("GLFW could not start");
        return;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API,
                   context == WindowContext::EGL ? GLFW_EGL_CONTEXT_API : GLFW_NATIVE_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "bare", nullptr, nullptr);
    if (!window) {
        state.SkipWithError("no OpenGL ES 2.0 window could be made");
        return;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    auto frame = [window](int i) {
        glClearColor(0.2f, 0.3f, (i & 1) ? 0.4f : 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glfwSwapBuffers(window);
        glfwPollEvents();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame(i);
    }
    FrameTimes times;
    int i = 0;
    times.start();
    for (auto _ : state) {
        frame(i++);
    }
    times.stop();
    gBareMs[contextIndex(context)] = times.wall * 1e3 / static_cast<double>(state.iterations());
    report(state, times, context);
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window);
}

// The engine's window as the director's view, running an empty scene.
Director* openEngineWindow(benchmark::State& state, WindowContext context) {
    if (!displayProblem().empty()) {
        state.SkipWithError(displayProblem().c_str());
        return nullptr;
    }
    std::string error;
    EngEGLView* surface =
        EngEGLView::createWindow("window frame", kWidth, kHeight, 1.0f, EngEGLView::Format(), &error, context);
    if (!surface) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    state.counters["direct"] = surface->drawsIntoWindow() ? 1.0 : 0.0;
    Director* director = Director::getInstance();
    director->setOpenGLView(GLViewImpl::createWithEAGLView(surface));
    director->runWithScene(Scene::create());
    // The scene becomes the running one in the first frame.
    director->mainLoop(1.0f / 60);
    return director;
}

// Leaves no director (and so no window) behind.
void closeEngineWindow() {
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (Director* director = Director::getInstanceIfExists()) {
        director->purgeDirector();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// Runs the director's frames; before each, `step` (untimed work of the
// application's, none when null).
template <class Step> void runEngineFrames(benchmark::State& state, Director* director, WindowContext context,
                                           Step step) {
    for (int i = 0; i < kWarmUpFrames; ++i) {
        step();
        director->mainLoop(1.0f / 60);
    }
    FrameTimes times;
    times.start();
    for (auto _ : state) {
        step();
        director->mainLoop(1.0f / 60);
    }
    times.stop();
    report(state, times, context);
}

void BM_EngineEmptyFrame(benchmark::State& state, WindowContext context) {
    Director* director = openEngineWindow(state, context);
    if (!director) {
        return;
    }
    runEngineFrames(state, director, context, [] {});
    closeEngineWindow();
}

void BM_EngineSprites(benchmark::State& state, WindowContext context) {
    Director* director = openEngineWindow(state, context);
    if (!director) {
        return;
    }
    constexpr int kTextureSize = 16;
    std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>((i * 37) | 0x80);
    }
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888,
                          kTextureSize, kTextureSize, Size(kTextureSize, kTextureSize));

    // Sprites bouncing around the window, moved every frame.
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<Sprite*> sprites;
    std::vector<Vec2> positions(count);
    std::vector<Vec2> velocities(count);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0.0f, float(kWidth));
    std::uniform_real_distribution<float> y(0.0f, float(kHeight));
    std::uniform_real_distribution<float> v(-3.0f, 3.0f);
    Scene* scene = director->getRunningScene();
    for (size_t i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        positions[i] = Vec2(x(random), y(random));
        velocities[i] = Vec2(v(random), v(random));
        sprite->setPosition(positions[i]);
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    auto step = [&] {
        for (size_t i = 0; i < count; ++i) {
            Vec2& p = positions[i];
            Vec2& d = velocities[i];
            p += d;
            if (p.x < 0.0f || p.x > float(kWidth)) d.x = -d.x;
            if (p.y < 0.0f || p.y > float(kHeight)) d.y = -d.y;
            sprites[i]->setPosition(p);
        }
    };
    runEngineFrames(state, director, context, step);
    state.counters["sprites"] = static_cast<double>(count);
    texture->release();
    closeEngineWindow();
}

} // namespace

// The bare loop of an interface runs before the engine's frames through it,
// which are reported against it.
BENCHMARK_CAPTURE(BM_BareClearAndSwap, glx, WindowContext::GLX)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineEmptyFrame, glx, WindowContext::GLX)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineSprites, glx, WindowContext::GLX)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareClearAndSwap, egl, WindowContext::EGL)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineEmptyFrame, egl, WindowContext::EGL)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineSprites, egl, WindowContext::EGL)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
