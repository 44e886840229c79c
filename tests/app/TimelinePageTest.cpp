// The demo's timeline page, taken from the page table, built on a headless
// view from the scene files the build writes, played and read back.

#include "app/DemoPages.h"
#include "app/pages/TimelinePage.h"

#include "engine/editor/timeline/ActionTimeline.h"
#include "engine/editor/timeline/SkeletonNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using editor::timeline::ActionTimeline;
using editor::timeline::SkeletonNode;
using demotest::colourDistance;

class TimelinePageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        // An ASSERT or skip in the base SetUp leaves only that function, so without this check the
        // page would be built on a view that may not exist.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        page = showPage("timeline", ENGINE_DEMO_ASSET_DIR);
        ASSERT_NE(page, nullptr);
        root = page->getChildByName("timeline-demo");
        ASSERT_NE(root, nullptr);
        // The timeline runs on the root under the root's own tag, which is how it is found here.
        // The embedded file's timeline is looked up the same way on its own node.
        action = dynamic_cast<ActionTimeline*>(root->getActionByTag(root->getTag()));
        ASSERT_NE(action, nullptr);
        skeleton = dynamic_cast<SkeletonNode*>(root->getChildByName("skeleton"));
        ASSERT_NE(skeleton, nullptr);
    }
    // Searches the root's direct children only; the flash label, for one, hangs on the page and is
    // fetched from there.
    Node* child(const char* name) { return root->getChildByName(name); }

    // Set by SetUp, which fails the test if one is missing, so the test bodies use them unchecked.
    // They are borrowed and not deleted here.
    Scene* page = nullptr;
    Node* root = nullptr;
    ActionTimeline* action = nullptr;
    SkeletonNode* skeleton = nullptr;
};

TEST_F(TimelinePageTest, TheFilePlaysItsTimelineOnEveryKindOfNode) {
    EXPECT_TRUE(action->isPlaying());
    EXPECT_EQ(action->getDuration(), 60);
    EXPECT_EQ(action->getTimelines().size(), 10);
    auto* mover = dynamic_cast<Sprite*>(child("mover"));
    ASSERT_NE(mover, nullptr);
    // Both pictures are frames of one sheet: the frame's rectangle tells them apart.
    const Rect firstPicture = mover->getTextureRect();
    const Vec2 start = mover->getPosition();
    const float startArm = skeleton->getBoneNode("arm")->getRotationSkewX();

    // The embedded file's own timeline was paused at frame 0 when loaded;
    // the inner-action key frame plays it over and over.
    Node* nested = child("nested");
    ASSERT_NE(nested, nullptr);
    auto* inner = dynamic_cast<ActionTimeline*>(nested->getActionByTag(nested->getTag()));
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->isPlaying());
    EXPECT_TRUE(inner->isLooping());

    // The checks below describe the moment 20 frames in, with the blinker hidden and the flash
    // still transparent. Another count would land elsewhere in the key frames and could break
    // them.
    runFrames(20);
    EXPECT_NE(mover->getPosition(), start);
    EXPECT_GT(mover->getScaleX(), 1.0f);
    EXPECT_GT(mover->getRotationSkewX(), 0.0f);
    EXPECT_LT(mover->getOpacity(), 255);
    EXPECT_LT(mover->getColor().g, 255);
    EXPECT_FALSE(child("blinker")->isVisible());
    EXPECT_GT(skeleton->getBoneNode("arm")->getRotationSkewX(), startArm);
    EXPECT_NE(nested->getChildByName("spinner")->getRotationSkewX(), 0.0f);

    auto* flash = dynamic_cast<Label*>(page->getChildByName("flash"));
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->getOpacity(), 0);
    // With these 12 the run is 32 frames long: the flash has begun to show and the mover has
    // changed to its other picture.
    runFrames(12);
    EXPECT_GT(flash->getOpacity(), 0);
    EXPECT_FALSE(mover->getTextureRect().equals(firstPicture));

    // The mover stands out from the background where it is.
    const Vec2 at = mover->getParent()->convertToWorldSpace(mover->getPosition());
    EXPECT_GT(colourDistance(pixelAt(at), Color4B(0, 0, 0, 255)), 60);
}

TEST_F(TimelinePageTest, KeysChooseClipsPauseChangeSpeedAndShowRacks) {
    struct Key {
        char key;
        int start, end;
        bool playing;
        float speed;
    };
    // Each row gives the state expected after its key and starts from what the row before left, so
    // the order matters. The first p pauses and the second resumes, + takes the speed from 1 to 2
    // and - back to 1, x changes nothing, and 0 widens the clip from 30-60 to 0-60.
    const Key keys[] = {{'1', 0, 30, true, 1.0f},  {'2', 30, 60, true, 1.0f}, {'p', 30, 60, false, 1.0f},
                        {'p', 30, 60, true, 1.0f}, {'+', 30, 60, true, 2.0f}, {'-', 30, 60, true, 1.0f},
                        {'x', 30, 60, true, 1.0f}, {'0', 0, 60, true, 1.0f}};
    for (const Key& k : keys) {
        demo::timelinePageKey(action, skeleton, k.key);
        EXPECT_EQ(action->getStartFrame(), k.start) << k.key;
        EXPECT_EQ(action->getEndFrame(), k.end) << k.key;
        EXPECT_EQ(action->isPlaying(), k.playing) << k.key;
        EXPECT_FLOAT_EQ(action->getTimeSpeed(), k.speed) << k.key;
        runFrames(1);
    }
    demo::timelinePageKey(action, skeleton, '1');
    // Runs longer than the clip's 30 frames, so that a timeline not held to its end would show up
    // as a current frame past 30.
    runFrames(40);
    EXPECT_LE(action->getCurrentFrame(), 30);

    // Racks: shown at first; r hides them and takes their colour off the frame.
    ASSERT_TRUE(skeleton->isRackShown());
    const Vec2 centre = skeleton->getParent()->convertToWorldSpace(skeleton->getPosition());
    runFrames(1);
    const Color4B shown = pixelAt(centre);
    demo::timelinePageKey(action, skeleton, 'r');
    EXPECT_FALSE(skeleton->isRackShown());
    // Pauses before the next frame is drawn, so that the colour change at the centre comes from
    // the hidden racks and not from the skeleton moving on.
    demo::timelinePageKey(action, skeleton, 'p');
    runFrames(1);
    EXPECT_GT(colourDistance(shown, pixelAt(centre)), 60);
}

} // namespace
