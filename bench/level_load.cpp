// Loading the shipped levels.
//
// BM_CatalogueLevelLoad/KIND: every level of the catalogue of that kind
// (bridge, balancing, fire and water), as the build writes it into the game's
// bundle, from buildLevelScene to the end of the first frame after the
// deferred load: the scene pushed, its first frame, then frames of 0.1 s
// until the load has run and the level is drawn (nothing waits, so the
// load's 0.1 s is not in the time); wall time, the driver finished
// (glFinish). Each iteration loads the kind's next level in play order, 40
// loads in all, so every level of the kind is loaded at least once.
// "slowest_ms" is the slowest single load seen, "levels" how many levels of
// the kind there are. Before the timing each level of the kind is loaded
// once: "first_pass_slowest_ms" is the slowest of those first loads, which
// also read what the level is the first to need, and "first_load_ms" the
// process's very first level load (the pictures, fonts and sounds every
// level shares). Before it the sound device is open and the home screen's
// music playing, as the game's home leaves them for the first level the
// player opens: that music's decoders are loaded by then. Goal: the slowest
// under 150 ms.
//
// On the pad profile, with the bundle's seed, maps, pictures and sounds.

#include "bench/support/GameScratchTree.h"
#include "bench/support/OffscreenBench.h"
#include "bench/support/PadStage.h"

#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/data/StudentModel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "game/screens/Home.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(1024, 768);
    return *s;
}

// The game's bundle first among the search paths (the launch screen set up
// for the pad starts them anew).
void useBundle() {
    benchsupport::gameScratchTree();
    const std::string bundle = std::string(GAME_BUNDLE_DIR) + "/";
    const std::vector<std::string>& paths = engine::FileUtils::getInstance()->getOriginalSearchPaths();
    if (std::find(paths.begin(), paths.end(), bundle) == paths.end()) {
        engine::FileUtils::getInstance()->addSearchPath(bundle, true);
    }
}

// The learner's level records of one kind, in play order (retained for the
// whole run): the bundle's seed copied for a new learner of KG.
std::vector<StudentLevelModel*> recordsOfKind(int kind) {
    static StudentModel* learner = [] {
        useBundle();
        bootstrapDatabase(true);
        StudentModel* made = StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("Bench"), 6);
        if (made) made->retain();
        return made;
    }();
    std::vector<StudentLevelModel*> records;
    engine::__Array* all = learner ? StudentLevelFacade::getInstance()->fetchAllForStudent(learner->getEntityId())
                                   : nullptr;
    for (ssize_t i = 0; all && i < all->count(); ++i) {
        auto* entry = dynamic_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
        LevelModel* level = entry ? entry->getLevel() : nullptr;
        if (!level) continue;
        const bool match = kind == 0 ? level->isBridgeLevel() : kind == 1 ? level->isBalancingLevel()
                                                                          : level->isFireWaterLevel();
        if (!match) continue;
        entry->retain();
        records.push_back(entry);
    }
    std::sort(records.begin(), records.end(), [](StudentLevelModel* a, StudentLevelModel* b) {
        return a->getLevel()->getSequence()->getValue() < b->getLevel()->getSequence()->getValue();
    });
    return records;
}

// One load: the level's scene pushed and its frames run until the deferred
// load has drawn; its wall time in seconds, or a negative time when the
// level did not load. The scene is popped again afterwards, untimed.
double loadOnce(OffscreenStage& s, StudentLevelModel* record) {
    // The driver draws lazily: the frame that popped the last level is drawn
    // now, not inside this load's time.
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    engine::Scene* scene = buildLevelScene(record);
    auto* level = scene ? dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag)) : nullptr;
    if (scene) s.director->pushScene(scene);
    s.director->mainLoop(1.0f / 60);
    for (int i = 0; i < 4 && level && !level->isLoaded(); ++i) s.director->mainLoop(BaseLevel::kLoadDelay);
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool loaded = level && level->isLoaded();
    if (scene) {
        s.director->popScene();
        s.director->mainLoop(1.0f / 60);
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return loaded ? seconds : -1.0;
}

void BM_CatalogueLevelLoad(benchmark::State& state) {
    if (!benchsupport::usePadStage(stage(), state)) return;
    useBundle();
    static std::vector<StudentLevelModel*> kinds[3] = {recordsOfKind(0), recordsOfKind(1), recordsOfKind(2)};
    const std::vector<StudentLevelModel*>& records = kinds[state.range(0)];
    if (records.empty()) {
        state.SkipWithError("no level of that kind in the seed");
        return;
    }
    OffscreenStage& s = stage();
    // An empty scene under the levels, shown once for all kinds; the first
    // level loaded in the process pays for the shared pictures, fonts and
    // sounds, reported apart as "first_load_ms" (untimed).
    static double firstLoad = 0;
    if (!s.director->getRunningScene()) {
        s.show(engine::Scene::create());
        s.director->mainLoop(1.0f / 60);
        // No level opens before the home screen, which opens the sound
        // device and plays its music (and so loads the sound decoders): a
        // level replaces that music with its own.
        engine::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(homeMusicForEdition(), true);
        firstLoad = loadOnce(s, records.front());
    }
    // Each level once before the timing: a level's first load in the process
    // also reads what it is the first to need (its numbers' pictures and
    // sounds, the factory's pipe); "first_pass_slowest_ms" is the slowest.
    double firstPass = 0;
    for (StudentLevelModel* record : records) firstPass = std::max(firstPass, loadOnce(s, record));
    double slowest = 0;
    size_t next = 0;
    for (auto _ : state) {
        StudentLevelModel* record = records[next++ % records.size()];
        state.PauseTiming();
        const double seconds = loadOnce(s, record);
        state.ResumeTiming();
        if (seconds < 0) {
            state.SkipWithError(("level " + std::string(record->getLevel()->getCode()->getCString()) +
                                 " did not load").c_str());
            break;
        }
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
    }
    state.counters["slowest_ms"] = slowest * 1000.0;
    state.counters["first_load_ms"] = firstLoad * 1000.0;
    state.counters["first_pass_slowest_ms"] = firstPass * 1000.0;
    state.counters["levels"] = static_cast<double>(records.size());
}
BENCHMARK(BM_CatalogueLevelLoad)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
