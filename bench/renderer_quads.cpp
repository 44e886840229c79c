// N moving textured quads of one texture, submitted each frame as one quad
// command or one triangles command per quad, into an 800 x 600 off-screen
// target. The time reported per frame is the engine's CPU work: initialising
// and queuing the commands and the renderer's sort, merge, upload and draw
// submission, measured as CPU time of the main thread. Moving the quads and
// waiting for the rasteriser (glFinish) are outside the timed region. "allocs_per_frame" counts operator new
// calls per frame after warm-up.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TrianglesCommand.h"
#include "tests/support/GLContext.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "bench/support/CountingAllocator.h"

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr float kQuadSize = 16.0f;

// The context, director, texture and program shared by every run.
struct Stage {
    testsupport::GLContext gl{kWidth, kHeight};
    Director* director = nullptr;
    Renderer* renderer = nullptr;
    Texture2D* texture = nullptr;
    GLProgramState* programState = nullptr;
    bool ready = false;

    Stage() {
        if (!gl.isReady() || !gl.hasDefaultFramebuffer()) {
            return;
        }
        Configuration::getInstance()->gatherGPUInfo();
        director = Director::getInstance();
        GLStateCache::invalidateStateCache();
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0.0f, float(kWidth), 0.0f, float(kHeight), -1024.0f, 1024.0f,
                                          &projection);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        renderer = director->getRenderer();
        renderer->initGLView();
        glViewport(0, 0, kWidth, kHeight);

        std::vector<unsigned char> pixels(32 * 32 * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>((i * 37) & 0xFF);
        }
        texture = new Texture2D();
        if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                   Texture2D::PixelFormat::RGBA8888, 32, 32, Size(32, 32))) {
            return;
        }
        programState = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ready = programState != nullptr;
    }
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

// Quads that drift across the target and bounce off its edges.
struct Sprites {
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<Vec2> positions;
    std::vector<Vec2> velocities;

    explicit Sprites(size_t count) : quads(count), positions(count), velocities(count) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0.0f, kWidth - kQuadSize);
        std::uniform_real_distribution<float> y(0.0f, kHeight - kQuadSize);
        std::uniform_real_distribution<float> v(-3.0f, 3.0f);
        for (size_t i = 0; i < count; ++i) {
            positions[i] = Vec2(x(random), y(random));
            velocities[i] = Vec2(v(random), v(random));
            V3F_C4B_T2F_Quad& q = quads[i];
            q.tl.texCoords = Tex2F(0, 0);
            q.bl.texCoords = Tex2F(0, 1);
            q.tr.texCoords = Tex2F(1, 0);
            q.br.texCoords = Tex2F(1, 1);
            q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = Color4B(255, 255, 255, 255);
        }
        move();
    }

    void move() {
        for (size_t i = 0; i < quads.size(); ++i) {
            Vec2& p = positions[i];
            Vec2& v = velocities[i];
            p.x += v.x;
            p.y += v.y;
            if (p.x < 0.0f || p.x > kWidth - kQuadSize) {
                v.x = -v.x;
            }
            if (p.y < 0.0f || p.y > kHeight - kQuadSize) {
                v.y = -v.y;
            }
            V3F_C4B_T2F_Quad& q = quads[i];
            q.bl.vertices = Vec3(p.x, p.y, 0.0f);
            q.br.vertices = Vec3(p.x + kQuadSize, p.y, 0.0f);
            q.tl.vertices = Vec3(p.x, p.y + kQuadSize, 0.0f);
            q.tr.vertices = Vec3(p.x + kQuadSize, p.y + kQuadSize, 0.0f);
        }
    }
};

// CPU time of the calling thread: the driver's rasteriser threads and time
// spent waiting for them are left out.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const unsigned short kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

template <class Submit> void runFrames(benchmark::State& state, Sprites& sprites, Submit submit) {
    Stage& s = stage();
    // Warm-up: the renderer's lists and the shared index array reach their size.
    for (int i = 0; i < 3; ++i) {
        sprites.move();
        submit();
        s.renderer->render();
        glFinish();
    }
    s.renderer->resetDrawStats();
    const unsigned long long newsBefore = gNewCalls.load();
    double submitSeconds = 0.0;
    double renderSeconds = 0.0;
    for (auto _ : state) {
        sprites.move();
        const double start = threadCpuSeconds();
        submit();
        const double submitted = threadCpuSeconds();
        s.renderer->render();
        const double end = threadCpuSeconds();
        glFinish();
        submitSeconds += submitted - start;
        renderSeconds += end - submitted;
        state.SetIterationTime(end - start);
    }
    const unsigned long long newsDuringFrames = gNewCalls.load() - newsBefore;
    const double frames = static_cast<double>(state.iterations());
    // The two parts of the timed region, in milliseconds per frame: command
    // init and queuing; the renderer's pass (which includes the driver's work
    // inside the draw calls on this thread).
    state.counters["submit_ms"] = submitSeconds * 1e3 / frames;
    state.counters["render_ms"] = renderSeconds * 1e3 / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(newsDuringFrames) / frames;
    state.counters["draw_calls_per_frame"] = static_cast<double>(s.renderer->getDrawCalls()) / frames;
    state.counters["quads"] = static_cast<double>(sprites.quads.size());
}

void BM_QuadCommandPerQuad(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Sprites sprites(static_cast<size_t>(state.range(0)));
    std::vector<QuadCommand> commands(sprites.quads.size());
    runFrames(state, sprites, [&] {
        for (size_t i = 0; i < commands.size(); ++i) {
            commands[i].init(0.0f, s.texture, s.programState, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                             &sprites.quads[i], 1, Mat4::IDENTITY, 0);
            s.renderer->addCommand(&commands[i]);
        }
    });
}

void BM_TrianglesCommandPerQuad(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Sprites sprites(static_cast<size_t>(state.range(0)));
    std::vector<TrianglesCommand> commands(sprites.quads.size());
    runFrames(state, sprites, [&] {
        for (size_t i = 0; i < commands.size(); ++i) {
            TrianglesCommand::Triangles triangles;
            triangles.verts = &sprites.quads[i].tl;
            triangles.vertCount = 4;
            triangles.indices = const_cast<unsigned short*>(kQuadIndices);
            triangles.indexCount = 6;
            commands[i].init(0.0f, s.texture, s.programState, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles,
                             Mat4::IDENTITY, 0);
            s.renderer->addCommand(&commands[i]);
        }
    });
}

} // namespace

BENCHMARK(BM_QuadCommandPerQuad)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrianglesCommandPerQuad)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
