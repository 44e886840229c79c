// The game's characters on the kit's skeletons, through their classes.
//
// BM_LoadQuill and BM_LoadBat time making and loading one character (its
// page textures and the bat's font already cached, as for every character
// after the first of a level: a level loads one bat per block and per gap).
//
// BM_QuillAnd60Bats: one Quill breathing and blinking and 60 bats carrying
// numbers, bobbing and flapping, in an 800 x 600 off-screen target. The time,
// and "engine_ms", is the frame's CPU time of the main thread minus the time
// inside the GL calls that carry vertex data ("gl_ms", as in sprites.cpp);
// "allocs_per_frame" counts operator new calls in the frames after warm-up.

#include "engine/director/Director.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/characters/Quill.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/support/OffscreenBench.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBats = 60;

struct Stage : OffscreenStage {
    bool ready = false;

    Stage() : OffscreenStage(kWidth, kHeight) {
        if (!director) return;
        engine::FileUtils::setResourceRootPath(GAME_BUNDLE_DIR);
        engine::FileUtils::getInstance()->setSearchPaths({});
        // The first of each puts its page textures and the font in the caches.
        ready = Quill::create()->loadCharacter() && Bat::create("7", 0.5f)->loadCharacter();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

template <class Make> void timeLoading(benchmark::State& state, Make make) {
    if (!stage().ready) {
        state.SkipWithError("no off-screen GL context or no kit skeletons");
        return;
    }
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        SkeletonCharacter* character = make();
        const bool loaded = character->loadCharacter();
        const double end = threadCpuSeconds();
        benchmark::DoNotOptimize(loaded);
        state.SetIterationTime(end - start);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void BM_LoadQuill(benchmark::State& state) {
    timeLoading(state, [] { return Quill::create(); });
}

void BM_LoadBat(benchmark::State& state) {
    int value = 0;
    timeLoading(state, [&value] { return Bat::create(std::to_string(value++ % 20), 0.5f); });
}

void BM_QuillAnd60Bats(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context or no kit skeletons");
        return;
    }
    engine::Scene* scene = engine::Scene::create();
    Quill* quill = Quill::create();
    quill->loadCharacter();
    quill->addToParent(scene, 2);
    quill->applySizeType(0);
    quill->setPosition(engine::Vec2(kWidth * 0.15f, 40));
    for (int i = 0; i < kBats; ++i) {
        Bat* bat = Bat::create(std::to_string(i % 20), 0.5f);
        bat->loadCharacter();
        const std::string n = std::to_string(std::min(i % 20, 11));
        bat->setAnimation("up_down_" + n, 0, true);
        bat->setAnimation("fast_flapping_" + n, 1, true);
        bat->applySizeType(3);
        bat->getNode()->setScale(0.5f);
        bat->setPosition(engine::Vec2(200.0f + (i % 10) * 58.0f, 60.0f + (i / 10) * 90.0f));
        // Not all in step.
        bat->getSkeletonAnimation()->update(0.011f * i);
        bat->addToParent(scene, 1);
        // As on blocks: the bats only loop their two animations.
        bat->releaseSkeletonListeners();
    }
    s.show(scene);
    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 90);
}

} // namespace

BENCHMARK(BM_LoadQuill)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBat)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuillAnd60Bats)->UseManualTime()->Unit(benchmark::kMillisecond);
