// Takes arbitrary bytes as the learner database's working copy, bootstraps on
// it and reads through every facade. A damaged file must be kept aside and
// replaced, and whatever opens must answer reads or fail with the binder's
// exceptions, never crash.

#include "engine/foundation/AutoreleasePool.h"
#include "fuzz/LearnerDatabaseWorld.h"
#include "game/base/GameLog.h"
#include "game/data/GradeModel.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/LevelFacade.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelAttemptFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/UserFacade.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string s_workingCopy;
std::string s_folder;

// Compares whole paths as listFiles gives them, so keep must be spelled the same way. Entries
// ending in a slash are folders and stay.
void removeEverythingBut(const std::string& keep) {
    for (const std::string& file : engine::FileUtils::getInstance()->listFiles(s_folder)) {
        if (file.back() != '/' && file != keep) std::remove(file.c_str());
    }
}

// Results are dropped, since the reads themselves are the test. The first exception ends the walk
// and reaches the caller's handlers.
void readEverything() {
    StudentFacade* students = StudentFacade::getInstance();
    students->countAllStudents();
    students->fetchStudentByLogin(engine::__String::create("learner"));
    engine::__Array* all = students->fetchAllStudents();
    // The caps bound the work for one input: at most 8 students with 8 level rows each, so 64
    // rows.
    for (ssize_t i = 0; i < all->count() && i < 8; ++i) {
        auto* student = static_cast<StudentModel*>(all->getObjectAtIndex(i));
        if (GradeModel* grade = student->getGrade()) grade->getCode();
        student->getPrimaryCoach();
        engine::__Array* rows = StudentLevelFacade::getInstance()->fetchAllForStudent(student->getEntityId());
        for (ssize_t j = 0; j < rows->count() && j < 8; ++j) {
            auto* row = static_cast<StudentLevelModel*>(rows->getObjectAtIndex(j));
            row->isCompleted();
            if (LevelModel* level = row->getLevel()) level->isBridgeLevel();
        }
        StudentLevelFacade::getInstance()->getCurrentLevel(student->getEntityId());
    }
    // These ids are asked for whether or not such rows exist, so look-ups that find nothing are
    // covered too.
    for (int id = 0; id < 4; ++id) {
        engine::__Integer* key = engine::__Integer::create(id);
        LevelFacade::getInstance()->findByEntityId(key);
        UserFacade::getInstance()->findByEntityId(key);
        if (auto* attempt = StudentLevelAttemptFacade::getInstance()->findByEntityId(key)) attempt->getStudentLevel();
    }
    UserFacade::getInstance()->findAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setGameLogSink([](const std::string&) {});
    s_workingCopy = fuzzworld::prepare();
    if (s_workingCopy.empty()) std::abort();
    // Keeps the trailing slash: "/x/y/z.db" gives "/x/y/".
    s_folder = s_workingCopy.substr(0, s_workingCopy.find_last_of('/') + 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // No listed path equals the empty string, so every plain file goes. Otherwise files left by
    // one input could change how the next one behaves.
    removeEverythingBut("");
    {
        // The inner scope closes the stream, so all bytes are written out before the bootstrap
        // opens the file.
        std::ofstream out(s_workingCopy, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Only these two exception types count as a proper refusal; any other escapes and ends the
    // run.
    try {
        bootstrapDatabase(false);
        readEverything();
    } catch (const sqlite::sqlite_exception&) {
    } catch (const DatabaseBootstrapError&) {
    }
    // Reached after a caught exception as well, so autoreleased objects don't pile up from input
    // to input.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
