// The game's flow from the home screen to a level and back, through real
// touches on each device profile: home, play, the picker, a level, its
// pause menu's Exit, the picker again, its back button, and the home screen
// built again. Each screen goes to the review sheet "home".

#include "game/shell/ButtonsPanelScene.h"
#include "game/screens/LevelPickerScene.h"
#include "game/screens/CustomUIButton.h"
#include "tests/game/screens/HomeTestSupport.h"
#include "tests/game/screens/PictureChecks.h"
#include "tests/support/ReviewSheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first node under the root (itself included) with the tag, depth first.
engine::Node* findTagged(engine::Node* root, int tag) {
    // Lets callers pass a lookup result unchecked: a null root simply gives null.
    if (!root) return nullptr;
    if (root->getTag() == tag) return root;
    // The first hit ends the search, so a match deep under an earlier child wins over a shallower
    // one under a later child.
    for (engine::Node* child : root->getChildren()) {
        if (engine::Node* found = findTagged(child, tag)) return found;
    }
    return nullptr;
}

class HomeFlowTest : public hometest::HomeTest {
protected:
    void keepScreen(const std::string& name) {
        // The pixels must be read back first, or lastFrame would still hold an earlier picture.
        readFrame();
        testsupport::saveReviewPicture("home", name, lastFrame().data(), view->getPlatformView()->getWidth(),
                                       view->getPlatformView()->getHeight(), false);
    }

    LevelPickerScene* runningPicker() {
        // Null when the running scene has no such child or it is of another type, so the result
        // also tells whether the picker is showing.
        return dynamic_cast<LevelPickerScene*>(
            director->getRunningScene()->getChildByTag(LevelPickerScene::kLayerTag));
    }

    CustomUIButton* firstLevelButton(LevelPickerScene* picker) {
        engine::Node* pages = picker->getChildByName(LevelPickerScene::kScrollViewName);
        // Level buttons sit two levels down, scroll view then page; children that are not buttons
        // are passed over.
        for (engine::Node* page : pages->getChildren()) {
            for (engine::Node* child : page->getChildren()) {
                if (auto* button = dynamic_cast<CustomUIButton*>(child)) return button;
            }
        }
        return nullptr;
    }
};

TEST_F(HomeFlowTest, HomeToALevelAndBackOnEachProfile) {
    seedLevels(2);
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        reopen(profile);
        setRecord(1, "IN_PROGRESS", true);
        Home* home = pushHome(false);
        ASSERT_NE(home, nullptr);
        // Kept to check at the end that the player comes back to this same scene object, not to a
        // new home.
        engine::Scene* homeScene = director->getRunningScene();
        keepScreen(std::string("flow_1_home_") + profile);

        tap(iconAt(iconByTag(home, Home::kPlayTag)));
        frames(4);
        LevelPickerScene* picker = runningPicker();
        ASSERT_NE(picker, nullptr);
        keepScreen(std::string("flow_2_picker_") + profile);

        CustomUIButton* level = firstLevelButton(picker);
        ASSERT_NE(level, nullptr);
        tap(worldPosition(level));
        frames(10);
        ASSERT_NE(director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kLevelTag), nullptr);
        keepScreen(std::string("flow_3_level_") + profile);

        // Searched through the whole scene, so the test does not depend on how deep the level puts
        // the button.
        engine::Node* pause = findTagged(director->getRunningScene(), ZorvantaLayerBase::kPauseButtonTag);
        ASSERT_NE(pause, nullptr);
        // Only the check matters here; the returned box is not used.
        screentest::placedInVisibleArea(director, pause);
        tap(worldPosition(pause));
        frames(2);
        auto* menu = dynamic_cast<ButtonsPanelScene*>(
            director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kPauseMenuTag));
        ASSERT_NE(menu, nullptr);
        keepScreen(std::string("flow_4_pause_") + profile);
        // The search starts at the menu, so a node with the same tag elsewhere in the scene cannot
        // be picked.
        engine::Node* exit = findTagged(menu, ButtonsPanelScene::kExitTag);
        ASSERT_NE(exit, nullptr);
        tap(worldPosition(exit));
        frames(20);
        // Looked up afresh, because the earlier pointer may belong to a picker that is no longer
        // running.
        picker = runningPicker();
        ASSERT_NE(picker, nullptr);
        keepScreen(std::string("flow_5_picker_again_") + profile);

        tap(worldPosition(picker->getBackButton()));
        frames(4);
        ASSERT_EQ(director->getRunningScene(), homeScene);
        ASSERT_NE(iconByTag(home, Home::kPlayTag), nullptr);
        // Returning builds the home screen's contents again in the same layer. If the old ones
        // were not removed first, Play or the character would be counted twice.
        EXPECT_EQ(taggedChildren(home, Home::kPlayTag), 1);
        EXPECT_EQ(characterChildren(home), 1);
        keepScreen(std::string("flow_6_home_again_") + profile);
        // Takes this profile's home off the stack before the next pass opens its own.
        director->popScene();
        frames(2);
    }
}

} // namespace
