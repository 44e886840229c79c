/*
 * Steps a shake action through the action manager in frames of an eighth of a second and checks
 * where the node stands after each. The shake has to stay within its strength and take its own
 * offset off again, whether it runs out or is stopped. The jitters come from a counter in the
 * fixture, so the number of draws tells how often a new offset was chosen.
 */
#include "game/base/EngActionShake.h"

#include "tests/engine/actions/CoreActionTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::Node;
using engine::Vec2;

// Positions pass through float sums of offsets, so "back" allows rounding.
void expectAt(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

// Jitters come from a counter, so consecutive ones differ.
class EngActionShakeTest : public engine::core_actions_test::DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        // The mask keeps the value in the non-negative range of an int. The source is shared by
        // all shakes and captures this fixture, so TearDown has to take it away again.
        EngActionShake::setJitterSource([this] { return static_cast<int>((++jitters * 0x2545F491u) & 0x7FFFFFFF); });
        node = kept(Node::create());
        node->setPosition(start);
    }

    void TearDown() override {
        EngActionShake::setJitterSource(nullptr);
        DirectorFixture::TearDown();
    }

    void run(engine::Action* action) { manager->addAction(action, node, false); }

    // Frames until the node runs no action (at most a hundred).
    void finish() {
        for (int i = 0; i < 100 && manager->getNumberOfRunningActionsInTarget(node) > 0; ++i) {
            frame();
        }
        ASSERT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    }

    // Steps the action manager one frame of dt and returns the node's position.
    Vec2 frame(float dt = kFrame) {
        manager->update(dt);
        return node->getPosition();
    }

    static constexpr float kFrame = 0.125f; // exact in binary: fractions land on 0, 1/8, ... 1
    const Vec2 start{100.0f, 50.0f};
    const Vec2 strength{8.0f, 4.0f};
    Node* node = nullptr;
    unsigned int jitters = 0;
};

// The first frame counts as fraction 0, so eight frames only reach 7/8 and the action is still
// running. The ninth frame ends it.
TEST_F(EngActionShakeTest, NodeIsBackAtItsStartWhenTheShakeEnds) {
    run(EngActionShake::create(1.0f, strength, false, 0));
    bool moved = false;
    for (int i = 0; i < 8; ++i) {
        const Vec2 at = frame();
        EXPECT_LE(std::abs(at.x - start.x), strength.x);
        EXPECT_LE(std::abs(at.y - start.y), strength.y);
        moved = moved || !at.equals(start);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    expectAt(frame(), start);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(EngActionShakeTest, NodeIsBackAtItsStartWhenStoppedEarly) {
    EngActionShake* shake = EngActionShake::create(1.0f, strength, true, 0);
    run(shake);
    frame();
    frame();
    EXPECT_FALSE(node->getPosition().equals(start));
    // Stopping has to take the current offset off, since no final frame will come to do it.
    shake->stop();
    manager->removeAction(shake);
    expectAt(node->getPosition(), start);
}

// Putting back a remembered start would lose the move. With start (100, 50) and a move of (30,
// -20) the node must end at (130, 30).
TEST_F(EngActionShakeTest, OnlyTheLastOffsetIsTakenOffWhenTheNodeWasMovedMeanwhile) {
    const Vec2 moved(30.0f, -20.0f);
    for (bool endEarly : {false, true}) {
        SCOPED_TRACE(endEarly ? "stopped early" : "ran to its end");
        // The first round leaves the node at the moved place, so the second needs it put back.
        node->setPosition(start);
        EngActionShake* shake = EngActionShake::create(1.0f, strength, false, 0);
        run(shake);
        frame();
        frame();
        node->setPosition(node->getPosition() + moved);
        frame();
        if (endEarly) {
            shake->stop();
            manager->removeAction(shake);
        } else {
            finish();
        }
        expectAt(node->getPosition(), start + moved);
    }
}

// A new jitter is due whenever the fraction reaches the next multiple of 1/shakes, counting 0 and
// 1. Four shakes give 0, 1/4, 1/2, 3/4 and 1, which is five. Zero shakes means one in each of the
// nine frames.
TEST_F(EngActionShakeTest, ShakesSpreadTheJittersOverTheActionAndZeroJittersEveryFrame) {
    const struct {
        int shakes;
        unsigned int jittersOverNineFrames;
    } cases[] = {{0, 9}, {2, 3}, {4, 5}, {8, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shakes);
        jitters = 0;
        run(EngActionShake::create(1.0f, strength, false, c.shakes));
        finish();
        // Two draws per jitter.
        EXPECT_EQ(jitters / 2, c.jittersOverNineFrames);
    }
}

// The limit shrinks in step with the fraction: at frame 4, halfway, the node may be at most 4 off
// in x and 2 in y. The small margin is for float rounding.
TEST_F(EngActionShakeTest, DampeningFadesTheJitterOut) {
    run(EngActionShake::create(1.0f, strength, true, 0));
    for (int i = 0; i < 8; ++i) {
        const Vec2 at = frame();
        const float t = static_cast<float>(i) / 8.0f;
        EXPECT_LE(std::abs(at.x - start.x), strength.x * (1.0f - t) + 1e-4f) << i;
        EXPECT_LE(std::abs(at.y - start.y), strength.y * (1.0f - t) + 1e-4f) << i;
    }
    // At the end the strength is zero, so the node already stands at its start.
    expectAt(frame(), start);
}

// The original never runs. Both copies shake the same node in turn, each counted from zero, and
// have to keep the duration and the number of shakes.
TEST_F(EngActionShakeTest, CloneAndReverseShakeTheSameWay) {
    EngActionShake* original = EngActionShake::create(0.5f, strength, false, 3);
    for (engine::ActionInterval* copy : {static_cast<engine::ActionInterval*>(original->clone()),
                                         static_cast<engine::ActionInterval*>(original->reverse())}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);
        jitters = 0;
        run(copy);
        for (int i = 0; i < 5; ++i) {
            frame(0.125f);
        }
        // Three shakes over 0.5 s at fractions 0, 1/4, 1/2, 3/4, 1: jitters at 0, 1/2 (past 1/3) and 3/4 (past 2/3), 1.
        EXPECT_EQ(jitters / 2, 4u);
        expectAt(node->getPosition(), start);
    }
}

} // namespace
