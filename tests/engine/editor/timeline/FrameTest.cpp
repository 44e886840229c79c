/*
 * Checks what each kind of key frame does to a node when it is entered and then applied part of
 * the way to the next frame. Most tests skip the timeline and call setNode, onEnter and apply
 * themselves, in that order, since entering sets up the span that apply works through. Event and
 * inner-action frames depend on more than their node: the former report through the action that
 * owns their track, the latter look for another action running on the node. Those tests therefore
 * build complete timelines. The last tests cover what a clone takes along.
 */
#include "engine/editor/timeline/Frame.h"

#include "engine/actions/ActionInterval.h"
#include "engine/actions/Tween.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

#include "tests/engine/editor/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace editor {
namespace timeline {
namespace {

using namespace testing_timeline;
using testing_editor::EditorFixture;

using KeyFrameTest = EditorFixture;

// Enters a into the span towards b on node, then applies percent.
void enterAndApply(Frame* a, Frame* b, engine::Node* node, float percent) {
    a->setNode(node);
    b->setNode(node);
    // The frame's own index is passed as the current one, as if playback had landed exactly on it.
    // Callers may give the same frame twice when the value does not depend on a successor.
    a->onEnter(b, int(a->getFrameIndex()));
    a->apply(percent);
}

TEST_F(KeyFrameTest, TweenTypesChooseTheCurve) {
    // Eight floats make four points as x and y pairs, the least a custom curve accepts.
    const std::vector<float> points{0.0f, 0.0f, 0.3f, 0.9f, 0.6f, 1.0f, 1.0f, 1.0f};
    struct Case {
        int type;
        std::vector<float> params;
        float expected;
    };
    // The curve shows in x: the span runs from 0 to 100, so 25 means linear at a quarter of the
    // way, and other results are 100 times the curve's value.
    const Case cases[] = {
        {0, {}, 25.0f},
        {10000, {}, 25.0f},
        {3, {}, 100.0f * engine::tweenfunc::tweenTo(0.25f, 3, nullptr)},
        {-1, points, 100.0f * engine::tweenfunc::tweenTo(0.25f, -1, points.data())},
        // A custom curve needs four points: fewer ease linearly.
        {-1, {0.0f, 0.0f, 1.0f, 1.0f}, 25.0f},
        {-1, {}, 25.0f},
        // Unknown numbers take the sine in-out curve.
        {777, {}, 100.0f * engine::tweenfunc::tweenTo(0.25f, 3, nullptr)},
    };
    for (const Case& c : cases) {
        engine::Node* node = engine::Node::create();
        PositionFrame* a = PositionFrame::create();
        PositionFrame* b = PositionFrame::create();
        b->setPosition(engine::Vec2(100.0f, 0.0f));
        a->setTweenType(c.type);
        a->setEasingParams(c.params);
        // A quarter is used rather than the middle, where a symmetric in-out curve meets the
        // straight line and the two could not be told apart.
        enterAndApply(a, b, node, 0.25f);
        EXPECT_FLOAT_EQ(node->getPositionX(), c.expected) << "type " << c.type;
    }
    // Guards the table above: if the custom curve happened to give 0.25 here, its row would pass
    // even when the points were ignored.
    EXPECT_NE(engine::tweenfunc::tweenTo(0.25f, -1, points.data()), 0.25f);
}

TEST_F(KeyFrameTest, AnUntweenedFrameIsNeverApplied) {
    engine::Node* node = engine::Node::create();
    PositionFrame* a = PositionFrame::create();
    PositionFrame* b = PositionFrame::create();
    b->setPosition(engine::Vec2(100.0f, 50.0f));
    a->setTween(false);
    // With tweening on, halfway would be (50, 25). The node stays at the frame's own position.
    enterAndApply(a, b, node, 0.5f);
    EXPECT_EQ(node->getPosition(), engine::Vec2(0.0f, 0.0f));
    // Moving the node by hand shows that apply writes nothing at all, rather than writing the
    // start value again.
    node->setPosition(7.0f, 7.0f);
    a->apply(1.0f);
    EXPECT_EQ(node->getPosition(), engine::Vec2(7.0f, 7.0f));
}

TEST_F(KeyFrameTest, ColourInterpolatesPerChannelAndWraps) {
    engine::Node* node = engine::Node::create();
    ColorFrame* a = ColorFrame::create();
    ColorFrame* b = ColorFrame::create();
    a->setColor(engine::Color3B(250, 0, 100));
    b->setColor(engine::Color3B(10, 255, 100));
    enterAndApply(a, b, node, 0.5f);
    // Red falls by 240, so half the way is 250 - 120 = 130. Green reaches 127.5, and its fraction
    // is dropped.
    EXPECT_EQ(node->getColor().r, 130);
    EXPECT_EQ(node->getColor().g, 127);
    EXPECT_EQ(node->getColor().b, 100);
    // An overshooting curve wraps through the low 8 bits instead of clamping.
    a->apply(1.25f);
    // 255 × 1.25 is 318.75; the whole part 318 leaves 318 - 256 = 62.
    EXPECT_EQ(node->getColor().g, uint8_t(int(255.0f * 1.25f) & 0xff));
}

// A damaged file's easing can take the curve far past any byte, past int's
// range too: colour and alpha still wrap through the low 8 bits of the
// whole part (floats that large are multiples of 256), and what is no
// number gives 0.
TEST_F(KeyFrameTest, ColourAndAlphaFarPastTheirRangeStillWrap) {
    struct Case {
        float percent;
        uint8_t expected;
    };
    // The values run from 0 to 1, so the percentage is itself the result before wrapping: 300
    // leaves 300 - 256 = 44, and -1 has all low 8 bits set, which is 255.
    const Case cases[] = {
        {300.0f, 44},
        {-1.0f, 255},
        {1e30f, 0},
        {-1e30f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        engine::Node* node = engine::Node::create();
        ColorFrame* a = ColorFrame::create();
        ColorFrame* b = ColorFrame::create();
        a->setColor(engine::Color3B(0, 0, 0));
        b->setColor(engine::Color3B(1, 0, 0));
        enterAndApply(a, b, node, c.percent);
        EXPECT_EQ(node->getColor().r, c.expected) << "colour at " << c.percent;

        // Alpha has a span of its own and has to wrap by the same rule as colour.
        AlphaFrame* from = AlphaFrame::create();
        AlphaFrame* to = AlphaFrame::create();
        from->setAlpha(0);
        to->setAlpha(1);
        enterAndApply(from, to, node, c.percent);
        EXPECT_EQ(node->getOpacity(), c.expected) << "alpha at " << c.percent;
    }
}

TEST_F(KeyFrameTest, AlphaIsAppliedEvenWhenConstantWhilePositionIsNot) {
    engine::Node* node = engine::Node::create();
    AlphaFrame* a = AlphaFrame::create();
    AlphaFrame* b = AlphaFrame::create();
    a->setAlpha(80);
    b->setAlpha(80);
    enterAndApply(a, b, node, 0.0f);
    // The opacity is spoilt after entering, so the 80 read back can only come from apply.
    node->setOpacity(3);
    a->apply(0.5f);
    EXPECT_EQ(node->getOpacity(), 80);

    PositionFrame* p = PositionFrame::create();
    PositionFrame* q = PositionFrame::create();
    p->setPosition(engine::Vec2(5.0f, 5.0f));
    q->setPosition(engine::Vec2(5.0f, 5.0f));
    enterAndApply(p, q, node, 0.0f);
    // A position span with no distance is skipped instead, so a value set by hand in between
    // survives.
    node->setPosition(1.0f, 1.0f);
    p->apply(0.5f);
    EXPECT_EQ(node->getPosition(), engine::Vec2(1.0f, 1.0f));
}

TEST_F(KeyFrameTest, InterpolatingKindsSetTheirProperties) {
    engine::Node* node = engine::Node::create();
    RotationSkewFrame* r = RotationSkewFrame::create();
    RotationSkewFrame* r2 = RotationSkewFrame::create();
    r2->setSkewX(90.0f);
    r2->setSkewY(-30.0f);
    enterAndApply(r, r2, node, 0.5f);
    // A new frame starts from 0 on both axes, so half the way is half of 90 and of -30.
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 45.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), -15.0f);

    ScaleFrame* s = ScaleFrame::create();
    ScaleFrame* s2 = ScaleFrame::create();
    s2->setScaleX(3.0f);
    // Scale starts from 1, not 0: halfway to 3 is 2, and y stays 1 because neither frame changes
    // it.
    enterAndApply(s, s2, node, 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);

    AnchorPointFrame* a = AnchorPointFrame::create();
    AnchorPointFrame* a2 = AnchorPointFrame::create();
    a2->setAnchorPoint(engine::Vec2(1.0f, 0.0f));
    enterAndApply(a, a2, node, 0.5f);
    // The default anchor is the centre, so halfway from (0.5, 0.5) to (1, 0) is (0.75, 0.25).
    EXPECT_EQ(node->getAnchorPoint(), engine::Vec2(0.75f, 0.25f));

    VisibleFrame* v = VisibleFrame::create();
    v->setVisible(false);
    // Visibility and z order have nothing to interpolate, so the frame can serve as its own
    // successor.
    enterAndApply(v, v, node, 0.0f);
    EXPECT_FALSE(node->isVisible());

    ZOrderFrame* z = ZOrderFrame::create();
    z->setZOrder(9);
    enterAndApply(z, z, node, 0.0f);
    EXPECT_EQ(node->getLocalZOrder(), 9);
}

TEST_F(KeyFrameTest, TextureFramesKeepTheSpritesBlendFunction) {
    writePng("red.png", 8, 8, [](int, int) { return 0xff0000ffu; });
    writePng("sheet.png", 16, 8, [](int, int) { return 0x0000ffffu; });
    writePlist("sheet.plist", testing_editor::oneFrameSheet("blue.png", "sheet.png", 0, 8));
    // The sheet has to be in the cache before a frame asks for "blue.png", as no file of that name
    // is written. The loose image is named by its full path and is never put in a sheet.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    const std::string loose = engine::FileUtils::getInstance()->fullPathForFilename("red.png");

    struct Case {
        std::string name;
        std::string textureSuffix;
    };
    for (const Case& c : {Case{"blue.png", "sheet.png"}, Case{loose, "red.png"}}) {
        engine::Sprite* sprite = engine::Sprite::create();
        ASSERT_NE(sprite, nullptr);
        // An unusual pair is chosen so that a blend function reset by the change of texture would
        // be noticed.
        const engine::BlendFunc odd{0x0302, 1};
        sprite->setBlendFunc(odd);
        TextureFrame* frame = TextureFrame::create();
        frame->setTextureName(c.name);
        enterAndApply(frame, frame, sprite, 0.0f);
        ASSERT_NE(sprite->getTexture(), nullptr) << c.name;
        const std::string path = sprite->getTexture()->getPath();
        // For the sheet's frame the texture is the sheet itself, so the path ends in "sheet.png"
        // and not in the frame's name. Only the ending is compared because the folder in front
        // varies.
        EXPECT_EQ(path.substr(path.size() - c.textureSuffix.size()), c.textureSuffix);
        EXPECT_EQ(sprite->getBlendFunc(), odd);
    }
    // A node that is no sprite has nothing to show a texture on.
    engine::Node* plain = engine::Node::create();
    TextureFrame* frame = TextureFrame::create();
    frame->setTextureName("blue.png");
    // There is nothing to read back here; the test is that entering and applying simply return.
    enterAndApply(frame, frame, plain, 0.0f);
}

TEST_F(KeyFrameTest, BlendFramesOnlyReachBlendingNodes) {
    engine::Sprite* sprite = engine::Sprite::create();
    BlendFuncFrame* frame = BlendFuncFrame::create();
    frame->setBlendFunc(engine::BlendFunc{1, 1});
    enterAndApply(frame, frame, sprite, 0.0f);
    EXPECT_EQ(sprite->getBlendFunc(), (engine::BlendFunc{1, 1}));
    enterAndApply(frame, frame, engine::Node::create(), 0.0f);
    // A new blend frame starts at 1 and 771, which differs from the 770 and 771 of a new bone.
    EXPECT_EQ(BlendFuncFrame::create()->getBlendFunc(), (engine::BlendFunc{1, 0x0303}));
}

TEST_F(KeyFrameTest, EventFramesFireOnlyInsideThePlayedRange) {
    engine::Node* root = taggedNode(1);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(30);
    Timeline* track = Timeline::create();
    track->setActionTag(1);
    EventFrame* event = EventFrame::create();
    event->setFrameIndex(10);
    event->setEvent("ring");
    // This default lets a track enter the event when a long step jumps over its index.
    EXPECT_TRUE(event->isEnterWhenPassed());
    track->addFrame(event);
    action->addTimeline(track);
    std::vector<std::string> heard;
    action->setFrameEventCallFunc([&](Frame* frame) { heard.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    root->runAction(action);

    struct Case {
        int start, end, current;
        size_t fired;
    };
    // The event sits at 10. It fires at 10 and at 15, once reached or passed, but not at 9. A play
    // over 20 to 30 starts after it and one over 0 to 5 ends before it, so neither reports it,
    // even with the current frame at or past 10.
    const Case cases[] = {{0, 30, 10, 1}, {0, 30, 15, 1}, {0, 30, 9, 0}, {20, 30, 25, 0}, {0, 5, 10, 0}};
    for (const Case& c : cases) {
        heard.clear();
        action->playFrameRange(c.start, c.end, c.current, false);
        // The jump of the play enters the event by itself; entering again
        // fires again.
        heard.clear();
        event->onEnter(event, c.current);
        EXPECT_EQ(heard.size(), c.fired) << c.start << "-" << c.end << " at " << c.current;
    }
    // Off any track, the frame has no action to tell.
    EventFrame* loose = EventFrame::create();
    loose->setNode(root);
    heard.clear();
    // The current frame of 100 is well past the event's index, so only the lack of a track keeps
    // it silent.
    loose->onEnter(loose, 100);
    EXPECT_TRUE(heard.empty());
}

TEST_F(KeyFrameTest, InnerActionsPlayTheirRangeCutToTheOuterTimeline) {
    engine::Node* outerRoot = engine::Node::create();
    engine::Node* nested = taggedNode(5);
    // Two numbers are at work: 5 lets the outer track find this node, and 77 passes to the inner
    // action when it runs here, which is how the frame finds that action again.
    nested->setTag(77);
    outerRoot->addChild(nested);

    ActionTimeline* inner = ActionTimeline::create();
    inner->setDuration(80);
    inner->addTimeline(positionTrack(0, {0, 80}));
    inner->addAnimationClip(AnimationClip("wave", 10, 70));
    nested->runAction(inner);
    // Stops the inner action first, so that the playing state checked later is the frame's doing.
    inner->pauseAtFrame(0);

    ActionTimeline* outer = ActionTimeline::create();
    outer->setDuration(60);
    Timeline* track = Timeline::create();
    track->setActionTag(5);
    InnerActionFrame* frame = InnerActionFrame::create();
    frame->setFrameIndex(40);
    frame->setInnerActionType(Once);
    frame->setStartFrameIndex(0);
    frame->setEndFrameIndex(50);
    track->addFrame(frame);
    outer->addTimeline(track);
    outerRoot->runAction(outer);

    frame->onEnter(frame, 40);
    EXPECT_TRUE(inner->isPlaying());
    EXPECT_EQ(inner->getStartFrame(), 0);
    // The frame sits at 40 of 60, leaving 20 frames of the outer timeline, so the range 0 to 50 is
    // cut to 0 to 20.
    EXPECT_EQ(inner->getEndFrame(), 20);
    EXPECT_FALSE(inner->isLooping());

    // By name: a clip, the whole timeline, or an unknown name keeping the range.
    struct Case {
        std::string name;
        int start, end;
    };
    // At index 0 all 60 outer frames are left. "wave" spans 10 to 70, exactly 60, and stays whole;
    // the full inner timeline of 80 is cut to 60; the unknown name falls back on 0 to 50.
    frame->setFrameIndex(0);
    frame->setInnerActionType(Loop);
    // A range exactly as long as what is left is not cut.
    for (const Case& c : {Case{"wave", 10, 70}, Case{"-- ALL --", 0, 60}, Case{"none", 0, 50}}) {
        InnerActionFrame* named = static_cast<InnerActionFrame*>(frame->clone());
        // The clone is made while the frame still goes by range, so it carries 0 to 50 along.
        // Entering by name has to be switched on before the name is set, as a frame that goes by
        // range does not take one.
        named->setEnterWithName(true);
        named->setAnimationName(c.name);
        // The cut needs the outer duration, which the frame reaches through its track, so it has
        // to be added before it is entered.
        track->addFrame(named);
        named->setNode(nested);
        named->onEnter(named, 0);
        EXPECT_EQ(inner->getStartFrame(), c.start) << c.name;
        EXPECT_EQ(inner->getEndFrame(), c.end) << c.name;
        EXPECT_TRUE(inner->isLooping());
        track->removeFrame(named);
    }

    InnerActionFrame* single = InnerActionFrame::create();
    EXPECT_EQ(single->getInnerActionType(), SingleFrame);
    single->setSingleFrameIndex(12);
    single->setNode(nested);
    // A single frame has no range to cut and so works without a track. It also stops the looping
    // play left by the cases above.
    single->onEnter(single, 0);
    EXPECT_FALSE(inner->isPlaying());
    EXPECT_EQ(inner->getCurrentFrame(), 12);
}

TEST_F(KeyFrameTest, InnerActionsDriveOnlyTimelineActions) {
    engine::Node* node = engine::Node::create();
    node->setTag(3);
    InnerActionFrame* frame = InnerActionFrame::create();
    frame->setSingleFrameIndex(4);
    frame->setNode(node);
    // Nothing under the tag, then an action of another kind under it.
    frame->onEnter(frame, 0);
    engine::MoveTo* move = engine::MoveTo::create(1.0f, engine::Vec2(10.0f, 0.0f));
    move->setTag(3);
    node->runAction(move);
    // The tag now matches, but the action is no timeline and must be left running untouched.
    frame->onEnter(frame, 0);
    EXPECT_EQ(node->getActionByTag(3), move);
    // The move has to go first, or the lookup by tag 3 could find it instead of the timeline,
    // which takes the same tag from the node.
    node->stopAction(move);

    ActionTimeline* timeline = ActionTimeline::create();
    timeline->setDuration(10);
    timeline->addTimeline(positionTrack(0, {0}));
    node->runAction(timeline);
    // Started so that the stopped state below is the frame's work: a new inner-action frame is of
    // the single-frame kind and pauses on its index, 4.
    timeline->playFromFrame(0);
    frame->onEnter(frame, 0);
    EXPECT_EQ(timeline->getCurrentFrame(), 4);
    EXPECT_FALSE(timeline->isPlaying());
}

TEST_F(KeyFrameTest, InnerActionClonesCopyNameOrRange) {
    InnerActionFrame* byRange = InnerActionFrame::create();
    byRange->setStartFrameIndex(3);
    byRange->setEndFrameIndex(9);
    byRange->setAnimationName("ignored");
    EXPECT_EQ(byRange->getAnimationName(), "");
    byRange->setSingleFrameIndex(4);
    byRange->setInnerActionType(Once);
    byRange->setFrameIndex(7);
    byRange->setTweenType(5);
    byRange->setEasingParams({1.0f});

    auto* copy = static_cast<InnerActionFrame*>(byRange->clone());
    EXPECT_EQ(copy->getStartFrameIndex(), 3);
    EXPECT_EQ(copy->getEndFrameIndex(), 9);
    EXPECT_EQ(copy->getSingleFrameIndex(), 4);
    EXPECT_EQ(copy->getInnerActionType(), int(Once));
    EXPECT_EQ(copy->getFrameIndex(), 7u);
    EXPECT_EQ(copy->getTweenType(), 5);
    EXPECT_EQ(copy->getEasingParams(), std::vector<float>{1.0f});

    InnerActionFrame* byName = InnerActionFrame::create();
    // One end of the range is set before switching to names and one after it. The clone has
    // neither, since it copies the name or the range but not both.
    byName->setStartFrameIndex(3);
    byName->setEnterWithName(true);
    byName->setAnimationName("walk");
    byName->setEndFrameIndex(9);
    auto* named = static_cast<InnerActionFrame*>(byName->clone());
    EXPECT_TRUE(named->getEnterWithName());
    EXPECT_EQ(named->getAnimationName(), "walk");
    EXPECT_EQ(named->getStartFrameIndex(), 0);
    EXPECT_EQ(named->getEndFrameIndex(), 0);
}

TEST_F(KeyFrameTest, ClonesCopyValuesButNotNodeOrTrack) {
    engine::Node* node = engine::Node::create();
    ColorFrame* color = ColorFrame::create();
    color->setColor(engine::Color3B(1, 2, 3));
    color->setFrameIndex(4);
    color->setTween(false);
    color->setNode(node);
    Timeline* track = Timeline::create();
    track->addFrame(color);
    auto* copy = static_cast<ColorFrame*>(color->clone());
    EXPECT_EQ(copy->getColor(), engine::Color3B(1, 2, 3));
    EXPECT_EQ(copy->getFrameIndex(), 4u);
    EXPECT_FALSE(copy->isTween());
    // The source has both a node and a track, so the nulls show that a clone starts detached and
    // has to be added to a track of its own.
    EXPECT_EQ(copy->getNode(), nullptr);
    EXPECT_EQ(copy->getTimeline(), nullptr);

    EventFrame* event = EventFrame::create();
    event->setEvent("go");
    EXPECT_EQ(static_cast<EventFrame*>(event->clone())->getEvent(), "go");
    EXPECT_TRUE(event->clone()->isEnterWhenPassed());
}

} // namespace
} // namespace timeline
} // namespace editor
