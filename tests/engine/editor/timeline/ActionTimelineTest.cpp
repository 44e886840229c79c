/*
 * Drives an ActionTimeline by hand with chosen time steps and reads back its frame number, play
 * state, callbacks and the position of a real node. The fixture starts a 60-frame action on a root
 * whose x equals the frame last applied, so a test can tell a changed frame number from a frame
 * that reached the node. Starting the action binds tracks to nodes, so a track added afterwards
 * needs a second start. Tests about clones, binding and missing targets build their own actions
 * beside the fixture's.
 */
#include "engine/editor/timeline/ActionTimeline.h"

#include "tests/engine/editor/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace editor {
namespace timeline {
namespace {

using namespace testing_timeline;

// At normal speed the action runs 60 frames a second, so a step of this size advances it by one
// frame.
constexpr float kFrame = 1.0f / 60.0f;

// A root (tag 1) whose position track has key frames at 0 and 60, so its x
// reads the frame the track was last moved to; the action is started on it.
class ActionTimelineTest : public testing_editor::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // The base set-up may skip or fail the test. Root and action then stay null, which is why
        // TearDown checks both before releasing.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        root = taggedNode(1);
        // The fixture keeps raw pointers for the whole test, so it takes its own reference to both
        // objects; TearDown gives them back.
        root->retain();
        action = ActionTimeline::create();
        action->retain();
        action->setDuration(60);
        action->addTimeline(positionTrack(1, {0, 60}));
        action->startWithTarget(root);
    }
    void TearDown() override {
        if (action) action->release();
        if (root) root->release();
        EditorFixture::TearDown();
    }
    float x() const { return root->getPositionX(); }

    engine::Node* root = nullptr;
    ActionTimeline* action = nullptr;
};

TEST_F(ActionTimelineTest, SmallStepsMoveOneFrameAtATime) {
    action->playFromFrame(0);
    // 0.01 s is 0.6 of a frame and still reads as frame 0. The second step brings the sum to 0.02
    // s, or 1.2 frames, so the fraction must be carried between steps to reach frame 1.
    action->step(0.01f);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(x(), 0.0f);
    action->step(0.01f);
    EXPECT_EQ(action->getCurrentFrame(), 1);
    EXPECT_FLOAT_EQ(x(), 1.0f);
}

TEST_F(ActionTimelineTest, ALoopRestartsWithoutTheLastFrameCallback) {
    int last = 0;
    action->setLastFrameCallFunc([&] { ++last; });
    action->playFrameRange(0, 30, true);
    for (int i = 0; i < 30; ++i) {
        action->step(kFrame);
    }
    EXPECT_EQ(action->getCurrentFrame(), 30);
    EXPECT_EQ(last, 1);
    // This step goes past frame 30 and wraps to 0. Frame 0 is applied to the node, but the end is
    // not reported a second time.
    action->step(kFrame);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    EXPECT_TRUE(action->isPlaying());
    EXPECT_FLOAT_EQ(x(), 0.0f);
    EXPECT_EQ(last, 1);
}

TEST_F(ActionTimelineTest, OneLargeDeltaEndsAPlayThatDoesNotLoop) {
    int last = 0, frameEnd = 0;
    std::vector<std::string> events;
    Timeline* eventTrack = Timeline::create();
    eventTrack->setActionTag(1);
    EventFrame* event = EventFrame::create();
    event->setFrameIndex(12);
    event->setEvent("passed");
    eventTrack->addFrame(event);
    action->addTimeline(eventTrack);
    // SetUp started the action before this track existed, so starting again is what binds the
    // track to the root through tag 1.
    action->startWithTarget(root);
    action->setFrameEventCallFunc([&](Frame* f) { events.push_back(static_cast<EventFrame*>(f)->getEvent()); });
    action->setLastFrameCallFunc([&] { ++last; });
    action->addFrameEndCallback(30, "end", [&] { ++frameEnd; });

    action->playFrameRange(0, 30, false);
    // Two seconds are worth 120 frames, far past the end at 30. The play stops exactly on 30, and
    // the event at 12 is still reported although no step landed on it.
    action->step(2.0f);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(action->getCurrentFrame(), 30);
    EXPECT_FLOAT_EQ(x(), 30.0f);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(frameEnd, 1);
    EXPECT_EQ(events, std::vector<std::string>{"passed"});
    // Once the play has ended, neither more time nor a resume may report the end again.
    action->step(2.0f);
    action->resume();
    action->step(kFrame);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(frameEnd, 1);
}

TEST_F(ActionTimelineTest, PauseAtFrameAppliesTheFrameAndStaysPaused) {
    action->pauseAtFrame(12);
    EXPECT_FLOAT_EQ(x(), 12.0f);
    EXPECT_FALSE(action->isPlaying());
    action->step(1.0f);
    EXPECT_EQ(action->getCurrentFrame(), 12);

    // Before a target exists only the state is set.
    ActionTimeline* loose = ActionTimeline::create();
    loose->setDuration(60);
    Timeline* track = positionTrack(1, {0, 60});
    loose->addTimeline(track);
    loose->pauseAtFrame(20);
    // No key frame has been entered, because there is no node to apply it to, yet the frame number
    // is already 20.
    EXPECT_EQ(track->getCurrentKeyFrame(), nullptr);
    EXPECT_EQ(loose->getCurrentFrame(), 20);
}

TEST_F(ActionTimelineTest, NoDurationOrNoTracksNeverAdvances) {
    // The played range 0 to 10 is valid in itself; the zero duration alone keeps the action on
    // frame 0.
    action->setDuration(0);
    action->playFrameRange(0, 10, true);
    action->step(0.5f);
    EXPECT_EQ(action->getCurrentFrame(), 0);

    ActionTimeline* empty = ActionTimeline::create();
    empty->setDuration(30);
    empty->startWithTarget(root);
    empty->playFromFrame(0);
    empty->step(0.5f);
    EXPECT_EQ(empty->getCurrentFrame(), 0);
}

TEST_F(ActionTimelineTest, ClipsKeepTheFirstAndTakeTheirCallbackAlong) {
    int first = 0, second = 0;
    AnimationClip clip("run", 5, 10);
    clip.clipEndCallback = [&] { ++first; };
    action->addAnimationClip(clip);
    // The name is already taken, so this clip is dropped whole: the end index stays 10 and its
    // callback is never registered.
    AnimationClip other("run", 0, 40);
    other.clipEndCallback = [&] { ++second; };
    action->addAnimationClip(other);
    ASSERT_NE(action->getAnimationClip("run"), nullptr);
    EXPECT_EQ(action->getAnimationClip("run")->endIndex, 10);
    EXPECT_EQ(action->getAnimationClip("walk"), nullptr);

    action->play("run", false);
    EXPECT_EQ(action->getStartFrame(), 5);
    // Five steps lead from 5 to 10, with one to spare. The loop stops as soon as 10 is reached, so
    // the end is not overrun.
    for (int i = 0; i < 6 && action->getCurrentFrame() < 10; ++i) {
        action->step(kFrame);
    }
    EXPECT_EQ(action->getCurrentFrame(), 10);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    action->removeAnimationClip("run");
    EXPECT_FALSE(action->hasAnimationClip("run"));
    // Removing the clip also took its callback off frame 10, so emitting that frame by hand leaves
    // the count at 1. Playing the removed name then changes nothing, and the start frame is still
    // 5.
    action->emitFrameEndCallbacks(10);
    EXPECT_EQ(first, 1);
    action->play("run", true);
    EXPECT_EQ(action->getStartFrame(), 5);
}

TEST_F(ActionTimelineTest, AFrameEndCallbackMayRemoveItself) {
    std::vector<std::string> called;
    action->addFrameEndCallback(3, "a", [&] {
        called.push_back("a");
        // The callback list changes while it is being emitted. "b" must still be called in this
        // round, and the second round calls "b" alone, which gives a, b, b; the null callback "c"
        // must do no harm.
        action->removeFrameEndCallback(3, "a");
    });
    action->addFrameEndCallback(3, "b", [&] { called.push_back("b"); });
    action->addFrameEndCallback(3, "c", nullptr);
    action->emitFrameEndCallbacks(3);
    action->emitFrameEndCallbacks(3);
    EXPECT_EQ(called, (std::vector<std::string>{"a", "b", "b"}));
    action->removeFrameEndCallbacks(3);
    action->emitFrameEndCallbacks(3);
    EXPECT_EQ(called.size(), 3u);
}

TEST_F(ActionTimelineTest, SpeedTwoFinishesSixtyFramesInHalfASecond) {
    action->setTimeSpeed(2.0f);
    action->playFrameRange(0, 60, false);
    // Thirty steps of 1/60 s at double speed make 60 frames; the extra step below goes past the
    // end and leaves the play stopped.
    for (int i = 0; i < 30; ++i) {
        action->step(kFrame);
    }
    EXPECT_EQ(action->getCurrentFrame(), 60);
    action->step(kFrame);
    EXPECT_FALSE(action->isPlaying());
}

TEST_F(ActionTimelineTest, SetCurrentFrameOnlyInsideTheRange) {
    action->playFrameRange(10, 20, true);
    // 25 lies outside 10 to 20 and is ignored. 15 is accepted, but x stays 10: the call moves the
    // frame number without applying the tracks.
    action->setCurrentFrame(25);
    EXPECT_EQ(action->getCurrentFrame(), 10);
    action->setCurrentFrame(15);
    EXPECT_EQ(action->getCurrentFrame(), 15);
    EXPECT_FLOAT_EQ(x(), 10.0f);
}

TEST_F(ActionTimelineTest, StartingBindsTracksByTagAndTakesTheNodesTag) {
    engine::Node* scene = taggedNode(9);
    // This is the node's own tag, separate from the number given to taggedNode. The action takes
    // over 41, while tracks look for the other number.
    scene->setTag(41);
    engine::Node* a = taggedNode(2);
    engine::Node* b = taggedNode(2);
    engine::Node* c = engine::Node::create();
    scene->addChild(a);
    a->addChild(c);
    scene->addChild(b);
    ActionTimeline* bound = ActionTimeline::create();
    Timeline* track = positionTrack(2, {0});
    bound->addTimeline(track);
    bound->addTimeline(track);
    EXPECT_EQ(bound->getTimelines().size(), 1);
    scene->runAction(bound);
    EXPECT_EQ(bound->getTag(), 41);
    // Both a and b carry 2; b, the later one in the tree, ends up with the track.
    EXPECT_EQ(track->getNode(), b);
    bound->removeTimeline(track);
    EXPECT_EQ(track->getActionTimeline(), nullptr);
    EXPECT_TRUE(bound->getTimelines().empty());
}

TEST_F(ActionTimelineTest, ClonesGroupTracksByTagAndCopyClips) {
    ActionTimeline* source = ActionTimeline::create();
    source->setDuration(33);
    source->setTimeSpeed(0.5f);
    source->addTimeline(positionTrack(3, {0}));
    source->addTimeline(positionTrack(2, {0}));
    source->addTimeline(positionTrack(3, {1}));
    source->addAnimationClip(AnimationClip("b", 1, 2));
    source->addAnimationClip(AnimationClip("a", 3, 4));
    // The source is left playing so that the copy's stopped state shows that play state is not
    // cloned.
    source->playFromFrame(5);
    ActionTimeline* copy = source->clone();
    EXPECT_EQ(copy->getDuration(), 33);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 0.5f);
    EXPECT_FALSE(copy->isPlaying());
    std::vector<int> tags;
    for (Timeline* t : copy->getTimelines()) {
        tags.push_back(t->getActionTag());
        EXPECT_EQ(t->getActionTimeline(), copy);
    }
    EXPECT_EQ(tags, (std::vector<int>{2, 3, 3}));
    EXPECT_TRUE(copy->hasAnimationClip("a"));
    EXPECT_TRUE(copy->hasAnimationClip("b"));
    // The PlayableProtocol face: start loops from frame 0, stop pauses.
    copy->start();
    EXPECT_TRUE(copy->isPlaying());
    EXPECT_EQ(copy->getEndFrame(), 33);
    copy->stop();
    EXPECT_FALSE(copy->isPlaying());
    // Stopping only pauses, so a stopped timeline does not count as done.
    EXPECT_FALSE(copy->isDone());
    EXPECT_EQ(copy->reverse(), nullptr);
}

} // namespace
} // namespace timeline
} // namespace editor
