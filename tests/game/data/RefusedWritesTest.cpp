// A learner database that stops taking changes after the launch (its file
// system turned read-only, the disk full or failing, another program holding
// the write lock): every change is refused where it is made, the game hears
// no exception, what was stored stays whole, and the parent is told once.

#include "game/base/SharedConstants.h"
#include "game/data/GradeFacade.h"
#include "game/data/LevelFacade.h"
#include "game/data/SQLUserFacade.h"
#include "game/data/Session.h"
#include "game/data/SkillFacade.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelAttemptFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/UserFacade.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/SQLiteFaults.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

using namespace datatest;
using testsupport::SQLiteFaults;

namespace {

engine::__String* text(const char* value) {
    return engine::__String::create(value);
}
engine::__Integer* number(int value) {
    return engine::__Integer::create(value);
}

template <class Model> std::string nullOr(Model* model, const char* otherwise) {
    return model ? otherwise : "null";
}

// One way the game changes the learner database: what the call gave back, and
// the facade operation whose refusal the log names.
struct WritePath {
    const char* name;
    std::function<std::string()> call;
    const char* refused;
};

class RefusedWritesTest : public DatabaseTest {
public:
    void SetUp() override {
        DatabaseTest::SetUp();
        setSaveRefusalListener([this](StorageProblem problem) { told.push_back(problem); });
    }
    void TearDown() override {
        setSaveRefusalListener(nullptr);
        setDatabaseMomentSource(nullptr);
        setDatabaseBusyTimeout(3000);
        DatabaseTest::TearDown();
    }

    // A working copy in a folder of its own, opened through the fault seam so
    // that the seam's faults reach the shared connection, with two learners,
    // the parent's real e-mail, a current level and a recorded result.
    void prepare(const std::string& folder) {
        tree->makeDir(folder);
        engine::FileUtils::getInstance()->setWritablePath(tree->path(folder) + "/");
        {
            SQLiteFaults passThrough(SQLiteFaults::Fault::None);
            bootstrapDatabase(false);
        }
        StudentFacade* students = StudentFacade::getInstance();
        ada = students->createStudent(text("Ada"), 1)->getEntityId()->getValue();
        bo = students->createStudent(text("Bo"), 2)->getEntityId()->getValue();
        UserFacade::getInstance()->updateEmail(text("parent@example.org"), 1);
        adaLevel1 = levelRow(ada, 1);
        adaLevel2 = levelRow(ada, 2);
        StudentLevelFacade* levels = StudentLevelFacade::getInstance();
        levels->setCurrentLevel(number(ada), number(adaLevel1));
        levels->createStudentLevelEntry(number(ada), number(1), kLevelStateCompleted, 5, 2);
    }

    int levelRow(int student, int level) const {
        return std::stoi(column(workingPath(), "select entityId from StudentLevels where studentId = " +
                                                   std::to_string(student) + " and levelId = " + std::to_string(level))
                             .at(0));
    }

    // Every row of the learner tables.
    std::vector<std::string> stored() const {
        std::vector<std::string> rows;
        for (const char* sql :
             {"select 'user ' || entityId || ' ' || ifnull(email, '-') || ' ' || isWithOffers from Users",
              "select 'learner ' || entityId || ' ' || login || ' ' || gradeId || ' ' || ifnull(remoteId, '-') "
              "from Students",
              "select 'level ' || entityId || ' ' || studentId || ' ' || levelId || ' ' || status || ' ' || "
              "isCurrent || ' ' || ifnull(minStepsToSolveLevel, '-') || ' ' || ifnull(maxNumberOfStars, '-') "
              "from StudentLevels",
              "select 'attempt ' || entityId || ' ' || studentLevelId || ' ' || status || ' ' || stepsToSolveLevel "
              "|| ' ' || numberOfStars from StudentLevelAttempts"}) {
            for (const std::string& row : column(workingPath(), sql)) rows.push_back(row);
        }
        return rows;
    }

    // Log lines that say the operation was refused, with the cause.
    int refusals(const std::string& operation, const std::string& cause) const {
        const std::string start = operation + " was not saved: the working database is " + cause + " (";
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&start](const std::string& line) {
            return line.rfind(start, 0) == 0;
        }));
    }

    std::vector<WritePath> writePaths() {
        StudentFacade* students = StudentFacade::getInstance();
        StudentLevelFacade* levels = StudentLevelFacade::getInstance();
        UserFacade* users = UserFacade::getInstance();
        auto none = [](const std::function<void()>& call) {
            return [call] {
                call();
                return std::string("done");
            };
        };
        return {
            {"a new parent user", [] { return nullOr(SQLUserFacade::getSharedInstance()->createParentUser(), "user"); },
             "SQLUserFacade::createParentUser"},
            {"the parent's e-mail", none([users] { users->updateEmail(text("new@example.org"), 0); }),
             "SQLUserFacade::updateEmail"},
            {"the parent's e-mail cleared", none([users] { users->clearEmail(); }), "SQLUserFacade::clearEmail"},
            {"the session's parent e-mail",
             none([] { Session::getInstance()->setParentEmail(text("other@example.org"), true); }),
             "SQLUserFacade::updateEmail"},
            {"the session's parent e-mail reset", none([] { Session::getInstance()->resetParentEmail(); }),
             "SQLUserFacade::updateEmail"},
            {"a new learner", [students] { return nullOr(students->createStudent(text("Cy"), 1), "learner"); },
             "SQLStudentFacade::createStudent"},
            {"a learner fetched or made",
             [students] { return nullOr(students->fetchOrCreateStudent(text("Di"), 1), "learner"); },
             "SQLStudentFacade::createStudent"},
            {"a learner deleted", none([students] { students->deleteStudent(text("Bo")); }),
             "SQLStudentFacade::deleteStudent"},
            {"a learner's grade",
             [this, students] { return nullOr(students->updateStudentGrade(number(ada), number(2)), "learner"); },
             "SQLStudentFacade::updateStudentGrade"},
            {"a level's result",
             none([this, levels] { levels->createStudentLevelEntry(number(ada), number(1), kLevelStateCompleted, 3, 3); }),
             "SQLStudentLevelFacade::createStudentLevelEntry"},
            {"the current level", none([this, levels] { levels->setCurrentLevel(number(ada), number(adaLevel2)); }),
             "SQLStudentLevelFacade::setCurrentLevel"},
            {"the next level unlocked",
             [this, levels] {
                 StudentLevelModel* next = levels->findNextLevelFor(number(ada), 2147483647);
                 return next ? std::string(next->getStatus()->getCString()) : "null";
             },
             "SQLStudentLevelFacade::unlockLevel"},
            {"a learner's level rows", none([this, levels] { levels->createStudentLevels(number(bo)); }),
             "SQLStudentLevelFacade::createStudentLevels"},
            {"an attempt",
             none([this] {
                 StudentLevelAttemptFacade::getInstance()->createAttempt(number(adaLevel1), kLevelStateFailed, 9, 0);
             }),
             "SQLStudentLevelAttemptFacade::createAttempt"},
            {"a remote id", none([this, students] { students->updateRemoteId(number(ada), text("r-1")); }),
             "SQLStudentFacade::updateRemoteId"},
            {"a row deleted", none([this, students] { students->deleteEntity(number(bo)); }),
             "SQLStudentFacade::deleteEntity"},
            {"fields updated",
             none([this, students] {
                 engine::__Dictionary* fields = engine::__Dictionary::create();
                 fields->setObject(text("Ann"), "firstname");
                 students->updateFields(number(ada), fields);
             }),
             "SQLStudentFacade::updateFields"},
        };
    }

    // What each write path gives back when its change is refused.
    static const std::map<std::string, std::string>& refusedResults() {
        static const std::map<std::string, std::string> results = {
            {"a new parent user", "null"},
            {"a new learner", "null"},
            {"a learner fetched or made", "null"},
            {"a learner's grade", "null"},
            // The child plays on to the next level: unlocked as the game holds
            // it, still locked in the table.
            {"the next level unlocked", kLevelStateInProgress},
        };
        return results;
    }

    std::vector<StorageProblem> told;
    int ada = 0;
    int bo = 0;
    // Ada's rows of levels 1 and 2.
    int adaLevel1 = 0;
    int adaLevel2 = 0;
};

} // namespace

TEST_F(RefusedWritesTest, EveryWritePathRefusesAFailingDatabaseTellsOnceAndKeepsWhatWasStored) {
    struct Fault {
        const char* name;
        std::optional<SQLiteFaults::Fault> seam;
        // What brings the fault about without the seam, and what ends it.
        std::function<void(RefusedWritesTest&)> start;
        std::function<void(RefusedWritesTest&)> stop;
        StorageProblem problem;
        const char* cause;
    };
    sqlite3* other = nullptr;
    const auto lock = [&other](RefusedWritesTest& t) {
        ASSERT_EQ(sqlite3_open(t.workingPath().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    const auto unlock = [&other](RefusedWritesTest&) {
        sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    };
    // In write-ahead mode SQLite itself would write on into the orphaned log.
    const auto moveAway = [](RefusedWritesTest& t) {
        ASSERT_EQ(::rename(t.workingPath().c_str(), (t.workingPath() + ".moved").c_str()), 0);
    };
    const auto moveBack = [](RefusedWritesTest& t) {
        ASSERT_EQ(::rename((t.workingPath() + ".moved").c_str(), t.workingPath().c_str()), 0);
    };
    const Fault faults[] = {
        {"read-only", SQLiteFaults::Fault::ReadOnlyUnderOpenFiles, nullptr, nullptr, StorageProblem::read_only,
         "read-only"},
        {"busy", std::nullopt, lock, unlock, StorageProblem::locked, "locked by another program"},
        {"full disk", SQLiteFaults::Fault::NoSpaceForWrites, nullptr, nullptr, StorageProblem::full,
         "on a full disk"},
        {"I/O error", SQLiteFaults::Fault::WriteError, nullptr, nullptr, StorageProblem::other, "not writable"},
        {"file gone", std::nullopt, moveAway, moveBack, StorageProblem::other, "not writable"},
    };
    makeSeed({1, 2, 3});
    // No real wait: another program's lock is still held when the time-out ends.
    setDatabaseBusyTimeout(0);
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        prepare(std::string("case-") + std::to_string(&fault - faults));
        told.clear();
        log.clear();
        const std::vector<std::string> before = stored();
        ASSERT_EQ(before.size(), 10u) << "a parent, two learners, six level rows, an attempt";

        std::optional<SQLiteFaults> seam;
        if (fault.seam) seam.emplace(*fault.seam);
        if (fault.start) fault.start(*this);

        for (const WritePath& path : writePaths()) {
            SCOPED_TRACE(path.name);
            const int refusedBefore = refusals(path.refused, fault.cause);
            std::string result;
            EXPECT_NO_THROW(result = path.call());
            const auto expected = refusedResults().find(path.name);
            EXPECT_EQ(result, expected == refusedResults().end() ? "done" : expected->second);
            EXPECT_GT(refusals(path.refused, fault.cause), refusedBefore);
            EXPECT_TRUE(getSharedDatabase().in_autocommit()) << "a refused write leaves no transaction open";
        }
        EXPECT_EQ(told, std::vector<StorageProblem>{fault.problem}) << "told once, on the first refusal";
        EXPECT_EQ(learnerDatabaseState().laterProblem, fault.problem);

        seam.reset();
        if (fault.stop) fault.stop(*this);
        EXPECT_EQ(stored(), before);
        // The fault gone, changes are saved again, the play held meanwhile
        // going in first, and nothing more is told.
        StudentLevelFacade::getInstance()->createStudentLevelEntry(number(ada), number(2), kLevelStateFailed, 4, 0);
        const std::vector<std::string> after = stored();
        EXPECT_EQ(after.size(), before.size() + 2);
        EXPECT_EQ(after.end()[-2].substr(after.end()[-2].find(' ', 8)),
                  " " + std::to_string(adaLevel1) + " COMPLETED 3 3");
        EXPECT_EQ(told.size(), 1u);
    }
}

// A learner's progress that the database refuses is held for the run: the
// look-ups give the rows as the game holds them (the result, the unlocked
// level, the current level), the table keeps what it held, and once writes
// are saved again the row's next result takes its held part along.
TEST_F(RefusedWritesTest, RefusedProgressIsHeldForTheRunAndTheRowsNextSavedResultTakesItAlong) {
    makeSeed({1, 2, 3});
    prepare("held");
    const std::vector<std::string> before = stored();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(workingPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    setDatabaseBusyTimeout(0);
    getSharedDatabase().set_busy_timeout(0);

    // Ada wins level 2 and moves on to level 3, none of it saved.
    StudentLevelFacade* levels = StudentLevelFacade::getInstance();
    levels->setCurrentLevel(number(ada), number(adaLevel2));
    levels->createStudentLevelEntry(number(ada), number(2), kLevelStateCompleted, 7, 3);
    StudentLevelModel* next = levels->findNextLevelFor(number(ada), INT_MAX);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getEntityId()->getValue(), levelRow(ada, 3));
    levels->setCurrentLevel(number(ada), next->getEntityId());
    EXPECT_EQ(refusals("SQLStudentLevelFacade::createStudentLevelEntry", "locked by another program"), 1);
    EXPECT_EQ(stored(), before);

    // "levelId status current steps stars" as the game holds them.
    const auto held = [&] {
        std::vector<std::string> rows;
        engine::__Array* all = levels->fetchAllForStudent(number(ada));
        for (ssize_t i = 0; i < all->count(); ++i) {
            auto* row = static_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
            rows.push_back(std::to_string(i + 1) + " " + row->getStatus()->getCString() + " " +
                           std::to_string(row->getIsCurrent()->getValue()) + " " +
                           std::to_string(row->getMinStepsToSolveLevel()->getValue()) + " " +
                           std::to_string(row->getMaxNumberOfStars()->getValue()));
        }
        return rows;
    };
    EXPECT_EQ(held(), (std::vector<std::string>{"1 COMPLETED 0 5 2", "2 COMPLETED 0 7 3", "3 IN_PROGRESS 1 0 0"}));
    StudentLevelModel* current = levels->getCurrentLevel(number(ada));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getEntityId()->getValue(), levelRow(ada, 3));
    EXPECT_EQ(std::string(levels->findByEntityId(number(adaLevel2))->getStatus()->getCString()), kLevelStateCompleted);
    EXPECT_EQ(levels->findNextLevelFor(number(ada), INT_MAX), nullptr) << "level 3 is the last";

    // The lock gone: a later loss on level 2 saves the held win with it.
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    levels->createStudentLevelEntry(number(ada), number(2), kLevelStateFailed, 9, 0);
    EXPECT_EQ(column(workingPath(), "select status || ' ' || minStepsToSolveLevel || ' ' || maxNumberOfStars from "
                                    "StudentLevels where entityId = " + std::to_string(adaLevel2)),
              std::vector<std::string>{"COMPLETED 7 3"});
    EXPECT_EQ(held()[1], "2 COMPLETED 0 7 3");
}

// Three wins in a row, the first refused (another program's write lock, or a
// disk full until space is freed), then the fault gone: the next win saved
// takes the held one along, so the file ends with all three levels won, their
// plays in the order they ended, and the last one current.
TEST_F(RefusedWritesTest, AFaultGoneAfterTheFirstOfThreeWinsLeavesAllThreeWinsStored) {
    sqlite3* other = nullptr;
    const struct {
        const char* name;
        std::optional<SQLiteFaults::Fault> seam;
        bool lock;
    } faults[] = {
        {"another program's write lock", std::nullopt, true},
        {"a full disk", SQLiteFaults::Fault::NoSpaceForWrites, false},
    };
    makeSeed({1, 2, 3, 4});
    // No real wait: another program's lock is still held when the time-out ends.
    setDatabaseBusyTimeout(0);
    StudentLevelFacade* levels = StudentLevelFacade::getInstance();
    // A won level as the result screen saves it: the result, the next level
    // unlocked and made current.
    const auto win = [&](int level, int steps, int stars) {
        levels->createStudentLevelEntry(number(ada), number(level), kLevelStateCompleted, steps, stars);
        if (StudentLevelModel* next = levels->findNextLevelFor(number(ada), INT_MAX)) {
            levels->setCurrentLevel(number(ada), next->getEntityId());
        }
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Ada has won level 1 (5 steps, 2 stars) and plays it now.
        prepare(std::string("three-") + std::to_string(&fault - faults));
        {
            std::optional<SQLiteFaults> seam;
            if (fault.seam) seam.emplace(*fault.seam);
            if (fault.lock) {
                ASSERT_EQ(sqlite3_open(workingPath().c_str(), &other), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
            }
            levels->setCurrentLevel(number(ada), number(adaLevel2));
            win(2, 6, 3);
            EXPECT_EQ(refusals("SQLStudentLevelFacade::createStudentLevelEntry", fault.lock ? "locked by another program"
                                                                                             : "on a full disk"),
                      1);
            if (fault.lock) {
                sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
                sqlite3_close(other);
            }
        }
        win(3, 7, 2);
        win(4, 8, 3);

        EXPECT_EQ(column(workingPath(), "select levelId || ' ' || status || ' ' || isCurrent || ' ' || "
                                        "ifnull(minStepsToSolveLevel, '-') || ' ' || ifnull(maxNumberOfStars, '-') "
                                        "from StudentLevels where "
                                        "studentId = " + std::to_string(ada) + " order by levelId"),
                  (std::vector<std::string>{"1 COMPLETED 0 5 2", "2 COMPLETED 0 6 3", "3 COMPLETED 0 7 2",
                                            "4 COMPLETED 1 8 3"}));
        EXPECT_EQ(column(workingPath(), "select s.levelId || ' ' || a.status || ' ' || a.stepsToSolveLevel || ' ' || "
                                        "a.numberOfStars from StudentLevelAttempts a join StudentLevels s on "
                                        "s.entityId = a.studentLevelId order by a.entityId"),
                  (std::vector<std::string>{"1 COMPLETED 5 2", "2 COMPLETED 6 3", "3 COMPLETED 7 2", "4 COMPLETED 8 3"}));
    }
}

TEST_F(RefusedWritesTest, BehindAnotherProgramsLockAMomentWaitsForItOnceAndTheNextMomentTriesAgain) {
    std::uint64_t moment = 1;
    setDatabaseMomentSource([&moment] { return moment; });
    setDatabaseBusyTimeout(3000);
    makeSeed({1, 2, 3});
    prepare("locked");
    told.clear();
    log.clear();
    const std::vector<std::string> before = stored();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(workingPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    // The busy time-out's sleeps are counted, not slept.
    SQLiteFaults::SimulatedSleeps sleeps;

    // The result screen moving on after a level's end: the next level
    // unlocked and made current in one frame, and every other write with them.
    StudentLevelFacade* levels = StudentLevelFacade::getInstance();
    StudentLevelModel* next = levels->findNextLevelFor(number(ada), INT_MAX);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::string(next->getStatus()->getCString()), kLevelStateInProgress) << "as the game holds it";
    levels->setCurrentLevel(number(ada), next->getEntityId());
    for (const WritePath& path : writePaths()) {
        SCOPED_TRACE(path.name);
        EXPECT_NO_THROW(path.call());
        EXPECT_GT(refusals(path.refused, "locked by another program"), 0);
    }
    EXPECT_LE(sleeps.seconds(), 3.0) << "the moment waits the busy time-out once at most";
    EXPECT_GE(refusals("SQLStudentLevelFacade::setCurrentLevel", "locked by another program"), 1);
    EXPECT_EQ(told, std::vector<StorageProblem>{StorageProblem::locked});

    // The next moment tries again, and waits once more.
    moment = 2;
    const double waited = sleeps.seconds();
    log.clear();
    levels->setCurrentLevel(number(ada), number(adaLevel2));
    EXPECT_NEAR(sleeps.seconds() - waited, 3.0, 0.01);
    EXPECT_TRUE(logged("SQLStudentLevelFacade::setCurrentLevel was not saved: the working database is locked by "
                       "another program (database is locked)"));
    EXPECT_EQ(stored(), before);

    // The lock gone, the moment after saves.
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    moment = 3;
    levels->createStudentLevelEntry(number(ada), number(2), kLevelStateFailed, 4, 0);
    EXPECT_EQ(stored().size(), before.size() + 2) << "the play held meanwhile, and this one";
    EXPECT_EQ(told.size(), 1u);
}

// Another program holds the write lock while readers go on (a second copy of
// the game saving, a backup or sync tool): every write waits the busy
// time-out for it before it is refused, a level's result too, though it
// reads its row before it writes.
TEST_F(RefusedWritesTest, BehindAnotherProgramsWriteLockEveryWriteWaitsTheBusyTimeOut) {
    makeSeed({1, 2, 3});
    prepare("write-lock");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(workingPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate; update Users set isWithOffers = isWithOffers;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // The busy time-out's sleeps are counted, not slept.
    SQLiteFaults::SimulatedSleeps sleeps;
    for (const WritePath& path : writePaths()) {
        SCOPED_TRACE(path.name);
        // Each as the first refusal of a run: nothing held makes it wait.
        forgetUnsavedProgress();
        const double before = sleeps.seconds();
        EXPECT_NO_THROW(path.call());
        EXPECT_NEAR(sleeps.seconds() - before, 3.0, 0.01);
        EXPECT_GT(refusals(path.refused, "locked by another program"), 0);
    }
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// A win refused behind another program's write lock and held, then the game
// ends: what is held is written as it ends, waiting for the lock as every
// write does (even in a moment whose writes already met it). Let go of
// before the end, the win and its play are in the file; still held past the
// busy time-out, nothing is written and the log says it was not saved.
TEST_F(RefusedWritesTest, AWinHeldBehindAWriteLockIsWrittenAsTheGameEnds) {
    const struct {
        const char* name;
        bool letGo;
    } cases[] = {{"the lock let go before the end", true}, {"the lock held past the end", false}};
    std::uint64_t moment = 1;
    setDatabaseMomentSource([&moment] { return moment; });
    makeSeed({1, 2, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(std::string("end-") + std::to_string(&c - cases));
        const std::vector<std::string> before = stored();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(workingPath().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
        SQLiteFaults::SimulatedSleeps sleeps;
        ++moment;
        StudentLevelFacade::getInstance()->createStudentLevelEntry(number(ada), number(2), kLevelStateCompleted, 6, 3);
        ASSERT_TRUE(hasUnsavedProgress());
        EXPECT_EQ(stored(), before);
        if (c.letGo) {
            sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        }
        log.clear();
        const double waited = sleeps.seconds();
        // The game ends in the moment its last save met the lock.
        EXPECT_EQ(saveHeldProgress(), c.letGo);
        EXPECT_NEAR(sleeps.seconds() - waited, c.letGo ? 0.0 : 3.0, 0.01);
        if (other) {
            sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        const std::vector<std::string> levelTwo = column(
            workingPath(), "select status || ' ' || ifnull(minStepsToSolveLevel, '-') || ' ' || "
                           "ifnull(maxNumberOfStars, '-') from StudentLevels where entityId = " +
                               std::to_string(adaLevel2));
        const std::vector<std::string> plays =
            column(workingPath(), "select status || ' ' || stepsToSolveLevel || ' ' || numberOfStars from "
                                  "StudentLevelAttempts where studentLevelId = " + std::to_string(adaLevel2));
        if (c.letGo) {
            EXPECT_EQ(levelTwo, std::vector<std::string>{"COMPLETED 6 3"});
            EXPECT_EQ(plays, std::vector<std::string>{"COMPLETED 6 3"});
            EXPECT_FALSE(hasUnsavedProgress());
            EXPECT_TRUE(logged("The progress held since a save was refused was saved as the game ended"));
        } else {
            EXPECT_EQ(stored(), before);
            EXPECT_TRUE(logged("The progress held since a save was refused was not saved: the working database is "
                               "locked by another program (database is locked)"));
        }
        EXPECT_EQ(told, std::vector<StorageProblem>{StorageProblem::locked}) << "told once, at the refusal";
        told.clear();
    }
}

TEST_F(RefusedWritesTest, WhenTheLaunchFoundTheDatabaseReadOnlyRefusalsAreOnlyLogged) {
    // A first launch in India's time zone leaves no parent user.
    makeSeed({1, 2});
    prepare("first");
    runSql(workingPath(), "delete from Users;");
    told.clear();
    log.clear();
    const std::vector<std::string> before = stored();
    SQLiteFaults readOnly(SQLiteFaults::Fault::ReadOnlyDatabaseFile);
    bootstrapDatabase(false);
    ASSERT_EQ(learnerDatabaseState().writeProblem, StorageProblem::read_only);

    // What the home screen's analytics ask once it is built.
    std::string email = "unset";
    EXPECT_NO_THROW(email = Session::getInstance()->getParentEmail());
    EXPECT_EQ(email, "");
    EXPECT_EQ(refusals("SQLUserFacade::createParentUser", "read-only"), 1);
    for (const WritePath& path : writePaths()) {
        SCOPED_TRACE(path.name);
        EXPECT_NO_THROW(path.call());
    }
    EXPECT_EQ(refusals("SQLStudentLevelFacade::createStudentLevelEntry", "read-only"), 1);
    EXPECT_TRUE(told.empty()) << "the launch's notice has said so";
    EXPECT_EQ(learnerDatabaseState().laterProblem, StorageProblem::none);
    EXPECT_EQ(stored(), before);
}

TEST_F(RefusedWritesTest, ALookUpTheDatabaseFailsGivesTheEmptyAnswerAndALogLine) {
    makeSeed({1, 2, 3});
    prepare("looked-up");
    Session::getInstance()->setActiveStudent(StudentFacade::getInstance()->findByEntityId(number(ada)));
    // Another program takes the tables away: every statement on them fails.
    runSql(workingPath(), "drop table Students; drop table StudentLevels; drop table Users; drop table Levels; "
                          "drop table Grades; drop table Grade_Skills;");
    StudentFacade* students = StudentFacade::getInstance();
    StudentLevelFacade* levels = StudentLevelFacade::getInstance();
    UserFacade* users = UserFacade::getInstance();
    struct LookUp {
        const char* name;
        std::function<std::string()> call;
        const char* expected;
        const char* operation;
    };
    auto count = [](engine::__Array* list) { return list ? std::to_string(list->count()) : "null"; };
    const LookUp lookUps[] = {
        {"a learner by id", [&] { return nullOr(students->findByEntityId(number(ada)), "learner"); }, "null",
         "SQLStudentFacade::findByEntityId"},
        {"a learner by login", [&] { return nullOr(students->fetchStudentByLogin(text("Ada")), "learner"); }, "null",
         "SQLStudentFacade::fetchStudentByLogin"},
        {"every learner", [&] { return count(students->fetchAllStudents()); }, "0",
         "SQLStudentFacade::fetchAllStudents"},
        {"the learner count", [&] { return std::to_string(students->countAllStudents()); }, "0",
         "SQLStudentFacade::countAllStudents"},
        {"every user", [&] { return count(users->findAll()); }, "0", "SQLUserFacade::findAll"},
        {"the parent's id", [&] { return std::to_string(users->getParentEntityId()); }, "-1",
         "SQLUserFacade::getParentEntityId"},
        {"a learner's levels", [&] { return count(levels->fetchAllForStudent(number(ada))); }, "0",
         "SQLStudentLevelFacade::fetchAllForStudent"},
        {"the current level", [&] { return nullOr(levels->getCurrentLevel(number(ada)), "level"); }, "null",
         "SQLStudentLevelFacade::getCurrentLevel"},
        {"the next level", [&] { return nullOr(levels->findNextLevelFor(number(ada), 2147483647), "level"); }, "null",
         "SQLStudentLevelFacade::findNextLevelFor"},
        {"the first level", [] { return nullOr(LevelFacade::getInstance()->findFirstLevel(), "level"); }, "null",
         "SQLLevelFacade::findFirstLevel"},
        {"a grade by code", [] { return nullOr(GradeFacade::getInstance()->findByGradeCode(text("1")), "grade"); },
         "null", "SQLGradeFacade::findByGradeCode"},
        {"a grade's skills",
         [] {
             engine::__Set* skills = SkillFacade::getInstance()->findByGradeId(number(1));
             return std::to_string(std::distance(skills->begin(), skills->end()));
         },
         "0",
         "SQLSkillFacade::findByGradeId"},
        {"the active learner", [] { return nullOr(Session::getInstance()->getActiveStudent(), "learner"); }, "null",
         "SQLStudentFacade::findByEntityId"},
        // A parent that cannot be read cannot be made either (that write is
        // refused): the e-mail reads as empty.
        {"the parent's e-mail", [] { return Session::getInstance()->getParentEmail(); }, "",
         "SQLUserFacade::findAll"},
    };
    for (const LookUp& lookUp : lookUps) {
        SCOPED_TRACE(lookUp.name);
        log.clear();
        std::string result = "unset";
        EXPECT_NO_THROW(result = lookUp.call());
        EXPECT_EQ(result, lookUp.expected);
        const std::string line = std::string(lookUp.operation) + " could not be read: ";
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&line](const std::string& l) { return l.rfind(line, 0) == 0; }))
            << line;
    }
}
