// The level tips' costs.
//
// BM_LevelFrame/0 and /1: one director frame of a small bridge level (a
// block of 5, the factories, the controls layer), without tips and with a
// slice tip showing (the darkening mask, the hand's skeleton lying on the
// block, the cutting line drawn by its streak and its per-frame check).
// "engine_ms" is the frame's CPU time without the GL driver's share (Mesa's
// software rasteriser fills the window-sized mask on this thread). Goal: the
// tip adds under 0.3 ms of engine time.
//
// BM_BuildChain: a tips file of 20 tips of every kind read and chained
// (the chain released unstarted, outside the timing). Goal: under 1 ms.
//
// BM_EntriesAndExits/0 and /1: 100 entries of that level, without tips and
// with its 20 tips started, a few frames run, each left again; "heap_delta"
// is the change of the heap in use over the 100 (the allocator's caches make
// it swing by tens of megabytes either way with or without tips; the tests
// check under LeakSanitizer that the tips leave nothing).
//
// On the pad profile; the level pieces' pictures come from the game's bundle.

#include "bench/support/GameScratchTree.h"
#include "bench/support/OffscreenBench.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/scenes/LevelKinds.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/tips/TipsBuilder.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>

namespace {

using benchsupport::gameScratchTree;

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(1024, 768);
    return *s;
}

std::string tipObject(int i) {
    switch (i % 5) {
    case 0:
        return R"({"type": "SliceBlock", "repeatAfter": 0})";
    case 1:
        return R"({"type": "DragDropBlock", "stopNotification": "never", "dragNodeTag": 1, "dropNodeTag": 2})";
    case 2:
        return R"({"type": "ChangeZOrderOfUserInputObjects", "zOrder": 3, "startNotification": "never"})";
    case 3:
        return R"({"type": "PlayVoice", "voice": "Pause,Awesome", "startNotification": "never"})";
    default:
        return R"({"type": "TapBlockFactory", "repeatAfter": 1})";
    }
}

// The scratch tree's tips files: "slice" (one slice tip) and "twenty".
void writeTipsFiles() {
    static const bool written = [] {
        gameScratchTree();
#ifdef GAME_BUNDLE_DIR
        engine::FileUtils::getInstance()->addSearchPath(GAME_BUNDLE_DIR);
#endif
        std::string twenty = "{\"AfterStart\": [";
        for (int i = 0; i < 20; ++i)
            twenty += (i ? ", " : "") + tipObject(i);
        gameScratchTree().writeFile("res/Game-Assets/json/gameSceneTips/twenty.json", twenty + "]}");
        gameScratchTree().writeFile("res/Game-Assets/json/gameSceneTips/slice.json",
                                    "{\"AfterStart\": [" + tipObject(0) + "]}");
        return true;
    }();
    (void)written;
}

// A small level in a new running scene, its board naming the tips file
// (empty: none); the tips are not started.
GameBoard* showLevel(const std::string& tips) {
    GameBoard* board = GameBoard::create();
    board->setLevelConfiguration(LevelConfiguration::create());
    board->getLevelConfiguration()->setOnboardingName(tips);
    BridgeLevel* level = BridgeLevel::create();
    level->initWithGameBoard(board);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(level, 0, ZorvantaLayerBase::kLevelTag);
    if (ControlsLayer* controls = ControlsLayer::create(board)) {
        controls->addPowerUpPanel();
        scene->addChild(controls, ControlsLayer::kControlsZ, ControlsLayer::kControlsTag);
    }
    if (BlockFactory* factory = BlockFactory::create(board, 3)) scene->addChild(factory, 50);
    if (Block* block = Block::create(board, 5, false)) {
        block->setPosition(500, 300);
        level->addChild(block, 1, kTagUserInputObject);
    }
    stage().show(scene);
    stage().director->mainLoop(1.0f / 60);
    return board;
}

void leaveLevel() {
    stage().show(engine::Scene::create());
    stage().director->mainLoop(1.0f / 60);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_LevelFrame(benchmark::State& state) {
    writeTipsFiles();
    if (!stage().director) {
        state.SkipWithError("no off-screen director");
        return;
    }
    const bool withTip = state.range(0) == 1;
    GameBoard* board = showLevel(withTip ? "slice" : "");
    startLevelTips(board);
    // The hint is up after the first step and its delay.
    for (int i = 0; i < 10; ++i)
        stage().director->mainLoop(1.0f / 60);
    double engineSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = benchsupport::threadCpuSeconds();
        const double driverStart = benchsupport::gDriverSeconds;
        stage().director->mainLoop(1.0f / 60);
        engineSeconds +=
            (benchsupport::threadCpuSeconds() - cpuStart) - (benchsupport::gDriverSeconds - driverStart);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["engine_ms"] = 1000.0 * engineSeconds / static_cast<double>(state.iterations());
    leaveLevel();
}
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BuildChain(benchmark::State& state) {
    writeTipsFiles();
    if (!stage().director) {
        state.SkipWithError("no off-screen director");
        return;
    }
    GameBoard* board = GameBoard::create();
    board->retain();
    board->setLevelConfiguration(LevelConfiguration::create());
    board->getLevelConfiguration()->setOnboardingName("twenty");
    TipsBuilder* builder = TipsBuilder::create();
    builder->retain();
    for (auto _ : state) {
        Tip* first = builder->buildTips(board);
        state.PauseTiming();
        while (first) {
            Tip* next = first->getNext();
            first->release();
            first = next;
        }
        state.ResumeTiming();
    }
    builder->release();
    board->release();
}
BENCHMARK(BM_BuildChain)->Unit(benchmark::kMicrosecond);

void BM_EntriesAndExits(benchmark::State& state) {
    writeTipsFiles();
    if (!stage().director) {
        state.SkipWithError("no off-screen director");
        return;
    }
    const std::string tips = state.range(0) == 1 ? "twenty" : "";
    // A first round warms the caches (textures, the voice table).
    startLevelTips(showLevel(tips));
    leaveLevel();
    for (auto _ : state) {
        const size_t heapBefore = mallinfo2().uordblks;
        for (int i = 0; i < 100; ++i) {
            startLevelTips(showLevel(tips));
            for (int frame = 0; frame < 3; ++frame)
                stage().director->mainLoop(1.0f / 60);
            leaveLevel();
        }
        state.counters["heap_delta"] =
            static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
    }
}
BENCHMARK(BM_EntriesAndExits)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
