/*
 * Takes the activity indicator through creation, start, move and stop, and checks that it is not
 * created when its sheet cannot be read. The fixture writes a sheet of twelve small frames before
 * the view starts, and the tests then watch the spinner sprite, its running actions and the part
 * of the sheet it shows.
 */
#include "game/shell/EngActivityIndicator.h"

#include "engine/actions/ActionManager.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/game/shell/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EngActivityIndicatorTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the set-up would carry on here.
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<std::string> frames;
        for (int i = 1; i <= 12; ++i) frames.push_back("activityindicator_" + std::to_string(i) + ".gif");
        writeSheet("Assets/image/zorvanta/loading/activityindicator", frames, 8, 8, engine::Color4B(200, 0, 0, 255));
        startView("phone");
    }
};

TEST_F(EngActivityIndicatorTest, HiddenUntilStartedThenSpinsThroughTheFrames) {
    EngActivityIndicator* indicator = EngActivityIndicator::create();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->getHidesWhenStopped());
    engine::Sprite* spinner = indicator->getSpinner();
    EXPECT_EQ(spinner->getPosition(), engine::Vec2(240, 160));
    scene->addChild(indicator);
    EXPECT_FALSE(spinner->isVisible());

    indicator->start();
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_TRUE(spinner->isVisible());
    // Twice runs one animation.
    indicator->start();
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(spinner), 1);
    // 0.1 s a frame, frames side by side 8 pixels apart in the sheet.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FLOAT_EQ(spinner->getTextureRect().origin.x, 0.0f);
    for (int i = 0; i < 6; ++i) frame();
    // After four frames the first picture still shows, at x = 0; after ten in all the second does,
    // one picture width further on at x = 8.
    EXPECT_FLOAT_EQ(spinner->getTextureRect().origin.x, 8.0f);

    indicator->setPosition(engine::Vec2(10, 20));
    EXPECT_EQ(spinner->getPosition(), engine::Vec2(10, 20));
    // The position goes to the spinner alone, so reading it back from the indicator gives zero,
    // not the point that was set.
    EXPECT_EQ(indicator->getPosition(), engine::Vec2::ZERO);

    indicator->stop();
    EXPECT_FALSE(indicator->isAnimating());
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(spinner), 0);
    indicator->stop();

    // One that stays visible when stopped.
    indicator->setHidesWhenStopped(false);
    indicator->start();
    indicator->stop();
    EXPECT_TRUE(spinner->isVisible());
}

TEST_F(EngActivityIndicatorTest, WithoutItsSheetThereIsNoIndicator) {
    // Emptied first, so that frames already loaded from the good sheet cannot stand in for the
    // broken one written next.
    engine::SpriteFrameCache::destroyInstance();
    writeResource("Assets/image/zorvanta/loading/activityindicator.plist", "not a property list");
    EXPECT_EQ(EngActivityIndicator::create(), nullptr);
}

} // namespace
