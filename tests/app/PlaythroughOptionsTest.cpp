// The play-through program's own options on the shipped catalogue: --list
// alone on standard output, --count counting the levels of the --type, and
// an option never taken for the value of another.

#include "tests/app/ProgramRun.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>

#include <filesystem>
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
// plays to win: it is refused without --think, and beside a mistake or a
// loss on purpose, before anything is played.
TEST_F(PlaythroughOptionsTest, FollowingTheHintsIsRefusedWithoutALookOrBesideAMistakeOrALoss) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--follow-hints"}, "--follow-hints needs --think"},
        {{"--follow-hints", "--think", "0"}, "--follow-hints needs --think"},
        {{"--follow-hints", "--think", "1", "--mistake"}, "--follow-hints plays to win: not with --mistake or --lose"},
        {{"--think", "1", "--lose", "KG-FIR-01=water", "--follow-hints"},
         "--follow-hints plays to win: not with --mistake or --lose"},
    };
    for (const auto& c : cases) expectRefused(c.arguments, c.message);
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
