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
//
// Eight systems on one scene, each from the same small script whose
// techniques carry one another (as on the demo page where eight small
// scripts took gigabytes), show what the scene's particle budget bounds: the
// argument is the quota of the innermost technique, 1 (half the particles
// carry a technique) or 10,922 (nearly all are billboards). Counters: "particles_built" (in the eight systems'
// pools), "particles" (live at the end), "built_mib" (the C library's heap
// in use once the pools are built, before anything is drawn, less before
// the systems were made), "bytes_per_particle" (the one over the other) and
// "heap_mib" (the same after the warm-up frames: with the renderers'
// buffers and what the GL driver holds).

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

#include <malloc.h>
#include <unistd.h>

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

// The stage with both random sources seeded, or null (the run skipped) when
// there is no off-screen context.
OffscreenStage* seededStage(benchmark::State& state) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return nullptr;
    }
    std::srand(1);
    RandomHelper::getEngine().seed(1);
    return &s;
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
    OffscreenStage* stageOrNull = seededStage(state);
    if (!stageOrNull) {
        return;
    }
    OffscreenStage& s = *stageOrNull;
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
    OffscreenStage* stageOrNull = seededStage(state);
    if (!stageOrNull) {
        return;
    }
    OffscreenStage& s = *stageOrNull;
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

// A small script whose techniques carry one another: "a" carries up to 100
// copies of "b", each of which carries up to 100 copies of "c", whose visual
// particles (quota innerQuota) live four seconds. Every technique emits what
// it carries as fast as its pools give it, over a box of 160 x 240.
std::string chainScript(unsigned int innerQuota) {
    auto technique = [](const char* name, unsigned int quota, const std::string& emitter) {
        return std::string(" technique ") + name + "\n {\n  visual_particle_quota " + std::to_string(quota) +
               "\n  emitted_technique_quota 100\n  default_particle_width 3\n  default_particle_height 3\n"
               "  renderer Billboard\n  {\n  }\n" + emitter + " }\n";
    };
    auto emitter = [](const char* emits) {
        return std::string("  emitter Box e\n  {\n   box_width 160\n   box_height 240\n   emission_rate 20000\n"
                           "   time_to_live 4\n   velocity 10\n") +
               (emits ? std::string("   emits technique_particle ") + emits + "\n" : std::string()) + "  }\n";
    };
    return "system chain\n{\n" + technique("a", 1, emitter("b")) + technique("b", 1, emitter("c")) +
           technique("c", innerQuota, emitter(nullptr)) + "}\n";
}

// The bytes the C library's heap has handed out and not taken back, in
// every arena: ours, the libraries' and the software GL driver's.
double heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void BM_EightScriptedSystemsOnOneScene(benchmark::State& state) {
    OffscreenStage* stageOrNull = seededStage(state);
    if (!stageOrNull) {
        return;
    }
    OffscreenStage& s = *stageOrNull;
    // A file per variant: scripts are compiled once per path.
    const auto innerQuota = static_cast<unsigned int>(state.range(0));
    const std::string path =
        "/tmp/bench-scripted-chain-" + std::to_string(::getpid()) + "-" + std::to_string(innerQuota) + ".pss";
    std::ofstream(path) << chainScript(innerQuota);

    // The last benchmark's scene goes at the frame after another is shown.
    s.show(Scene::create());
    s.director->mainLoop(1.0f / 60);
    const double heapBefore = heapBytesInUse();

    Scene* scene = Scene::create();
    scene->retain();
    std::vector<PSParticleSystem3D*> systems;
    for (int i = 0; i < 8; ++i) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        if (!system->initSystem(path)) {
            state.SkipWithError("the chain script does not load");
            scene->release();
            return;
        }
        system->setName("chain " + std::to_string(i));
        // Four to a row, two rows: the page's layout, every particle in view.
        system->setPosition3D(Vec3(kWidth * (0.125f + 0.25f * static_cast<float>(i % 4)),
                                   kHeight * (0.25f + 0.5f * static_cast<float>(i / 4)), 0.0f));
        scene->addChild(system);
        system->startParticleSystem();
        systems.push_back(system);
    }
    s.show(scene);
    // The scene enters in this frame; the systems build their pools at
    // their first update, here without drawing.
    s.director->mainLoop(1.0f / 60);
    s.director->getScheduler()->update(1.0f / 60);
    const double heapBuilt = heapBytesInUse() - heapBefore;

    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 10);
    double built = 0.0;
    double alive = 0.0;
    for (PSParticleSystem3D* system : systems) {
        built += system->getParticlesBuilt();
        for (Node* technique : system->getChildren()) {
            alive += static_cast<PSParticleSystem3D*>(technique)->getAliveParticleCount();
        }
    }
    state.counters["particles_built"] = built;
    state.counters["particles"] = alive;
    state.counters["built_mib"] = heapBuilt / (1024.0 * 1024.0);
    state.counters["bytes_per_particle"] = built > 0 ? heapBuilt / built : 0.0;
    state.counters["heap_mib"] = (heapBytesInUse() - heapBefore) / (1024.0 * 1024.0);

    for (PSParticleSystem3D* system : systems) {
        system->stopParticleSystem();
    }
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_ScriptedRibbonTrails)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedBoxes)->Arg(1800)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedModels)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticles)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticlesObserved)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticlesAffected)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedParticlesForceField)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
// A fixed number of frames: what is alive, and drawn, at the end follows
// it (the techniques carried live four seconds).
BENCHMARK(BM_EightScriptedSystemsOnOneScene)
    ->Arg(1)
    ->Arg(10922)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
