// Writes the seed corpus of the learner database fuzzer: the seed itself and
// a working copy with a parent user, learners, progress and attempts.
//
// Usage: make_learner_database_corpus <directory>

#include "engine/foundation/AutoreleasePool.h"
#include "fuzz/LearnerDatabaseWorld.h"
#include "game/base/SharedConstants.h"
#include "game/base/GameLog.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"

#include <fstream>
#include <string>

namespace {

// Reads the whole source through readText and replaces whatever the target held. The result is
// false if the target cannot be opened, for example when its directory does not exist, and main
// then ends with 1.
bool copyFile(const std::string& from, const std::string& to) {
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << fuzzworld::readText(from);
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    // The empty sink drops log messages, and it is set before prepare so that the setup is covered
    // too.
    setGameLogSink([](const std::string&) {});
    const std::string workingCopy = fuzzworld::prepare();
    if (workingCopy.empty()) return 1;

    try {
        bootstrapDatabase(false);
        // Must come before any learner is added: both copies are taken from the same working file,
        // so their moment alone makes them differ.
        if (!copyFile(workingCopy, out + "/seed.sqlite")) return 1;

        StudentFacade* students = StudentFacade::getInstance();
        StudentLevelFacade* levels = StudentLevelFacade::getInstance();
        for (const char* name : {"Ada", "Bo"}) {
            engine::__Integer* id = students->fetchOrCreateStudent(engine::__String::create(name), 6)->getEntityId();
            engine::__Array* rows = levels->fetchAllForStudent(id);
            // The first row becomes the current level, so the list must hold at least one.
            levels->setCurrentLevel(id, static_cast<StudentLevelModel*>(rows->getObjectAtIndex(0))->getEntityId());
            // One completed and one failed attempt at level id 1 put both states into the second
            // copy.
            levels->createStudentLevelEntry(id, engine::__Integer::create(1), kLevelStateCompleted, 12, 2);
            levels->createStudentLevelEntry(id, engine::__Integer::create(1), kLevelStateFailed, 15, 0);
            levels->findNextLevelFor(id, 2147483647);
        }
        if (!copyFile(workingCopy, out + "/learners.sqlite")) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_learner_database_corpus: %s\n", e.what());
        return 1;
    }
    // There is no main loop here, so the pool is cleared by hand, after the last use of id and
    // rows.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
