/*
 * Drives a track of key frames through jumps and steps and checks which frames are entered, with
 * what arguments, and which fraction of the span is applied. Most tests put recording frames on
 * the track, so a move shows up as lines in a shared string log that is compared whole, order
 * included. A jump goes straight to its target, while a step also enters event frames it passes.
 * Later tests cover frame order, removal and cloning. Because a track remembers its current span
 * between moves, the sequence of moves matters within a test.
 */
#include "engine/editor/timeline/Timeline.h"

#include "tests/engine/editor/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace editor {
namespace timeline {
namespace {

using namespace testing_timeline;
using Log = std::vector<std::string>;

// A track of recording frames at the indexes; events names the indexes
// whose frames enter when passed.
Timeline* recordingTrack(std::initializer_list<unsigned> indexes, Log* log,
                         std::initializer_list<unsigned> events = {}) {
    Timeline* track = Timeline::create();
    for (unsigned index : indexes) {
        // A listed index gets the flag that makes a step stop at the frame and enter it even when
        // the target lies beyond.
        bool passed = std::find(events.begin(), events.end(), index) != events.end();
        track->addFrame(RecordingFrame::create(index, log, passed));
    }
    return track;
}

using TrackTest = testing_editor::EditorFixture;

TEST_F(TrackTest, JumpsEnterOnlyWhenTheSpanChanges) {
    // One jump and the log lines that this jump alone must add.
    struct Move {
        int frame;
        Log expected;
    };
    struct Case {
        std::initializer_list<unsigned> frames;
        std::initializer_list<unsigned> events;
        std::vector<Move> moves;
    };
    // The applied value is the distance into the span over its length: at 15 between 10 and 20 it
    // is (15 - 10) / (20 - 10) = 0.5. Jumping to 15 again stays in the span, so it applies without
    // entering. Past the last key frame the value is 0.
    const Case cases[] = {
        {{0, 10, 20}, {}, {{15, {"enter 10 next 20 at 15", "apply 10 0.500"}}, {15, {"apply 10 0.500"}}}},
        // Before the first key frame the span runs from 0; crossing the first
        // frame's index in either direction enters it again.
        {{5, 10}, {}, {{2, {"enter 5 next 5 at 2", "apply 5 0.400"}}, {7, {"enter 5 next 10 at 7", "apply 5 0.400"}}}},
        {{0, 10, 20}, {}, {{20, {"enter 20 next 20 at 20", "apply 20 0.000"}}, {40, {"apply 20 0.000"}}}},
        // A last frame that enters when passed enters on every jump at or past it.
        {{0, 10, 20}, {20}, {{25, {"enter 20 next 20 at 25", "apply 20 0.000"}}, {30, {"enter 20 next 20 at 30", "apply 20 0.000"}}}},
        {{8}, {}, {{3, {"enter 8 next 8 at 3", "apply 8 0.375"}}, {8, {"apply 8 0.000"}}, {2, {"enter 8 next 8 at 2", "apply 8 0.250"}}}},
    };
    for (const Case& c : cases) {
        Log log;
        // The track is kept for all moves of a case, since whether a jump enters depends on the
        // span left by the one before.
        Timeline* track = recordingTrack(c.frames, &log, c.events);
        for (const Move& move : c.moves) {
            log.clear();
            track->jumpToFrame(move.frame);
            EXPECT_EQ(log, move.expected) << "jump to " << move.frame;
        }
    }
}

TEST_F(TrackTest, ASingleFrameTrackKeepsItsIndexesAtZero) {
    Log log;
    Timeline* track = recordingTrack({8}, &log);
    for (int frame : {3, 8, 12}) {
        track->jumpToFrame(frame);
        EXPECT_EQ(track->getFromIndex(), 0u);
        EXPECT_EQ(track->getToIndex(), 0u);
    }
    EXPECT_EQ(track->getBetweenDuration(), 0u);
    track->jumpToFrame(3);
    // Ahead of the only key frame the span runs from 0 to 8, so its length is 8; at or past the
    // frame it is 0.
    EXPECT_EQ(track->getBetweenDuration(), 8u);
}

TEST_F(TrackTest, StepsWalkForwardAndEnterPassedEvents) {
    struct Case {
        const char* what;
        std::initializer_list<unsigned> events;
        int step;
        Log expected;
    };
    // From frame 0, a step to 25 enters event frame 10 on the way and then 20. Without the event
    // flag, 10 is skipped and only 20 is entered. The frame finally reached is the only one
    // applied.
    const Case cases[] = {
        {"inside the span", {}, 5, {"apply 0 0.500"}},
        {"into the next span", {}, 15, {"enter 10 next 20 at 15", "apply 10 0.500"}},
        {"past an event", {10}, 25, {"enter 10 next 20 at 10", "enter 20 next 20 at 20", "apply 20 0.000"}},
        {"past a plain frame", {}, 25, {"enter 20 next 20 at 20", "apply 20 0.000"}},
    };
    for (const Case& c : cases) {
        Log log;
        Timeline* track = recordingTrack({0, 10, 20}, &log, c.events);
        track->jumpToFrame(0);
        log.clear();
        track->stepToFrame(c.step);
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST_F(TrackTest, StepsAtTheEndAndBeforeTheStart) {
    Log log;
    Timeline* track = recordingTrack({5, 10, 20}, &log);
    track->jumpToFrame(20);
    log.clear();
    track->stepToFrame(30);
    EXPECT_EQ(log, (Log{"apply 20 0.000"}));

    log.clear();
    // Before the first key frame the track enters 5 as both ends of the span, and 2 / 5 gives 0.4.
    track->stepToFrame(2);
    EXPECT_EQ(log, (Log{"enter 5 next 5 at 2", "apply 5 0.400"}));

    // A step backwards into an earlier span wraps round to it.
    track->stepToFrame(15);
    log.clear();
    track->stepToFrame(7);
    EXPECT_EQ(log, (Log{"enter 5 next 10 at 7", "apply 5 0.400"}));
}

TEST_F(TrackTest, AnEmptyTrackIgnoresMoves) {
    Timeline* track = Timeline::create();
    track->jumpToFrame(4);
    track->stepToFrame(9);
    EXPECT_EQ(track->getCurrentKeyFrame(), nullptr);
}

TEST_F(TrackTest, FramesStayInFrameOrder) {
    Log log;
    Timeline* track = Timeline::create();
    for (unsigned index : {10u, 0u, 20u, 10u}) {
        track->addFrame(RecordingFrame::create(index, &log));
    }
    // The position passed in does not override the frame index: 30 is asked for at place 0 and
    // still ends last.
    track->insertFrame(RecordingFrame::create(30, &log), 0);
    track->insertFrame(RecordingFrame::create(15, &log), 3);
    std::vector<unsigned> order;
    for (Frame* frame : track->getFrames()) {
        order.push_back(frame->getFrameIndex());
        EXPECT_EQ(frame->getTimeline(), track);
    }
    EXPECT_EQ(order, (std::vector<unsigned>{0, 10, 10, 15, 20, 30}));
    // Any step now ends, whatever the order of arrival was.
    track->stepToFrame(25);
    track->stepToFrame(3);
}

TEST_F(TrackTest, RemoveFrameClearsTheTrackEvenOfAStranger) {
    Log log;
    Timeline* track = recordingTrack({0, 10}, &log);
    Frame* first = track->getFrames().at(0);
    track->jumpToFrame(0);
    // An extra reference keeps the frame alive for the check after the track has let go of it.
    first->retain();
    track->removeFrame(first);
    EXPECT_EQ(track->getFrames().size(), 1);
    EXPECT_EQ(first->getTimeline(), nullptr);
    first->release();

    Timeline* other = Timeline::create();
    RecordingFrame* stranger = RecordingFrame::create(3, &log);
    other->addFrame(stranger);
    track->removeFrame(stranger);
    EXPECT_EQ(stranger->getTimeline(), nullptr);
    EXPECT_EQ(other->getFrames().size(), 1);
    // The removed frame was the current one, so this jump has to work from the one frame left.
    track->jumpToFrame(12);
}

TEST_F(TrackTest, ClonesCopyTagAndFramesButNotTheNode) {
    engine::Node* node = engine::Node::create();
    Timeline* track = positionTrack(4, {0, 10});
    track->setNode(node);
    track->jumpToFrame(5);
    Timeline* copy = track->clone();
    EXPECT_EQ(copy->getActionTag(), 4);
    ASSERT_EQ(copy->getFrames().size(), 2);
    EXPECT_NE(copy->getFrames().at(0), track->getFrames().at(0));
    EXPECT_EQ(copy->getFrames().at(1)->getTimeline(), copy);
    EXPECT_EQ(copy->getNode(), nullptr);
    EXPECT_EQ(copy->getCurrentKeyFrame(), nullptr);
    // Cloning leaves the original's node where the jump to 5 put it.
    EXPECT_FLOAT_EQ(node->getPositionX(), 5.0f);
}

} // namespace
} // namespace timeline
} // namespace editor
