/*
 * Checks the scenery behind a level and the candy progress bar. The background tests write small
 * pictures into a theme folder, build a layer from them and look at its strips, either as child
 * nodes or as pixels of a drawn frame. The counter tests make a bar from a style name and follow
 * its slider value over counted frames. Pictures must be written before the layer or counter that
 * uses them is created.
 */
#include "engine/foundation/__String.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/shell/linux/MainBundle.h"
#include "engine/ui/extension/ControlSlider.h"
#include "game/levels/characters/CandyCounter.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/levels/objects/LevelObject.h"
#include "tests/game/levels/LevelTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <string>
#include <vector>

namespace {

using leveltest::LevelTest;

class BackgroundTest : public LevelTest {
protected:
    // The bundle identifier is static state that the theme test changes; without this reset it
    // would carry over into later tests.
    void TearDown() override {
        engine::MainBundle::setIdentifier("");
        LevelTest::TearDown();
    }

    // The theme folder's picture: width x height, its left half `left`, its
    // right half transparent.
    void writeHalf(const std::string& theme, const char* file, int width, int height, engine::Color4B left) {
        fixtures::Bytes pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The clear half lets a test tell strips apart in a drawn frame: each one shows as
                // a coloured band followed by whatever lies behind it.
                if (x < width / 2) {
                    pixels.insert(pixels.end(), {left.r, left.g, left.b, left.a});
                } else {
                    pixels.insert(pixels.end(), {0, 0, 0, 0});
                }
            }
        }
        const fixtures::Bytes png = fixtures::encodeRgbaPng(width, height, pixels);
        writeResource(std::string(LevelBackgroundLayer::kFolder) + theme + "/" + file,
                      std::string(png.begin(), png.end()));
    }

    // Offsets along x of the strips with that tag (every strip when -1 and
    // not the sky or sun), in the order added.
    static std::vector<float> stripXs(LevelBackgroundLayer* layer, int z) {
        // Strips are told apart by local z order alone: 1 gives the mountains and 3 the clouds.
        std::vector<float> xs;
        for (engine::Node* child : layer->getChildren()) {
            if (child->getLocalZOrder() == z) xs.push_back(child->getPositionX());
        }
        return xs;
    }
};

TEST_F(BackgroundTest, TheLevelIdPicksTheThemeFolderAndWrapsPastTheList) {
    seed({{1, "BRIDGE", "a.tmx"}, {11, "BRIDGE", "a.tmx"}, {21, "BRIDGE", "a.tmx"}, {31, "BRIDGE", "a.tmx"},
          {41, "BRIDGE", "a.tmx"}, {51, "BRIDGE", "a.tmx"}, {61, "BRIDGE", "a.tmx"}});
    struct Case {
        const char* bundle;
        int levelId;
        const char* bridging;
        const char* mansion;
    };
    const char* fw = "com.zorvanta.orrinvale-fire-water";
    // Every ten levels move one place along a theme list, and the two themes have lists of
    // different length. Bridging runs 0, 1, 5, 4, 2 and starts again at level 51; mansion runs 0
    // to 3 and starts again at 41. The bundle named in fw has its own bridging list, where level
    // 21 gives 2 instead of 5 and level 41 gives 0 instead of 2.
    for (const Case& c : {Case{"", 1, "0", "0"}, Case{"", 11, "1", "1"}, Case{"", 21, "5", "2"},
                          Case{"", 31, "4", "3"}, Case{"", 41, "2", "0"}, Case{"", 51, "0", "1"},
                          Case{"", 61, "1", "2"}, Case{fw, 21, "2", "2"}, Case{fw, 41, "0", "0"}}) {
        // Must come before the themes are created, as the bridging choice depends on the bundle.
        engine::MainBundle::setIdentifier(c.bundle);
        GameBoard* board = GameBoard::create(record(c.levelId));
        BridgingTheme* bridging = BridgingTheme::createForGameBoard(board);
        MansionTheme* mansion = MansionTheme::createForGameBoard(board);
        ASSERT_NE(bridging, nullptr);
        ASSERT_NE(mansion, nullptr);
        EXPECT_EQ(bridging->getThemeName(), c.bridging) << c.bundle << " " << c.levelId;
        EXPECT_EQ(mansion->getThemeName(), c.mansion) << c.levelId;
        EXPECT_EQ(bridging->getTag(), kTagBackground);
    }
    EXPECT_TRUE(logged("Mansion theme is created"));
}

TEST_F(BackgroundTest, StripsCoverTheWindowAndExtendAsTheViewScrolls) {
    // Strips 200 wide once scaled to the window's 320 points of height.
    writeHalf("0", "mountains.png", 100, 160, engine::Color4B(220, 40, 40, 255));
    writeHalf("0", "clouds.png", 100, 160, engine::Color4B(250, 250, 250, 255));
    LevelBackgroundLayer* layer = LevelBackgroundLayer::create(0);
    ASSERT_NE(layer, nullptr);
    // The first strip does not advance: 0, 200, 400 and 600 cover 480 points.
    EXPECT_EQ(stripXs(layer, 1), (std::vector<float>{100, 300, 500, 700}));
    EXPECT_EQ(stripXs(layer, 3), (std::vector<float>{100, 300, 500, 700}));
    EXPECT_FLOAT_EQ(layer->getTiledWidth(), 600);
    // At -500 the window's right edge lies at 480 + 500 = 980 in the layer. Four strips end at
    // 800, so a fifth is added and reaches 1000.
    layer->setPositionAndExtend(engine::Vec2(-500, 0));
    EXPECT_FLOAT_EQ(layer->getTiledWidth(), 800);
    EXPECT_EQ(stripXs(layer, 1).size(), 5u);
    EXPECT_FLOAT_EQ(layer->getPositionX(), -500);
    layer->setPositionAndExtend(engine::Vec2(-100, 0));
    // Scrolling back keeps the extra strip; strips are not taken away again.
    EXPECT_EQ(stripXs(layer, 1).size(), 5u);
}

TEST_F(BackgroundTest, AThemeWithoutMountainsTriesOnce) {
    writeHalf("0", "clouds.png", 100, 160, engine::Color4B(250, 250, 250, 255));
    LevelBackgroundLayer* layer = LevelBackgroundLayer::create(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(stripXs(layer, 3).size(), 1u);
    // Only mountains advance the tiled width, so it stays 0 here however many cloud strips there
    // are. An extension that ran until the width was covered would never end; one scroll, even by
    // 2000, adds a single cloud strip.
    EXPECT_FLOAT_EQ(layer->getTiledWidth(), 0);
    layer->setLevelPosition(engine::Vec2(-2000, 0));
    EXPECT_EQ(stripXs(layer, 3).size(), 2u);
}

TEST_F(BackgroundTest, StripsDrawAtTheirParallaxPlacesAfterAScroll) {
    writePicture(std::string(LevelBackgroundLayer::kFolder) + "0/background.png", 8, 8,
                 engine::Color4B(40, 90, 220, 255));
    writeHalf("0", "mountains.png", 100, 160, engine::Color4B(220, 40, 40, 255));
    engine::Node* level = engine::Node::create();
    LevelBackgroundLayer* layer = LevelBackgroundLayer::create(0);
    ASSERT_NE(layer, nullptr);
    level->addChild(layer, -11);
    director->getRunningScene()->addChild(level);
    const engine::Color4B red(220, 40, 40, 255);
    // The tolerance of 3 per channel allows for rounding in drawing, yet stays far from the sky's
    // 40, 90, 220.
    auto isRed = [&](float x) {
        const engine::Color4B seen = pixelAt(engine::Vec2(x, 160));
        return std::abs(seen.r - red.r) < 4 && std::abs(seen.g - red.g) < 4 && std::abs(seen.b - red.b) < 4;
    };
    struct Case {
        float levelX;
        float x;
        bool red;
    };
    // Strips' red halves start every 200 points; they move 0.6 of the level's
    // scroll: at -300 the red halves lie at [-180, -80], [20, 120], [220, 320].
    for (const Case& c : {Case{0, 50, true}, Case{0, 150, false}, Case{0, 250, true}, Case{-300, 70, true},
                          Case{-300, 170, false}, Case{-300, 270, true}, Case{-300, 370, false}}) {
        level->setPositionX(c.levelX);
        // The layer is a child of the level and already moves with it. To appear at 0.6 * -300 =
        // -180 on screen it has to sit at +120 inside the level, so it needs the level's new
        // position before the frame is drawn.
        layer->setLevelPosition(level->getPosition());
        frame();
        readFrame();
        EXPECT_EQ(isRed(c.x), c.red) << c.levelX << " at " << c.x;
    }
    // The sky fills the window behind them.
    const engine::Color4B sky = pixelAt(engine::Vec2(170, 160));
    EXPECT_NEAR(sky.b, 220, 4);
}

class CandyCounterTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    CandyCounterTest() { drawEveryFrame = false; }

    void SetUp() override {
        LevelTest::SetUp();
        // A skip or fatal failure in the base SetUp only ends that function, so it has to be
        // checked here before its resources are used.
        if (IsSkipped() || HasFatalFailure()) return;
        writeSheet("Game-Assets/image/zorvanta/bars", {"bar_enemy_small_fg.png", "bar_small_bg.png", "bar_bg.png",
                                                       "bar_red_fg.png"},
                   40, 8, engine::Color4B(200, 60, 60, 255));
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Game-Assets/image/zorvanta/bars.plist");
        for (const char* file : {"candy_counter_bar_long.png", "counter_background_long.png"}) {
            writePicture(std::string("Game-Assets/image/zorvanta/result/") + file, 60, 10,
                         engine::Color4B(240, 200, 0, 255));
        }
    }
    // The extra reference keeps a counter readable after a failed init and after it has left its
    // parent; both are checked below.
    ProgressBarCandyCounter* counter() {
        ProgressBarCandyCounter* made = ProgressBarCandyCounter::create();
        made->retain();
        retained.push_back(made);
        return made;
    }
    static float value(ProgressBarCandyCounter* c) { return c->getSlider()->getValue(); }
};

TEST_F(CandyCounterTest, StylesPickTheirPicturesAndAnUnknownStyleGivesNone) {
    struct Case {
        const char* style;
        bool made;
    };
    const float w = engine::services().winSize.width;
    for (const Case& c : {Case{"long", true}, Case{"bar_enemy_small", true}, Case{"bar_red", true},
                          Case{"round", false}, Case{"", false}, Case{"bar_blue", false}}) {
        ProgressBarCandyCounter* made = counter();
        CandyCounter* ready = made->initWithCandies(1, 4, engine::__String::create(c.style), 30, 40);
        EXPECT_EQ(ready != nullptr, c.made) << c.style;
        // A failed init leaves a counter without a slider, and moving or pulsing it must still do
        // nothing harmful.
        if (!ready) {
            EXPECT_EQ(made->getSlider(), nullptr);
            made->setPosition(engine::Vec2(1, 1)); // nothing to move: no harm
            made->pulse(0.5f);
            continue;
        }
        // The slider counts in percent: 1 of 4 candies is 25.
        EXPECT_FLOAT_EQ(value(made), 25) << c.style;
        EXPECT_EQ(made->getSlider()->getTag(), 500);
        EXPECT_EQ(made->getBackgroundSprite()->getTag(), 100);
        EXPECT_EQ(made->getBackgroundSprite()->getOpacity(), 89);
        EXPECT_EQ(made->getPosition(), engine::Vec2(30, 40));
        // The bar is scaled to 15 % of the window's width whatever its picture measures. In a
        // window of 480 points that is 72, so a picture 60 wide needs a scale of 1.2.
        EXPECT_NEAR(made->getBackgroundSprite()->getContentSize().width * made->getSlider()->getScaleX(),
                    w * 0.15f, 0.01f);
    }
}

TEST_F(CandyCounterTest, UpdatesMoveInTenStepsAndStopShortOfOverHundred) {
    ProgressBarCandyCounter* made = counter();
    // Zero of zero candies must give 0 and not a division by zero.
    ASSERT_NE(made->initWithCandies(0, 0, engine::__String::create("long"), 100, 100), nullptr);
    EXPECT_FLOAT_EQ(value(made), 0);
    made->addToParent(director->getRunningScene());
    made->getSlider()->setValue(40);
    made->update(3, 4, 0, true);
    struct Check {
        int frame;
        float value;
    };
    // 3.5 every 0.1 s (6 frames), from 40 to 75.
    int at = 0;
    // The checks fall three frames away from a step, so a step landing one frame early or late
    // does not matter. At frame 33 five steps are done: 40 + 5 * 3.5 = 57.5. After the tenth, at
    // frame 60, the value rests at 75.
    for (const Check& c : {Check{3, 40}, Check{9, 43.5f}, Check{33, 57.5f}, Check{63, 75}, Check{90, 75}}) {
        frames(c.frame - at);
        at = c.frame;
        EXPECT_NEAR(value(made), c.value, 1e-3f) << c.frame;
    }
    // From 75 to "6 of 5" (120 %): steps of 4.5 up to 97.5; the later ones would pass 100.
    made->update(6, 5, 0, true);
    // Seventy frames outlast all ten steps. Five of them fit, 75 + 5 * 4.5 = 97.5; a sixth would
    // give 102 and is left out, so the bar stops there and not at 100.
    frames(70);
    EXPECT_NEAR(value(made), 97.5f, 1e-3f);
    made->removeFromParent();
    EXPECT_EQ(made->getSlider(), nullptr);
}

} // namespace
