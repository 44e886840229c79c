// The play-through program's own options on the shipped catalogue: --list
// alone on standard output, --count counting the levels of the --type, an
// option never taken for the value of another, a first look longer than the
// budget refused; and what a run leaves alone: a link in --out's folder, and
// a learner database that another program holds.

#include "tests/app/ProgramRun.h"
#include "tests/support/FileText.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace playthroughoptionstest {

struct Outcome {
    int status = -1;
    std::string output;
    std::string errors;
};

class PlaythroughOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }

    static Outcome play(const std::vector<std::string>& arguments) {
        apptest::TempFolder home;
        Outcome run;
        run.status = apptest::runProgram(ORRINVALE_PLAYTHROUGH_PROGRAM, arguments, home.path(), &run.output, nullptr,
                                         {}, &run.errors);
        return run;
    }

    // The arguments are refused with the message (status 2), before any
    // level plays: nothing on standard output.
    static void expectRefused(const std::vector<std::string>& arguments, const std::string& message) {
        SCOPED_TRACE(message);
        const Outcome run = play(arguments);
        EXPECT_EQ(run.status, 2) << run.output << run.errors;
        EXPECT_NE(run.errors.find(message), std::string::npos) << run.errors;
        EXPECT_TRUE(run.output.empty()) << run.output;
    }
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "SEQUENCE CODE TYPE MAP" with " (no map)" where the bundle lacks the map.
const std::regex kListed(R"(^(\d+) (\S+) (\S+) \S+\.tmx( \(no map\))?$)");

TEST_F(PlaythroughOptionsTest, TheListAloneGoesToStandardOutputAndTheGamesLogToStandardError) {
    const Outcome run = play({"--list"});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_FALSE(lines.empty()) << run.errors;
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, kListed)) << "not a level: " << line;
    }
    EXPECT_NE(run.errors.find("orrinvale-playthrough: device "), std::string::npos) << run.errors;
}

TEST_F(PlaythroughOptionsTest, CountTakesTheLevelsOfTheTypeWhereverTheyStand) {
    const Outcome listing = play({"--list"});
    ASSERT_EQ(listing.status, 0) << listing.errors;
    std::vector<std::string> fires;
    for (const std::string& line : linesOf(listing.output)) {
        std::smatch match;
        if (std::regex_match(line, match, kListed) && match[3] == "FIRE_WATER") fires.push_back(match[2]);
    }
    ASSERT_GE(fires.size(), 2u) << listing.output;
    // The shortest budget: which levels were played is all this asks.
    const Outcome run = play({"--type", "FIRE_WATER", "--count", "2", "--budget", "60"});
    EXPECT_NE(run.output.find("2 levels played"), std::string::npos) << run.output << run.errors;
    for (size_t i = 0; i < fires.size(); ++i) {
        const bool played = std::regex_search(run.output, std::regex("(PASS|FAIL) " + fires[i] + ": "));
        EXPECT_EQ(played, i < 2) << fires[i] << "\n" << run.output;
    }
}

TEST_F(PlaythroughOptionsTest, AnOptionIsNeverTakenForTheValueOfAnother) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--out", "-x"}, "--out needs a value"},
        {{"--resources", "--list"}, "--resources needs a value"},
        {{"--from"}, "--from needs a value"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--list", "extra"}, "unknown option \"extra\""},
        // A wait is whole seconds, from none to ten minutes.
        {{"--think", "2.5"}, "bad value for --think: 2.5"},
        {{"--think", "601"}, "bad value for --think: 601"},
        {{"--think", "-1"}, "--think needs a value"},
        // A switch takes no value: what follows it is an option of its own.
        {{"--mistake", "3"}, "unknown option \"3\""},
    };
    for (const auto& c : cases) expectRefused(c.arguments, c.message);
}

// Following the hints needs a child who looks (the hints show meanwhile) and
// plays to win: it is refused without --think, and beside a loss on
// purpose, before anything is played.
TEST_F(PlaythroughOptionsTest, FollowingTheHintsIsRefusedWithoutALookOrBesideALoss) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--follow-hints"}, "--follow-hints needs --think"},
        {{"--follow-hints", "--think", "0", "--mistake"}, "--follow-hints needs --think"},
        {{"--think", "1", "--lose", "KG-FIR-01=water", "--follow-hints"}, "--follow-hints plays to win: not with --lose"},
    };
    for (const auto& c : cases) expectRefused(c.arguments, c.message);
}

// Beside --mistake the child still follows the hints: the level (the
// scissors' first, KG-ADD-03, sixth in the sequence) is played once per
// kind of wrong move it allows, each from a fresh start and that move
// first, then as the hints show; each play is won with a move made as a
// hint showed it after the mistake.
TEST_F(PlaythroughOptionsTest, FollowingTheHintsAfterAMistakePlaysEachWrongMoveThenWhatTheHintsShow) {
    const Outcome run = play({"--from", "6", "--count", "1", "--think", "8", "--follow-hints", "--mistake"});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    std::vector<std::string> mistakes;
    const std::regex played(R"(PASS KG-ADD-03: Win, [^\n]*; after (wrong-\w+) \([^\n]*\); (\d+) moves as the hints showed\n)");
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), played), end; it != end; ++it) {
        mistakes.push_back((*it)[1]);
        EXPECT_GE(std::stoi((*it)[2]), 1) << it->str();
    }
    EXPECT_EQ(mistakes, (std::vector<std::string>{"wrong-drop", "wrong-cut"})) << run.output;
    EXPECT_NE(run.output.find("1 levels played, 0 failed"), std::string::npos) << run.output;
}

// A child whose first look alone takes each level's whole --budget could
// finish none: the run is refused before the game starts.
TEST_F(PlaythroughOptionsTest, AFirstLookThatUsesUpTheBudgetIsRefusedAtOnce) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--think", "600"},
         "--think 600 pauses 36000 frames before the first move, which leaves none of --budget 14400 for the play"},
        {{"--think", "10", "--budget", "600"},
         "--think 10 pauses 600 frames before the first move, which leaves none of --budget 600 for the play"},
    };
    for (const auto& c : cases) expectRefused(c.arguments, c.message);
}

// A symbolic link in --out's folder where a touch log or a last screen goes
// is replaced by the file, never followed: what it points to stays as it was.
TEST_F(PlaythroughOptionsTest, ALinkInTheOutputFolderIsReplacedNeverFollowed) {
    const Outcome listing = play({"--list"});
    ASSERT_EQ(listing.status, 0) << listing.errors;
    std::smatch first;
    const std::string lines = listing.output;
    ASSERT_TRUE(std::regex_search(lines, first, std::regex(R"(^\d+ (\S+) )"))) << lines;
    const std::string code = first[1];
    apptest::TempFolder folder;
    const std::string out = folder.path() + "/out";
    std::filesystem::create_directories(out);
    for (const char* kept : {"/touches-kept", "/screen-kept"}) {
        std::ofstream(folder.path() + kept) << "someone else's file\n";
    }
    std::filesystem::create_symlink(folder.path() + "/touches-kept", out + "/" + code + ".touches");
    std::filesystem::create_symlink(folder.path() + "/screen-kept", out + "/" + code + ".png");

    // The shortest budget: the level fails, so its last screen is kept too.
    const Outcome run = play({"--count", "1", "--budget", "60", "--out", out});
    ASSERT_NE(run.output.find("FAIL " + code + ": not finished within 60 frames"), std::string::npos)
        << run.output << run.errors;
    EXPECT_EQ(run.output.find("could not be written"), std::string::npos) << run.output;
    EXPECT_EQ(testsupport::readFileText(folder.path() + "/touches-kept"), "someone else's file\n");
    EXPECT_EQ(testsupport::readFileText(folder.path() + "/screen-kept"), "someone else's file\n");
    for (const std::string& written : {code + ".touches", code + ".png"}) {
        EXPECT_FALSE(std::filesystem::is_symlink(out + "/" + written)) << written;
        EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + written)) << written;
    }
    EXPECT_EQ(testsupport::readFileText(out + "/" + code + ".touches").rfind("# level " + code + " ", 0), 0u);
}

// Another program holds the run's learner database in exclusive mode, with
// a learner of its own in the file and one in its write-ahead log: the run
// says so and ends with status 2 before the game starts, and the file, its
// log and its index stay byte for byte as they were, the other program
// reading on from them.
TEST_F(PlaythroughOptionsTest, ADatabaseAnotherProgramHoldsIsLeftByteForByteAsItWas) {
    apptest::TempFolder home;
    const std::string folder = home.path() + "/data/orrinvale-playthrough";
    std::filesystem::create_directories(folder);
    const std::string database = folder + "/zorvanta-db.sqlite";
    std::filesystem::copy_file(std::string(PLAYTHROUGH_BUNDLE_DIR) + "/Game-Assets/db/zorvanta-db.sqlite", database);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
    // One learner written into the file itself, one still in the log.
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode=WAL; insert into Students (login) values ('Mia'); PRAGMA "
                           "wal_checkpoint(TRUNCATE); insert into Students (login) values ('Noa'); PRAGMA "
                           "locking_mode=EXCLUSIVE; begin exclusive;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Read through descriptors kept open until the other program lets go.
    std::vector<int> descriptors;
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(folder, &descriptors);
    ASSERT_EQ(before.count("zorvanta-db.sqlite-wal") + before.count("zorvanta-db.sqlite-shm"), 2u);

    std::string output;
    std::string errors;
    const int status = apptest::runProgram(ORRINVALE_PLAYTHROUGH_PROGRAM, {"--count", "1", "--budget", "60"},
                                           home.path(), &output, nullptr, {}, &errors);
    EXPECT_EQ(status, 2) << output << errors;
    EXPECT_NE(errors.find("orrinvale-playthrough: another program is using the learner database " + database),
              std::string::npos)
        << errors;
    EXPECT_EQ(testsupport::differences(before, testsupport::snapshotFolder(folder, &descriptors)),
              std::vector<std::string>{});
    int learners = -1;
    EXPECT_EQ(sqlite3_exec(
                  other, "select count(*) from Students where login in ('Mia', 'Noa');",
                  [](void* count, int, char** values, char**) {
                      *static_cast<int*>(count) = std::atoi(values[0]);
                      return 0;
                  },
                  &learners, nullptr),
              SQLITE_OK);
    EXPECT_EQ(learners, 2);
    sqlite3_close(other);
    for (int fd : descriptors) ::close(fd);
}

// --out is made with its missing parents when the run starts, or refused at
// once with the system's reason, before any level plays: a mistyped folder
// does not cost a whole run.
TEST_F(PlaythroughOptionsTest, TheOutputFolderIsMadeWithItsParentsOrRefusedBeforeAnyLevelPlays) {
    apptest::TempFolder folder;
    const std::string out = folder.path() + "/missing/logs";
    // The shortest budget: where the touch log goes is all this asks.
    const Outcome run = play({"--count", "1", "--budget", "60", "--out", out});
    const std::regex played("(PASS|FAIL) (\\S+): ");
    std::smatch level;
    ASSERT_TRUE(std::regex_search(run.output, level, played)) << run.output << run.errors;
    EXPECT_EQ(run.output.find("its touch log could not be written"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + level[2].str() + ".touches")) << run.output;

    // A file stands where a parent folder would be made.
    { std::ofstream(folder.path() + "/file") << "not a folder\n"; }
    const std::string blocked = folder.path() + "/file/logs";
    const Outcome refused = play({"--count", "1", "--budget", "60", "--out", blocked});
    EXPECT_EQ(refused.status, 2) << refused.output << refused.errors;
    EXPECT_NE(refused.errors.find("orrinvale-playthrough: --out " + blocked + " cannot be made: Not a directory"),
              std::string::npos)
        << refused.errors;
    EXPECT_FALSE(std::regex_search(refused.output, played)) << refused.output;
    EXPECT_EQ(refused.output.find("device "), std::string::npos) << "the game started: " << refused.output;
}

} // namespace playthroughoptionstest
