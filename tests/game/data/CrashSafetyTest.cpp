/*
 * Checks that a result reported as saved survives the sudden death of its process. A forked child
 * keeps adding attempts to the database and sends each id through a pipe; the parent kills it at a
 * varying moment and collects the ids, fifty times on the same file. Afterwards each collected id
 * must be in the table.
 */
#include "game/base/SharedConstants.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "tests/game/data/DataTestSupport.h"

#include <csignal>
#include <cstdint>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace datatest;

namespace {

// In the child: records results for ever, writing each committed attempt's id to the pipe.
[[noreturn]] void recordResultsUntilKilled(int out, int studentId, unsigned seed) {
    try {
        bootstrapDatabase(false);
        std::mt19937 random(seed);
        for (;;) {
            engine::__Integer* learner = engine::__Integer::create(studentId);
            engine::__Integer* level = engine::__Integer::create(1 + static_cast<int>(random() % 3));
            const std::string& status = random() % 2 ? kLevelStateCompleted : kLevelStateFailed;
            StudentLevelFacade::getInstance()->createStudentLevelEntry(learner, level, status,
                                                                       static_cast<int>(random() % 30),
                                                                       static_cast<int>(random() % 4));
            // The id is sent only after the entry call has returned, so an id in the pipe stands
            // for a finished write. A kill in between leaves a stored attempt unreported, which is
            // allowed.
            const int64_t id = getSharedDatabase().last_insert_rowid();
            if (::write(out, &id, sizeof id) != static_cast<ssize_t>(sizeof id)) ::_exit(2);
            engine::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    } catch (...) {
        ::_exit(3);
    }
}

// Reads on through short reads until all eight bytes are there. False means the pipe has ended or
// failed.
bool readId(int in, int64_t* id) {
    size_t got = 0;
    while (got < sizeof *id) {
        ssize_t n = ::read(in, reinterpret_cast<char*>(id) + got, sizeof *id - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

using CrashSafetyTest = DatabaseTest;

TEST_F(CrashSafetyTest, EveryResultReportedBeforeAKillSurvivesIt) {
    bootstrapWithSeed({1, 2, 3});
    const int studentId =
        StudentFacade::getInstance()->createStudent(engine::__String::create("Ada"), 1)->getEntityId()->getValue();

    std::mt19937 random(20260101);
    std::set<int64_t> reported;
    for (int kill = 0; kill < 50; ++kill) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // Never returns, so the child cannot run on into the parent's loop and checks.
            recordResultsUntilKilled(fds[1], studentId, random());
        }
        ::close(fds[1]);

        // Wait for a few commits, then kill somewhere inside a later one.
        const int commits = 1 + static_cast<int>(random() % 4);
        int64_t id = 0;
        // The parent has closed its own writing end, so a child that dies early ends this loop and
        // does not block it.
        for (int i = 0; i < commits && readId(fds[0], &id); ++i) reported.insert(id);
        // volatile keeps the compiler from removing the empty loop.
        for (volatile unsigned spin = random() % 200000; spin > 0; spin = spin - 1) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        while (readId(fds[0], &id)) reported.insert(id);
        ::close(fds[0]);
    }

    EXPECT_EQ(column(workingPath(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    std::set<int64_t> stored;
    for (const std::string& id : column(workingPath(), "select entityId from StudentLevelAttempts")) {
        stored.insert(std::stoll(id));
    }
    // Each round waits for at least one id, so 50 rounds give 50 or more.
    EXPECT_GE(reported.size(), 50u);
    for (int64_t id : reported) EXPECT_EQ(stored.count(id), 1u) << "attempt " << id << " was lost";

    // The file still works for the game after the last kill.
    bootstrapDatabase(false);
    StudentLevelFacade::getInstance()->createStudentLevelEntry(engine::__Integer::create(studentId),
                                                               engine::__Integer::create(1), kLevelStateCompleted, 3, 3);
}
