// The game's program started off-screen on each device profile, as
// scripts/play starts it, in per-user folders of its own.

#include "engine/foundation/Types.h"
#include "game/screens/Home.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/FileText.h"
#include "tests/support/GLContext.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/WindowCapture.h"
#include "tools/tilemap/TileMapWriter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using apptest::Picture;

engine::Color4B pixel(const Picture& picture, int x, int yFromTop) {
    const size_t at = (static_cast<size_t>(yFromTop) * picture.width + x) * 4;
    return engine::Color4B(picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2], 255);
}

int distance(const engine::Color4B& a, const engine::Color4B& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class OrrinvaleStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
    }

    // Runs the game in a fresh folder; the last screenshot is read back.
    int run(const std::vector<std::string>& arguments, std::string* output, Picture* last = nullptr,
            const std::vector<std::string>& environment = {}) {
        const int status =
            apptest::runProgram(ORRINVALE_PROGRAM, arguments, temp.path(), output, nullptr, environment);
        if (last) {
            EXPECT_TRUE(apptest::loadPicture(temp.path() + "/data/orrinvale/screenshots/last.png", last))
                << *output;
        }
        return status;
    }

    apptest::TempFolder temp;
};

// The id of a catalogue level's Levels row in the bundle's seed, which
// --level takes: a level added before it moves it on, its code stays.
int levelIdOf(const std::string& code) {
    const std::string seed = std::string(ORRINVALE_BUNDLE_DIR) + "/Game-Assets/db/zorvanta-db.sqlite";
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    int id = 0;
    if (sqlite3_open_v2(seed.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "select entityId from Levels where code = ?", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(statement, 1, code.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        id = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return id;
}

// Green pixels of the square of half side `half` around (x, y from the top),
// and how many of them lie left of x.
std::pair<int, int> greenAround(const Picture& picture, int x0, int y0, int half) {
    int green = 0, greenLeft = 0;
    for (int y = std::max(0, y0 - half); y < std::min(picture.height, y0 + half); ++y) {
        for (int x = std::max(0, x0 - half); x < std::min(picture.width, x0 + half); ++x) {
            const engine::Color4B p = pixel(picture, x, y);
            const bool isGreen = p.g > p.r + 30 && p.g > p.b + 30;
            green += isGreen;
            greenLeft += isGreen && x < x0;
        }
    }
    return {green, greenLeft};
}

TEST_F(OrrinvaleStartTest, EachProfileStartsOnTheHomeSceneWithItsDesignResolution) {
    struct Case {
        const char* device;
        int width, height;
        const char* design;
    };
    const Case cases[] = {
        {"pad", 1024, 768,
         "design size = 1024.000000 x 768.000000, content scale = 1.000000, search paths = ipad "},
        {"pad-hd", 2048, 1536,
         "design size = 1024.000000 x 768.000000, content scale = 2.000000, search paths = ipadhd "},
        {"phone-hd", 1136, 640,
         "design size = 1047.250000 x 590.000000, content scale = 1.084746, search paths = iphone5hd "},
        {"phone", 480, 320,
         "design size = 885.000000 x 590.000000, content scale = 0.542373, search paths = iphonehd "},
    };
    for (const Case& c : cases) {
        apptest::TempFolder folder;
        std::string output;
        const int status =
            apptest::runProgram(ORRINVALE_PROGRAM, {"--headless", "--frames", "30", "--device", c.device},
                                folder.path(), &output, nullptr, {"TZ=Europe/London"});
        ASSERT_EQ(status, 0) << c.device << ": " << output;
        EXPECT_NE(output.find(c.design), std::string::npos) << c.device << ": " << output;
        EXPECT_NE(output.find("Home screen built"), std::string::npos) << c.device << ": " << output;
        Picture last;
        ASSERT_TRUE(apptest::loadPicture(folder.path() + "/data/orrinvale/screenshots/last.png", &last))
            << output;
        EXPECT_EQ(last.width, c.width);
        EXPECT_EQ(last.height, c.height);
        // The green play button in the centre, as wide left as right.
        const auto play = greenAround(last, c.width / 2, c.height / 2, c.height / 8);
        EXPECT_GT(play.first, 400 * c.height / 320) << c.device;
        EXPECT_NEAR(play.second, play.first / 2, play.first / 4) << c.device;
        // The main character, blue, around the quarter line.
        const engine::Color4B quillBlue(0x3d, 0x7f, 0xd9, 255);
        const int quillX = c.width / 4;
        int blue = 0, left = c.width, right = 0;
        long long sumX = 0;
        for (int y = c.height / 3; y < c.height; ++y) {
            for (int x = 0; x < c.width / 2; ++x) {
                if (distance(pixel(last, x, y), quillBlue) >= 40) continue;
                ++blue;
                sumX += x;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        EXPECT_GT(blue, c.height * c.height / 150) << c.device;
        EXPECT_LT(left, quillX) << c.device;
        EXPECT_GT(right, quillX) << c.device;
        EXPECT_NEAR(blue ? static_cast<double>(sumX) / blue : 0, quillX, c.width / 25.0) << c.device;
    }
}

// A new family in India starts in the onboarding: the learner list's add
// popup covers the landscape with its dark background, no play button in
// the centre.
TEST_F(OrrinvaleStartTest, InIndiaANewFamilyStartsInTheOnboarding) {
    for (const char* device : {"phone", "pad-hd"}) {
        apptest::TempFolder folder;
        std::string output;
        ASSERT_EQ(apptest::runProgram(ORRINVALE_PROGRAM, {"--headless", "--frames", "30", "--device", device},
                                      folder.path(), &output, nullptr, {"TZ=Asia/Kolkata"}),
                  0)
            << device << ": " << output;
        EXPECT_NE(output.find("Converting onEnter"), std::string::npos) << output;
        EXPECT_EQ(output.find("Home screen built"), std::string::npos) << output;
        Picture last;
        ASSERT_TRUE(apptest::loadPicture(folder.path() + "/data/orrinvale/screenshots/last.png", &last));
        // The popup background's ink.
        EXPECT_LT(distance(pixel(last, last.width / 2, last.height / 2), engine::Color4B(0x2b, 0x28, 0x40, 255)), 10)
            << device;
        EXPECT_LT(greenAround(last, last.width / 2, last.height / 2, last.height / 8).first, 20) << device;
    }
}

TEST_F(OrrinvaleStartTest, OpensAWindowOnADisplayAndEndsAfterTheFramesAsked) {
    testsupport::TestDisplay display;
    OPEN_TEST_DISPLAY(display);
    std::string output;
    ASSERT_EQ(apptest::runProgram(ORRINVALE_PROGRAM, {"--frames", "20", "--device", "phone"}, temp.path(),
                                  &output, std::getenv("DISPLAY")),
              0)
        << output;
    EXPECT_NE(output.find("device phone, 480x320 pixels, 163 dpi\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("off-screen"), std::string::npos) << output;
    // Timed from the process's start, which the kernel keeps for it.
    const size_t drawn = output.find("first frame drawn ");
    ASSERT_NE(drawn, std::string::npos) << output;
    const double seconds = std::strtod(output.c_str() + drawn + 18, nullptr);
    EXPECT_GT(seconds, 0.0) << output;
    EXPECT_NE(output.find(" s after the program's start\n", drawn), std::string::npos) << output;
}

TEST_F(OrrinvaleStartTest, WithoutItsLearnerDatabaseTheGameSaysSoAndFails) {
    std::string output;
    const std::string empty = temp.path() + "/no-bundle";
    ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
    EXPECT_EQ(run({"--headless", "--frames", "3"}, &output, nullptr, {"ENGINE_RESOURCE_ROOT=" + empty}), 1);
    EXPECT_NE(output.find("the game could not start: the learner database could not be prepared"),
              std::string::npos)
        << output;
}

TEST_F(OrrinvaleStartTest, TheDeveloperLevelOptionOpensTheFirstLevelAtItsScale) {
    // The first level's map: 12 rows of 64-pixel tiles, shown 1.25 times the
    // window height on a phone; its earth darkens towards each tile's left edge.
    const int id = levelIdOf("KG-BND-01");
    ASSERT_GT(id, 0) << "no level KG-BND-01 in the seed";
    std::string output;
    Picture last;
    ASSERT_EQ(run({"--headless", "--frames", "120", "--device", "phone", "--level", std::to_string(id)}, &output, &last),
              0)
        << output;
    EXPECT_NE(output.find("About to begin BridgeLevel with file Name: kg-bnd-01.tmx"), std::string::npos) << output;
    const float tilePixels = 1.25f * static_cast<float>(last.height) / 12.0f;
    const int row = last.height - 3;
    // The bottom row changes colour at every tile's edge, a tile apart.
    std::vector<int> edges;
    for (int x = 1; x < last.width; ++x) {
        if (distance(pixel(last, x, row), pixel(last, x - 1, row)) > 30) edges.push_back(x);
    }
    int tileApart = 0;
    for (size_t i = 1; i < edges.size(); ++i) {
        tileApart += std::abs(static_cast<float>(edges[i] - edges[i - 1]) - tilePixels) <= 2.0f;
    }
    EXPECT_GE(tileApart, 3) << edges.size() << " edges";

    // Behind it the themed landscape's sky; in the controls bar, level with
    // the pause button, no power-up icons: the first bridge's tips keep the
    // panel out of the way until the bridge is built.
    EXPECT_NE(output.find("BridgingTheme"), std::string::npos);
    const int bar = last.height * 24 / 320;
    const engine::Color4B sky = pixel(last, last.width * 6 / 10, bar);
    EXPECT_GT(sky.b, sky.r + 40) << "sky " << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
    // Where the outer icons would stand, three tiles either side of the
    // middle (the middle one's place lies under a cloud of the backdrop).
    int iconPixels = 0;
    for (const int middle : {last.width / 2 - static_cast<int>(3 * tilePixels), last.width / 2 + static_cast<int>(3 * tilePixels)}) {
        for (int x = middle - last.width / 40; x <= middle + last.width / 40; ++x) {
            iconPixels += distance(pixel(last, x, bar), sky) > 40;
        }
    }
    EXPECT_LE(iconPixels, 2);

    // Refused: no id, or one that is no positive number.
    for (const char* bad : {"--level", "--level=0", "--level=x1"}) {
        EXPECT_EQ(run({bad}, &output), 2) << bad;
    }
}

TEST_F(OrrinvaleStartTest, TheFirstFireLevelShowsItsFireTheDispenserAndTheButtons) {
    const int id = levelIdOf("KG-FIR-01");
    ASSERT_GT(id, 0) << "no level KG-FIR-01 in the seed";
    std::string output;
    Picture last;
    ASSERT_EQ(run({"--headless", "--frames", "120", "--device", "phone", "--level", std::to_string(id)}, &output, &last),
              0)
        << output;
    EXPECT_NE(output.find("About to begin FireWaterLevel with file Name: kg-fir-01.tmx"), std::string::npos)
        << output;
    // A tile: the map's 12 rows fill 1.25 window heights.
    const int t = static_cast<int>(1.25f * static_cast<float>(last.height) / 12.0f);
    auto count = [&](int x0, int x1, int y0, int y1, auto test) {
        int found = 0;
        for (int y = std::max(0, y0); y < std::min(last.height, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(last.width, x1); ++x) found += test(pixel(last, x, y));
        }
        return found;
    };
    // The launch button, red, in the lower right; the pump, green, lower left.
    const auto red = [](const engine::Color4B& c) { return c.r > 150 && c.g < 90 && c.b < 90; };
    const auto green = [](const engine::Color4B& c) { return c.g > c.r + 60 && c.g > c.b + 60; };
    EXPECT_GT(count(last.width - 4 * t, last.width, last.height - 4 * t, last.height, red), t * t);
    EXPECT_GT(count(t, 5 * t, last.height - 5 * t, last.height - t, green), t * t);
    // The dispenser's column, light blue, on the left edge.
    const auto blue = [](const engine::Color4B& c) { return c.b > 200 && c.r < 80; };
    EXPECT_GT(count(0, 2 * t, last.height / 4, last.height / 2, blue), t);
    // The first fire burns in the middle: yellow to orange flames, neither
    // sky, cloud nor the brown ground, seen through the shade of the level's
    // first tip (only the pump and the launch button stand above it).
    const auto flame = [](const engine::Color4B& c) { return c.r > 190 && c.g > 110 && c.b + 70 < c.g; };
    EXPECT_GT(count(last.width / 3, last.width * 2 / 3, last.height / 3, last.height * 5 / 6, flame), t);
}

TEST_F(OrrinvaleStartTest, TheFirstBalancingLevelShowsItsBeamAndChains) {
    const int id = levelIdOf("KG-BAL-01");
    ASSERT_GT(id, 0) << "no level KG-BAL-01 in the seed";
    std::string output;
    Picture last;
    ASSERT_EQ(run({"--headless", "--frames", "120", "--device", "phone", "--level", std::to_string(id)}, &output, &last),
              0)
        << output;
    EXPECT_NE(output.find("About to begin BalancingLevel with file Name: kg-bal-01.tmx"), std::string::npos)
        << output;
    // The beam's brown log and the chains' grey links, in the right half
    // where the gap lies, seen through the shade of the level's first tip:
    // by then its hand shows the loose weight the way onto the lighter pan.
    const engine::Color4B brown(0x8c, 0x5c, 0x3d, 255);
    const engine::Color4B grey(0xa3, 0xa9, 0xb5, 255);
    int beam = 0;
    int links = 0;
    for (int y = 0; y < last.height; ++y) {
        for (int x = last.width / 2; x < last.width; ++x) {
            beam += distance(pixel(last, x, y), brown) < 30;
            links += distance(pixel(last, x, y), grey) < 20;
        }
    }
    EXPECT_GT(beam, last.width * last.height / 200) << beam;
    EXPECT_GT(links, 20) << links;
}

// --language is the change of language the settings make: the game reads
// that language's file, and the session keeps the code for later launches.
TEST_F(OrrinvaleStartTest, TheLanguageOptionBecomesTheSessionsLanguage) {
    std::string output;
    ASSERT_EQ(run({"--headless", "--frames", "2", "--language", "ja"}, &output), 0) << output;
    EXPECT_NE(output.find("preferredLang: ja\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("preferredLang: en-US"), std::string::npos) << output;
    const std::string settings = temp.path() + "/config/orrinvale/UserDefault.plist";
    EXPECT_TRUE(std::regex_search(testsupport::readFileText(settings),
                                  std::regex("<key>selectedLanguage</key>\\s*<string>ja</string>")))
        << testsupport::readFileText(settings);

    ASSERT_EQ(run({"--headless", "--frames", "2"}, &output), 0) << output;
    EXPECT_NE(output.find("preferredLang: ja\n"), std::string::npos) << output;
}

TEST_F(OrrinvaleStartTest, ALanguageWithoutTextsIsRefusedAndChangesNothing) {
    for (const std::string code : {"fr", "pt-BR", "../ja", "", "ja.lproj"}) {
        SCOPED_TRACE(code);
        std::string output;
        EXPECT_EQ(run({"--headless", "--frames", "2", "--language=" + code}, &output), 2);
        EXPECT_NE(output.find("orrinvale: the game has no language \"" + code +
                              "\"; its languages are: en-US, ja, ru, zh-Hans"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("preferredLang"), std::string::npos) << output;
        EXPECT_EQ(testsupport::readFileText(temp.path() + "/config/orrinvale/UserDefault.plist").find("selectedLanguage"),
                  std::string::npos);
    }
}

TEST_F(OrrinvaleStartTest, UnknownOptionsAreRefused) {
    std::string output;
    EXPECT_EQ(run({"--page", "main"}, &output), 2);
    EXPECT_NE(output.find("unknown option \"--page\""), std::string::npos) << output;
    EXPECT_EQ(run({"--device", "watch"}, &output), 2);
}

} // namespace
