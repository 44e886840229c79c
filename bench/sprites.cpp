// The moving-sprite stress test: N sprites of one texture bounce around an
// 800 x 600 off-screen target. Each frame the sprites are moved with
// setPosition and the director runs one frame of the running scene (scheduler
// tick, visit through the default camera with culling, command queuing, then
// the renderer's sort, merge, upload and draw submission). The time reported
// per frame is that engine work, measured as CPU time of the main thread;
// computing the new positions and waiting for the rasteriser (glFinish) are
// outside it.
//
// Two arrangements: sprites that draw themselves (the renderer merges their
// triangles), and sprites inside batch nodes (one batch command per node; a
// node holds at most TextureAtlas::MAX_CAPACITY sprites, so the largest run
// uses several).
//
// The GL calls that carry vertex data are timed apart as driver time (see
// bench/support/OffscreenBench.h).
//
// The benchmark's time, and the counter "engine_ms", is the frame's CPU time
// minus the time inside those GL calls: the figure the engine is judged by.
// Other counters, per frame: "gl_ms" that driver time; "move_ms" the setPosition calls (part of engine_ms);
// "draw_calls_per_frame"; "allocs_per_frame" counts operator new calls after
// warm-up.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "bench/support/OffscreenBench.h"

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTextureSize = 16;

// The context, director and texture shared by every run.
struct Stage : OffscreenStage {
    Texture2D* texture = nullptr;
    bool ready = false;

    Stage() : OffscreenStage(kWidth, kHeight) {
        if (!director) {
            return;
        }

        std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>((i * 37) | 0x80);
        }
        texture = new Texture2D();
        ready = texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, kTextureSize, kTextureSize,
                                      Size(kTextureSize, kTextureSize));
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

// A scene of N sprites with a velocity each, either its direct children or
// spread over batch nodes.
struct Field {
    Scene* scene = nullptr;
    std::vector<Sprite*> sprites;
    std::vector<Vec2> positions;
    std::vector<Vec2> velocities;

    Field(size_t count, bool batched) : positions(count), velocities(count) {
        Stage& s = stage();
        scene = Scene::create();
        scene->retain();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0.0f, float(kWidth));
        std::uniform_real_distribution<float> y(0.0f, float(kHeight));
        std::uniform_real_distribution<float> v(-3.0f, 3.0f);

        SpriteBatchNode* batch = nullptr;
        sprites.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            if (batched &&
                (!batch || batch->getTextureAtlas()->getTotalQuads() == TextureAtlas::MAX_CAPACITY)) {
                const size_t left = count - i;
                batch = SpriteBatchNode::create(
                    s.texture, static_cast<ssize_t>(std::min<size_t>(left, TextureAtlas::MAX_CAPACITY)));
                scene->addChild(batch);
            }
            Sprite* sprite = Sprite::createWithTexture(s.texture);
            positions[i] = Vec2(x(random), y(random));
            velocities[i] = Vec2(v(random), v(random));
            sprite->setPosition(positions[i]);
            if (batch) {
                batch->addChild(sprite);
            } else {
                scene->addChild(sprite);
            }
            sprites.push_back(sprite);
        }
        s.show(scene);
        s.director->mainLoop(1.0f / 60);
    }

    ~Field() {
        scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The application's part: where each sprite goes next (not timed).
    void step() {
        for (size_t i = 0; i < positions.size(); ++i) {
            Vec2& p = positions[i];
            Vec2& v = velocities[i];
            p.x += v.x;
            p.y += v.y;
            if (p.x < 0.0f || p.x > float(kWidth)) {
                v.x = -v.x;
            }
            if (p.y < 0.0f || p.y > float(kHeight)) {
                v.y = -v.y;
            }
        }
    }

    // The engine's part of moving them.
    void move() {
        for (size_t i = 0; i < sprites.size(); ++i) {
            sprites[i]->setPosition(positions[i]);
        }
    }

    void render() { stage().director->mainLoop(1.0f / 60); }
};

void runFrames(benchmark::State& state, bool batched) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Field field(static_cast<size_t>(state.range(0)), batched);
    FrameSteps steps;
    steps.untimed = [&field]() { field.step(); };
    steps.prepared = [&field]() { field.move(); };
    steps.frame = [&field]() { field.render(); };
    steps.prepareCounter = "move_ms";
    // Warm-up: the renderer's lists and buffers reach their size.
    timeFrames(state, s.renderer, steps, 5);
    state.counters["sprites"] = static_cast<double>(field.sprites.size());
}

void BM_Sprites(benchmark::State& state) {
    runFrames(state, false);
}

void BM_BatchedSprites(benchmark::State& state) {
    runFrames(state, true);
}

} // namespace

BENCHMARK(BM_Sprites)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchedSprites)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
