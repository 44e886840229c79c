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
// Two variants add affectors to the same technique: a linear force, a colour
// time line, a scale and a texture animator on 10,000 particles; and a force
// field with its default octaves (six noise sums per particle) on 5,000.
//
// The same frame for the other renderers, each on its own technique:
// ribbon trails of 10 elements behind 100 and 500 particles (goal under
// 3 ms at 500; the trail is updated once per particle, so the growth from
// 100 to 500 is the figure to watch), 1,800 boxes (goal under 2 ms) and 100
// model particles drawing the demo cube (goal under 2 ms).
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
#include "engine/scripted-particles/PSColourScaleAffectors.h"
#include "engine/scripted-particles/PSEventHandlers.h"
#include "engine/scripted-particles/PSForceAffectors.h"
#include "engine/scripted-particles/PSForceFieldAffector.h"
#include "engine/scripted-particles/PSObserverKinds.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/scripted-particles/PSShapeEmitters.h"
#include "engine/scripted-particles/PSRibbonTrailRender.h"
#include "engine/scripted-particles/PSShapeRenders.h"
#include "engine/scripted-particles/PSTextureRotationAffectors.h"
#include "engine/platform/FileUtils.h"
#include "tools/models/DemoModels.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

void runTechnique(benchmark::State& state, const std::function<void(PSParticleSystem3D*)>& addAffectors) {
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
    addAffectors(technique);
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

void BM_ScriptedParticles(benchmark::State& state) {
    runTechnique(state, [](PSParticleSystem3D*) {});
}

void BM_ScriptedParticlesAffected(benchmark::State& state) {
    runTechnique(state, [](PSParticleSystem3D* technique) {
        PSLinearForceAffector* force = PSLinearForceAffector::create();
        force->setForceVector(Vec3(0, -30, 0));
        technique->addAffector(force);
        PSColorAffector* colour = PSColorAffector::create();
        colour->addColor(0.0f, Vec4(1, 1, 0.2f, 1));
        colour->addColor(0.5f, Vec4(1, 0.3f, 0.1f, 1));
        colour->addColor(1.0f, Vec4(0.1f, 0.1f, 0.5f, 0));
        technique->addAffector(colour);
        PSScaleAffector* scale = PSScaleAffector::create();
        scale->setDynScaleXYZ(new PSDynamicAttributeFixed(3.0f));
        technique->addAffector(scale);
        PSTextureAnimator* animator = PSTextureAnimator::create();
        animator->setTextureCoordsEnd(3);
        animator->setAnimationTimeStep(0.1f);
        technique->addAffector(animator);
    });
}

void BM_ScriptedParticlesForceField(benchmark::State& state) {
    runTechnique(state, [](PSParticleSystem3D* technique) {
        PSForceFieldAffector* field = PSForceFieldAffector::create();
        field->setLocalPosition(Vec3(kWidth * 0.5f, kHeight * 0.5f, 0));
        field->setWorldSize(Vec3(kWidth, kHeight, 500));
        technique->addAffector(field);
    });
}

// The scratch folder holding cube.m3b, added to the search paths: model
// names from scripts are looked up there, never as absolute paths.
void addCubeFolder() {
    static const bool added = [] {
        char pattern[] = "/tmp/bench-scripted-models-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string dir = std::string(made ? made : "/tmp") + "/";
        const tools::models::DemoModel cube = tools::models::crateCube();
        const std::vector<uint8_t> binary = tools::models::writeBinary(cube.model, 0, 6);
        std::ofstream(dir + "cube.m3b", std::ios::binary) << std::string(binary.begin(), binary.end());
        static const std::string* scratch = new std::string(dir);
        std::atexit([] {
            std::remove((*scratch + "cube.m3b").c_str());
            std::remove(scratch->c_str());
        });
        FileUtils::getInstance()->addSearchPath(dir);
        return true;
    }();
    (void)added;
}

// One technique of the quota drawn by the renderer, its box emitter keeping
// every particle alive, timed like the billboards above.
void runRendererFrames(benchmark::State& state, unsigned int quota, float size, PSRender* render) {
    OffscreenStage& s = stage();
    std::srand(1);
    RandomHelper::getEngine().seed(1);
    Scene* scene = Scene::create();
    scene->retain();
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    technique->setParticleQuota(quota);
    technique->setDefaultWidth(size);
    technique->setDefaultHeight(size);
    technique->setDefaultDepth(size);
    PSBoxEmitter* box = PSBoxEmitter::create();
    box->setLocalPosition(Vec3(kWidth * 0.5f, kHeight * 0.5f, 0));
    box->setWidth(kWidth * 0.8f);
    box->setHeight(kHeight * 0.8f);
    box->setDepth(10);
    box->setEmissionRate(new PSDynamicAttributeFixed(static_cast<float>(quota) / 2.0f));
    box->setTotalTimeToLive(new PSDynamicAttributeFixed(2.0f));
    box->setVelocity(new PSDynamicAttributeFixed(60.0f));
    technique->addEmitter(box);
    technique->setRender(render);
    scene->addChild(technique);
    technique->startParticleSystem();
    s.show(scene);

    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 150);
    state.counters["particles"] = technique->getAliveParticleCount();

    technique->stopParticleSystem();
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_ScriptedRibbonTrails(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    PSRibbonTrailRender* trails = PSRibbonTrailRender::create();
    trails->setMaxChainElements(10);
    trails->setTrailLength(80);
    trails->setTrailWidth(4);
    runRendererFrames(state, static_cast<unsigned int>(state.range(0)), 4, trails);
}

void BM_ScriptedBoxes(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    runRendererFrames(state, static_cast<unsigned int>(state.range(0)), 8, PSParticle3DBoxRender::create());
}

void BM_ScriptedModels(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    addCubeFolder();
    runRendererFrames(state, static_cast<unsigned int>(state.range(0)), 12,
                      PSParticle3DModelRender::create("cube.m3b"));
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

BENCHMARK(BM_ScriptedRibbonTrails)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedBoxes)->Arg(1800)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedModels)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticles)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticlesObserved)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticlesAffected)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticlesForceField)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
