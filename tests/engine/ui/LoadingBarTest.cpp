/*
 * Checks how a loading bar turns a percent into the part of its picture that is drawn, by reading
 * both the bar renderer's state and the pixels on screen. The picture from barPixel encodes its
 * column in red, so a pixel read back tells which column landed there and shows mirroring, cutting
 * or stretching. A plain bar cuts its texture rectangle to the percent, while a nine-sliced one
 * keeps the whole picture and resizes its sprite.
 */
#include "UiTestSupport.h"

#include "engine/ui/LoadingBar.h"
#include "engine/ui/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace uitest {
namespace {

using ui::LoadingBar;
using BarDirection = LoadingBar::Direction;

// 200 x 20: column x has red x, so the screen shows which column it draws;
// columns under 12 and from 188 on (the caps) are blue-tinted.
Color4B barPixel(int x, int) {
    // Columns run from 0 to 199, so each fits a byte and has a red value of its own.
    const uint8_t blue = (x < 12 || x >= 188) ? 200 : 40;
    return Color4B(static_cast<uint8_t>(x), 120, blue, 255);
}

class LoadingBarTest : public UiViewFixture {
protected:
    std::string barPicture() { return pictures.write("bar.png", 200, 20, barPixel); }

    // A bar of the picture whose left end is at screen (40, 150).
    LoadingBar* runningBar(float percent) {
        // Anchored at its left end and placed at x = 40, the bar shows column x at screen x = 40 +
        // x when it fills from the left. At y = 160 the pixel checks read its middle.
        LoadingBar* bar = LoadingBar::create(barPicture(), percent);
        EXPECT_NE(bar, nullptr);
        bar->setAnchorPoint(Vec2(0, 0.5f));
        bar->setPosition(Vec2(40, 160));
        scene->addChild(bar);
        return bar;
    }

    PictureWriter pictures;
};

TEST_F(LoadingBarTest, AQuarterShowsTheLeftQuarterOfThePictureFromEitherEnd) {
    LoadingBar* bar = runningBar(25);
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    // 25 % of 200 columns is 50, so column 49 is the last one drawn and a pixel at 60 shows the
    // background.
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getTextureRect().size.width, 50);
    runFrames(1);
    for (int x : {0, 10, 25, 49}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(sameColour(pixelAt(Vec2(40 + x, 160)), barPixel(x, 0), 1));
    }
    EXPECT_TRUE(sameColour(pixelAt(Vec2(40 + 60, 160)), Color4B(0, 0, 0, 255)));

    // Growing from the right: mirrored and anchored at the right end.
    bar->setDirection(BarDirection::RIGHT);
    EXPECT_TRUE(bar->getBarRenderer()->isFlippedX());
    runFrames(1);
    // The bar's last screen column is 239, where picture column 0 now lies; column 49 lands on
    // 190, so 180 is already background.
    for (int x : {0, 10, 25, 49}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(sameColour(pixelAt(Vec2(40 + 199 - x, 160)), barPixel(x, 0), 1));
    }
    EXPECT_TRUE(sameColour(pixelAt(Vec2(40 + 140, 160)), Color4B(0, 0, 0, 255)));
}

TEST_F(LoadingBarTest, NineSlicedABarKeepsItsCapsAndSizesItsSprite) {
    LoadingBar* bar = runningBar(100);
    bar->setScale9Enabled(true);
    EXPECT_FALSE(bar->isIgnoreSize());
    // The insets start at 12 and are 176 wide, which leaves 12 columns at each end that keep their
    // width.
    bar->setCapInsets(Rect(12, 0, 176, 20));
    bar->setContentSize(Size(400, 20));
    bar->setPercent(25);
    runFrames(1);
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 400);
    // 25 % of the 400 total is a sprite 100 wide. Its right cap begins at 100 - 12 = 88 and shows
    // picture columns from 188 on, which the pixel checks below rely on.
    EXPECT_EQ(bar->getBarRenderer()->getContentSize(), Size(100, 20));
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getTextureRect().size.width, 200) << "the whole picture";
    for (int x : {0, 5, 11}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(sameColour(pixelAt(Vec2(40 + x, 160)), barPixel(x, 0), 1)) << "left cap";
        EXPECT_TRUE(sameColour(pixelAt(Vec2(40 + 88 + x, 160)), barPixel(188 + x, 0), 1)) << "right cap";
    }
    EXPECT_TRUE(sameColour(pixelAt(Vec2(40 + 110, 160)), Color4B(0, 0, 0, 255)));
}

TEST_F(LoadingBarTest, PercentIsClampedAndWaitsForTheFirstFitting) {
    struct Case {
        float given;
        float stored;
    };
    const Case cases[] = {{150, 100}, {-5, 0}, {42.5f, 42.5f}, {100, 100}, {0, 0}};
    LoadingBar* bar = LoadingBar::create();
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
    EXPECT_EQ(bar->getDirection(), BarDirection::LEFT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        bar->setPercent(c.given);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.stored);
    }

    // Without a picture the bar has no length to take a share of, so the percent is only stored.
    // Loading the picture applies it with no second call: 30 % of 200 is 60.
    bar->setPercent(30);
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 0);
    bar->loadTexture(barPicture());
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 200);
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getTextureRect().size.width, 60) << "the stored percent shows";
    bar->loadTexture("");
    EXPECT_EQ(bar->getTextureFile(), barPicture());
}

TEST_F(LoadingBarTest, ACustomSizeStretchesTheCutPicture) {
    LoadingBar* bar = runningBar(50);
    bar->setIgnoreSize(false);
    bar->setContentSize(Size(100, 40));
    runFrames(1);
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 100);
    // The scale comes from the custom size over the whole picture, 100 / 200 and 40 / 20, and not
    // from the percent. The percent only cuts the texture, to 100 columns, which are then drawn 50
    // wide.
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getTextureRect().size.width, 100);
}

TEST_F(LoadingBarTest, ACloneHasTheModelsPictureInsetsPercentAndDirection) {
    LoadingBar* model = runningBar(100);
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(12, 0, 176, 20));
    model->setContentSize(Size(300, 20));
    model->setPercent(40);
    model->setDirection(BarDirection::RIGHT);
    runFrames(1);
    // The copy is neither added to the scene nor given a frame, so what is read below must have
    // been set by clone itself.
    auto* copy = dynamic_cast<LoadingBar*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getCapInsets(), Rect(12, 0, 176, 20));
    EXPECT_FLOAT_EQ(copy->getPercent(), 40);
    EXPECT_EQ(copy->getDirection(), BarDirection::RIGHT);
    EXPECT_EQ(copy->getTextureFile(), model->getTextureFile());
    EXPECT_FLOAT_EQ(copy->getTotalLength(), 300);
    // The length follows the custom width of 300, but the virtual size remains that of the
    // picture.
    EXPECT_EQ(copy->getVirtualRendererSize(), Size(200, 20));
    EXPECT_EQ(copy->getBarRenderer()->getTexture(), model->getBarRenderer()->getTexture());
    EXPECT_EQ(copy->getDescription(), "LoadingBar");
}

} // namespace
} // namespace uitest
} // namespace engine
