// The level picker through real touches on a headless view of each device
// profile, with fixed 1/60 s frames: pages, stars, the sparkle on the
// current level, taps that open a level, drags that page, the page dots and
// the background themes.

#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/LevelPickerScene.h"
#include "game/screens/PageControl.h"
#include "tests/game/screens/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Puts the level picker on top of a base scene and plays it as a learner would, then reads the
// node tree back to see what changed. A test first seeds levels, and mostly records, then pushes
// the picker, since what it shows on entry comes from that data; touches and counted frames
// follow. The helpers find the scroll view, the dots, the buttons and the theme layer by name, tag
// or type, so they look at live nodes at every call. Scene counts and the running scene tell
// whether a tap opened a level, left the picker or did nothing.
class LevelPickerTest : public screentest::ScreenTest {
protected:
    // The picker pushed over the running scene and entered.
    LevelPickerScene* pushPicker() {
        // The helper returns a value, and GoogleTest's ASSERT macros work only in functions that
        // return void. So a failed creation is recorded with EXPECT and passed on as null, which
        // the tests assert on.
        engine::Scene* pickerScene = LevelPickerScene::createScene();
        EXPECT_NE(pickerScene, nullptr);
        if (!pickerScene) return nullptr;
        director->pushScene(pickerScene);
        // These two frames count towards timings measured later: the sparkle test adds them to its
        // own.
        frames(2);
        // The cast of a missing child is null too, so one null check in the test covers both an
        // absent layer and one of another type.
        return dynamic_cast<LevelPickerScene*>(pickerScene->getChildByTag(LevelPickerScene::kLayerTag));
    }

    engine::ui::ScrollView* pages(LevelPickerScene* picker) {
        return dynamic_cast<engine::ui::ScrollView*>(picker->getChildByName(LevelPickerScene::kScrollViewName));
    }

    PageControl* dots(LevelPickerScene* picker) {
        return dynamic_cast<PageControl*>(picker->getChildByName(LevelPickerScene::kPageControlName));
    }

    // The level buttons of every page, in order.
    std::vector<std::vector<CustomUIButton*>> buttonsByPage(LevelPickerScene* picker) {
        std::vector<std::vector<CustomUIButton*>> out;
        // A child of the scroll view counts as a page even when it holds no button, so an index in
        // the result is a page index.
        for (engine::Node* page : pages(picker)->getChildren()) {
            out.emplace_back();
            for (engine::Node* child : page->getChildren()) {
                if (auto* button = dynamic_cast<CustomUIButton*>(child)) out.back().push_back(button);
            }
        }
        return out;
    }

    CustomUIButton* button(LevelPickerScene* picker, int position) {
        int n = 0;
        for (const auto& page : buttonsByPage(picker)) {
            for (CustomUIButton* b : page) {
                // Positions start at 1 and run on across pages: with pages of 5, 5 and 2, position
                // 7 is the second button of the second page. A position past the last button gives
                // null.
                if (++n == position) return b;
            }
        }
        return nullptr;
    }

    // The frames of the stars on a button, left to right.
    std::vector<std::string> stars(CustomUIButton* b) {
        // The x position comes first in the pair, so sorting the pairs puts the stars in
        // left-to-right order whatever order they were added in.
        std::vector<std::pair<float, std::string>> found;
        for (engine::Node* child : b->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            // Other sprites on the button are passed over by their z-order; a star has to stay at
            // z-order 1 to be found here.
            if (!sprite || child->getLocalZOrder() != 1) continue;
            for (const char* frame : {"star.png", "star_blank.png"}) {
                engine::SpriteFrame* f = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
                // Stars are told apart by texture alone, so the two frames need a texture each. If
                // both sat on one shared sheet, a star would match both names and be listed twice.
                if (f && sprite->getTexture() == f->getTexture()) found.emplace_back(sprite->getPositionX(), frame);
            }
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (const auto& entry : found) out.push_back(entry.second);
        return out;
    }

    std::string caption(CustomUIButton* b) {
        for (engine::Node* child : b->getChildren()) {
            // The caption is not a direct child of the level button: it is a label inside the
            // inner button, so the search goes down two levels.
            if (!dynamic_cast<engine::ui::Button*>(child)) continue;
            for (engine::Node* part : child->getChildren()) {
                if (auto* label = dynamic_cast<engine::Label*>(part)) return label->getString();
            }
        }
        // A visible word instead of an empty string, so a failed comparison shows that no label
        // was found.
        return "(none)";
    }

    // Zero on the first page and one view width further left for each page after it: page index 2
    // rests at -2W.
    float containerX(LevelPickerScene* picker) { return pages(picker)->getInnerContainerPosition().x; }

    int themeOf(LevelPickerScene* picker) {
        auto* theme = dynamic_cast<LevelBackgroundLayer*>(picker->getChildByTag(LevelPickerScene::kThemeTag));
        // No theme index expected here is negative, so -1 makes a missing layer fail the
        // comparison instead of crashing it.
        return theme ? theme->getThemeIndex() : -1;
    }
};

// Twelve divides evenly by neither five nor ten, so both layouts must end in a short page of two.
TEST_F(LevelPickerTest, TwelveLevelsArePagedByTheProfile) {
    seedLevels(12);
    const struct {
        const char* profile;
        std::vector<size_t> perPage;
    } cases[] = {{"phone", {5, 5, 2}}, {"phone-hd", {5, 5, 2}}, {"pad", {10, 2}}, {"pad-hd", {10, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        // The page size depends on the device profile, so the view is reopened before the picker
        // is built for the case.
        reopen(c.profile);
        LevelPickerScene* picker = pushPicker();
        ASSERT_NE(picker, nullptr);
        std::vector<size_t> counts;
        for (const auto& page : buttonsByPage(picker)) counts.push_back(page.size());
        // Comparing whole vectors checks the number of pages, their sizes and their order at once.
        EXPECT_EQ(counts, c.perPage);
        EXPECT_EQ(picker->getPageCount(), static_cast<float>(c.perPage.size()));
        ASSERT_NE(dots(picker), nullptr);
        EXPECT_EQ(dots(picker)->getNumberOfPages(), static_cast<int>(c.perPage.size()));
        // Labelled by position in the list.
        EXPECT_EQ(caption(button(picker, 12)), "12");
        EXPECT_EQ(caption(button(picker, 1)), "1");
    }
}

TEST_F(LevelPickerTest, TheCurrentLevelsPageOpensAndSparklesHalfASecondLater) {
    seedLevels(12);
    for (int id = 1; id <= 6; ++id) setRecord(id, "COMPLETED", false, 3);
    // With five to a page, level 7 lies on page index 1 of three. That gives 100 * 1 / (3 - 1) =
    // 50 percent and a container one width to the left.
    setRecord(7, "IN_PROGRESS", true);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getCurrentPage(), 1.0f);
    EXPECT_TRUE(logged("Actual Move with percentage: 50.000000"));
    const float W = picker->getVisibleSize().width;
    EXPECT_NEAR(containerX(picker), -W, 0.5f);
    CustomUIButton* seventh = button(picker, 7);
    ASSERT_NE(seventh, nullptr);
    // Two frames have run since the build.
    frames(26);
    EXPECT_EQ(seventh->getChildByTag(ZorvantaUtil::kParticleTag), nullptr);
    // The scheduler starts counting on the timer's first tick, a frame after the build.
    frames(5);
    EXPECT_NE(seventh->getChildByTag(ZorvantaUtil::kParticleTag), nullptr);
    // Level 6 shares the page with level 7, so this shows that the sparkle belongs to the current
    // level and not to the page.
    EXPECT_EQ(button(picker, 6)->getChildByTag(ZorvantaUtil::kParticleTag), nullptr);
}

TEST_F(LevelPickerTest, StarsShowTheBestResultAndStateGivesThePicture) {
    seedLevels(3);
    // Two stars out of three: the filled ones come first from the left and the blank one fills the
    // rest.
    setRecord(1, "COMPLETED", false, 2);
    setRecord(2, "IN_PROGRESS", true);
    setRecord(3, "NOT_STARTED", false);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(stars(button(picker, 1)), (std::vector<std::string>{"star.png", "star.png", "star_blank.png"}));
    EXPECT_EQ(stars(button(picker, 2)), (std::vector<std::string>{"star_blank.png", "star_blank.png", "star_blank.png"}));
    // In the order of the records above: completed, in progress, not started.
    const char* expected[] = {"cleared_level.png", "not_cleared_level.png", "locked_level.png"};
    for (int i = 0; i < 3; ++i) {
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(expected[i]);
        engine::ui::Button* inner = nullptr;
        for (engine::Node* child : button(picker, i + 1)->getChildren()) {
            if (auto* found = dynamic_cast<engine::ui::Button*>(child)) inner = found;
        }
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getRendererNormal()->getTexture(), frame->getTexture()) << expected[i];
    }
}

TEST_F(LevelPickerTest, TapsOpenOnlyUnlockedLevelsAndADragOpensNothing) {
    seedLevels(3);
    setRecord(1, "COMPLETED", false, 1);
    setRecord(2, "IN_PROGRESS", true);
    setRecord(3, "NOT_STARTED", false);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    // Counted with the picker already on the stack, so a level opening makes it one more and the
    // picker leaving makes it one less.
    const size_t before = director->getSceneCount();
    const float W = picker->getVisibleSize().width;
    // A twentieth of the view's width, divided by the content scale: a width of 1000 at scale 2
    // gives 25.
    const float limit = W / 20 / director->getContentScaleFactor();

    // Locked: nothing.
    tap(worldPosition(button(picker, 3)));
    frames(2);
    EXPECT_EQ(director->getSceneCount(), before);
    // Moved past the limit on an open level: a drag, no level.
    drag(worldPosition(button(picker, 2)), engine::Vec2(0, limit + 2));
    frames(2);
    EXPECT_EQ(director->getSceneCount(), before);
    // A tap on an open level pushes the real level's scene.
    tap(worldPosition(button(picker, 1)));
    frames(2);
    ASSERT_EQ(director->getSceneCount(), before + 1);
    EXPECT_NE(director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kLevelTag), nullptr);
}

TEST_F(LevelPickerTest, ATapWithNoActiveLearnerPopsThePicker) {
    seedLevels(2);
    setRecord(1, "IN_PROGRESS", true);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    const size_t before = director->getSceneCount();
    // Taken while the picker is still on the stage, since the tap below may remove the button it
    // is read from.
    engine::Vec2 at = worldPosition(button(picker, 1));
    // The learner is cleared only after the picker has opened, so it is the tap that meets the
    // missing learner and not the building of the pages.
    Session::getInstance()->clearActiveStudent();
    tap(at);
    frames(2);
    EXPECT_EQ(director->getSceneCount(), before - 1);
    EXPECT_EQ(director->getRunningScene(), scene);
}

TEST_F(LevelPickerTest, ATapSnapsOnePageBackClampedAtTheFirst) {
    seedLevels(12);
    setRecord(11, "IN_PROGRESS", true);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    const float W = picker->getVisibleSize().width;
    // Level 11 is the first on the third page, so the picker opens at index 2.
    EXPECT_NEAR(containerX(picker), -2 * W, 0.5f);
    // A locked level's button on the last page: no level, the pages go back one.
    tap(worldPosition(button(picker, 12)));
    // 75 frames are 1.25 s, time for the snap to come to rest before the position is read.
    frames(75);
    EXPECT_NEAR(containerX(picker), -W, 0.5f);
    // Button 6 has a place on the view only once the middle page has settled there, so this tap
    // depends on the wait before it.
    tap(worldPosition(button(picker, 6)));
    frames(75);
    EXPECT_NEAR(containerX(picker), 0, 0.5f);
    tap(worldPosition(button(picker, 1)) + engine::Vec2(0, 1));
    frames(75);
    // One page back from the first would be +W; the container must stay at 0.
    EXPECT_NEAR(containerX(picker), 0, 0.5f);
}

TEST_F(LevelPickerTest, DragsPageAndTheDotFollowsTheNearestPage) {
    seedLevels(12);
    setRecord(1, "IN_PROGRESS", true);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    const float W = picker->getVisibleSize().width;
    const float H = picker->getVisibleSize().height;
    PageControl* dot = dots(picker);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getCurrentPage(), 0);
    // Pages moving left: the next page; the dot moves once page 1 is nearest.
    const engine::Vec2 start(W * 0.8f, H * 0.75f);
    touch(Phase::Begin, start);
    // A frame runs after each touch step, so the scroll view and the dot are read as they stand
    // during the drag.
    frame();
    touch(Phase::Move, start - engine::Vec2(W * 0.2f, 0));
    frame();
    EXPECT_EQ(dot->getCurrentPage(), 0);
    // Touch points are absolute, so the finger is now 0.6W from its start, not 0.8W. That takes
    // the container past -W/2, where page 1 becomes the nearest.
    touch(Phase::Move, start - engine::Vec2(W * 0.6f, 0));
    frame();
    EXPECT_LT(containerX(picker), -W / 2);
    EXPECT_EQ(dot->getCurrentPage(), 1);
    // Let go between two pages, at about -0.6W, the container must finish the way to -W by itself.
    touch(Phase::End, start - engine::Vec2(W * 0.6f, 0));
    frames(80);
    EXPECT_NEAR(containerX(picker), -W, 0.5f);
    EXPECT_EQ(dot->getCurrentPage(), 1);
    // On the first page a drag to the right stays there.
    drag(start - engine::Vec2(W * 0.6f, 0), engine::Vec2(W * 0.3f, 0));
    frames(80);
    // The drag before this one goes from page 1 back to page 0. This one starts on page 0 and is
    // the one that tries to go past the edge.
    drag(start - engine::Vec2(W * 0.6f, 0), engine::Vec2(W * 0.3f, 0));
    frames(80);
    EXPECT_NEAR(containerX(picker), 0, 0.5f);
}

TEST_F(LevelPickerTest, TheBackgroundThemeFollowsThePage) {
    seedLevels(40);
    const struct {
        const char* profile;
        std::vector<int> themes;
    } cases[] = {{"phone", {0, 0, 1, 1}}, {"pad", {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        reopen(c.profile);
        LevelPickerScene* picker = pushPicker();
        ASSERT_NE(picker, nullptr);
        for (size_t p = 0; p < c.themes.size(); ++p) {
            // The last page is 100 percent, hence the division by pages minus one: index 3 is 300
            // / 7, about 42.9, on the phone and 100 on the pad.
            const float percent = 100.0f * p / (picker->getPageCount() - 1);
            picker->scrollToPercent(0, percent);
            frames(3);
            EXPECT_EQ(picker->getNearestPage(), static_cast<int>(p));
            EXPECT_EQ(themeOf(picker), c.themes[p]) << p;
            // Checked on each page, so a theme layer put in while scrolling has to land at the
            // same depth as the first one.
            EXPECT_EQ(picker->getChildByTag(LevelPickerScene::kThemeTag)->getLocalZOrder(), LevelPickerScene::kThemeZ);
        }
    }
}

TEST_F(LevelPickerTest, WithoutEntriesOneEmptyPageAndNoDot) {
    seedLevels(0);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getLevelCount(), 0);
    EXPECT_EQ(picker->getPageCount(), 1.0f);
    EXPECT_EQ(pages(picker)->getInnerContainerSize().width, picker->getVisibleSize().width);
    // The page count and the dots differ here: one empty page still exists to scroll, but no dot
    // is shown for it.
    EXPECT_EQ(dots(picker)->getNumberOfPages(), 0);
    // With a single page, pages minus one is zero; the logged percentage must still be a plain 0.
    EXPECT_TRUE(logged("Actual Move with percentage: 0.000000"));
}

TEST_F(LevelPickerTest, AResultRecordedShowsItsStarsWhenTheLevelPopsBack) {
    seedLevels(2);
    setRecord(1, "IN_PROGRESS", true);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(stars(button(picker, 1)), (std::vector<std::string>{"star_blank.png", "star_blank.png", "star_blank.png"}));
    tap(worldPosition(button(picker, 1)));
    frames(8);
    // Asserted before the pop below: if no level were on top, popScene would take away the picker
    // itself.
    ASSERT_NE(director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kLevelTag), nullptr);
    // The level's end stores its result.
    setRecord(1, "COMPLETED", false, 3);
    // Both records change while the picker lies under the level, so it can show them only by
    // reading them again on its return.
    setRecord(2, "IN_PROGRESS", true);
    director->popScene();
    frames(2);
    // The button is looked up afresh, so the check holds whether the picker updates its old
    // buttons or builds new ones.
    EXPECT_EQ(stars(button(picker, 1)), (std::vector<std::string>{"star.png", "star.png", "star.png"}));
    EXPECT_EQ(events().back(), "screen LevelPicker");
}

TEST_F(LevelPickerTest, TheBackButtonPopsThePicker) {
    seedLevels(1);
    LevelPickerScene* picker = pushPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->getBackButton(), nullptr);
    EXPECT_EQ(picker->getBackButton()->getLocalZOrder(), LevelPickerScene::kBackButtonZ);
    // One step below the back button, so the pages slide beneath it and do not cover it.
    EXPECT_EQ(pages(picker)->getLocalZOrder(), LevelPickerScene::kBackButtonZ - 1);
    tap(worldPosition(picker->getBackButton()));
    frames(2);
    EXPECT_EQ(director->getRunningScene(), scene);
}

} // namespace
