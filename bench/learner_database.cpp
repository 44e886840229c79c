// The learner database on a real disk: recording a result (best values and
// attempt, committed), loading a learner's 100 level rows, creating a learner
// with 100 levels, and the first-run bootstrap of a 1 MB seed.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "game/base/SharedConstants.h"
#include "game/base/GameLog.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/UserFacade.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

namespace {

// A seed of 100 levels, optionally padded with curriculum rows to about
// paddingBytes, and the file utilities pointed at it.
class World {
public:
    // Two bootstraps run here: the first builds a database from a one-table seed so that rows can
    // be added to it, the second starts from the filled file once it has become the seed.
    explicit World(size_t paddingBytes = 0) {
        char pattern[] = "/tmp/bench-learner-db-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        _root = made ? made : "/tmp";
        for (const char* folder : {"/res", "/res/Game-Assets", "/res/Game-Assets/db", "/data"})
            ::mkdir((_root + folder).c_str(), 0755);
        // Log lines are swallowed while a world exists, so writing them takes no part in the
        // timings.
        setGameLogSink([](const std::string&) {});
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath(_root + "/res/");
        engine::FileUtils::getInstance()->setWritablePath(_root + "/data/");

        // The seed is made through the bootstrap itself: an empty seed file
        // would be refused, so a one-table file starts it.
        const std::string seed = _root + "/res/Game-Assets/db/zorvanta-db.sqlite";
        { (sqlite::database(seed) << "create table Curriculums (entityId integer primary key, code text)").execute(); }
        // The seed holds only Curriculums so far; the Levels, Grades and Domains tables filled
        // below must exist once this returns.
        bootstrapDatabase(false);
        sqlite::database db = getSharedDatabase();
        // One transaction spans all the inserts, which spares a commit for each of the thousands
        // of padding rows.
        sqlite::transaction transaction(db);
        for (int i = 1; i <= 100; ++i) {
            (db << "insert into Levels (entityId, name, code, type, jsonFile, sequence) values (?, ?, ?, ?, ?, ?)" << i
                << "Level" << "L" << kLevelTypeBridge << "level.tmx" << i)
                .execute();
        }
        (db << "insert into Grades (entityId, code, name) values (1, '1', 'Grade 1')").execute();
        const std::string filler(200, 'x');
        // Each row counts as 216 bytes, the filler plus 16 for the rest, so 1 << 20 gives 4855
        // rows and 0 gives none.
        for (size_t bytes = 0; bytes < paddingBytes; bytes += filler.size() + 16) {
            (db << "insert into Domains (code, name) values (?, ?)" << "D" << filler).execute();
        }
        transaction.commit();
        // The seed is one plain file, like the one the build makes.
        (db << "PRAGMA journal_mode=DELETE;") >> [](const std::string&) {};
        // Moving the file instead of copying it also leaves no working copy behind, so the next
        // bootstrap has to start from the filled seed.
        std::rename(workingCopy().c_str(), seed.c_str());
        bootstrapDatabase(false);
    }
    // The walk goes depth first, because a folder can be removed only once it is empty, and does
    // not follow symbolic links.
    ~World() {
        setGameLogSink(nullptr);
        engine::FileUtils::destroyInstance();
        ::nftw(
            _root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    std::string workingCopy() const { return _root + "/data/zorvanta-db.sqlite"; }
    std::string seed() const { return _root + "/res/Game-Assets/db/zorvanta-db.sqlite"; }

private:
    std::string _root;
};

// Releases the autoreleased objects an iteration made, which would otherwise pile up over the run;
// whatever must outlive the call has to be retained.
void clearPool() {
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_RecordResult(benchmark::State& state) {
    World world;
    engine::__Integer* learner =
        StudentFacade::getInstance()->createStudent(engine::__String::create("Ada"), 1)->getEntityId();
    // Without this the first clearPool() in the loop could free the id that later iterations still
    // use.
    learner->retain();
    // Counted down before each call (99999, 99998 and so on), so no two iterations record the same
    // number of steps.
    int steps = 100000;
    for (auto _ : state) {
        StudentLevelFacade::getInstance()->createStudentLevelEntry(learner, engine::__Integer::create(1),
                                                                   kLevelStateCompleted, --steps, 3);
        clearPool();
    }
    learner->release();
}
BENCHMARK(BM_RecordResult)->Unit(benchmark::kMillisecond);

void BM_LoadLearnersHundredLevelRows(benchmark::State& state) {
    World world;
    engine::__Integer* learner =
        StudentFacade::getInstance()->createStudent(engine::__String::create("Ada"), 1)->getEntityId();
    learner->retain();
    for (auto _ : state) {
        engine::__Array* rows = StudentLevelFacade::getInstance()->fetchAllForStudent(learner);
        // One row is expected for each of the 100 levels World inserts; another count would make
        // the timing meaningless.
        if (rows->count() != 100) state.SkipWithError("expected 100 rows");
        clearPool();
    }
    learner->release();
}
BENCHMARK(BM_LoadLearnersHundredLevelRows)->Unit(benchmark::kMillisecond);

void BM_CreateLearnerWithHundredLevels(benchmark::State& state) {
    World world;
    // Done ahead of the loop so that creating the parent user is not charged to the first learner.
    UserFacade::getInstance()->getOrCreateParentUser();
    int n = 0;
    for (auto _ : state) {
        // Names differ by number, and the learners stay in the database, so later iterations run
        // against fuller tables.
        StudentFacade::getInstance()->createStudent(engine::__String::create("learner " + std::to_string(++n)), 1);
        clearPool();
    }
}
BENCHMARK(BM_CreateLearnerWithHundredLevels)->Unit(benchmark::kMillisecond);

void BM_FirstRunBootstrapOfAMegabyteSeed(benchmark::State& state) {
    World world(1 << 20);
    struct stat info;
    ::stat(world.seed().c_str(), &info);
    // The padding is only an estimate, so the seed's real size is reported beside the time.
    state.counters["seed_bytes"] = static_cast<double>(info.st_size);
    for (auto _ : state) {
        state.PauseTiming();
        // World has already bootstrapped once; removing its working copy, outside the timing,
        // makes every iteration a first run again.
        std::remove(world.workingCopy().c_str());
        state.ResumeTiming();
        bootstrapDatabase(false);
    }
}
BENCHMARK(BM_FirstRunBootstrapOfAMegabyteSeed)->Unit(benchmark::kMillisecond);

} // namespace
