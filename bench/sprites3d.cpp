// 3-D sprites: 50 skinned characters (the model generator's jointed
// character) in an 800 x 600 off-screen target, each playing a clip, with
// cross-fades started so that about ten run at any time. Each frame the
// director runs one frame of the scene: the action manager steps every
// animation (curves sampled and written into the bones), the scene is
// visited and each sprite updates its skeleton, fills its palette and light
// uniforms and queues its mesh command, then the renderer draws. The time
// reported per frame is that engine work as CPU time of the main thread,
// with the GL calls that carry data timed apart as driver time (see
// bench/support/OffscreenBench.h).
//
// BM_SkinnedSprites: "engine_ms" per frame (goal: under 2 ms) and
// "allocs_per_frame" after warm-up (goal: none).
// BM_SpriteFromCachedModel: a sprite made from a model file already read
// once: meshes, skeleton and materials rebuilt from the cache. Goal: under
// 0.2 ms.

#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/three-d/Animate3D.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/Sprite3D.h"
#include "tests/support/ImageFixtures.h"
#include "tools/models/DemoModels.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/OffscreenBench.h"

using namespace engine;
namespace mw = tools::models;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSprites = 50;
// Two fades start each frame and each lasts six frames of 1/60 s.
constexpr int kFadesPerFrame = 2;

// The scratch folder with character.m3b and its texture.
const std::string& modelPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/bench-sprites3d-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string dir = std::string(made ? made : "/tmp") + "/";
        const mw::DemoModel character = mw::jointedCharacter();
        const std::vector<uint8_t> binary = mw::writeBinary(character.model, 0, 6);
        std::ofstream(dir + "character.m3b", std::ios::binary) << std::string(binary.begin(), binary.end());
        const fixtures::Bytes png = fixtures::encodeRgbaPng(8, 8, fixtures::Bytes(8 * 8 * 4, 200));
        std::ofstream(dir + "character.png", std::ios::binary) << std::string(png.begin(), png.end());
        static const std::string* scratch = new std::string(dir);
        std::atexit([] {
            for (const char* name : {"character.m3b", "character.png"}) {
                std::remove((*scratch + name).c_str());
            }
            std::remove(scratch->c_str());
        });
        return dir + "character.m3b";
    }();
    return path;
}

struct Stage : OffscreenStage {
    Stage() : OffscreenStage(kWidth, kHeight) {}
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

// The sprites, each with its two clips' actions made once and run in turn.
struct Crowd {
    Scene* scene = nullptr;
    std::vector<Sprite3D*> sprites;
    std::vector<Animate3D*> walks;
    std::vector<Animate3D*> waves;
    std::vector<bool> waving;
    int frame = 0;

    Crowd() {
        scene = Scene::create();
        scene->retain();
        scene->addChild(DirectionLight::create(Vec3(-1, -1, -1), Color3B(200, 200, 200)));
        scene->addChild(AmbientLight::create(Color3B(60, 60, 60)));
        Animation3D* walk = Animation3D::create(modelPath(), "walk");
        Animation3D* wave = Animation3D::create(modelPath(), "wave");
        for (int i = 0; i < kSprites; ++i) {
            Sprite3D* sprite = Sprite3D::create(modelPath());
            if (!sprite || !walk || !wave) {
                return;
            }
            sprite->setPosition3D(Vec3(80.0f + (i % 10) * 70.0f, 80.0f + (i / 10) * 110.0f, 0.0f));
            sprite->setScale(40.0f);
            sprite->setScaleZ(40.0f);
            scene->addChild(sprite);
            sprites.push_back(sprite);
            Animate3D* a = Animate3D::create(walk);
            Animate3D* b = Animate3D::create(wave);
            a->retain();
            b->retain();
            walks.push_back(a);
            waves.push_back(b);
            waving.push_back(false);
        }
        stage().show(scene);
        for (int i = 0; i < kSprites; ++i) {
            sprites[static_cast<size_t>(i)]->runAction(walks[static_cast<size_t>(i)]);
        }
        stage().director->mainLoop(1.0f / 60);
    }

    ~Crowd() {
        for (size_t i = 0; i < walks.size(); ++i) {
            walks[i]->release();
            waves[i]->release();
        }
        scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    bool ready() const { return sprites.size() == static_cast<size_t>(kSprites); }

    // Two sprites a frame switch clips: the new one fades in over the old,
    // which stops itself when faded out. A clip still running from an
    // earlier switch is stopped first so that it can start again.
    void switchClips() {
        for (int k = 0; k < kFadesPerFrame; ++k) {
            const size_t i = static_cast<size_t>((frame * kFadesPerFrame + k) % kSprites);
            Animate3D* next = waving[i] ? walks[i] : waves[i];
            sprites[i]->stopAction(next);
            sprites[i]->runAction(next);
            waving[i] = !waving[i];
        }
        ++frame;
    }

    void render() {
        stage().director->mainLoop(1.0f / 60);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

void BM_SkinnedSprites(benchmark::State& state) {
    Stage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Crowd crowd;
    if (!crowd.ready()) {
        state.SkipWithError("the character could not be loaded");
        return;
    }
    FrameSteps steps;
    steps.prepared = [&crowd]() { crowd.switchClips(); };
    steps.frame = [&crowd]() { crowd.render(); };
    steps.prepareCounter = "switch_ms";
    // Warm-up: every sprite has switched twice, so lists and maps are full size.
    timeFrames(state, s.renderer, steps, kSprites + 10);
    state.counters["sprites"] = kSprites;
}

void BM_SpriteFromCachedModel(benchmark::State& state) {
    Stage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    if (!Sprite3D::create(modelPath())) {
        state.SkipWithError("the character could not be loaded");
        return;
    }
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        Sprite3D* sprite = Sprite3D::create(modelPath());
        const double end = threadCpuSeconds();
        benchmark::DoNotOptimize(sprite);
        PoolManager::getInstance()->getCurrentPool()->clear();
        state.SetIterationTime(end - start);
    }
}

} // namespace

BENCHMARK(BM_SkinnedSprites)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteFromCachedModel)->UseManualTime()->Unit(benchmark::kMicrosecond);
