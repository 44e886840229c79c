/*
 * Tests for Animate, the action that shows an Animation's frames on a sprite as its fraction runs
 * from 0 to 1. The fixture builds small animations whose frames are named by letter, and a sprite
 * that writes the letter of each frame it is given into one shared log. Many tests start the
 * action and feed it fractions through play, which empties that log before each update, so a
 * result such as bc means two frames in one update. Others use step or the action manager to check
 * timing and completion. The rest cover blending, stopping, events, copies and bad input.
 */
#include "engine/actions/ActionAnimate.h"

#include "engine/actions/ActionManager.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

using FrameLog = std::vector<std::string>;

// The name of a test frame: one letter from its rectangle's x (a at 0, b at 2, ...).
std::string frameName(const SpriteFrame* frame) {
    // Null gets a whole word, so in a joined log entry it can't pass for a one-letter frame.
    if (!frame) {
        return "null";
    }
    // Frames are 2 pixels wide, so an x of 46 gives 46 / 2 = 23 and the letter x. This undoes the
    // arithmetic in spriteFrame, so the two must change together.
    return std::string(1, static_cast<char>('a' + static_cast<int>(frame->getRectInPixels().origin.x) / 2));
}

// A sprite that logs every frame it is given. Like a change of texture can,
// each frame change also changes its blending; the animate action must put
// the blending back.
class RecordingSprite : public Sprite {
public:
    static RecordingSprite* create(FrameLog* log) {
        auto* sprite = new (std::nothrow) RecordingSprite(log);
        sprite->init();
        sprite->autorelease();
        return sprite;
    }

    using Sprite::setSpriteFrame;
    // The using declaration keeps the base class overloads visible, which this override would
    // otherwise hide. The blending is changed last, after the base call, so that whatever the base
    // does to it can't mask the change.
    void setSpriteFrame(SpriteFrame* frame) override {
        _log->push_back(frameName(frame));
        Sprite::setSpriteFrame(frame);
        setBlendFunc(BlendFunc::DISABLE);
    }

private:
    explicit RecordingSprite(FrameLog* log) : _log(log) {}
    // Not owned. It points at the fixture's shown, which play clears between updates.
    FrameLog* _log;
};

// GoogleTest builds a new fixture for every test, so shown starts out empty. Tests that compare it
// directly, without going through play, rely on that.
class AnimateTest : public rendertest::GLRenderFixture {
protected:
    void SetUp() override {
        rendertest::GLRenderFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function. Without this
        // check the lines below would run on a half-prepared fixture.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Frame events reach the test listeners through this dispatcher, and a disabled one would
        // deliver none of them.
        director->getEventDispatcher()->setEnabled(true);
        texture = makeTexture(Color4B::WHITE, 64);
        sprite = RecordingSprite::create(&shown);
    }

    // The letter picks the offset in steps of 2 pixels: a gives 0, c gives 4, x gives 46. The
    // texture is shared, so the rectangle is what tells two frames apart.
    SpriteFrame* spriteFrame(char name) {
        return SpriteFrame::createWithTexture(texture, Rect(2.0f * (name - 'a'), 0, 2, 2), false, Vec2(0, 0),
                                              Size(2, 2));
    }

    // Frames named a, b, c, ... with the given delay units.
    Animation* makeAnimation(const std::vector<float>& units, float delayPerUnit, unsigned int loops,
                             const std::vector<ValueMap>& infos = {}) {
        Vector<AnimationFrame*> frames;
        for (size_t i = 0; i < units.size(); ++i) {
            // infos may be shorter than units. Frames past its end get an empty map, just like a
            // frame that is meant to carry no user info.
            frames.pushBack(AnimationFrame::create(spriteFrame(static_cast<char>('a' + i)), units[i],
                                                   i < infos.size() ? infos[i] : ValueMap()));
        }
        return Animation::create(frames, delayPerUnit, loops);
    }

    // Starts the action on the sprite and feeds it the fractions; the log
    // then holds what each update showed, one entry per update ("" for none).
    FrameLog play(Animate* animate, const std::vector<float>& fractions) {
        // The action is started here but never stopped, so a caller can inspect the sprite first
        // and then call stop itself.
        animate->startWithTarget(sprite);
        FrameLog perUpdate;
        for (float t : fractions) {
            // Clearing before the update keeps earlier frames, such as an x the test put on the
            // sprite beforehand, out of this entry.
            shown.clear();
            animate->update(t);
            std::string entry;
            // Names are joined in the order they were set, so bc means b and then c within a
            // single update.
            for (const std::string& name : shown) {
                entry += name;
            }
            perUpdate.push_back(entry);
        }
        shown.clear();
        return perUpdate;
    }

    Texture2D* texture = nullptr;
    RecordingSprite* sprite = nullptr;
    FrameLog shown;
};

TEST_F(AnimateTest, DurationIsOneLoopTimesTheLoops) {
    struct Case {
        std::vector<float> units;
        float delayPerUnit;
        unsigned int loops;
        float duration;
    };
    // The duration is the sum of the units times the delay times the loops: (1 + 1 + 2) * 0.1 * 3
    // = 1.2. Zero loops give a duration of 0 and still a valid action.
    const Case cases[] = {
        {{1, 1, 2}, 0.1f, 1, 0.4f},
        {{1, 1, 2}, 0.1f, 3, 1.2f},
        {{0.5f, 0.5f}, 0.2f, 2, 0.4f},
        {{1, 1}, 0.1f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Animate* animate = Animate::create(makeAnimation(c.units, c.delayPerUnit, c.loops));
        ASSERT_NE(animate, nullptr);
        EXPECT_FLOAT_EQ(animate->getDuration(), c.duration) << c.loops << " loops";
    }
}

TEST_F(AnimateTest, FramesShowFromTheirShareOfTheLoop) {
    // Units 1, 1, 2: a from 0, b from 0.25, c from 0.5 to the end.
    struct Case {
        const char* what;
        std::vector<float> fractions;
        FrameLog perUpdate;
    };
    // A frame is due as soon as the fraction equals its start, so 0.25 itself shows b. A first
    // update at 0.3 has a and b due at once and shows both.
    const Case cases[] = {
        {"steady steps", {0.0f, 0.2f, 0.25f, 0.49f, 0.5f, 0.9f, 1.0f}, {"a", "", "b", "", "c", "", ""}},
        {"a long step shows every frame due, in order", {0.0f, 0.75f}, {"a", "bc"}},
        {"the final update shows all that is left", {0.0f, 1.0f}, {"a", "bc"}},
        {"nothing shown twice", {0.3f, 0.3f, 0.3f}, {"ab", "", ""}},
    };
    for (const Case& c : cases) {
        Animate* animate = Animate::create(makeAnimation({1, 1, 2}, 0.1f, 1));
        EXPECT_EQ(play(animate, c.fractions), c.perUpdate) << c.what;
    }
}

TEST_F(AnimateTest, LoopsStartOverFromTheFirstFrame) {
    struct Case {
        const char* what;
        std::vector<float> fractions;
        FrameLog perUpdate;
    };
    // Two loops of a (0), b (0.25), c (0.5): loop 1 covers 0 to 0.5 of the action.
    const Case cases[] = {
        {"every frame of both loops",
         {0.0f, 0.15f, 0.3f, 0.5f, 0.65f, 0.8f, 1.0f},
         {"a", "b", "c", "a", "b", "c", ""}},
        // From the middle of loop 1 straight into loop 2: c of loop 1 is never shown.
        {"a step across the loop boundary", {0.0f, 0.2f, 0.6f, 1.0f}, {"a", "b", "a", "bc"}},
    };
    for (const Case& c : cases) {
        // The fraction is scaled by the two loops: 0.65 becomes 1.3, which is 0.3 into loop 2 and
        // shows b. At 0.6 it becomes 1.2, which is 0.2 into loop 2, so a is shown and b and c are
        // left for the last update.
        Animate* animate = Animate::create(makeAnimation({1, 1, 2}, 0.1f, 2));
        EXPECT_EQ(play(animate, c.fractions), c.perUpdate) << c.what;
    }
}

TEST_F(AnimateTest, RunsToTheLastFrameThroughTheActionManager) {
    Animate* animate = Animate::create(makeAnimation({1, 1, 2}, 0.1f, 1));
    // The sprite is never added to a parent here, so the test calls onEnter itself and pairs it
    // with onExit at the end.
    sprite->onEnter();
    sprite->runAction(animate);
    ActionManager* manager = director->getActionManager();
    // The first step shows fraction 0; then 0.1 s steps.
    for (int i = 0; i < 6; ++i) {
        // The action lasts 0.4 s. After the first step four more reach the end, and the sixth is
        // spare, so that rounding in the sum of 0.1 s steps can't leave the action unfinished.
        manager->update(0.1f);
    }
    EXPECT_EQ(shown, (FrameLog{"a", "b", "c"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
    EXPECT_EQ(frameName(sprite->getSpriteFrame()), "c");
    sprite->onExit();
}

TEST_F(AnimateTest, BlendingSurvivesEveryFrameChange) {
    sprite->setBlendFunc(BlendFunc::ADDITIVE);
    Animation* animation = makeAnimation({1, 1, 2}, 0.1f, 1);
    // Restoring makes stop set a frame as well, so the blending is checked both before and after
    // the stop.
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);
    // The three fractions bring on a, b and c, and RecordingSprite switches blending off at each
    // one. ADDITIVE is left only if the action puts it back after every change.
    play(animate, {0.0f, 0.3f, 1.0f});
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ADDITIVE);
    animate->stop();
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(AnimateTest, StopRestoresTheOriginalFrameOnlyWhenAsked) {
    struct Case {
        bool restore;
        bool finish;
        const char* endsOn;
    };
    const Case cases[] = {
        {true, true, "x"},
        {true, false, "x"},
        {false, true, "c"},
        {false, false, "b"},
    };
    for (const Case& c : cases) {
        // The sprite is shared by all rows, so each row first sets x as the frame to be restored.
        sprite->setSpriteFrame(spriteFrame('x'));
        Animation* animation = makeAnimation({1, 1, 2}, 0.1f, 1);
        animation->setRestoreOriginalFrame(c.restore);
        Animate* animate = Animate::create(animation);
        // Fraction 1 ends on c. Fraction 0.3 is past b's start at 0.25 but short of c's at 0.5, so
        // it ends on b.
        play(animate, c.finish ? std::vector<float>{0.0f, 1.0f} : std::vector<float>{0.0f, 0.3f});
        animate->stop();
        EXPECT_EQ(frameName(sprite->getSpriteFrame()), c.endsOn)
            << "restore " << c.restore << ", finished " << c.finish;
        EXPECT_EQ(animate->getTarget(), nullptr);
    }
}

TEST_F(AnimateTest, FramesWithUserInfoAnnounceThemselvesEachTimeShown) {
    struct Seen {
        Node* target;
        std::string step;
        std::string frameOnShow;
    };
    std::vector<Seen> seen;
    director->getEventDispatcher()->addCustomEventListener(
        "EngAnimationFrameDisplayedNotification", [&](EventCustom* event) {
            auto* info = static_cast<FrameDisplayedEventInfo*>(event->getUserData());
            // A failed ASSERT inside the lambda leaves only the lambda. The test body goes on and
            // then notices the missing entry by the size of seen.
            ASSERT_NE(info, nullptr);
            ASSERT_NE(info->userInfo, nullptr);
            seen.push_back({info->target, info->userInfo->at("step").asString(),
                            frameName(static_cast<Sprite*>(info->target)->getSpriteFrame())});
        });

    ValueMap left;
    left["step"] = Value("left");
    ValueMap right;
    right["step"] = Value("right");
    // b carries nothing.
    Animate* animate = Animate::create(makeAnimation({1, 1, 1}, 0.1f, 2, {left, ValueMap(), right}));
    // Each of the two loops has frames at 0, 1/3 and 2/3. The fractions show a, b, c, then a of
    // loop 2, and last b and c together, which makes four events because b has no info.
    play(animate, {0.0f, 0.2f, 0.4f, 0.6f, 1.0f});

    ASSERT_EQ(seen.size(), 4u);
    const char* steps[] = {"left", "right", "left", "right"};
    const char* frames[] = {"a", "c", "a", "c"};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].target, sprite) << i;
        EXPECT_EQ(seen[i].step, steps[i]) << i;
        // The event comes after the frame is on the sprite.
        EXPECT_EQ(seen[i].frameOnShow, frames[i]) << i;
    }
}

TEST_F(AnimateTest, AListenerThatStopsTheActionEndsTheUpdate) {
    ValueMap info;
    info["stop"] = Value(true);
    // Only b carries info, so the listener fires once, in the middle of the update that still has
    // c due.
    Animation* animation = makeAnimation({1, 1, 1}, 0.1f, 1, {ValueMap(), info});
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);
    director->getEventDispatcher()->addCustomEventListener("EngAnimationFrameDisplayedNotification",
                                                           [&](EventCustom*) { animate->stop(); });
    sprite->setSpriteFrame(spriteFrame('x'));
    // The final update shows b, whose event makes the listener call stop, and stop puts x back.
    // The entry is therefore bx, and the update must not go on to c.
    EXPECT_EQ(play(animate, {0.0f, 1.0f}), (FrameLog{"a", "bx"}));
    // c is not shown over the restored frame.
    EXPECT_EQ(frameName(sprite->getSpriteFrame()), "x");
}

TEST_F(AnimateTest, ReversePlaysTheFramesBackwardsWithTheSameTiming) {
    Animation* animation = makeAnimation({1, 1, 2}, 0.1f, 2);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);
    Animate* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);

    EXPECT_FLOAT_EQ(reversed->getDuration(), animate->getDuration());
    Animation* backwards = reversed->getAnimation();
    EXPECT_TRUE(backwards->getRestoreOriginalFrame());
    EXPECT_EQ(backwards->getLoops(), 2u);
    // The last frame comes first in the reversed animation, so index 0 there is compared with
    // index 2 here.
    EXPECT_FLOAT_EQ(backwards->getDelayPerUnit(), 0.1f);
    // Copies of the frames, not the frames themselves.
    EXPECT_NE(backwards->getFrames().at(0), animation->getFrames().at(2));

    // c lasts two units: from 0 to 0.5 of a loop; then b from 0.5, a from 0.75.
    // One loop is the first half of the action.
    EXPECT_EQ(play(reversed, {0.0f, 0.2f, 0.3f, 0.4f}), (FrameLog{"c", "", "b", "a"}));
}

TEST_F(AnimateTest, CloneIsANewActionOverACloneOfTheAnimation) {
    Animation* animation = makeAnimation({1, 1, 2}, 0.1f, 1);
    Animate* animate = Animate::create(animation);
    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), animation);
    // The clone has its own Animation but shares the frame objects with the first one, whereas
    // reverse copies the frames.
    EXPECT_EQ(copy->getAnimation()->getFrames().at(0), animation->getFrames().at(0));
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
    EXPECT_EQ(play(copy, {0.0f, 0.6f}), (FrameLog{"a", "bc"}));
}

TEST_F(AnimateTest, NullAnimationIsRefused) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Animate::initWithAnimation: argument Animation must be non-nullptr"),
              std::string::npos)
        << output;
}

TEST_F(AnimateTest, ATargetThatIsNoSpriteIsLeftAloneWithOneLogLine) {
    Node* node = Node::create();
    Animation* animation = makeAnimation({1, 1}, 0.1f, 1);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);

    ::testing::internal::CaptureStdout();
    // The same action runs twice with restoring on, so start, update and stop all have to cope
    // with a target that isn't a sprite, and the second run must stay silent.
    for (int run = 0; run < 2; ++run) {
        animate->startWithTarget(node);
        animate->update(0.0f);
        animate->update(1.0f);
        animate->stop();
    }
    const std::string output = ::testing::internal::GetCapturedStdout();
    const std::string message = "Animate::startWithTarget error";
    const size_t first = output.find(message);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(message, first + 1), std::string::npos) << "logged more than once:\n" << output;
}

TEST_F(AnimateTest, AFrameWithoutASpriteFrameIsSkipped) {
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(spriteFrame('a'), 1, ValueMap()));
    frames.pushBack(AnimationFrame::create(nullptr, 1, ValueMap()));
    frames.pushBack(AnimationFrame::create(spriteFrame('c'), 1, ValueMap()));
    Animate* animate = Animate::create(Animation::create(frames, 0.1f, 1));

    ::testing::internal::CaptureStdout();
    // The frames start at 0, 1/3 and 2/3. At 0.5 the frame without a sprite frame is due, so
    // nothing is set and a stays on the sprite until c. The frame still counts, which is why the
    // index ends at 2.
    const FrameLog perUpdate = play(animate, {0.0f, 0.5f, 1.0f});
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(perUpdate, (FrameLog{"a", "", "c"}));
    EXPECT_NE(output.find("no sprite frame"), std::string::npos) << output;
    EXPECT_EQ(animate->getCurrentFrameIndex(), 2);
}

TEST_F(AnimateTest, FramesAddedAfterCreationAreNotShown) {
    Animation* animation = makeAnimation({1, 1}, 0.1f, 1);
    Animate* animate = Animate::create(animation);
    // The action's timing was laid out for two frames, with b starting at 0.5. Later additions to
    // the same animation must not extend it, even at fraction 1.
    animation->addSpriteFrame(spriteFrame('c'));
    animation->addSpriteFrame(spriteFrame('d'));

    EXPECT_EQ(play(animate, {0.0f, 0.5f, 1.0f}), (FrameLog{"a", "b", ""}));
    EXPECT_EQ(frameName(sprite->getSpriteFrame()), "b");
}

TEST_F(AnimateTest, ALoopOfNoLengthShowsEveryFrameAtOnce) {
    struct Case {
        const char* what;
        std::vector<float> units;
        float delayPerUnit;
    };
    // In both rows a loop lasts 0 seconds, by a zero delay or by zero units, so a frame's share of
    // the loop can't be found by dividing by its length.
    const Case cases[] = {
        {"no delay per unit", {1, 1, 1}, 0.0f},
        {"frames of no units", {0, 0, 0}, 0.1f},
    };
    for (const Case& c : cases) {
        Animate* animate = Animate::create(makeAnimation(c.units, c.delayPerUnit, 1));
        ASSERT_NE(animate, nullptr) << c.what;
        EXPECT_EQ(animate->getDuration(), 0.0f) << c.what;
        // A zero-length action finishes on its first step with fraction 1.
        animate->startWithTarget(sprite);
        animate->step(0.0f);
        EXPECT_EQ(shown, (FrameLog{"a", "b", "c"})) << c.what;
        EXPECT_TRUE(animate->isDone()) << c.what;
        // The next row compares the whole log, so this row's frames have to go.
        shown.clear();
    }
}

} // namespace
} // namespace engine
