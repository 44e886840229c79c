// The play process, bone tweens and the animation controller on fixed steps
// of one frame: transitions, key-frame segments, events and movement lists.

#include "tests/engine/editor/armature/ArmatureRuntimeSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace editor {
namespace armaturetest {
namespace {

// Builds small rigs in memory, plays them through an armature's animation and compares poses,
// tween state and reported events after a known number of frames. A rig lists bones and movements,
// a movement has a track of key frames for a bone, and build turns the rig into an armature. play
// starts a movement and already runs one update of zero time, then step moves the armature on, by
// one frame at a time unless told otherwise. Poses are read from a bone's tween data, events from
// a log that must be listening before they occur. Rigs are found by name, so tests that build
// several in a loop name them apart.
constexpr double kHalfPi = 3.141592653589793 / 2.0;

// One bone "b" with a movement "from" holding x = fromX and a movement "to"
// running from x = 100 at frame 0 to x = 200 at frame 10.
Rig twoMovementRig(const std::string& name, int durationTo, bool loop) {
    // durationTo is the number of transition frames into "to"; "from" is entered with 0. Both
    // movements are 20 frames long, with the last key frame at 19, and the x values 0 and 100 tell
    // at a glance which one is in charge.
    Rig rig;
    rig.name = name;
    rig.bones = {boneRecord("b", "", 0.0f, 0.0f, {spriteDisplay("")})};
    rig.movements = {movementRecord("from", 20, 0, true, {track("b", {keyFrame(0, 0.0f), keyFrame(19, 0.0f)})}),
                     movementRecord("to", 20, durationTo, loop,
                                    {track("b", {keyFrame(0, 100.0f), keyFrame(10, 200.0f), keyFrame(19, 200.0f)})})};
    return rig;
}

// This is the tween's own value, not the bone's world position. The bone must exist, as the result
// of getBone is used unchecked.
float boneX(Armature* armature, const char* bone = "b") {
    return armature->getBone(bone)->getTweenData()->x;
}

TEST_F(ArmatureRuntimeTest, TransitionOfZeroFramesEndsAtOnce) {
    struct Case {
        bool loop;
        int loopType;
    };
    // PLAYED_OUT is the state a one-shot movement runs in once its transition is over, so it is
    // expected here right at the start and does not mean that the movement has ended.
    const Case cases[] = {{true, LOOP_FRONT}, {false, PLAYED_OUT}};
    int n = 0;
    for (const Case& c : cases) {
        Armature* armature = build(twoMovementRig("zero" + std::to_string(n++), 0, c.loop));
        // No step follows: with zero transition frames the tween has to be in its movement's own
        // state, at key frame 0, by the time play returns.
        armature->getAnimation()->play("to");
        // play itself runs the first update with a time of 0.
        Tween* tween = armature->getBone("b")->getTween();
        EXPECT_EQ(tween->getLoopType(), c.loopType);
        EXPECT_FLOAT_EQ(boneX(armature), 100.0f);
    }
}

TEST_F(ArmatureRuntimeTest, UpdatesOfMoreThanOneSecondAreDropped) {
    Armature* armature = build(twoMovementRig("hitch", 0, true));
    armature->getAnimation()->play("to");
    // Three ordinary frames first, so that the tween is under way and a dropped update can be told
    // from one that has not started yet.
    step(armature, 3);
    const float x = boneX(armature);
    const float frame = armature->getBone("b")->getTween()->getCurrentFrame();
    step(armature, 1, 1.5f);
    EXPECT_FLOAT_EQ(boneX(armature), x);
    EXPECT_FLOAT_EQ(armature->getBone("b")->getTween()->getCurrentFrame(), frame);
    // The limit itself still counts: exactly 1.0 second moves the tween, and only longer updates
    // are dropped whole rather than shortened.
    step(armature, 1, 1.0f);
    EXPECT_NE(armature->getBone("b")->getTween()->getCurrentFrame(), frame);
}

TEST_F(ArmatureRuntimeTest, TransitionEasesOutAlongASineQuarter) {
    Armature* armature = build(twoMovementRig("ease", 10, true));
    armature->getAnimation()->play("from");
    step(armature, 2);
    armature->getAnimation()->play("to");
    // The update inside play has zero time, so the bone still has the pose of "from". The
    // transition starts from there and heads for key frame 0 of "to", x = 100.
    EXPECT_FLOAT_EQ(boneX(armature), 0.0f);
    for (int frame = 1; frame < 10; ++frame) {
        step(armature, 1);
        // At frame 5 of 10 this gives 100 x sin(pi / 4) = 70.7, well ahead of the 50 that a linear
        // transition would show.
        const double p = frame / 10.0;
        EXPECT_NEAR(boneX(armature), 100.0 * std::sin(p * kHalfPi), 1e-3) << frame;
    }
    // The tenth frame ends the transition.
    step(armature, 1);
    EXPECT_EQ(armature->getBone("b")->getTween()->getLoopType(), LOOP_FRONT);
    EXPECT_FLOAT_EQ(boneX(armature), 100.0f);
}

TEST_F(ArmatureRuntimeTest, OvershootOfATransitionIsCarriedIntoTheMovement) {
    Armature* armature = build(twoMovementRig("overshoot", 2, false));
    armature->getAnimation()->play("from");
    // No step lies between the two calls, so the second play replaces the first movement before it
    // has moved at all.
    armature->getAnimation()->play("to");
    Tween* tween = armature->getBone("b")->getTween();
    // Three frames at once: the two-frame transition ends one frame over.
    step(armature, 1, 3.0f * kFrame);
    EXPECT_EQ(tween->getLoopType(), PLAYED_OUT);
    // Three frames over a two-frame transition make 1.5. The 0.5 left over is half of two frames,
    // which is one frame, and one frame of a movement of 20 is 0.05.
    EXPECT_NEAR(tween->getCurrentPercent(), 0.5f * 2.0f / 20.0f, 1e-6f);
    EXPECT_NEAR(tween->getCurrentFrame(), 1.0f, 1e-5f);
    // The length being counted towards has changed from the transition's 2 frames to the
    // movement's 20; the percent above refers to this new length.
    EXPECT_EQ(tween->getNextFrameIndex(), 20);
}

TEST_F(ArmatureRuntimeTest, SkewsTurnTheShortWayOnlyInTransitions) {
    Rig rig;
    rig.name = "turns";
    // Both skews get the same angle, in radians, so the bone simply turns. 170 and -170 degrees
    // lie 20 apart one way and 340 the other, which makes the chosen direction visible.
    auto skewed = [](int index, float degrees) {
        FrameData* frame = keyFrame(index, 0.0f);
        frame->skewX = degrees * kDegree;
        frame->skewY = degrees * kDegree;
        return frame;
    };
    rig.bones = {boneRecord("b", "", 0.0f, 0.0f, {spriteDisplay("")})};
    rig.movements = {movementRecord("at170", 10, 0, true, {track("b", {skewed(0, 170.0f)})}),
                     movementRecord("toMinus170", 10, 10, true, {track("b", {skewed(0, -170.0f), skewed(9, -170.0f)})}),
                     movementRecord("across", 11, 0, false, {track("b", {skewed(0, 170.0f), skewed(10, -170.0f)})})};
    Armature* armature = build(rig);
    ArmatureAnimation* animation = armature->getAnimation();

    struct Case {
        const char* movement;
        int frames;
        double expectedDegrees;
    };
    // Half way through the transition: sin(pi / 4) of +20 degrees. Five
    // frames into the eleven of "across": 5/11 of the way between its two
    // key frames, which is 5/11 of -340 degrees.
    const Case cases[] = {{"toMinus170", 5, 170.0 + 20.0 * std::sin(0.5 * kHalfPi)},
                          {"across", 5, 170.0 - 340.0 * 5.0 / 11.0}};
    for (const Case& c : cases) {
        // Each case starts from a bone at 170 degrees again, whatever the one before left.
        animation->play("at170");
        step(armature, 2);
        animation->play(c.movement);
        step(armature, c.frames);
        EXPECT_NEAR(armature->getBone("b")->getTweenData()->skewX / kDegree, c.expectedDegrees, 1e-2)
            << c.movement;
    }
}

TEST_F(ArmatureRuntimeTest, HiddenKeyFramesHideTheDisplayAndJumpToTheShownPose) {
    Rig rig;
    rig.name = "blink";
    rig.bones = {boneRecord("b", "", 0.0f, 0.0f, {spriteDisplay("")})};
    // The -1 on the first key frame is its display index and means that no display is shown.
    rig.movements = {movementRecord("blink", 21, 0, true,
                                    {track("b", {keyFrame(0, 0.0f, 0.0f, -1), keyFrame(10, 50.0f),
                                                 keyFrame(20, 80.0f)})})};
    Armature* armature = build(rig);
    armature->getAnimation()->play("blink");
    Bone* bone = armature->getBone("b");
    // The display is already gone when play returns, before any step.
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    // From the hidden frame to the shown one there is no motion: the target pose at once.
    step(armature, 4);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    EXPECT_FLOAT_EQ(boneX(armature), 50.0f);
    // Eleven of 21 frames have been played, and 11/21 of the 20 frames between first and last key
    // frame is 10.48. That is just past key frame 10, so the display is back and x has begun to
    // move from 50 towards 80.
    step(armature, 7);
    EXPECT_NE(bone->getDisplayRenderNode(), nullptr);
    EXPECT_GT(boneX(armature), 50.0f);
}

TEST_F(ArmatureRuntimeTest, EveryKeyFramePassedInOneUpdateReportsItsEvent) {
    Rig rig;
    rig.name = "events";
    auto withEvent = [](int index, const char* event) {
        FrameData* frame = keyFrame(index, float(index));
        frame->eventName = event;
        return frame;
    };
    rig.bones = {boneRecord("b", "", 0.0f, 0.0f, {spriteDisplay("")})};
    rig.movements = {movementRecord("walk", 10, 0, true,
                                    {track("b", {withEvent(0, "a"), withEvent(2, "b"), withEvent(4, "c"),
                                                 keyFrame(8, 8.0f)})})};
    Armature* armature = build(rig);
    EventLog log;
    log.listen(armature->getAnimation());
    armature->getAnimation()->play("walk");
    // The event of key frame 0 comes from the update inside play, and it stands before the
    // movement's own start.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"b:a", "START walk"}));
    log.lines.clear();
    // Six of ten frames put the played time at 0.6 x 9 = 5.4. Key frames 2 and 4 are behind it and
    // must both report although no update stopped on them; key frame 8 is still ahead and has no
    // event.
    step(armature, 1, 6.0f * kFrame);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"b:b", "b:c"}));

    // A jump reports nothing, and neither does a tween while events are ignored.
    log.lines.clear();
    armature->getAnimation()->gotoAndPlay(1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ArmatureRuntimeTest, PassingTheLastKeyFrameRunsBackOnceThenHolds) {
    Rig rig;
    rig.name = "last";
    rig.bones = {boneRecord("b", "", 0.0f, 0.0f, {spriteDisplay("")})};
    // Both key frames ask for easing 1, so a segment that was eased would miss the linear value
    // expected below.
    FrameData* first = keyFrame(0, 0.0f);
    first->tweenEasing = 1;
    FrameData* last = keyFrame(5, 50.0f);
    last->tweenEasing = 1;
    rig.movements = {movementRecord("run", 10, 0, true, {track("b", {first, last})})};
    Armature* armature = build(rig);
    armature->getAnimation()->play("run");
    Tween* tween = armature->getBone("b")->getTween();
    step(armature, 6);
    // Played time 9 x 0.6 = 5.4: the segment from the last frame back to
    // frame 0, without easing.
    const float played = 9.0f * tween->getCurrentPercent();
    // The segment's length is 0 - 5 = -5, so the fraction is 0.4 / -5 = -0.08, and -0.08 of the
    // way from 50 to 0 is +4. The bone is at 54 for this one update.
    EXPECT_NEAR(boneX(armature), 50.0f + (played - 5.0f) / -5.0f * -50.0f, 1e-3f);
    step(armature, 1);
    EXPECT_FLOAT_EQ(boneX(armature), 50.0f);
    // Nine frames in all stay below the movement's ten, so it has not looped and the last pose
    // still holds.
    step(armature, 2);
    EXPECT_FLOAT_EQ(boneX(armature), 50.0f);
}

TEST_F(ArmatureRuntimeTest, EasingTenThousandLeavesThePoseAlone) {
    struct Case {
        int frameEasing;
        int movementEasing;
    };
    // The same number is put in two places, on the first key frame and on the movement, and it
    // means something different in each.
    const Case cases[] = {{10000, 0}, {0, 10000}};
    int n = 0;
    for (const Case& c : cases) {
        Rig rig;
        rig.name = "still" + std::to_string(n++);
        rig.bones = {boneRecord("b", "", 0.0f, 0.0f, {spriteDisplay("")})};
        FrameData* first = keyFrame(0, 10.0f);
        first->tweenEasing = c.frameEasing;
        MovementData* movement = movementRecord("m", 11, 0, true, {track("b", {first, keyFrame(10, 90.0f)})});
        movement->tweenEasing = c.movementEasing;
        rig.movements = {movement};
        Armature* armature = build(rig);
        armature->getAnimation()->play("m");
        step(armature, 5);
        if (c.frameEasing == 10000) {
            // On a key frame, 10000 switches off the tween to the next one: half way to x = 90 the
            // bone still has the 10 it started with.
            EXPECT_FLOAT_EQ(boneX(armature), 10.0f);
        } else {
            // On the movement, 10000 only keeps the fraction from being eased:
            // five of eleven frames move the bone 5/11 of the way, linearly.
            EXPECT_NEAR(boneX(armature), 10.0f + 80.0f * 5.0f / 11.0f, 1e-3f);
        }
    }
}

// An outer armature whose bone "holder" shows the armature "inner"; the
// outer movement's key frame 5 names the inner movement "spin".
Rig innerRig() {
    // "rest" is there so that the child has something other than "spin" to be in before the outer
    // key frame is reached.
    Rig inner;
    inner.name = "inner";
    inner.bones = {boneRecord("core", "", 0.0f, 0.0f, {spriteDisplay("")})};
    inner.movements = {movementRecord("rest", 10, 0, true, {track("core", {keyFrame(0, 0.0f)})}),
                       movementRecord("spin", 10, 0, true, {track("core", {keyFrame(0, 1.0f), keyFrame(9, 9.0f)})})};
    return inner;
}

Rig outerRig() {
    Rig outer;
    outer.name = "outer";
    // The key frame is completed before it goes into the track below. Its movementName is meant
    // for the armature shown by the bone, not for the outer one.
    FrameData* trigger = keyFrame(5, 30.0f);
    trigger->movementName = "spin";
    outer.bones = {boneRecord("holder", "", 0.0f, 0.0f, {armatureDisplay("inner")})};
    outer.movements = {movementRecord("go", 10, 0, true, {track("holder", {keyFrame(0, 20.0f), trigger})})};
    return outer;
}

TEST_F(ArmatureRuntimeTest, KeyFrameStartsAMovementOnTheChildArmature) {
    // The inner rig has to be registered before the outer one is built, because the holder's
    // display refers to it by name alone.
    innerRig().registerWith(manager());
    Armature* armature = build(outerRig());
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("go");
    Armature* child = armature->getBone("holder")->getChildArmature();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParentBone(), armature->getBone("holder"));
    EXPECT_NE(child->getAnimation()->getCurrentMovementID(), "spin");
    // Six of ten frames give a played time of 0.6 x 9 = 5.4, which is past the key frame at 5 that
    // names "spin".
    step(armature, 6);
    EXPECT_EQ(child->getAnimation()->getCurrentMovementID(), "spin");
    // The nested bone follows the outer bone.
    EXPECT_GT(child->getBone("core")->getWorldInfo()->x, 20.0f);
}

TEST_F(ArmatureRuntimeTest, MovementEventsOfOneShotAndLoopingMovements) {
    struct Case {
        bool loop;
        int frames;
        std::vector<std::string> expected;
    };
    // The transition takes 2 frames and the movement 10. The looping case therefore wraps at about
    // frames 12, 22 and 32, with the next wrap at 42 beyond its 35. The one-shot case is over
    // after 12, and the remaining 28 frames must not report its end again.
    const Case cases[] = {
        {false, 40, {"START m", "COMPLETE m"}},
        {true, 35, {"START m", "LOOP_COMPLETE m", "LOOP_COMPLETE m", "LOOP_COMPLETE m"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        Rig rig;
        rig.name = "events" + std::to_string(n++);
        rig.bones = {boneRecord("b", "", 0.0f, 0.0f, {spriteDisplay("")})};
        rig.movements = {movementRecord("m", 10, 2, c.loop, {track("b", {keyFrame(0, 0.0f), keyFrame(9, 9.0f)})})};
        Armature* armature = build(rig);
        EventLog log;
        // Listening begins before play, otherwise START would be missed.
        log.listen(armature->getAnimation());
        armature->getAnimation()->play("m");
        step(armature, c.frames);
        EXPECT_EQ(log.lines, c.expected) << c.loop;
    }
}

TEST_F(ArmatureRuntimeTest, MovementListsPlayEachOnceAndLoopWhenAsked) {
    struct Case {
        bool loop;
        std::vector<std::string> starts;
    };
    // Five frames each, the first starting inside play.
    const Case cases[] = {{false, {"START a", "START b"}},
                          {true, {"START a", "START b", "START a", "START b", "START a"}}};
    int n = 0;
    for (const Case& c : cases) {
        Rig rig;
        rig.name = "list" + std::to_string(n++);
        rig.bones = {boneRecord("x", "", 0.0f, 0.0f, {spriteDisplay("")})};
        // Both movements are marked as looping, yet inside a list each gives way to the next at
        // the end of its first pass.
        rig.movements = {movementRecord("a", 5, 0, true, {track("x", {keyFrame(0, 0.0f), keyFrame(4, 4.0f)})}),
                         movementRecord("b", 5, 0, true, {track("x", {keyFrame(0, 0.0f), keyFrame(4, 4.0f)})})};
        Armature* armature = build(rig);
        std::vector<std::string> starts;
        // The callback holds a reference to this iteration's vector, so the armature may be
        // stepped only while that vector exists.
        armature->getAnimation()->setMovementEventCallFunc(
            [&starts](Armature*, MovementEventType type, const std::string& id) {
                if (type == START) {
                    starts.push_back("START " + id);
                }
            });
        armature->getAnimation()->playWithNames({"a", "b"}, 0, c.loop);
        // With five frames each, the starts fall at about frames 0, 5, 10, 15 and 20. That makes
        // five within 22 frames when the list loops, and two when it doesn't.
        step(armature, 22);
        EXPECT_EQ(starts, c.starts) << c.loop;
        if (!c.loop) {
            // The list as a whole has to count as complete, although its last movement is one that
            // would loop by itself.
            EXPECT_TRUE(armature->getAnimation()->isComplete());
        }
    }
}

TEST_F(ArmatureRuntimeTest, EmptyMovementListsAndIndexesOutsideTheListPlayNothing) {
    Armature* armature = build(twoMovementRig("indexes", 0, true));
    ArmatureAnimation* animation = armature->getAnimation();
    // A movement is set going first, so that a refused call can be seen to leave it current
    // instead of clearing it.
    animation->play("from");
    // The rig has two movements, so 0 and 1 are the valid indexes and 2 is the first past the end.
    const std::vector<int> badIndexes[] = {{-1}, {2}, {0, 7}};
    for (const std::vector<int>& indexes : badIndexes) {
        animation->playWithIndexes(indexes, 0, true);
        EXPECT_EQ(animation->getCurrentMovementID(), "from");
    }
    for (int index : {-1, 2, 100}) {
        animation->playWithIndex(index);
        EXPECT_EQ(animation->getCurrentMovementID(), "from");
    }
    animation->playWithNames({}, 0, true);
    animation->playWithNames({}, 0, false);
    EXPECT_EQ(animation->getCurrentMovementID(), "from");
    // The refused calls must not have left the animation unable to play: a valid index works
    // directly afterwards.
    animation->playWithIndex(1);
    EXPECT_EQ(animation->getCurrentMovementID(), "to");
}

TEST_F(ArmatureRuntimeTest, BonesTheMovementDoesNotAnimateAreHiddenUnlessTheyIgnoreIt) {
    for (bool ignore : {false, true}) {
        Rig rig;
        rig.name = ignore ? "ignoring" : "hiding";
        rig.bones = {boneRecord("moved", "", 0.0f, 0.0f, {spriteDisplay("")}),
                     boneRecord("left", "", 0.0f, 0.0f, {spriteDisplay("")})};
        // "one" has no track for the bone "left". Playing "both" before it gives that bone a
        // display and x = 3, which the second play can then take away or keep.
        rig.movements = {movementRecord("both", 10, 0, true,
                                        {track("moved", {keyFrame(0, 0.0f)}), track("left", {keyFrame(0, 3.0f)})}),
                         movementRecord("one", 10, 0, true, {track("moved", {keyFrame(0, 0.0f)})})};
        Armature* armature = build(rig);
        Bone* left = armature->getBone("left");
        // The flag is set before either play, as play is where bones without a track are hidden.
        left->setIgnoreMovementBoneData(ignore);
        armature->getAnimation()->play("both");
        armature->getAnimation()->play("one");
        // Only the display depends on the flag. The pose stays at 3 in both cases, so a hidden
        // bone keeps its last tween data.
        EXPECT_EQ(left->getDisplayRenderNode() != nullptr, ignore);
        EXPECT_FLOAT_EQ(left->getTweenData()->x, 3.0f);
    }
}

TEST_F(ArmatureRuntimeTest, NothingIsQueuedWhileNobodyListens) {
    Armature* armature = build(twoMovementRig("quiet", 0, true));
    armature->getAnimation()->play("to");
    // The movement is 20 frames long, so a start and one wrap have gone by with no listener.
    step(armature, 25);
    EventLog log;
    log.listen(armature->getAnimation());
    // The 26th frame lies between the wraps at 20 and 40 and causes no event of its own. Anything
    // in the log would be left over from before.
    step(armature, 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ArmatureRuntimeTest, FrameEventsComeBeforeMovementEventsInTweenAndFrameOrder) {
    Rig rig;
    rig.name = "order";
    auto withEvent = [](int index, const std::string& event) {
        FrameData* frame = keyFrame(index, 0.0f);
        frame->eventName = event;
        return frame;
    };
    rig.bones = {boneRecord("p", "", 0.0f, 0.0f, {spriteDisplay("")}),
                 boneRecord("q", "", 0.0f, 0.0f, {spriteDisplay("")})};
    rig.movements = {movementRecord("m", 11, 0, true,
                                    {track("p", {keyFrame(0, 0.0f), withEvent(1, "p1"), withEvent(2, "p2"),
                                                 keyFrame(10, 0.0f)}),
                                     track("q", {keyFrame(0, 0.0f), withEvent(1, "q1"), withEvent(2, "q2"),
                                                 keyFrame(10, 0.0f)})})};
    Armature* armature = build(rig);
    EventLog log;
    log.listen(armature->getAnimation());
    armature->getAnimation()->play("m");
    // Drops what play itself reported, so that the comparison below covers a single update.
    log.lines.clear();
    // Twelve frames at once wrap the movement after passing key frames 1 and 2.
    step(armature, 1, 12.0f * kFrame);
    std::vector<std::string> expected;
    // The order across bones is taken from the tween list instead of being assumed to match the
    // rig. Within a bone the key frames come in order, and all frame events stand before the wrap,
    // even though both happen in the same update.
    for (Tween* tween : armature->getAnimation()->getTweenList()) {
        const std::string name = tween->getMovementBoneData()->name;
        expected.push_back(name + ":" + name + "1");
        expected.push_back(name + ":" + name + "2");
    }
    expected.push_back("LOOP_COMPLETE m");
    EXPECT_EQ(log.lines, expected);
}

TEST_F(ArmatureRuntimeTest, SpeedScaleReachesEveryTweenAndChildArmature) {
    innerRig().registerWith(manager());
    Armature* armature = build(outerRig());
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("go");
    // The scale is set after play, so it has to reach tweens already running and the child
    // armature that the holder already shows.
    animation->setSpeedScale(2.0f);
    Bone* holder = armature->getBone("holder");
    EXPECT_FLOAT_EQ(holder->getTween()->getProcessScale(), 2.0f);
    EXPECT_FLOAT_EQ(holder->getChildArmature()->getAnimation()->getSpeedScale(), 2.0f);
    const float before = holder->getTween()->getCurrentFrame();
    // One step of one frame now moves the tween by two, so the scale is applied to the time and
    // not merely stored.
    step(armature, 1);
    EXPECT_FLOAT_EQ(holder->getTween()->getCurrentFrame() - before, 2.0f);
}

TEST_F(ArmatureRuntimeTest, GotoAndPauseShowsTheFrameAndHoldsIt) {
    Armature* armature = build(twoMovementRig("hold", 0, true));
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("to");
    step(armature, 7);
    EXPECT_GT(boneX(armature), 100.0f);
    // The jump takes effect inside the call. The bone is back at key frame 0, x = 100, with no
    // step in between, and the ten frames that follow must not move it.
    animation->gotoAndPause(0);
    EXPECT_FLOAT_EQ(boneX(armature), 100.0f);
    EXPECT_TRUE(animation->isPause());
    step(armature, 10);
    EXPECT_FLOAT_EQ(boneX(armature), 100.0f);

    // Frames outside the movement are ignored.
    animation->gotoAndPause(20);
    animation->gotoAndPause(-1);
    EXPECT_FLOAT_EQ(boneX(armature), 100.0f);
}

} // namespace
} // namespace armaturetest
} // namespace editor
