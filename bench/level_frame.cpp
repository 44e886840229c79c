// A level's frames and its loading.
//
// BM_LevelBusyFrame: one director frame of a bridge level whose world holds
// 200 movable blocks, with the view following the walking player (the
// player is moved ahead between frames, outside the timing). "engine_ms" is
// the frame's CPU time without the driver's share (the world step, the
// notifications, the scroll and the drawing of the map); "allocs_per_frame"
// counts operator new calls after warm-up: the level itself makes none, the
// notification centre copies its observer list for each of the frame's two
// posts. Goal: under 4 ms of engine time.
//
// BM_LevelLoad: a 60-tile map with 100 objects, from buildLevelScene to the
// end of the first frame after the deferred load: the scene pushed, its first
// frame, then a frame of 0.1 s in which the load runs and the level draws.
// Nothing waits, so the load's 0.1 s is not in the time; wall time. Goal:
// under 150 ms.
//
// Both on the pad profile, the level's map drawn by the map writer, the
// learner database seeded with SQLite itself.

#include "bench/support/GameScratchTree.h"
#include "bench/support/OffscreenBench.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "game/app/AppLaunch.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/data/StudentModel.h"
#include "game/levels/BaseLevel.h"
#include "game/levels/LevelPieces.h"
#include "game/levels/LevelSceneFactory.h"
#include "tests/support/TestGLView.h"
#include "tools/tilemap/TileMapWriter.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using benchsupport::gameScratchTree;
using namespace tilemapwriter;

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(1024, 768);
    return *s;
}

Object at(const std::string& type, int x, int y, const std::string& value) {
    return placedObject("", type, x, y, 64, 64, {{"value", value}});
}

// Level 1 "busy.tmx" (200 blocks in stacks) and level 2 "load.tmx" (60 tiles
// wide, 100 objects), a learner with a record of each.
StudentModel* prepare() {
    static StudentModel* learner = [] {
        testsupport::ScratchTree& tree = gameScratchTree();
        tree.makeDir("res/Game-Assets/db");
        tree.makeDir("res/Game-Assets/image/zorvanta/levels");
        tree.makeDir("res/Game-Assets/image/zorvanta/levelObjects");
        benchsupport::writeScratchPng("Game-Assets/image/zorvanta/levelObjects/TransparentButton.png", 8, 8);
        const std::string folder = tree.path("res/Game-Assets/image/zorvanta/levels/");
        for (int level = 1; level <= 2; ++level) {
            const bool busy = level == 1;
            Map map = levelLikeMap(60, 12, 64, 3, busy ? 0 : 100, Encoding::Base64Zlib,
                                   busy ? "busy.png" : "load.png");
            if (busy) {
                for (ObjectGroup& group : map.groups) {
                    if (group.name != "userInputObjects") continue;
                    group.objects.clear();
                    for (int i = 0; i < 200; ++i) {
                        group.objects.push_back(at("block", 64 * (4 + (i % 40)), 64 * (i / 40), std::to_string(1 + i % 9)));
                    }
                }
            }
            writeTextFile(folder + (busy ? "busy.tmx" : "load.tmx"), writeMap(map));
            writePng(folder + map.tilesets[0].image, drawTileset(map.tilesets[0]));
        }
        sqlite3* db = nullptr;
        sqlite3_open(tree.path("res/Game-Assets/db/zorvanta-db.sqlite").c_str(), &db);
        sqlite3_exec(db,
                     "create table Grades (entityId integer primary key autoincrement not null, code text, name text);"
                     "insert into Grades (entityId, code, name) values (6, 'KG', 'KG');"
                     "create table Levels (entityId integer primary key not null, name text, code text, type text, "
                     "jsonFile text, sequence integer);"
                     "insert into Levels values (1, 'Busy', 'B1', 'BRIDGE', 'busy.tmx', 1);"
                     "insert into Levels values (2, 'Load', 'B2', 'BRIDGE', 'load.tmx', 2);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        bootstrapDatabase(true);
        StudentModel* made = StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("Bench"), 6);
        if (made) made->retain();
        return made;
    }();
    return learner;
}

StudentLevelModel* recordOf(int levelId) {
    StudentModel* learner = prepare();
    engine::__Array* all = learner ? StudentLevelFacade::getInstance()->fetchAllForStudent(learner->getEntityId())
                                   : nullptr;
    for (ssize_t i = 0; all && i < all->count(); ++i) {
        auto* entry = dynamic_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
        if (entry && entry->getLevel() && entry->getLevel()->getEntityId()->getValue() == levelId) return entry;
    }
    return nullptr;
}

bool usePad(benchmark::State& state) {
    // The level's music plays on OpenAL Soft's null output.
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return false;
    }
    gameScratchTree();
    engine::DeviceProfile::setCurrent("pad");
    const engine::DeviceProfile& profile = engine::DeviceProfile::current();
    s.director->setOpenGLView(testsupport::TestGLView::create(static_cast<float>(profile.pixelWidth),
                                                             static_cast<float>(profile.pixelHeight)));
    glViewport(0, 0, profile.pixelWidth, profile.pixelHeight);
    setUpLaunchScreen(s.director, static_cast<float>(profile.dpi));
    engine::FileUtils::getInstance()->setSearchPaths({});
    return true;
}

void BM_LevelBusyFrame(benchmark::State& state) {
    if (!usePad(state)) return;
    OffscreenStage& s = stage();
    StudentLevelModel* record = recordOf(1);
    engine::Scene* scene = record ? buildLevelScene(record) : nullptr;
    if (!scene) {
        state.SkipWithError("no level scene");
        return;
    }
    s.show(scene);
    auto* level = dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
    // The entry, then frames of 0.1 s until the deferred load has run.
    s.director->mainLoop(1.0f / 60);
    for (int i = 0; i < 4 && level && !level->isLoaded(); ++i) s.director->mainLoop(BaseLevel::kLoadDelay);
    auto* player = level ? dynamic_cast<Player*>(level->getChildByTag(kTagPlayer)) : nullptr;
    if (!player || !level->isLoaded()) {
        state.SkipWithError("the level did not load");
        return;
    }
    s.director->mainLoop(2.0f); // the name banner is over
    player->setState(Player::kMoving);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    int bodies = 0;
    for (engine::Node* child : level->getChildren()) bodies += child->getTag() == kTagUserInputObject;
    state.counters["blocks"] = bodies;
    FrameSteps steps;
    float x = player->getPositionX();
    steps.untimed = [&] {
        x = x > 3000 ? 100 : x + 6;
        player->setPositionX(x);
    };
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 60);
}
BENCHMARK(BM_LevelBusyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LevelLoad(benchmark::State& state) {
    if (!usePad(state)) return;
    OffscreenStage& s = stage();
    // Kept across the frames, which empty the autorelease pool.
    Retained<StudentLevelModel> record;
    record.set(recordOf(2));
    if (!record.get()) {
        state.SkipWithError("no level record");
        return;
    }
    s.show(engine::Scene::create());
    s.director->mainLoop(1.0f / 60);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine::Scene* scene = buildLevelScene(record.get());
        auto* level = dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag));
        s.director->pushScene(scene);
        // The entry, then frames of 0.1 s (the delay's first tick counts
        // none of it) until the load has run and its first frame is drawn.
        s.director->mainLoop(1.0f / 60);
        for (int i = 0; i < 4 && level && !level->isLoaded(); ++i) s.director->mainLoop(BaseLevel::kLoadDelay);
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        if (!level || !level->isLoaded()) {
            state.SkipWithError("the level did not load");
            break;
        }
        s.director->popScene();
        s.director->mainLoop(1.0f / 60);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
