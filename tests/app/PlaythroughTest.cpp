// The play-through program: every shipped level won through touches alone
// and checked in the learner database, two worker processes at a time, and
// every fire level lost with one pump fewer, on each device profile; the
// same touches on every run; a broken map, a level the game refuses, a
// spoilt store and the losing plays caught by name.

#include "tests/app/ProgramRun.h"
#include "tests/support/GLContext.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace playthroughtest {

const char kFireWaterEdition[] = "com.zorvanta.orrinvale-fire-water";
const std::string kLevelsFolder = "/Game-Assets/image/zorvanta/levels/";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of the output that start with the word.
std::vector<std::string> linesStarting(const std::string& output, const std::string& word) {
    std::vector<std::string> found;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(word + " ", 0) == 0) found.push_back(line);
    }
    return found;
}

// Where the play-throughs keep their touch logs and last screens: beside the
// test program in the build tree, a folder of each name ("pad/one-pump-fewer"
// is a folder in "pad").
std::string keptFolder(const std::string& name) {
    char program[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
    std::string folder = length > 0 ? std::string(program, static_cast<size_t>(length)) : std::string("./x");
    folder = folder.substr(0, folder.rfind('/')) + "/playthrough";
    ::mkdir(folder.c_str(), 0755);
    std::istringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');) {
        folder += "/" + part;
        ::mkdir(folder.c_str(), 0755);
    }
    return folder;
}

// The bundle's folder of tips files under a resource folder of a test's
// own, made with its parents: what it puts there stands in for the bundle's.
std::string tipsFolderIn(const std::string& root) {
    std::string folder = root;
    for (const char* part : {"/Game-Assets", "/json", "/gameSceneTips"}) {
        folder += part;
        ::mkdir(folder.c_str(), 0755);
    }
    return folder;
}

struct ProgramResult {
    int status = -1;
    std::string output;
};

// A level of a test's own: its code, type and map, and a text of the map
// replaced by another (none when empty).
struct OwnLevel {
    const char* code;
    const char* type;
    const char* map;
    std::string from;
    std::string to;
    // Without the tips the map names (written for the shipped levels, on
    // another map they would show moves it does not offer).
    bool withoutTips = false;
    // More texts of the map replaced, each by the other.
    std::vector<std::pair<std::string, std::string>> more = {};
};

class PlaythroughTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }

    // One run of the program in per-user folders of its own.
    static ProgramResult play(const std::vector<std::string>& arguments) {
        apptest::TempFolder home;
        ProgramResult run;
        run.status = apptest::runProgram(ORRINVALE_PLAYTHROUGH_PROGRAM, arguments, home.path(), &run.output);
        return run;
    }

    // Levels of the test's own, in a resource folder the program searches
    // before the bundle: the sandbox maps drawn for the tests (a text of one
    // replaced where asked), under a copy of the bundle's seed whose Levels
    // rows are these, in this order.
    void ownLevels(const std::vector<OwnLevel>& levels) {
        // Without its folder (already failed) the files would go to the root.
        ASSERT_FALSE(resources.path().empty());
        std::string made;
        for (const char* part : {"/Game-Assets", "/image", "/zorvanta", "/levels"}) {
            made += part;
            ::mkdir((resources.path() + made).c_str(), 0755);
        }
        ::mkdir((resources.path() + "/Game-Assets/db").c_str(), 0755);
        const std::string folder = resources.path() + kLevelsFolder;
        for (const OwnLevel& level : levels) {
            std::string text = readText(std::string(PLAYTHROUGH_MAPS_DIR) + "/" + level.map);
            ASSERT_FALSE(text.empty()) << level.map;
            std::vector<std::pair<std::string, std::string>> changes = level.more;
            if (!level.from.empty()) changes.insert(changes.begin(), {level.from, level.to});
            for (const auto& change : changes) {
                const size_t at = text.find(change.first);
                ASSERT_NE(at, std::string::npos) << change.first << " not in " << level.map;
                text.replace(at, change.first.size(), change.second);
            }
            if (level.withoutTips) text = std::regex_replace(text, std::regex("<property name=\"onboarding\"[^>]*/>"), "");
            std::ofstream(folder + level.map, std::ios::binary) << text;
            std::smatch tiles;
            ASSERT_TRUE(std::regex_search(text, tiles, std::regex("image source=\"([^\"]+)\"")));
            std::ofstream(folder + tiles[1].str(), std::ios::binary)
                << readText(std::string(PLAYTHROUGH_MAPS_DIR) + "/" + tiles[1].str());
        }
        const std::string seed = resources.path() + "/Game-Assets/db/zorvanta-db.sqlite";
        std::ofstream(seed, std::ios::binary)
            << readText(std::string(PLAYTHROUGH_BUNDLE_DIR) + "/Game-Assets/db/zorvanta-db.sqlite");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(seed.c_str(), &db), SQLITE_OK);
        std::string sql = "delete from Levels;";
        int id = 0;
        for (const OwnLevel& level : levels) {
            ++id;
            sql += "insert into Levels (entityId, name, code, type, jsonFile, sequence) values (" +
                   std::to_string(id) + ", 'Level " + std::to_string(id) + "', '" + level.code + "', '" + level.type +
                   "', '" + level.map + "', " + std::to_string(id) + ");";
        }
        char* error = nullptr;
        const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(result, SQLITE_OK) << message;
    }

    // The four sandboxes as levels 1 to 4.
    void sandboxes() { sandboxes({"", "", "", "", ""}); }
    void sandboxes(const OwnLevel& changed) {
        std::vector<OwnLevel> levels = {{"B001", "BRIDGE", "bridge-001.tmx", "", ""},
                                        {"F001", "FIRE_WATER", "fire-water-001.tmx", "", ""},
                                        {"B007", "BRIDGE", "bridge-007.tmx", "", ""},
                                        {"W001", "BALANCING", "balancing-001.tmx", "", ""}};
        for (OwnLevel& level : levels) {
            if (std::string(changed.code) == level.code) level = changed;
            // The tips files are written for the shipped levels they open;
            // on these test maps they would ask for moves the maps do not
            // offer (the shipped levels play with theirs, below).
            level.withoutTips = true;
        }
        ownLevels(levels);
    }

    apptest::TempFolder resources;
};

// The shipped levels, from the seed the program bootstraps: "sequence code
// type map" lines.
struct Listed {
    int sequence;
    std::string code;
    std::string type;
    std::string map;
};

std::vector<Listed> listLevels(const std::string& output) {
    std::vector<Listed> levels;
    const std::regex line(R"(^(\d+) (\S+) (BRIDGE|BALANCING|FIRE_WATER|\S+) (\S+\.tmx)( \(no map\))?$)");
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line)) levels.push_back({std::stoi(match[1]), match[2], match[3], match[4]});
    }
    return levels;
}

// Two workers, each a run of consecutive levels (of the --type among the
// extra options, when there is one: --count counts those); every level
// played must pass. Their outputs, one after the other.
std::string playInTwoWorkers(const std::vector<Listed>& listed, const std::vector<std::string>& extra,
                             const std::string& kept) {
    const auto typeOption = std::find(extra.begin(), extra.end(), "--type");
    const std::string type = typeOption != extra.end() && typeOption + 1 != extra.end() ? *(typeOption + 1) : "";
    std::vector<size_t> places;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (type.empty() || listed[i].type == type) places.push_back(i + 1);
    }
    const size_t levels = places.size();
    const size_t half = (levels + 1) / 2;
    ProgramResult runs[2];
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        const size_t count = w == 0 ? half : levels - half;
        if (count == 0) continue;
        const size_t from = places[w == 0 ? 0 : half];
        std::vector<std::string> arguments = {"--from", std::to_string(from), "--count", std::to_string(count),
                                              "--out", kept};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        workers.emplace_back([&runs, w, arguments] {
            apptest::TempFolder home;
            runs[w].status = apptest::runProgram(ORRINVALE_PLAYTHROUGH_PROGRAM, arguments, home.path(), &runs[w].output);
        });
    }
    for (std::thread& worker : workers) worker.join();
    std::string outputs;
    for (const ProgramResult& run : runs) {
        if (run.status == -1 && run.output.empty()) continue;
        outputs += run.output;
        for (const std::string& failure : linesStarting(run.output, "FAIL")) ADD_FAILURE() << failure;
        EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
        EXPECT_NE(run.output.find(" levels played, 0 failed"), std::string::npos);
        for (const std::string& skipped : linesStarting(run.output, "SKIP")) std::printf("%s\n", skipped.c_str());
    }
    return outputs;
}

// The whole catalogue is played on every device profile: a level's layout,
// what is in sight and where the touches land follow the screen's size and
// density, so a level won on the pad can be lost on a phone. Each profile is
// an entry of its own in CTest (tests/CMakeLists.txt), named after it.
class PlaythroughCatalogueTest : public PlaythroughTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string profile() const { return GetParam(); }
};

// Every level the game ships, played in sequence as a child would, in two
// processes side by side: a child who looks eight seconds before each move,
// the first on a lock screen too, while the game runs on. Its clocks, its
// check for a level that can no longer be won, its tips and its physics all
// see the wait: nothing may end the level meanwhile, every hint its tips
// file teaches must show before its move (and keep no touch from its piece),
// and a beam that came to rest tilted, its balloons at the top, must still
// take the weight that balances it.
TEST_P(PlaythroughCatalogueTest, EveryShippedLevelIsWonByAChildWhoLooksBeforeEachMoveAndStoredAsTheResultShows) {
    SCOPED_TRACE("on the " + profile() + " profile");
    const ProgramResult listing = play({"--list"});
    ASSERT_EQ(listing.status, 0) << listing.output;
    const std::vector<Listed> levels = listLevels(listing.output);
    ASSERT_FALSE(levels.empty()) << listing.output;
    playInTwoWorkers(levels, {"--device", profile(), "--think", "8"}, keptFolder(profile()));
}

// Every shipped fire level played with one pump fewer than its first fire
// takes: that fire burns on past the second in which a small rest goes out
// by itself, so the player never passes it. The rest of the water is then
// pumped into the ball at the nozzle and never thrown: the level ends lost
// when that ball cannot put the fire out (stored as a loss, like every
// loss), and waits for the throw, unended, when it can.
TEST_P(PlaythroughCatalogueTest, EveryShippedFireLevelIsNotWonWithOnePumpFewerPerFire) {
    SCOPED_TRACE("on the " + profile() + " profile");
    const ProgramResult listing = play({"--list"});
    ASSERT_EQ(listing.status, 0) << listing.output;
    const std::vector<Listed> levels = listLevels(listing.output);
    std::vector<std::string> arguments = {"--device", profile(), "--type", "FIRE_WATER"};
    std::vector<std::string> fires;
    for (const Listed& level : levels) {
        if (level.type != "FIRE_WATER") continue;
        fires.push_back(level.code);
        arguments.insert(arguments.end(), {"--lose", level.code + "=pump"});
    }
    ASSERT_FALSE(fires.empty()) << listing.output;
    const std::string output = playInTwoWorkers(levels, arguments, keptFolder(profile() + "/one-pump-fewer"));
    for (const std::string& code : fires) {
        SCOPED_TRACE(code);
        const std::string burnedOn = "; the fire of \\d+ burned on at \\d+ after \\d+ pumps? of \\d+";
        EXPECT_TRUE(std::regex_search(
            output, std::regex("PASS " + code + ": ((WaterExhausted|PowerExhausted), [^\n]*" + burnedOn +
                               "|Aborted, [^\n]*" + burnedOn + "; the ball of \\d+ at the nozzle could still put it out)\n")))
            << output;
    }
}

// Every shipped level played once per wrong move it allows, that move first
// (a wrong block dropped on the gap or joined, a cut in the wrong place, a
// wrong weight or balloon hung and lifted off again, a pump too many or too
// few), the child looking 3 s before each move: each play is won, or ends lost by itself within 30 s of the mistake with the
// result a loss gets. A play left stuck fails naming the level, the mistake
// and the profile; one lost while the player still saw a way to fill the
// gap fails too.
TEST_P(PlaythroughCatalogueTest, EveryShippedLevelIsWonOrEndsLostByItselfAfterAMistake) {
    SCOPED_TRACE("on the " + profile() + " profile");
    const ProgramResult listing = play({"--list"});
    ASSERT_EQ(listing.status, 0) << listing.output;
    const std::vector<Listed> levels = listLevels(listing.output);
    ASSERT_FALSE(levels.empty()) << listing.output;
    const std::string output =
        playInTwoWorkers(levels, {"--device", profile(), "--think", "3", "--mistake"}, keptFolder(profile() + "/mistakes"));
    // Both ends are seen: a mistake the level forgives, and one it ends.
    EXPECT_TRUE(std::regex_search(output, std::regex("PASS \\S+: Win, [^\n]*; after wrong-")));
    EXPECT_TRUE(std::regex_search(output, std::regex("PASS \\S+: (PowerExhausted|WaterExhausted), [^\n]*; after ")));
}

// The codes of the levels played, in the order their lines came.
std::vector<std::string> playedCodes(const std::string& output) {
    std::vector<std::string> codes;
    const std::regex line(R"(^(PASS|FAIL) (\S+): \S+, \d+ steps)");
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (std::regex_search(text, match, line)) codes.push_back(match[2]);
    }
    return codes;
}

// Every level whose map names a tips file, played by a child who does what
// each hint shows, when it shows (a tap where the hand's fingertip presses,
// a drag from where it picks up to where it lets go), and plays on as usual
// once no hint leads: each must be won, each hint pressing where a touch
// takes the piece its move takes. Without other choice options the run
// plays those levels and no other. One process: they are a third of the
// catalogue, and a child's eight seconds cost frames, not time.
TEST_P(PlaythroughCatalogueTest, EveryShippedLevelWithTipsIsWonByAChildWhoFollowsItsHints) {
    SCOPED_TRACE("on the " + profile() + " profile");
    const ProgramResult listing = play({"--list"});
    ASSERT_EQ(listing.status, 0) << listing.output;
    std::vector<std::string> withTips;
    for (const Listed& level : listLevels(listing.output)) {
        const std::string map = readText(std::string(PLAYTHROUGH_BUNDLE_DIR) + kLevelsFolder + level.map);
        if (std::regex_search(map, std::regex("<property name=\"onboarding\" value=\"[^\"]+\"/>"))) {
            withTips.push_back(level.code);
        }
    }
    ASSERT_FALSE(withTips.empty()) << listing.output;
    const ProgramResult run = play({"--device", profile(), "--think", "8", "--follow-hints", "--out",
                                    keptFolder(profile() + "/following-hints")});
    for (const std::string& failure : linesStarting(run.output, "FAIL")) ADD_FAILURE() << failure;
    EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_EQ(playedCodes(run.output), withTips);
    EXPECT_NE(run.output.find(std::to_string(withTips.size()) + " levels played, 0 failed"), std::string::npos);
    // Each won by following its hints, not by the child's own plan alone.
    for (const std::string& passed : linesStarting(run.output, "PASS")) {
        std::smatch moves;
        EXPECT_TRUE(std::regex_search(passed, moves, std::regex("; (\\d+) moves as the hints showed$")) &&
                    std::stoi(moves[1].str()) >= 1)
            << passed;
    }
}

// Test names take no hyphen: "phone-hd" is named phone_hd.
std::string profileName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Profiles, PlaythroughCatalogueTest, ::testing::Values("phone", "phone-hd", "pad", "pad-hd"),
                         profileName);

// The levels with tips played once per wrong move each allows, that move
// first, by a child who then does what each hint shows: after the mistake
// every hint counts from what the level holds (a hint that shows a throw
// the shield gives back fails it) and shows again while its move is still
// to be made (a move the mistake made that did not stand, which the child
// then has to make on its own, fails it); each play is won, or ends lost by
// itself within 30 s of the mistake. On the smallest and the largest
// screen, one process each (its own CTest entry).
class PlaythroughHintsAfterAMistakeTest : public PlaythroughCatalogueTest {};

TEST_P(PlaythroughHintsAfterAMistakeTest, EveryShippedLevelWithTipsIsWonOrEndsLostByItselfByAChildWhoFollowsItsHintsAfterAMistake) {
    SCOPED_TRACE("on the " + profile() + " profile");
    const ProgramResult run = play({"--device", profile(), "--think", "8", "--follow-hints", "--mistake", "--out",
                                    keptFolder(profile() + "/hints-after-a-mistake")});
    for (const std::string& failure : linesStarting(run.output, "FAIL")) ADD_FAILURE() << failure;
    EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\n\\d+ levels played, 0 failed\\n"))) << run.output;
    // Hints followed after a mistake the level forgives: the hang the
    // balances' tips show again once the wrong weight is off.
    EXPECT_TRUE(std::regex_search(
        run.output, std::regex("PASS \\S+: Win, [^\\n]*; after wrong-weight [^\\n]*; [1-9]\\d* moves as the hints showed\\n")))
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Profiles, PlaythroughHintsAfterAMistakeTest, ::testing::Values("phone", "pad-hd"), profileName);

// After a wrong weight hung and lifted off again (KG-BAL-01, fourth in the
// sequence), the first balance's hint shows the weight that balances the
// beam once more, and the child who follows it wins. Its hint used to end
// with the wrong hang, the next (a weight off) with the lifting, and the
// child was left to find the balance alone.
TEST_F(PlaythroughTest, AHintAfterAMistakeStillShowsTheMoveItTeachesAndLeadsToTheWin) {
    const ProgramResult run =
        play({"--device", "phone", "--from", "4", "--count", "1", "--think", "8", "--follow-hints", "--mistake"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.output,
                                  std::regex("PASS KG-BAL-01: Win, [^\\n]*; after wrong-weight \\(hung the 2 on the \\w+ "
                                             "chain, then lifted it off\\); 1 moves as the hints showed\\n")))
        << run.output;
}

// The fire-and-water levels again, as the fire-and-water edition plays them
// (its own backgrounds, player and star limits), on the default profile.
TEST_F(PlaythroughTest, EveryShippedFireLevelIsWonAsTheFireAndWaterEditionPlaysIt) {
    const ProgramResult listing = play({"--list"});
    ASSERT_EQ(listing.status, 0) << listing.output;
    const std::vector<Listed> levels = listLevels(listing.output);
    ASSERT_TRUE(std::any_of(levels.begin(), levels.end(), [](const Listed& l) { return l.type == "FIRE_WATER"; }))
        << listing.output;
    playInTwoWorkers(levels, {"--type", "FIRE_WATER", "--bundle-id", kFireWaterEdition},
                     keptFolder("fire-water-edition"));
}


// A frame limit would cut plays short without a verdict: each level has its
// own budget instead.
TEST_F(PlaythroughTest, AFrameLimitIsRefusedInFavourOfTheBudget) {
    const ProgramResult run = play({"--frames", "10", "--list"});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--frames does not apply"), std::string::npos) << run.output;
    EXPECT_TRUE(linesStarting(run.output, "1").empty()) << "listed the levels: " << run.output;
}

TEST_F(PlaythroughTest, AMapWithAGapNoBlockCanFillFailsNamingItsLevelAndKeepsItsTouchesAndScreen) {
    // The sandbox bridge's gap of 4 made one of 40: its blocks and powers cannot reach it.
    sandboxes({"B001", "BRIDGE", "bridge-001.tmx", "name=\"distance\" value=\"4\"", "name=\"distance\" value=\"40\""});
    if (HasFatalFailure()) return;
    const std::string kept = keptFolder("broken-map");
    const ProgramResult run = play({"--from", "1", "--count", "1", "--budget", "2400", "--resources", resources.path(), "--out",
                          kept});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::vector<std::string> failures = linesStarting(run.output, "FAIL");
    ASSERT_FALSE(failures.empty()) << run.output;
    EXPECT_EQ(failures.front().rfind("FAIL B001: ", 0), 0u) << failures.front();
    EXPECT_FALSE(readText(kept + "/B001.touches").empty());
    apptest::Picture last;
    EXPECT_TRUE(apptest::loadPicture(kept + "/B001.png", &last));
}

TEST_F(PlaythroughTest, ALevelTheGameRefusesFailsByNameAndTheNextIsStillPlayed) {
    // The sandbox bridge without its finish: the game leaves it at its load.
    sandboxes({"B001", "BRIDGE", "bridge-001.tmx", "name=\"finishPosition\"", "name=\"nowhere\""});
    if (HasFatalFailure()) return;
    const ProgramResult run = play({"--from", "1", "--count", "2", "--resources", resources.path()});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::vector<std::string> failures = linesStarting(run.output, "FAIL");
    EXPECT_EQ(std::count_if(failures.begin(), failures.end(),
                            [](const std::string& line) {
                                return line.rfind("FAIL B001: the game refused the level when it loaded",
                                                  0) == 0;
                            }),
              1)
        << run.output;
    const std::vector<std::string> passed = linesStarting(run.output, "PASS");
    ASSERT_EQ(passed.size(), 1u) << run.output;
    EXPECT_EQ(passed.front().rfind("PASS F001: Win", 0), 0u) << passed.front();
    EXPECT_NE(run.output.find("2 levels played, 1 failed"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
}

TEST_F(PlaythroughTest, ALevelIsPlayedWithTheSameTouchesOnEveryRun) {
    sandboxes();
    if (HasFatalFailure()) return;
    // A bridge and a fire-and-water level (whose groups sway by the random seam), twice.
    std::string logs[2][2];
    for (auto& run : logs) {
        apptest::TempFolder out;
        const ProgramResult result =
            play({"--from", "1", "--count", "2", "--resources", resources.path(), "--out", out.path()});
        ASSERT_EQ(result.status, 0) << result.output;
        ASSERT_EQ(linesStarting(result.output, "PASS").size(), 2u) << result.output;
        run[0] = readText(out.path() + "/B001.touches");
        run[1] = readText(out.path() + "/F001.touches");
    }
    for (int level = 0; level < 2; ++level) {
        SCOPED_TRACE(level);
        EXPECT_GT(std::count(logs[0][level].begin(), logs[0][level].end(), '\n'), 10);
        EXPECT_EQ(logs[0][level], logs[1][level]);
    }
}

// A run that cannot keep what it is asked to keep says so: an empty folder
// is refused before anything is played (it once made a run drop its maps
// and its touch logs and pass), so is an output folder that cannot be made,
// and a touch log or last screen that cannot be written fails its level by
// name.
TEST_F(PlaythroughTest, ARunThatCannotKeepItsTouchLogsOrReadItsMapsFailsInsteadOfPassingWithout) {
    for (const char* option : {"--out", "--resources"}) {
        SCOPED_TRACE(option);
        const ProgramResult run = play({"--from", "1", "--count", "1", option, ""});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("argument 6 (after " + std::string(option) + ") is empty"), std::string::npos)
            << run.output;
        EXPECT_TRUE(linesStarting(run.output, "PASS").empty()) << run.output;
    }
    // The sandbox bridge without its finish, which the game refuses (a
    // failed play keeps its last screen), and the fire level, won.
    sandboxes({"B001", "BRIDGE", "bridge-001.tmx", "name=\"finishPosition\"", "name=\"nowhere\""});
    if (HasFatalFailure()) return;
    // A folder inside a file: it cannot be made, and nothing is played.
    const std::string file = resources.path() + "/a-file";
    std::ofstream(file) << "not a folder";
    const ProgramResult refused =
        play({"--from", "1", "--count", "2", "--resources", resources.path(), "--out", file + "/out"});
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("--out " + file + "/out cannot be made: Not a directory"), std::string::npos)
        << refused.output;
    EXPECT_TRUE(linesStarting(refused.output, "FAIL").empty()) << refused.output;
    // Folders stand where the level's screen and touch log would be written.
    const std::string out = resources.path() + "/out";
    std::filesystem::create_directories(out + "/B001.png");
    std::filesystem::create_directories(out + "/F001.touches");
    const ProgramResult run =
        play({"--from", "1", "--count", "2", "--resources", resources.path(), "--out", out});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("FAIL B001: its last screen could not be written to " + out + "/B001.png\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("FAIL F001: its touch log could not be written to " + out + "/F001.touches\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(linesStarting(run.output, "PASS").empty()) << run.output;
}

TEST_F(PlaythroughTest, AStoreThatGetsTheStepsOrTheStatusWrongFailsNamingTheLevelAndTheRow) {
    struct Case {
        const char* fault;
        const char* expected;
    } cases[] = {
        {"extra-step", R"(FAIL B001: StudentLevelAttempts row \d+: \d+ steps, the moves made count \d+)"},
        {"wrong-status", R"(FAIL B001: StudentLevelAttempts row \d+: status "FAILED", expected "COMPLETED")"},
    };
    sandboxes();
    if (HasFatalFailure()) return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const ProgramResult run =
            play({"--from", "1", "--count", "1", "--store-fault", c.fault, "--resources", resources.path()});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(std::regex_search(run.output, std::regex(c.expected))) << run.output;
    }
}

TEST_F(PlaythroughTest, PlaysLostOnPurposeStoreFailedWithNoStarsAndTheirEndReason) {
    // A dispenser of 3 empties after a few throws. The bridge sandbox's weight
    // and balloon wait past its gap, where wasting the blocks leaves them; the
    // level would not count itself out of material with them, so this copy of
    // the sandbox goes without them (they are the last objects of its group).
    const std::string bridge = readText(std::string(PLAYTHROUGH_MAPS_DIR) + "/bridge-001.tmx");
    const size_t weights = bridge.find("  <object type=\"weight\"");
    const size_t groupEnd = bridge.find(" </objectgroup>", weights);
    ASSERT_NE(weights, std::string::npos);
    ASSERT_NE(groupEnd, std::string::npos);
    // Wasting the blocks on purpose is no play the first bridge's tips
    // allow, so this copy goes without them too.
    ownLevels({{"B001", "BRIDGE", "bridge-001.tmx", bridge.substr(weights, groupEnd - weights), "", true},
               {"F001", "FIRE_WATER", "fire-water-001.tmx", "name=\"maximumFactoryCapacity\" value=\"40\"",
                "name=\"maximumFactoryCapacity\" value=\"3\""},
               {"B007", "BRIDGE", "bridge-007.tmx", "", ""},
               {"W001", "BALANCING", "balancing-001.tmx", "", ""}});
    if (HasFatalFailure()) return;
    // Each "PASS" means the checks held for a loss: one "FAILED" attempt of
    // 0 stars, the "Level Played" text of the end reason, and the result
    // moving on to the same level. The three are lost in one run, one after
    // another (each level finds the ones before it on record as won).
    struct Case {
        const char* lose;
        const char* passed;
    } cases[] = {
        {"B001=material", "PASS B001: PowerExhausted"},
        {"F001=water", "PASS F001: WaterExhausted"},
        {"B007=lock", "PASS B007: FailedLockScreen"},
    };
    std::vector<std::string> arguments = {"--from", "1", "--count", "3", "--resources", resources.path()};
    for (const Case& c : cases) arguments.insert(arguments.end(), {"--lose", c.lose});
    const ProgramResult run = play(arguments);
    EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    EXPECT_NE(run.output.find("3 levels played, 0 failed"), std::string::npos) << run.output;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lose);
        EXPECT_NE(run.output.find(c.passed), std::string::npos);
    }
}

// With --think the child looks before each move while the level's tips
// show their hints. Tips files of the test's own stand in for the bundle's:
// glue's tap and join held back behind a power-up no glue level has, so
// their hints never show; the friendly numbers' triangle hint holding the
// factory, so the tap that follows the slide reaches nothing. Each fails
// its level naming the file and the move; the shipped files pass.
TEST_F(PlaythroughTest, AHintThatNeverShowsOrKeepsATouchFromItsPieceFailsItsLevelNamingTheTipsFile) {
    std::string folder = tipsFolderIn(resources.path());
    const std::string tap = R"({"type": "TapBlockFactory", "repeatAfter": 1})";
    const std::string join =
        R"({"type": "DragDropBlock", "stopNotification": "block_joined", "dragNodeTag": 1, "dropNodeTag": 1})";
    std::ofstream(folder + "/glue.json")
        << R"({"AfterStart": [{"type": "CollectPowerUp", "startNotification": "player_powerup_collision",
                               "power_up_tag": 17}, )"
        << tap << ", " << join << "]}";
    std::ofstream(folder + "/friendly-numbers.json")
        << R"({"AfterStart": [{"type": "EnableTouchesOnBlockFactory", "isTouchEnabled": false},
                              {"type": "DragTriangle", "repeatAfter": 1},
                              {"type": "EnableTouchesOnBlockFactory", "isTouchEnabled": true}]})";
    struct Case {
        const char* from; // KG-ADD-05 (glue), 2-FRN-01 (friendly numbers)
        const char* think;
        std::vector<std::string> failures;
    } cases[] = {
        {"11", "8",
         {"FAIL KG-ADD-05: the hint of glue.tips for a tap on the factory never showed",
          "FAIL KG-ADD-05: the hint of glue.tips for a join never showed"}},
        // A short look: the tip holds the factory for 3 s after the slide.
        {"27", "1",
         {"FAIL 2-FRN-01: a tap on the factory reached nothing while friendly-numbers.tips ran its hint for a "
          "slide of the triangle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const ProgramResult run = play({"--from", c.from, "--count", "1", "--think", c.think, "--resources", resources.path()});
        EXPECT_EQ(run.status, 1) << run.output;
        std::vector<std::string> failures;
        for (const std::string& line : linesStarting(run.output, "FAIL")) {
            if (line.find(" steps (par ") == std::string::npos) failures.push_back(line);
        }
        EXPECT_EQ(failures, c.failures) << run.output;
        // The bundle's own files.
        const ProgramResult shipped = play({"--from", c.from, "--count", "1", "--think", c.think});
        EXPECT_EQ(shipped.status, 0) << shipped.output;
        EXPECT_EQ(linesStarting(shipped.output, "PASS").size(), 1u) << shipped.output;
    }
}

// A child who follows the hints (--follow-hints) fails a level whose hint
// presses where no touch takes the piece its move takes, or whose moves
// lose the level, naming the tips file, the tip and what lay under the
// fingertip; tips files and a map of the test's own stand in for the
// bundle's. The friendly numbers' triangle hint shown a second time, once
// the first has locked the triangle at the friendly split it shows: its
// hand, with nowhere to carry it, taps a triangle that takes no touch. The bridge sandbox made tight (the
// factory makes 1s, one glue and no scissors for a gap of 4: a loose 3
// glued to a made 1), its loose blocks laid in sight past the gap, under a
// first bridge's tip that joins two loose blocks: the glue goes on a join
// no gap takes, and the level is lost. The child who makes its own moves
// wins it.
TEST_F(PlaythroughTest, AHintThatPressesOnNothingOrWhoseMovesLoseFailsItsLevelNamingTheTipsFileAndTheTip) {
    const std::string bridge = readText(std::string(PLAYTHROUGH_MAPS_DIR) + "/bridge-001.tmx");
    const size_t weights = bridge.find("  <object type=\"weight\"");
    const size_t groupEnd = bridge.find(" </objectgroup>", weights);
    ASSERT_NE(weights, std::string::npos);
    ASSERT_NE(groupEnd, std::string::npos);
    OwnLevel tight{"B001", "BRIDGE", "bridge-001.tmx", bridge.substr(weights, groupEnd - weights), ""};
    tight.more = {{"name=\"blockSize\" value=\"3,5\"", "name=\"blockSize\" value=\"1\""},
                  {"name=\"slicePower\" value=\"3\"", "name=\"slicePower\" value=\"0\""},
                  {"name=\"joinPower\" value=\"2\"", "name=\"joinPower\" value=\"1\""},
                  {"<object type=\"block\" x=\"384\"", "<object type=\"block\" x=\"1216\""},
                  {"<object type=\"block\" x=\"512\"", "<object type=\"block\" x=\"1344\""},
                  {"<object type=\"block\" x=\"640\"", "<object type=\"block\" x=\"1472\""}};
    ownLevels({tight});
    if (HasFatalFailure()) return;
    std::string folder = tipsFolderIn(resources.path());
    std::ofstream(folder + "/first-bridge.json")
        << R"({"AfterStart": [{"type": "DragDropBlock", "stopNotification": "block_joined", "dragNodeTag": 1,
                               "dropNodeTag": 1, "repeatAfter": 1}]})";
    const ProgramResult lost = play({"--think", "1", "--follow-hints", "--resources", resources.path()});
    EXPECT_EQ(lost.status, 1) << lost.output;
    EXPECT_TRUE(std::regex_search(
        lost.output, std::regex("FAIL B001: following the hints of first-bridge.tips lost the level \\(PowerExhausted\\): "
                                "the last hint followed, its tip 1 \\(DragDropBlock\\), showed a drag of the block \\d "
                                "onto the block \\d on the pad profile\n")))
        << lost.output;
    const ProgramResult won = play({"--think", "1", "--resources", resources.path()});
    EXPECT_EQ(won.status, 0) << won.output;
    EXPECT_NE(won.output.find("PASS B001: Win"), std::string::npos) << won.output;

    // The shipped catalogue, under the test's own triangle tips.
    apptest::TempFolder tips;
    folder = tipsFolderIn(tips.path());
    std::ofstream(folder + "/friendly-numbers.json")
        << R"({"AfterStart": [{"type": "DragTriangle", "repeatAfter": 1}, {"type": "DragTriangle", "repeatAfter": 1}]})";
    const ProgramResult locked =
        play({"--from", "27", "--count", "1", "--think", "8", "--follow-hints", "--resources", tips.path()});
    EXPECT_EQ(locked.status, 1) << locked.output;
    EXPECT_TRUE(std::regex_search(
        locked.output, std::regex("FAIL 2-FRN-01: the hint of friendly-numbers.tips, its tip 2 \\(DragTriangle\\), taps "
                                  "where nothing takes the touch: under the fingertip lies the triangle on the pad "
                                  "profile\n")))
        << locked.output;
}

// A child who looks only three or four seconds before a move, then waits
// for the hint and does what it shows, wins the shipped levels of the
// scissors, the first bridge and the glue: it takes no stroke the hint made
// while the child was busy with its own move (a press first seen halfway
// through a carry), no scissors' line before it runs down the block, and
// the hint it waited for counts as shown.
TEST_F(PlaythroughTest, AChildWhoLooksOnlyAFewSecondsStillWinsByDoingWhatEachHintShows) {
    for (const char* think : {"3", "4"}) {
        for (const char* code : {"KG-ADD-03", "1-BND-01", "KG-ADD-05"}) {
            SCOPED_TRACE(std::string(code) + " after a look of " + think + " s");
            const ProgramResult run = play({"--device", "phone", "--think", think, "--follow-hints", "--replay", code});
            EXPECT_EQ(run.status, 0) << run.output;
            std::smatch passed;
            ASSERT_TRUE(std::regex_search(run.output, passed,
                                          std::regex(std::string("PASS ") + code +
                                                     ": Win, [^\n]*; (\\d+) moves as the hints showed\n")))
                << run.output;
            EXPECT_GE(std::stoi(passed[1].str()), 1);
        }
    }
}

// The friendly sandbox's gap made as wide as a gap may be (32 units, a unit
// a tile), its triangle near the far end: standing before it, the player
// sees the view centred on the gap, the triangle and its right part far
// past the window's right edge. The blocks (20 and 12) make the split
// 20/12, so the first move slides the triangle from 29 towards 20, and the
// level can be won (it does not end by itself meanwhile).
OwnLevel wideTriangleGap() {
    OwnLevel level{"B007", "BRIDGE", "bridge-007.tmx", "<polyline points=\"0,0 960,0\"/>",
                   "<polyline points=\"0,0 2048,0\"/>", true};
    level.more = {
        {"<object x=\"768\" y=\"1088\">", "<object x=\"384\" y=\"1088\">"},
        {"name=\"left ground\" x=\"0\" y=\"1088\" width=\"768\"",
         "name=\"left ground\" x=\"0\" y=\"1088\" width=\"384\""},
        {"name=\"distance\" value=\"15\"", "name=\"distance\" value=\"32\""},
        {"name=\"left_distance\" value=\"8\"", "name=\"left_distance\" value=\"29\""},
        {"name=\"right ground\" x=\"1728\" y=\"1088\" width=\"832\"",
         "name=\"right ground\" x=\"2432\" y=\"1088\" width=\"128\""},
        {"name=\"finishPosition\" x=\"2304\"", "name=\"finishPosition\" x=\"2432\""},
        {"<property name=\"maxBlockSize\" value=\"15\"/>", "<property name=\"maxBlockSize\" value=\"20\"/>"},
        {"<property name=\"value\" value=\"10\"/>", "<property name=\"value\" value=\"20\"/>"},
        {"<property name=\"value\" value=\"5\"/>", "<property name=\"value\" value=\"12\"/>"}};
    return level;
}

// A finger touches only the window: a move that needs a touch past it fails
// the level by name (the play once slid the triangle past the edge and won),
// and the game is handed no touch outside the window.
TEST_F(PlaythroughTest, AMoveThatNeedsATouchOutsideTheWindowFailsItsLevelAndTheGameGetsNoSuchTouch) {
    ownLevels({wideTriangleGap()});
    if (HasFatalFailure()) return;
    const std::string kept = keptFolder("outside-the-window");
    const ProgramResult run = play({"--device", "phone", "--from", "1", "--count", "1", "--resources", resources.path(),
                                    "--out", kept});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(
        std::regex_search(run.output, std::regex("FAIL B007: the move sliding the triangle from 29 to \\d+ "
                                                 "needs a touch at -?\\d+,-?\\d+ outside the window on the "
                                                 "phone profile\n")))
        << run.output;
    // "FRAME down|move|up|cancel X Y" in view pixels of the phone's 480 x 320.
    std::istringstream log(readText(kept + "/B007.touches"));
    int refused = 0;
    for (std::string line; std::getline(log, line);) {
        std::smatch touch;
        if (!std::regex_match(line, touch, std::regex(R"(\d+ (down|move|up|cancel|outside) (-?[\d.]+) (-?[\d.]+))"))) continue;
        const double x = std::stod(touch[2]);
        const double y = std::stod(touch[3]);
        const bool inside = x >= 0 && y >= 0 && x < 480 && y < 320;
        if (touch[1] == "outside") ++refused;
        EXPECT_EQ(inside, touch[1] != "outside") << line;
    }
    EXPECT_GT(refused, 0);
}

// At each pause of a child who looks first (--think), the numbers it needs
// must lie whole in the window, uncovered, and read at least 3:1 against
// what lies under them. Without --think no pause looks. Each fault comes
// from the test's own files, not from the shipped art: the wide gap's far
// part past the window's edge; the sandbox bridge's tips file replaced by
// one that draws the pieces beneath the level's background; the weight of
// 3's box replaced by a pale one under its white number.
TEST_F(PlaythroughTest, TheNumberCheckAtEachPauseNamesANumberOutsideTheWindowCoveredOrFaint) {
    ownLevels({wideTriangleGap(),
               {"B001", "BRIDGE", "bridge-001.tmx", "", ""},
               {"W001", "BALANCING", "balancing-001.tmx", "", "", true}});
    if (HasFatalFailure()) return;
    std::string tips = tipsFolderIn(resources.path());
    std::ofstream(tips + "/first-bridge.json")
        << R"({"AfterStart": [{"type": "ChangeZOrderOfUserInputObjects", "zOrder": -20}]})";
    const std::string boxes = resources.path() + "/Game-Assets/image/zorvanta/levelObjects";
    ::mkdir(boxes.c_str(), 0755);
    const fixtures::Bytes pale = fixtures::encodeRgbaPng(64, 64, fixtures::Bytes(64 * 64 * 4, 235));
    std::ofstream(boxes + "/box3.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(pale.data()), static_cast<std::streamsize>(pale.size()));
    const char* const faults[] = {
        "FAIL B007: the moving triangle's right 3 lies outside the window, past its right edge on the phone "
        "profile\n",
        "FAIL B001: the block's \\d+ is covered by [^\n]+ \\(\\d+ % of it hidden\\) on the phone profile\n",
        "FAIL W001: the weight's 3 reads [0-2]\\.\\d+:1 against what lies under it, under 3.0:1 on the phone "
        "profile\n",
    };
    for (bool looks : {true, false}) {
        SCOPED_TRACE(looks ? "looking first" : "not looking");
        std::vector<std::string> arguments = {"--device", "phone", "--from", "1", "--count", "3",
                                              "--budget", "3000", "--resources", resources.path()};
        if (looks) arguments.insert(arguments.end(), {"--think", "1"});
        const ProgramResult run = play(arguments);
        for (const char* fault : faults) {
            EXPECT_EQ(std::regex_search(run.output, std::regex(fault)), looks)
                << (looks ? "not seen: " : "seen without --think: ") << fault << "\n"
                << run.output;
        }
    }
}

} // namespace playthroughtest
