// Particles and draw nodes on an 800 x 600 off-screen target.
//
// BM_Particles: one quad particle system of 10,000 live particles, in gravity
// mode (arg 0) or radius mode (arg 1), is the running scene. Each frame the
// director runs one frame: the scheduler steps the system (emission, ageing,
// motion, colours, quads), the scene is visited (one quad command), and the
// renderer transforms, uploads and submits the quads. Goal: under 2 ms of
// engine CPU per frame, one draw call, no allocation after warm-up.
//
// BM_DrawNodeSegments: a draw node is cleared and given 1,000 round-ended
// segments every frame, then the director runs one frame. Goal: under 0.5 ms.
//
// The GL calls that carry vertex data are timed apart as driver time (see
// bench/support/OffscreenBench.h). The benchmark's time, and the counter
// "engine_ms", is the frame's main-thread CPU time minus that driver time.
// Other counters, per frame: "gl_ms" the driver time, "draw_calls_per_frame",
// "allocs_per_frame" (operator new calls after warm-up), and "particles" or
// "append_ms" (the clear and the 1,000 segments, part of engine_ms).

#include "engine/foundation/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <vector>

#include "bench/support/OffscreenBench.h"

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kParticles = 10000;
constexpr float kFrame = 1.0f / 60.0f;

// The context, director and particle texture shared by every run.
struct Stage : OffscreenStage {
    Texture2D* texture = nullptr;
    bool ready = false;

    Stage() : OffscreenStage(kWidth, kHeight) {
        if (!director) {
            return;
        }

        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        texture = new Texture2D();
        ready = texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, 8, 8, Size(8, 8));
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

// Runs `scene`: 10 frames of warm-up, then the timed frames.
void runScene(benchmark::State& state, Scene* scene, FrameSteps steps) {
    Stage& s = stage();
    s.show(scene);
    steps.frame = [&s]() { s.director->mainLoop(kFrame); };
    timeFrames(state, s.renderer, steps, 10);
}

// 10,000 particles that all live through the run, born in the first frame.
ParticleSystemQuad* makeSystem(bool radiusMode) {
    Stage& s = stage();
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(kParticles);
    system->setTexture(s.texture);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setLife(1e6f);
    system->setEmissionRate(1e6f);
    system->setStartSize(6.0f);
    system->setStartSizeVar(2.0f);
    system->setEndSize(2.0f);
    system->setStartSpin(0.0f);
    system->setStartSpinVar(180.0f);
    system->setEndSpin(360.0f);
    system->setStartColor(Color4F(1.0f, 0.6f, 0.2f, 1.0f));
    system->setStartColorVar(Color4F(0.0f, 0.2f, 0.2f, 0.0f));
    system->setEndColor(Color4F(0.2f, 0.2f, 1.0f, 0.0f));
    system->setAngle(90.0f);
    system->setAngleVar(360.0f);
    system->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
    system->setPosVar(Vec2(50.0f, 50.0f));
    if (radiusMode) {
        system->setEmitterMode(ParticleSystem::Mode::RADIUS);
        system->setStartRadius(250.0f);
        system->setStartRadiusVar(40.0f);
        system->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
        system->setRotatePerSecond(60.0f);
        system->setRotatePerSecondVar(30.0f);
    } else {
        system->setGravity(Vec2(0.0f, -5.0f));
        system->setSpeed(20.0f);
        system->setSpeedVar(10.0f);
        system->setRadialAccel(-2.0f);
        system->setTangentialAccel(3.0f);
    }
    return system;
}

void BM_Particles(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    std::srand(5);
    Scene* scene = Scene::create();
    scene->retain();
    ParticleSystemQuad* system = makeSystem(state.range(0) == 1);
    scene->addChild(system);
    runScene(state, scene, FrameSteps());
    state.counters["particles"] = static_cast<double>(system->getParticleCount());
    if (system->getParticleCount() != kParticles) {
        state.SkipWithError("the system is not full");
    }
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_DrawNodeSegments(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Scene* scene = Scene::create();
    scene->retain();
    DrawNode* node = DrawNode::create();
    scene->addChild(node);
    const auto fill = [node]() {
        node->clear();
        for (int i = 0; i < 1000; ++i) {
            const float x = static_cast<float>(i % 40) * 20.0f;
            const float y = static_cast<float>(i / 40) * 24.0f;
            node->drawSegment(Vec2(x, y), Vec2(x + 15.0f, y + 10.0f), 2.0f, Color4F(0.2f, 0.8f, 0.4f, 1.0f));
        }
    };
    FrameSteps steps;
    steps.prepared = fill;
    steps.prepareCounter = "append_ms";
    runScene(state, scene, steps);
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace

BENCHMARK(BM_Particles)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawNodeSegments)->UseManualTime()->Unit(benchmark::kMillisecond);
