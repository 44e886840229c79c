// The game launched in this process on a headless view with its own bundle,
// its data folder failing in each way a machine can make it fail: what the
// window is told (the launch error's title and message, which the program
// shows in its alert) and what only the log gets.

#include "app/AppDelegate.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NativeAlert.h"
#include "engine/platform/UserDefault.h"
#include "engine/events/EventCustom.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/shell/linux/EngDirectorCaller.h"
#include "engine/shell/linux/MonotonicClock.h"
#include "game/base/GameLog.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/LevelFacade.h"
#include "game/data/LevelModel.h"
#include "game/data/Session.h"
#include "game/data/StudentLevelFacade.h"
#include "game/shell/NativeAlertLayer.h"
#include "tests/app/HeadlessDemoTest.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SQLiteFaults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <signal.h>

namespace {

using testsupport::SQLiteFaults;

struct DataFolderCase {
    const char* name;
    // The data home; null: a folder of the test's own, holding a working
    // copy from an earlier start.
    const char* dataHome;
    std::optional<SQLiteFaults::Fault> fault;
    // What the window says is wrong, and what to do.
    const char* cause;
    const char* remedy;
    // SQLite's text, which only the log gets ("" where SQLite was never asked).
    const char* sqliteText;
};

void PrintTo(const DataFolderCase& c, std::ostream* out) {
    *out << c.name;
}

const DataFolderCase kDataFolderCases[] = {
    {"MissingFolder", "/proc/orrinvale-data", std::nullopt,
     "The data folder is missing and cannot be made:\n/proc/orrinvale-data/orrinvale",
     "Check that the folders above it exist and are writable, then start the game again.", ""},
    {"ReadOnlyFolder", nullptr, SQLiteFaults::Fault::ReadOnlyFolder,
     "The progress file or its folder is read-only.", "Make this folder and the files in it writable",
     "attempt to write a readonly database"},
    {"ReadOnlyFileSystem", nullptr, SQLiteFaults::Fault::ReadOnlyFileSystem,
     "The progress file or its folder is read-only.", "Make this folder and the files in it writable",
     "unable to open database file"},
    {"FullDisk", nullptr, SQLiteFaults::Fault::NoSpace, "The disk is full.",
     "Free some space on the disk, then start the game again.", "disk I/O error"},
};

class OrrinvaleDataFolderTest : public demotest::HeadlessDemoTest,
                                public ::testing::WithParamInterface<DataFolderCase> {
public:
    const std::string& homePath() const { return home.path(); }
    engine::Scene* runningScene() const { return director->getRunningScene(); }
    using HeadlessDemoTest::runFrames;

protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string program = ORRINVALE_PROGRAM;
        bundle = program.substr(0, program.rfind('/')) + "/Resources/";
        engine::FileUtils::setResourceRootPath(bundle);
        engine::FileUtils::destroyInstance();
        engine::UserDefault::destroyInstance();
        // Another program's lock is not waited out here.
        setDatabaseBusyTimeout(0);
    }

    void TearDown() override {
        setDatabaseBusyTimeout(3000);
        engine::NativeAlertPresenter::set(nullptr);
        HeadlessDemoTest::TearDown();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath("");
    }

public:
    // A working copy left by an earlier start: the bundle's seed, in
    // write-ahead mode as the game leaves it.
    std::string makeWorkingCopy() {
        const std::string folder = home.path() + "/data/orrinvale";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/zorvanta-db.sqlite";
        std::filesystem::copy_file(bundle + "Game-Assets/db/zorvanta-db.sqlite", path);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return path;
    }

protected:
    std::string bundle;
    apptest::TempFolder home;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() + "/config").c_str()};
    testsupport::ScopedEnv cache{"XDG_CACHE_HOME", (home.path() + "/cache").c_str()};
    testsupport::ScopedEnv london{"TZ", "Europe/London"};
    testsupport::ScopedEnv audio{"ALSOFT_DRIVERS", "null"};
};

TEST_P(OrrinvaleDataFolderTest, TheWindowSaysWhatIsWrongAndWhatToDoAndTheLogGetsSQLitesText) {
    const DataFolderCase& c = GetParam();
    const std::string dataHome = c.dataHome ? c.dataHome : home.path() + "/data";
    testsupport::ScopedEnv data("XDG_DATA_HOME", dataHome.c_str());
    if (!c.dataHome) makeWorkingCopy();
    std::optional<SQLiteFaults> fault;
    if (c.fault) fault.emplace(*c.fault);

    AppDelegate app;
    EXPECT_FALSE(app.applicationDidFinishLaunching());
    fault.reset();

    EXPECT_EQ(app.launchErrorTitle(), "The game cannot start");
    const std::string& message = app.launchErrorMessage();
    EXPECT_EQ(message.rfind("The game cannot save the children's progress. ", 0), 0u) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    EXPECT_NE(message.find(c.remedy), std::string::npos) << message;
    for (int code : {SQLITE_IOERR, SQLITE_BUSY, SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_FULL}) {
        EXPECT_EQ(message.find(sqlite3_errstr(code)), std::string::npos) << message;
    }
    EXPECT_NE(app.launchError().find(c.sqliteText), std::string::npos) << app.launchError();
}

// A progress file that may not be written (its mode or its owner) and holds
// no parent user or learner yet: the launch says progress will not be saved,
// the home screen is built all the same (no learner or parent user can be
// saved for it), the learner list opens over it with the notice still on top,
// and nothing more is told.
TEST_F(OrrinvaleDataFolderTest, AReadOnlyProgressFileWithoutAParentUserOpensTheHomeAndSaysSoOnce) {
    testsupport::ScopedEnv data("XDG_DATA_HOME", (home.path() + "/data").c_str());
    const std::string workingCopy = makeWorkingCopy();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(workingCopy.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "delete from Users;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::vector<std::string> log;
    setGameLogSink([&log](const std::string& line) { log.push_back(line); });
    SQLiteFaults readOnly(SQLiteFaults::Fault::ReadOnlyDatabaseFile);

    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching()) << app.launchError();
    runFrames(8);
    setGameLogSink(nullptr);

    const auto loggedLine = [&log](const std::string& start) {
        return std::count_if(log.begin(), log.end(), [&start](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(loggedLine("Home screen built"), 1);
    EXPECT_GE(loggedLine("SQLUserFacade::createParentUser was not saved: the working database is read-only ("), 2)
        << "at the launch and for the home screen";
    engine::Scene* scene = director->getRunningScene();
    ASSERT_NE(scene, nullptr);
    std::vector<std::string> alerts;
    for (engine::Node* child : scene->getChildren()) {
        if (auto* alert = dynamic_cast<NativeAlertLayer*>(child)) alerts.push_back(alert->getAlert()->getTitle());
    }
    EXPECT_EQ(alerts, std::vector<std::string>{"Progress will not be saved"});
}

// Another program holds the progress file so that it cannot even be read (an
// exclusive lock, in the journal mode named): the game starts all the same,
// on the seed in memory, reaches the home screen and says once, in the
// window, that progress will not be saved and why; the launch waits for the
// lock once, and the file is left exactly as it was for the next launch.
void launchBehindAnExclusiveLock(OrrinvaleDataFolderTest& test, const char* lock) {
    testsupport::ScopedEnv data("XDG_DATA_HOME", (test.homePath() + "/data").c_str());
    const std::string workingCopy = test.makeWorkingCopy();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(workingCopy.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string folder = workingCopy.substr(0, workingCopy.rfind('/'));
    const auto listing = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto bytes = [&workingCopy] {
        std::ifstream in(workingCopy, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::vector<std::string> before = listing();
    const std::string content = bytes();
    std::vector<std::string> log;
    setGameLogSink([&log](const std::string& line) { log.push_back(line); });
    // The lock is waited for as the game waits for it, its sleeps counted, not slept.
    setDatabaseBusyTimeout(3000);
    std::optional<SQLiteFaults> seam(SQLiteFaults::Fault::None);
    SQLiteFaults::SimulatedSleeps sleeps;

    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching()) << app.launchError();
    test.runFrames(8);
    seam.reset();
    setGameLogSink(nullptr);

    EXPECT_LE(sleeps.seconds(), 3.0) << "one busy time-out";
    EXPECT_TRUE(learnerDatabaseState().inMemory);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("Home screen built", 0) == 0; }),
              1);
    engine::Scene* scene = test.runningScene();
    ASSERT_NE(scene, nullptr);
    std::vector<std::string> alerts;
    std::string message;
    for (engine::Node* child : scene->getChildren()) {
        if (auto* alert = dynamic_cast<NativeAlertLayer*>(child)) {
            alerts.push_back(alert->getAlert()->getTitle());
            message = alert->getAlert()->getMessage();
        }
    }
    EXPECT_EQ(alerts, std::vector<std::string>{"Progress will not be saved"});
    EXPECT_EQ(message.rfind("Progress made now will not be saved. Another program is using the progress file.", 0), 0u)
        << message;
    EXPECT_EQ(bytes(), content);
    EXPECT_EQ(listing(), before) << "nothing moved aside or made beside it";
    sqlite3_close(other);
}

TEST_F(OrrinvaleDataFolderTest, BehindAnExclusiveRollbackJournalLockTheGameReachesTheHomeWithOneNotice) {
    launchBehindAnExclusiveLock(*this, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; begin exclusive;");
}

TEST_F(OrrinvaleDataFolderTest, BehindAnExclusiveWriteAheadLockTheGameReachesTheHomeWithOneNotice) {
    launchBehindAnExclusiveLock(*this, "PRAGMA locking_mode=EXCLUSIVE; begin exclusive; commit;");
}

// A child's learner with ten levels won (30 stars), active in the settings;
// another program holds the progress file in exclusive mode when the game
// starts. The game plays on the seed in memory, whose home screen makes a
// learner of its own for the run; the lock is let go while the home screen
// shows. Nothing of that learner lasts: the settings still name the child's
// learner, the file still holds it with its wins, and the next launch (a new
// process) opens on its home.
TEST_F(OrrinvaleDataFolderTest, AfterALaunchBehindAnExclusiveLockTheNextLaunchOpensOnTheChildsOwnLearner) {
    testsupport::ScopedEnv data("XDG_DATA_HOME", (home.path() + "/data").c_str());
    const std::string workingCopy = makeWorkingCopy();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(workingCopy.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "insert into Students (firstname, lastname, login, primaryCoachId, gradeId) values "
                           "('Mia', 'Mia', 'Mia', 1, (select entityId from Grades where code = 'KG'));"
                           "insert into StudentLevels (studentId, levelId, status, isCurrent) select (select "
                           "entityId from Students where login = 'Mia'), entityId, 'NOT_STARTED', 0 from Levels;"
                           "update StudentLevels set status = 'COMPLETED', minStepsToSolveLevel = 4, "
                           "maxNumberOfStars = 3 where levelId in (select entityId from Levels order by sequence "
                           "limit 10);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const auto learners = [&workingCopy] {
        std::vector<std::string> rows;
        sqlite3* file = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_open(workingCopy.c_str(), &file) == SQLITE_OK &&
            sqlite3_prepare_v2(file,
                               "select s.entityId || ' ' || s.login || ' ' || sum(l.status = 'COMPLETED') || ' ' || "
                               "sum(l.maxNumberOfStars) from Students s join StudentLevels l on l.studentId = "
                               "s.entityId group by s.entityId order by s.entityId",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(file);
        return rows;
    };
    const std::vector<std::string> child = learners();
    ASSERT_EQ(child.size(), 1u);
    ASSERT_EQ(child[0].substr(child[0].find(' ')), " Mia 10 30");
    const int mia = std::stoi(child[0]);
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setIntegerForKey("studentId", mia);
    settings->setStringForKey("studentLogin", "Mia");
    settings->setStringForKey("studentFirstName", "Mia");
    settings->setStringForKey("studentLastName", "Mia");
    settings->flush();
    engine::UserDefault::destroyInstance();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(workingCopy.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; begin exclusive;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::vector<std::string> log;
    setGameLogSink([&log](const std::string& line) { log.push_back(line); });
    std::optional<SQLiteFaults> seam(SQLiteFaults::Fault::None);
    SQLiteFaults::SimulatedSleeps sleeps;
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching()) << app.launchError();
    runFrames(8);
    ASSERT_TRUE(learnerDatabaseState().inMemory);
    const auto loggedLine = [&log](const std::string& start) {
        return std::count_if(log.begin(), log.end(), [&start](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    ASSERT_EQ(loggedLine("Home screen built"), 1);
    // The home screen made a learner of the seed in memory, and greets it.
    EXPECT_STREQ(Session::getInstance()->getActiveStudentLogin()->getCString(), "learner");
    EXPECT_EQ(loggedLine("Showing the prompt for new user"), 0);
    // The lock let go while the home screen shows.
    sqlite3_close(other);
    runFrames(4);
    seam.reset();
    setGameLogSink(nullptr);

    // What the settings file and the progress file hold now.
    engine::UserDefault::destroyInstance();
    settings = engine::UserDefault::getInstance();
    EXPECT_EQ(settings->getIntegerForKey("studentId", 0), mia);
    EXPECT_EQ(settings->getStringForKey("studentLogin", ""), "Mia");
    EXPECT_EQ(learners(), child);

    std::string output;
    ASSERT_EQ(apptest::runProgram(ORRINVALE_PROGRAM, {"--headless", "--frames", "30", "--device", "phone"},
                                  home.path(), &output),
              0)
        << output;
    EXPECT_NE(output.find("Adding the existing student to the home page"), std::string::npos) << output;
    EXPECT_EQ(output.find("Showing the prompt for new user"), std::string::npos) << output;
    EXPECT_EQ(learners(), child);
}

namespace {

// The frame driver's clock: time moves only by the sleeps until each frame.
class SteppedClock : public engine::MonotonicClock {
public:
    double now() override { return _time; }
    void sleepUntil(double deadline) override {
        if (deadline > _time) _time = deadline;
    }

private:
    double _time = 100.0;
};

} // namespace

// The game run as the program runs it (its frames driven until they end),
// and a level won while another program holds the write lock: the result is
// refused and held. The lock goes, and SIGTERM ends the game (a session
// logging out, a system shutting down) before it saves again: the game ends
// through its normal end, and the win is in the file.
TEST_F(OrrinvaleDataFolderTest, AWinHeldBehindAWriteLockIsInTheFileWhenSIGTERMEndsTheGame) {
    testsupport::ScopedEnv data("XDG_DATA_HOME", (home.path() + "/data").c_str());
    const std::string workingCopy = makeWorkingCopy();
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction before[3];
    for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &before[i]);
    engine::EngDirectorCaller::sharedDirectorCaller()->setClock(std::make_shared<SteppedClock>());
    // As the program's main does.
    engine::EngDirectorCaller::quitOnTerminationSignals();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(workingCopy.c_str(), &other), SQLITE_OK);
    std::vector<std::string> log;
    setGameLogSink([&log](const std::string& line) { log.push_back(line); });
    int frames = 0;
    int learner = 0;
    int level = 0;
    director->getEventDispatcher()->addCustomEventListener(engine::Director::EVENT_AFTER_DRAW, [&](engine::EventCustom*) {
        ++frames;
        if (frames == 2) {
            // The home screen has made the first learner; the first level won behind the lock.
            EXPECT_EQ(sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
            engine::__Integer* active = Session::getInstance()->getActiveStudentId();
            LevelModel* first = LevelFacade::getInstance()->findFirstLevel();
            if (active && first) {
                learner = active->getValue();
                level = first->getEntityId()->getValue();
                StudentLevelFacade::getInstance()->createStudentLevelEntry(active, first->getEntityId(), "COMPLETED",
                                                                           5, 3);
            }
        }
        if (frames == 3) {
            sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
            std::raise(SIGTERM);
        }
        // Without the signal taken the test ends all the same.
        if (frames == 30) engine::Director::getInstance()->end();
    });
    AppDelegate app;
    EXPECT_EQ(app.run(), 0);
    setGameLogSink(nullptr);
    sqlite3_close(other);
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &before[i], nullptr);

    EXPECT_EQ(frames, 3);
    ASSERT_GT(learner, 0);
    const std::string refused = "SQLStudentLevelFacade::createStudentLevelEntry was not saved: the working database "
                                "is locked by another program (database is locked)";
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&refused](const std::string& l) { return l.rfind(refused, 0) == 0; }));
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(workingCopy.c_str(), &file), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::string row;
    if (sqlite3_prepare_v2(file,
                           "select status || ' ' || ifnull(minStepsToSolveLevel, '-') || ' ' || "
                           "ifnull(maxNumberOfStars, '-') || ' ' || (select count(*) from StudentLevelAttempts a "
                           "where a.studentLevelId = s.entityId) from StudentLevels s where studentId = ? and "
                           "levelId = ?",
                           -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(statement, 1, learner);
        sqlite3_bind_int(statement, 2, level);
        if (sqlite3_step(statement) == SQLITE_ROW) row = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(file);
    EXPECT_EQ(row, "COMPLETED 5 3 1") << "status, steps, stars and the play";
}

INSTANTIATE_TEST_SUITE_P(Faults, OrrinvaleDataFolderTest, ::testing::ValuesIn(kDataFolderCases),
                         [](const ::testing::TestParamInfo<DataFolderCase>& info) { return info.param.name; });

} // namespace
