// Whole frames as a window shows them: N moving sprites drawn by the engine
// into an 800 x 600 window, against the floor for the same picture — a bare
// GLFW program of ours that moves N textured quads in one client-side vertex
// array and draws them with one call. One X server (an Xvfb started here)
// serves the run; no vertical sync. Every benchmark is skipped, with the
// reason, when no X server can be started.
//
// BM_BareQuads/N/batched: the floor, one draw call. BM_BareQuads/N/unbatched:
// the bare program drawing the way the engine's unbatched frame must, two
// textures taking turns and a draw call a quad: what the driver alone costs
// for that many calls. BM_EngineSprites/N/batched: N sprites of one texture
// (the renderer merges them). BM_EngineSprites/N/unbatched: two textures
// taking turns, so that each sprite is a draw call of its own.
//
// The benchmark's time is wall time per frame, driver included: a frame
// counts once its swap has returned. Counters, per frame:
//   "cpu_ms"           CPU time of the main thread (engine and driver; the
//                      rasteriser's own threads apart);
//   "all_cpu_ms"       CPU time of the whole process, the rasteriser's threads
//                      included: the work a frame costs, which unlike the
//                      frame's time hardly depends on what else the machine runs;
//   "faults_per_frame" the process's minor page faults (goal: 0 after warm-up);
//   "vs_bare"          the frame's time over the bare program's one call for
//                      the same N, measured earlier in the same run (goal: 1.3
//                      batched, 1.6 unbatched);
//   "vs_bare_same_draws" (unbatched) the frame's time over the bare program's
//                      for the same N and the same draw calls;
//   "draws_per_frame"  the engine's draw calls;
//   "allocs_per_frame" operator new calls on the engine's frames (goal: 0).
// Every benchmark program keeps the C library's heap between frames, as the
// game does (bench/support/KeepHeap.cpp); ENGINE_KEEP_HEAP=0 in the
// environment runs it with the C library's defaults, for comparison.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <sys/resource.h>

#include <ctime>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/CountingAllocator.h"
#include "bench/support/WindowBench.h"

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTextureSize = 16;
constexpr int kWarmUpFrames = 30;

using benchsupport::wallSeconds;

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

const std::string& displayProblem() {
    return benchsupport::displayProblem("frame");
}

// The same texture pixels for both programs (a second, darker set makes the
// unbatched run's other texture).
std::vector<unsigned char> texturePixels(unsigned char tint) {
    std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>(((i * 37) | 0x80) & tint);
    }
    return pixels;
}

// Quads bouncing around the window: the same motion for both programs.
struct Motion {
    std::vector<float> x, y, dx, dy;

    explicit Motion(size_t count) : x(count), y(count), dx(count), dy(count) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> px(0.0f, float(kWidth));
        std::uniform_real_distribution<float> py(0.0f, float(kHeight));
        std::uniform_real_distribution<float> v(-3.0f, 3.0f);
        for (size_t i = 0; i < count; ++i) {
            x[i] = px(random);
            y[i] = py(random);
            dx[i] = v(random);
            dy[i] = v(random);
        }
    }
    void step() {
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] += dx[i];
            y[i] += dy[i];
            if (x[i] < 0.0f || x[i] > float(kWidth)) dx[i] = -dx[i];
            if (y[i] < 0.0f || y[i] > float(kHeight)) dy[i] = -dy[i];
        }
    }
};

struct FrameTimes {
    double wall = 0.0;
    double cpu = 0.0;
    double processCpu = 0.0;
    long faults = 0;

    void start() {
        wall = wallSeconds();
        cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        faults = minorFaults();
    }
    void stop() {
        wall = wallSeconds() - wall;
        cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
        processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu;
        faults = minorFaults() - faults;
    }
};

// The bare program's milliseconds per frame, by quad count and whether it
// drew in one call (true) or in a call a quad.
std::map<std::pair<int64_t, bool>, double> gBareMs;

// Warms up, then times the benchmark's frames (warmedUp runs in between).
template <class Frame, class WarmedUp = void (*)()>
FrameTimes timeFrames(benchmark::State& state, Frame frame, WarmedUp warmedUp = [] {}) {
    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame();
    }
    warmedUp();
    FrameTimes times;
    times.start();
    for (auto _ : state) {
        frame();
    }
    times.stop();
    return times;
}

void report(benchmark::State& state, const FrameTimes& times, bool batched) {
    const double frames = static_cast<double>(state.iterations());
    const double frameMs = times.wall * 1e3 / frames;
    state.counters["cpu_ms"] = times.cpu * 1e3 / frames;
    state.counters["all_cpu_ms"] = times.processCpu * 1e3 / frames;
    state.counters["faults_per_frame"] = static_cast<double>(times.faults) / frames;
    const auto ratio = [&](const char* name, bool oneCall) {
        const auto bare = gBareMs.find({state.range(0), oneCall});
        if (bare != gBareMs.end() && bare->second > 0.0) {
            state.counters[name] = frameMs / bare->second;
        }
    };
    ratio("vs_bare", true);
    if (!batched) {
        ratio("vs_bare_same_draws", false);
    }
}

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void BM_BareQuads(benchmark::State& state, bool batched) {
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
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "bare quads", nullptr, nullptr);
    if (!window) {
        state.SkipWithError("no OpenGL ES 2.0 window could be made");
        return;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);

    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER,
                                     "attribute vec2 a_position; attribute vec2 a_texCoord;\n"
                                     "uniform vec2 u_scale; varying vec2 v_texCoord;\n"
                                     "void main() { v_texCoord = a_texCoord;\n"
                                     "  gl_Position = vec4(a_position * u_scale - 1.0, 0.0, 1.0); }\n"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                    "precision mediump float; varying vec2 v_texCoord; uniform sampler2D u_texture;\n"
                                    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n"));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / kWidth, 2.0f / kHeight);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    for (int t = 0; t < 2; ++t) {
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        const std::vector<unsigned char> pixels = texturePixels(t == 0 ? 0xFF : 0x7F);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Two triangles a quad, position and texture coordinate a vertex, in one
    // array the program rewrites every frame.
    const size_t count = static_cast<size_t>(state.range(0));
    Motion motion(count);
    std::vector<float> vertices(count * 6 * 4);
    static const float kCorner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    const float half = kTextureSize * 0.5f;
    auto frame = [&] {
        motion.step();
        float* out = vertices.data();
        for (size_t i = 0; i < count; ++i) {
            for (const auto& corner : kCorner) {
                *out++ = motion.x[i] - half + corner[0] * kTextureSize;
                *out++ = motion.y[i] - half + corner[1] * kTextureSize;
                *out++ = corner[0];
                *out++ = 1.0f - corner[1];
            }
        }
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), vertices.data());
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), vertices.data() + 2);
        if (batched) {
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count * 6));
        } else {
            for (size_t i = 0; i < count; ++i) {
                glBindTexture(GL_TEXTURE_2D, textures[i % 2]);
                glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), 6);
            }
        }
        glfwSwapBuffers(window);
        glfwPollEvents();
    };
    const FrameTimes times = timeFrames(state, frame);
    gBareMs[{state.range(0), batched}] = times.wall * 1e3 / static_cast<double>(state.iterations());
    report(state, times, batched);
    glDeleteTextures(2, textures);
    glDeleteProgram(program);
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window);
}

Texture2D* makeTexture(unsigned char tint) {
    const std::vector<unsigned char> pixels = texturePixels(tint);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888,
                          kTextureSize, kTextureSize, Size(kTextureSize, kTextureSize));
    return texture;
}

void BM_EngineSprites(benchmark::State& state, bool batched) {
    if (!displayProblem().empty()) {
        state.SkipWithError(displayProblem().c_str());
        return;
    }
    std::string error;
    EngEGLView* surface = EngEGLView::createWindow("frame", kWidth, kHeight, 1.0f, EngEGLView::Format(), &error);
    if (!surface) {
        state.SkipWithError(error.c_str());
        return;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(GLViewImpl::createWithEAGLView(surface));
    director->runWithScene(Scene::create());
    director->mainLoop(1.0f / 60);
    Scene* scene = director->getRunningScene();

    Texture2D* textures[2] = {makeTexture(0xFF), makeTexture(batched ? 0xFF : 0x7F)};
    const size_t count = static_cast<size_t>(state.range(0));
    Motion motion(count);
    std::vector<Sprite*> sprites;
    sprites.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(textures[batched ? 0 : i % 2]);
        sprite->setPosition(Vec2(motion.x[i], motion.y[i]));
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    Renderer* renderer = director->getRenderer();
    size_t draws = 0;
    unsigned long long news = 0;
    auto frame = [&] {
        const unsigned long long newsBefore = gNewCalls.load();
        motion.step();
        for (size_t i = 0; i < count; ++i) {
            sprites[i]->setPosition(Vec2(motion.x[i], motion.y[i]));
        }
        director->mainLoop(1.0f / 60);
        draws += renderer->getDrawCalls();
        news += gNewCalls.load() - newsBefore;
    };
    // The warm-up's allocations and draws are left out.
    const FrameTimes times = timeFrames(state, frame, [&] {
        draws = 0;
        news = 0;
    });
    const double frames = static_cast<double>(state.iterations());
    report(state, times, batched);
    state.counters["draws_per_frame"] = static_cast<double>(draws) / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(news) / frames;
    for (Texture2D* texture : textures) {
        texture->release();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    director->purgeDirector();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace

// The floor for each count runs before the engine's frames, which are
// reported against it.
BENCHMARK_CAPTURE(BM_BareQuads, batched, true)
    ->Arg(10000)
    ->Arg(50000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareQuads, unbatched, false)
    ->Arg(10000)
    ->Arg(50000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineSprites, batched, true)
    ->Arg(10000)
    ->Arg(50000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineSprites, unbatched, false)
    ->Arg(10000)
    ->Arg(50000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
