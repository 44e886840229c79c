/*
 * Sends lines through the game's log and checks where they come out: on standard output and in the
 * crash-report log, or only in a sink once one is set. Further tests follow the crash-report log
 * into its file and to its memory limit, and check the mark that keeps a file out of backups. The
 * sink, the remembered lines and the log file are shared by the whole process, so they are reset
 * around each test.
 */
#include "game/base/BackupExclusion.h"
#include "game/base/CrashReportLog.h"
#include "game/base/GameLog.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cwchar>
#include <string>
#include <vector>

namespace {

class GameLogTest : public ::testing::Test {
protected:
    void SetUp() override { CrashReportLog::clearRecentLines(); }
    // The sinks set here capture a test's local variables by reference, so none may stay installed
    // after the test.
    void TearDown() override {
        CrashReportLog::setFile("");
        CrashReportLog::clearRecentLines();
        setGameLogSink(nullptr);
    }

    // What one gameLog call hands to the engine's log (standard output) and to the crash-report log.
    template <class Call> void expectLine(const std::string& expected, Call call) {
        // Starting from nothing lets the last check demand exactly one remembered line.
        CrashReportLog::clearRecentLines();
        ::testing::internal::CaptureStdout();
        call();
        // The capture ends before anything is compared, because the test framework prints its
        // failures to standard output too.
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, expected);
        EXPECT_EQ(CrashReportLog::recentLines(), std::vector<std::string>{expected});
    }
};

TEST_F(GameLogTest, EachLineGoesLiterallyToTheEngineLogAndTheCrashReportLog) {
    // One text is over the limit and one exactly at it. The line break is added after the cut, so
    // the longest line is 16,381 bytes.
    const std::string long20000(20000, 'a');
    const std::string exact(16380, 'b');
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", [] { gameLog("Level %d of %s", 7, "bridges"); }, "Level 7 of bridges\n"},
        // No level, time stamp or tag; a percent sign in an argument stays as it is.
        {"percent in an argument", [] { gameLog("%s", "100% sure, %d %s %n"); }, "100% sure, %d %s %n\n"},
        {"cut at 16,380 bytes", [&] { gameLog("%s", long20000.c_str()); }, std::string(16380, 'a') + "\n"},
        {"16,380 bytes whole", [&] { gameLog("%s", exact.c_str()); }, exact + "\n"},
        {"empty", [] { gameLog("%s", ""); }, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectLine(c.expected, c.call);
    }
}

TEST_F(GameLogTest, AFormatThatCannotBeAppliedLogsOneFixedLine) {
    // A wide character that the C locale cannot write makes the formatter fail.
    const wchar_t unwritable[] = {0x00E9, 0};
    // The fixed line replaces the whole message: not even the "name " before the failing argument
    // is kept.
    expectLine(std::string(kGameLogFormatFailedLine) + "\n", [&] { gameLog("name %ls", unwritable); });
}

// The sink gets the line with its break already added, just as the other two would have.
TEST_F(GameLogTest, ASetSinkTakesTheLinesInstead) {
    std::vector<std::string> taken;
    setGameLogSink([&](const std::string& line) { taken.push_back(line); });
    ::testing::internal::CaptureStdout();
    gameLog("one %d", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(taken, std::vector<std::string>{"one 1\n"});
    EXPECT_TRUE(CrashReportLog::recentLines().empty());
}

TEST_F(GameLogTest, TheCrashReportLogKeepsTheLatestLinesAndWritesJsonLinesWhenTheSettingIsOn) {
    testsupport::ScratchTree tree;
    // Both objects are dropped so that they are made anew inside the scratch tree, which gives the
    // writable path below.
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();
    const std::string file = engine::FileUtils::getInstance()->getWritablePath() + CrashReportLog::FILE_NAME;

    CrashReportLog::applySetting(); // off by default
    // This line must not turn up later either: once the file is on, it holds only what is recorded
    // from then on.
    CrashReportLog::record("before\n");
    EXPECT_EQ(::access(file.c_str(), F_OK), -1);

    engine::UserDefault::getInstance()->setBoolForKey(CrashReportLog::FILE_SETTING_KEY, true);
    CrashReportLog::applySetting();
    CrashReportLog::record("first \"quoted\" line\n");
    CrashReportLog::record("second\n");
    // Each record is one JSON object on its own line. The quotes and the record's own line break
    // are escaped inside the string, so a reader can split the file at line feeds.
    EXPECT_EQ(tree.readFile(file), "{\"log\":\"first \\\"quoted\\\" line\\n\"}\n{\"log\":\"second\\n\"}\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    engine::UserDefault::getInstance()->setBoolForKey(CrashReportLog::FILE_SETTING_KEY, false);
    // Switching off stops the writing but leaves the existing file as it is.
    CrashReportLog::applySetting();
    CrashReportLog::record("after\n");
    EXPECT_EQ(tree.readFile(file), "{\"log\":\"first \\\"quoted\\\" line\\n\"}\n{\"log\":\"second\\n\"}\n");

    // Memory holds the latest 64 KiB of lines, oldest dropped first.
    CrashReportLog::clearRecentLines();
    const std::string kilobyte(1023, 'k');
    for (int i = 0; i < 100; ++i) CrashReportLog::record(std::to_string(i % 10) + kilobyte);
    const std::vector<std::string> kept = CrashReportLog::recentLines();
    EXPECT_EQ(kept.size(), 64u);
    EXPECT_EQ(kept.back(), "9" + kilobyte);
    EXPECT_EQ(kept.front(), "6" + kilobyte);

    // The folder is not created on the way, so opening the file fails and the call says so.
    EXPECT_FALSE(CrashReportLog::setFile(tree.path("no-such-folder/log.jsonl")));
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();
}

TEST_F(GameLogTest, BackupExclusionMarksTheFileOrLogsWhyNot) {
    testsupport::ScratchTree tree;
    std::vector<std::string> log;
    setGameLogSink([&](const std::string& line) { log.push_back(line); });

    const std::string file = tree.writeFile("data/learners.sqlite");
    excludeFromBackup(file);
    char value[16] = {};
    // The attribute comes back without a terminating zero, so the length decides how much of the
    // buffer is compared. errno has to be read before another call can change it.
    const ssize_t length = ::getxattr(file.c_str(), "user.xdg.robots.backup", value, sizeof(value));
    if (length < 0 && errno == ENOTSUP) {
        EXPECT_TRUE(log.empty()); // no user attributes here: nothing to mark, nothing to report
    } else {
        EXPECT_EQ(std::string(value, length > 0 ? static_cast<size_t>(length) : 0), "false");
        EXPECT_TRUE(log.empty());
    }

    excludeFromBackup(tree.path("data/missing.sqlite"));
    // The message names the file without its folder, followed by the system's text for the error.
    EXPECT_EQ(log, std::vector<std::string>{"Error excluding missing.sqlite from backup No such file or directory\n"});
}

} // namespace
