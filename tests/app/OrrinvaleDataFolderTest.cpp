// The game launched in this process on a headless view with its own bundle,
// its data folder failing in each way a machine can make it fail: what the
// window is told (the launch error's title and message, which the program
// shows in its alert) and what only the log gets.

#include "app/AppDelegate.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NativeAlert.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"
#include "game/base/GameLog.h"
#include "game/data/LearnerDatabase.h"
#include "game/shell/NativeAlertLayer.h"
#include "tests/app/HeadlessDemoTest.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SQLiteFaults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testsupport::SQLiteFaults;

struct DataFolderCase {
    const char* name;
    // The data home; null: a folder of the test's own, holding a working
    // copy from an earlier start.
    const char* dataHome;
    std::optional<SQLiteFaults::Fault> fault;
    bool lockedByAnotherProgram;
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
    {"MissingFolder", "/proc/orrinvale-data", std::nullopt, false,
     "The data folder is missing and cannot be made:\n/proc/orrinvale-data/orrinvale",
     "Check that the folders above it exist and are writable, then start the game again.", ""},
    {"ReadOnlyFolder", nullptr, SQLiteFaults::Fault::ReadOnlyFolder, false,
     "The progress file or its folder is read-only.", "Make this folder and the files in it writable",
     "attempt to write a readonly database"},
    {"ReadOnlyFileSystem", nullptr, SQLiteFaults::Fault::ReadOnlyFileSystem, false,
     "The progress file or its folder is read-only.", "Make this folder and the files in it writable",
     "unable to open database file"},
    {"FullDisk", nullptr, SQLiteFaults::Fault::NoSpace, false, "The disk is full.",
     "Free some space on the disk, then start the game again.", "disk I/O error"},
    {"LockedByAnotherProgram", nullptr, std::nullopt, true, "Another program is using the progress file.",
     "Close that program (or the other copy of the game), then start the game again.", "database is locked"},
};

class OrrinvaleDataFolderTest : public demotest::HeadlessDemoTest,
                                public ::testing::WithParamInterface<DataFolderCase> {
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
    sqlite3* other = nullptr;
    if (!c.dataHome) {
        const std::string workingCopy = makeWorkingCopy();
        if (c.lockedByAnotherProgram) {
            ASSERT_EQ(sqlite3_open(workingCopy.c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; begin exclusive; commit;", nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK);
        }
    }
    std::optional<SQLiteFaults> fault;
    if (c.fault) fault.emplace(*c.fault);

    AppDelegate app;
    EXPECT_FALSE(app.applicationDidFinishLaunching());
    fault.reset();
    sqlite3_close(other);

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

INSTANTIATE_TEST_SUITE_P(Faults, OrrinvaleDataFolderTest, ::testing::ValuesIn(kDataFolderCases),
                         [](const ::testing::TestParamInfo<DataFolderCase>& info) { return info.param.name; });

} // namespace
