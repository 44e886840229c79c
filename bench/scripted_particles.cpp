// The scripted-particle stress test: one technique with a box emitter and a
// billboard renderer keeps 10,000 particles alive (5,000 a second living two
// seconds, capped by a quota of 10,000) in an 800 x 600 off-screen target.
// Each frame the director runs the scheduler (emission, expiry and motion of
// every particle), visits the technique (the renderer builds four vertices
// and six indices per particle and queues one mesh command) and renders.
//
// The benchmark's time, and the counter "engine_ms", is the frame's CPU time
// minus the time inside the GL calls that carry vertex data (driver time,
// "gl_ms"; see bench/support/OffscreenBench.h). Other counters, per frame:
// "draw_calls_per_frame", "allocs_per_frame" (operator new calls after
// warm-up) and "particles" (live at the end).
//
// The observed variant adds to the same technique an expiry observer whose
// placement handler puts one spark where each particle expires (the sparks
// live half a second in a sibling technique) and a count observer that
// shortens the life of every particle emitted after the first hundred.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Utils.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSEventHandlers.h"
#include "engine/scripted-particles/PSObserverKinds.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/scripted-particles/PSShapeEmitters.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>

#include "bench/support/OffscreenBench.h"

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(kWidth, kHeight);
    return *s;
}

// The stress technique: a box emitter keeping quota particles alive (half
// the quota a second, two seconds each) drawn as billboards.
PSParticleSystem3D* boxTechnique(unsigned int quota) {
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setParticleQuota(quota);
    technique->setDefaultWidth(6);
    technique->setDefaultHeight(6);
    PSBoxEmitter* box = PSBoxEmitter::create();
    box->setLocalPosition(Vec3(kWidth * 0.5f, kHeight * 0.5f, 0));
    box->setWidth(kWidth * 0.8f);
    box->setHeight(kHeight * 0.8f);
    box->setDepth(10);
    box->setEmissionRate(new PSDynamicAttributeFixed(static_cast<float>(quota) / 2.0f));
    box->setTotalTimeToLive(new PSDynamicAttributeFixed(2.0f));
    box->setVelocity(new PSDynamicAttributeFixed(20.0f));
    technique->addEmitter(box);
    technique->setRender(PSParticle3DQuadRender::create());
    return technique;
}

void BM_ScriptedParticles(benchmark::State& state) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    std::srand(1);
    RandomHelper::getEngine().seed(1);
    const auto quota = static_cast<unsigned int>(state.range(0));

    Scene* scene = Scene::create();
    scene->retain();
    PSParticleSystem3D* technique = boxTechnique(quota);
    scene->addChild(technique);
    technique->startParticleSystem();
    s.show(scene);

    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    // Warm-up: two seconds fill the pool; the renderer's arrays and buffers
    // reach their size.
    timeFrames(state, s.renderer, steps, 150);
    state.counters["particles"] = technique->getAliveParticleCount();

    technique->stopParticleSystem();
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_ScriptedParticlesObserved(benchmark::State& state) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    std::srand(1);
    RandomHelper::getEngine().seed(1);
    const auto quota = static_cast<unsigned int>(state.range(0));

    Scene* scene = Scene::create();
    scene->retain();
    PSParticleSystem3D* root = PSParticleSystem3D::create();
    PSParticleSystem3D* technique = boxTechnique(quota);
    technique->setName("main");

    PSOnExpireObserver* expiry = PSOnExpireObserver::create();
    expiry->setObserverType("OnExpire");
    PSDoPlacementParticleEventHandler* placement = PSDoPlacementParticleEventHandler::create();
    placement->setEventHandlerType("DoPlacementParticle");
    placement->setForceEmitterName("sparks");
    expiry->addEventHandler(placement);
    technique->addObserver(expiry);
    PSOnCountObserver* count = PSOnCountObserver::create();
    count->setObserverType("OnCount");
    count->setCompare(CO_GREATER_THAN);
    count->setThreshold(100);
    PSDoScaleEventHandler* scale = PSDoScaleEventHandler::create();
    scale->setEventHandlerType("DoScale");
    scale->setScaleFraction(0.05f);
    count->addEventHandler(scale);
    technique->addObserver(count);

    PSParticleSystem3D* sparkle = PSParticleSystem3D::create();
    sparkle->setName("sparkle");
    sparkle->setParticleQuota(quota / 2);
    sparkle->setDefaultWidth(3);
    sparkle->setDefaultHeight(3);
    PSPointEmitter* sparks = PSPointEmitter::create();
    sparks->setName("sparks");
    sparks->setEmissionRate(new PSDynamicAttributeFixed(0.0f));
    sparks->setTotalTimeToLive(new PSDynamicAttributeFixed(0.5f));
    sparks->setVelocity(new PSDynamicAttributeFixed(30.0f));
    sparkle->addEmitter(sparks);
    sparkle->setRender(PSParticle3DQuadRender::create());

    root->addChild(technique);
    root->addChild(sparkle);
    scene->addChild(root);
    root->startParticleSystem();
    s.show(scene);

    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    // Warm-up: two and a half seconds fill the pool and start the sparks.
    timeFrames(state, s.renderer, steps, 180);
    state.counters["particles"] = technique->getAliveParticleCount();
    state.counters["sparks"] = sparkle->getAliveParticleCount();

    root->stopParticleSystem();
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace

BENCHMARK(BM_ScriptedParticles)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticlesObserved)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
