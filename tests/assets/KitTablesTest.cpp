// The kit tests' shared reading of the manifest's tables and the search
// paths the launch sets for each screen.

#include "tests/assets/KitTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds hand-written lines to kit::parseManifestLine and frame sizes to kit::searchPathsFor, and
// compares the results with tables of expected ones. The line tests keep the parser's outcomes
// apart: an entry, a line to skip (false with no error) and a malformed line (false with an
// error). The last test also runs the device profiles through the same size rule.
TEST(ManifestLine, SplitsIntoTheEntryAndWhoAsks) {
    struct Case {
        const char* line;
        size_t entryFields;
        std::vector<std::string> fields;
        const char* who;
    };
    // A quoted field may hold blanks or be empty: the pair of quotes in the last row still counts
    // as one field. Carriage returns count as blanks, so "Home\r" gives "Home".
    const Case cases[] = {
        {"Assets/a.png   Home::init", 1, {"Assets/a.png"}, "Home::init"},
        {"\"Game-Assets/music/01 - A tune.mp3\"  LevelPickerScene and Home music", 1,
         {"Game-Assets/music/01 - A tune.mp3"}, "LevelPickerScene and Home music"},
        {"\t\"equal to\"\tBlock join voice  ", 1, {"equal to"}, "Block join voice"},
        {"bat/bat animation up_down_0   FlyingBat idle", 3, {"bat/bat", "animation", "up_down_0"}, "FlyingBat idle"},
        {"a.png Home\r", 1, {"a.png"}, "Home"},
        {"\"\" Home", 1, {""}, "Home"},
    };
    for (const Case& c : cases) {
        kit::ManifestEntry entry;
        std::string error;
        ASSERT_TRUE(kit::parseManifestLine(c.line, c.entryFields, &entry, &error)) << c.line << ": " << error;
        EXPECT_EQ(entry.fields, c.fields) << c.line;
        EXPECT_EQ(entry.who, c.who) << c.line;
        // The raw line is kept whole, with its quotes, tabs and trailing blanks.
        EXPECT_EQ(entry.line, c.line);
    }
}

TEST(ManifestLine, SkipsCommentsAndBlanksAndNamesTheFaultOfABrokenLine) {
    struct Case {
        const char* line;
        size_t entryFields;
        const char* fault; // empty: a line without an entry
    };
    // '#' is looked for before quotes, so the open quote in the first comment is no fault.
    const Case cases[] = {
        {"", 1, ""},
        {" \t \r", 1, ""},
        {"# a comment \"with a quote", 1, ""},
        {"   # an indented comment", 3, ""},
        {"Assets/a.png", 1, "not who asks"},
        {"\"Assets/a b.png\"   ", 1, "not who asks"},
        {"\"Assets/a b.png  Home::init", 1, "quote is not closed"},
        {"bat/bat animation", 3, "2 of its 3 fields"},
    };
    for (const Case& c : cases) {
        kit::ManifestEntry entry;
        std::string error;
        EXPECT_FALSE(kit::parseManifestLine(c.line, c.entryFields, &entry, &error)) << c.line;
        if (*c.fault == '\0') EXPECT_EQ(error, "") << c.line;
        else EXPECT_NE(error.find(c.fault), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(LaunchSearchPaths, FollowTheFrameSize) {
    const std::vector<std::string> all = {"ipadhd", "ipad", "iphone5hd", "iphonehd", "iphone", "hd"};
    struct Case {
        int width, height;
        size_t firstTag;
    };
    // One side is enough to match: 1366x1024 counts as 1024. 2047x1535 just misses the 2048 limit,
    // matches no other size and falls to the last three tags.
    const Case cases[] = {
        {2048, 1536, 0}, {1536, 2048, 0}, {2732, 2048, 0}, {2047, 1535, 3}, {1024, 768, 1}, {1366, 1024, 1},
        {1136, 640, 2},  {1704, 960, 2},  {1334, 750, 3},  {480, 320, 3},   {0, 0, 3},
    };
    for (const Case& c : cases) {
        // A firstTag of 2 drops two tags, so 1136x640 expects the list from "iphone5hd" on.
        const std::vector<std::string> expected(all.begin() + static_cast<std::ptrdiff_t>(c.firstTag), all.end());
        EXPECT_EQ(kit::searchPathsFor(c.width, c.height), expected) << c.width << "x" << c.height;
    }
    // Every profile of the desktop build gets its own list, and the pad-HD one looks for the 2x pictures first.
    const std::vector<kit::ProfileSearchPaths> profiles = kit::searchPathsOfEveryProfile();
    ASSERT_FALSE(profiles.empty());
    bool padHd = false;
    for (const auto& [profile, searchPaths] : profiles) {
        ASSERT_FALSE(searchPaths.empty()) << profile;
        padHd = padHd || (profile == "pad-hd" && searchPaths.front() == "ipadhd");
    }
    EXPECT_TRUE(padHd);
}

} // namespace
