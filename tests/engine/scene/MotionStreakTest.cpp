/*
 * A motion streak leaves a fading trail of points behind a moving head and draws it as a textured
 * strip. The tests play the main loop themselves: they set the head with setPosition, then call
 * update, which ages old points and may add a new one, and where pixels matter they render
 * afterwards. ProbeStreak opens up the inner counters for this.
 */
#include "engine/scene/MotionStreak.h"

#include "engine/renderer/Renderer.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <new>
#include <vector>

namespace engine {
namespace {

class ProbeStreak : public MotionStreak {
public:
    static ProbeStreak* create(float fade, float minSeg, float stroke, Texture2D* texture) {
        auto* streak = new (std::nothrow) ProbeStreak();
        // A failed initialisation is reported but does not stop the test, because this helper has
        // to return a value.
        EXPECT_TRUE(streak->initWithFade(fade, minSeg, stroke, Color3B::WHITE, texture));
        streak->autorelease();
        return streak;
    }

    unsigned int maxPoints() const { return _maxPoints; }
    unsigned int points() const { return _nuPoints; }
    // The stored minimum is already squared, so it can be compared with squared distances without
    // a root.
    float minSegSquared() const { return _minSeg; }
};

class MotionStreakTest : public rendertest::NodeRenderFixture {
protected:
    void SetUp() override {
        rendertest::NodeRenderFixture::SetUp();
        // The texture needs a working GL context, so it is not made when the base set-up skipped
        // or failed.
        if (!IsSkipped() && !HasFatalFailure()) {
            white = makeTexture(Color4B(255, 255, 255, 255));
        }
    }

    static constexpr float kFrame = 1.0f / 60.0f;
    Texture2D* white = nullptr;
};

TEST_F(MotionStreakTest, HoldsOneFadeTimeOfFramesPlusTwo) {
    ASSERT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    ProbeStreak* streak = ProbeStreak::create(0.5f, 1.0f, 10.0f, white);
    // 60 frames a second in single precision is a hair below 60: 31, not 32.
    EXPECT_EQ(streak->maxPoints(), 31u);

    unsigned int most = 0;
    // The run lasts two seconds, four times the fade, and the head moves well over the minimum in
    // each frame. Points therefore expire while others arrive, and the count must level off at the
    // capacity without passing it.
    for (int frame = 0; frame < 120; ++frame) {
        streak->setPosition(Vec2(static_cast<float>(frame) * 5.0f, 0.0f));
        streak->update(kFrame);
        most = std::max(most, streak->points());
    }
    EXPECT_GE(most, 30u);
    EXPECT_LE(most, 31u);
}

TEST_F(MotionStreakTest, HeadAddsAPointOnlyFarEnoughFromTheNewestTwo) {
    // Minimum segment -1 with stroke 10: 2 points (4 squared).
    ProbeStreak* streak = ProbeStreak::create(10.0f, -1.0f, 10.0f, white);
    EXPECT_FLOAT_EQ(streak->minSegSquared(), 4.0f);

    struct Step {
        Vec2 head;
        unsigned int points;
    };
    // Distances are compared squared. 1.9 gives 3.61, below 4; exactly 2 gives 4 and is accepted.
    // (0.5, 2) is 6.25 from the newest point but 4.25 from the one before, below 8. (2, 3) gives 9
    // and 13 and passes both. The long fade keeps points from expiring meanwhile.
    const Step steps[] = {
        {Vec2(0.0f, 0.0f), 1},
        {Vec2(1.9f, 0.0f), 1}, // closer than 2 to the newest
        {Vec2(2.0f, 0.0f), 2},
        {Vec2(0.5f, 2.0f), 2}, // 2.5 from the newest, but closer than sqrt(8) to the one before
        {Vec2(2.0f, 3.0f), 3},
    };
    for (const Step& step : steps) {
        streak->setPosition(step.head);
        streak->update(kFrame);
        EXPECT_EQ(streak->points(), step.points) << "head at (" << step.head.x << ", " << step.head.y << ")";
    }
}

TEST_F(MotionStreakTest, NothingIsDrawnBelowTwoPointsOrWithoutATexture) {
    // A head set once keeps one point (faded ones are replaced), never a strip.
    ProbeStreak* single = ProbeStreak::create(0.5f, 1.0f, 10.0f, white);
    single->setPosition(Vec2(32, 32));
    // 45 frames are 0.75 s, longer than the fade, so the replacement of an expired point is
    // covered as well.
    for (int frame = 0; frame < 45; ++frame) {
        single->update(kFrame);
        render(single);
        ASSERT_EQ(single->points(), 1u) << "frame " << frame;
    }
    EXPECT_EQ(renderer->getDrawCalls(), 0u);

    ProbeStreak* untextured = ProbeStreak::create(0.5f, 1.0f, 10.0f, nullptr);
    for (int frame = 0; frame < 10; ++frame) {
        untextured->setPosition(Vec2(10.0f + 4.0f * frame, 32.0f));
        untextured->update(kFrame);
        render(untextured);
    }
    EXPECT_GT(untextured->points(), 2u);
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
    EXPECT_TRUE(rendertest::pixelIs(30, 32, Color4B(0, 0, 0, 255)));
}

TEST_F(MotionStreakTest, PositionMovesOnlyTheHeadAndOpacityStaysZero) {
    MotionStreak* streak = MotionStreak::create(0.5f, 1.0f, 10.0f, Color3B::WHITE, white);
    streak->setPosition(Vec2(100.0f, 50.0f));
    streak->setPositionX(110.0f);
    streak->setOpacity(200);

    EXPECT_EQ(streak->getPosition(), Vec2(110.0f, 50.0f));
    EXPECT_EQ(streak->getPositionX(), 110.0f);
    EXPECT_EQ(streak->getPositionY(), 50.0f);
    EXPECT_EQ(streak->getPosition3D(), Vec3(110.0f, 50.0f, 0.0f));
    // Elements 12 and 13 are the x and y translation. They stay zero because moving the node would
    // drag the trail already laid down along with its head.
    const Mat4& toParent = streak->getNodeToParentTransform();
    EXPECT_EQ(toParent.m[12], 0.0f);
    EXPECT_EQ(toParent.m[13], 0.0f);
    EXPECT_EQ(streak->getOpacity(), 0);
    EXPECT_FALSE(streak->isOpacityModifyRGB());
}

TEST_F(MotionStreakTest, DrawsATexturedStripOfTheStrokeAlongThePath) {
    // The head goes from x = 8 to 56 in about 0.2 s, a tenth of the fade, so even the oldest part
    // is still bright. Half the stroke is 5: y = 35 is inside, 40 is not.
    MotionStreak* streak = MotionStreak::create(2.0f, 1.0f, 10.0f, Color3B::WHITE, white);
    for (int step = 0; step <= 12; ++step) {
        streak->setPosition(Vec2(8.0f + 4.0f * step, 32.0f));
        streak->update(kFrame);
    }
    render(streak);

    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    for (int x : {12, 32, 50}) {
        EXPECT_GT(rendertest::readPixel(x, 32).r, 200) << "on the path at x = " << x;
        EXPECT_GT(rendertest::readPixel(x, 35).r, 200) << "within half the stroke at x = " << x;
        EXPECT_TRUE(rendertest::pixelIs(x, 40, Color4B(0, 0, 0, 255))) << "beyond the stroke at x = " << x;
    }
    EXPECT_TRUE(rendertest::pixelIs(60, 32, Color4B(0, 0, 0, 255))) << "ahead of the head";
}

} // namespace
} // namespace engine
