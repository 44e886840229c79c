// Where the child's finger lets a piece go: anywhere the piece, whose middle
// follows the finger, visibly lies over its place, the finger in the window
// and moved from where it took the piece; drawn the same way on every run
// of a level and move, and differently from move to move.

#include "app/playthrough/ChildFinger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace childfingertest {

using engine::Rect;
using engine::Size;
using engine::Vec2;
using playthrough::ChildFinger;

// How far the two boxes overlap across and up (negative: apart).
Vec2 overlapOf(const Rect& a, const Rect& b) {
    return Vec2(std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX()),
                std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY()));
}

TEST(ChildFingerTest, APieceIsLetGoAnywhereItVisiblyLiesOverItsPlaceWithinReach) {
    struct Case {
        const char* name;
        Rect place;
        Size piece;
        Rect reach;
    };
    const Rect window(4, 4, 472, 312);
    const Case cases[] = {
        {"a weight under a plate", Rect(200, 150, 60, 60), Size(60, 60), window},
        {"a long block over a short gap", Rect(100, 40, 80, 30), Size(240, 30), window},
        {"a link thinner than the overlap asked", Rect(300, 200, 1, 40), Size(60, 60), window},
        {"a gap running past the window's right edge", Rect(400, 40, 300, 30), Size(90, 30), window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildFinger finger;
        finger.startPlay(playthrough::levelSeed(7));
        const Vec2 middle(c.place.getMidX(), c.place.getMidY());
        // Taken near the middle: the drop moves the finger all the same.
        const Vec2 from = middle + Vec2(5, 5);
        float leftmost = 1e9f;
        float rightmost = -1e9f;
        for (int move = 0; move < 300; ++move) {
            finger.nextMove();
            Vec2 offset;
            ASSERT_TRUE(finger.dropOffset(c.place, c.piece, c.reach, middle, from, 40.0f, &offset));
            const Vec2 at = middle + offset;
            EXPECT_TRUE(c.reach.containsPoint(at)) << at.x << "," << at.y;
            EXPECT_GE(at.distance(middle), 1.0f) << "let go on the computed point";
            EXPECT_GE(at.distance(from), 40.0f) << "a drag that barely moved";
            const Rect dropped(at.x - c.piece.width / 2, at.y - c.piece.height / 2, c.piece.width, c.piece.height);
            const Vec2 overlap = overlapOf(dropped, c.place);
            const float leastAcross = std::min(ChildFinger::kLeastOverlap, c.place.size.width / 2);
            EXPECT_GE(overlap.x, leastAcross - 0.01f);
            EXPECT_GE(overlap.y, ChildFinger::kLeastOverlap - 0.01f);
            leftmost = std::min(leftmost, at.x);
            rightmost = std::max(rightmost, at.x);
        }
        // Over the whole of what the draws may take, not only near the
        // middle: from near one end of it to near the other.
        const float from_x = std::max(c.reach.getMinX(), c.place.getMinX() - c.piece.width / 2);
        const float to_x = std::min(c.reach.getMaxX(), c.place.getMaxX() + c.piece.width / 2);
        EXPECT_LT(leftmost - from_x, 0.1f * (to_x - from_x));
        EXPECT_LT(to_x - rightmost, 0.1f * (to_x - from_x));
    }
    // A place wholly outside the reach gives no point.
    ChildFinger finger;
    finger.startPlay(1);
    Vec2 offset;
    EXPECT_FALSE(finger.dropOffset(Rect(600, 40, 50, 30), Size(40, 30), window, Vec2(625, 55), Vec2(10, 10), 0.0f,
                                   &offset));
}

// Now and then the child lets a block go a little above its gap's part,
// for it to fall onto it: its middle over the part, its lower edge above
// the part's top by no more than asked, the finger in the window and moved.
TEST(ChildFingerTest, ABlockIsSometimesLetGoALittleAboveItsPlaceOverIt) {
    const Rect window(4, 4, 472, 312);
    const Rect part(100, 40, 200, 30);
    const Size piece(90, 30);
    const float rise = 30.0f;
    ChildFinger finger;
    finger.startPlay(playthrough::levelSeed(21));
    const Vec2 middle(part.getMidX(), part.getMidY());
    const Vec2 from(400, 250);
    int above = 0;
    float lowest = 1e9f;
    float highest = -1e9f;
    const int moves = 300;
    for (int move = 0; move < moves; ++move) {
        finger.nextMove();
        if (!finger.letsGoAbove()) continue;
        ++above;
        Vec2 offset;
        ASSERT_TRUE(finger.aboveOffset(part, piece, rise, window, from, 40.0f, &offset));
        const Vec2 at = middle + offset;
        EXPECT_TRUE(window.containsPoint(at));
        EXPECT_GE(at.x, part.getMinX());
        EXPECT_LE(at.x, part.getMaxX());
        const float gapBelow = at.y - piece.height / 2 - part.getMaxY();
        EXPECT_GE(gapBelow, ChildFinger::kLeastOverlap - 0.01f);
        EXPECT_LE(gapBelow, rise + 0.01f);
        EXPECT_GE(at.distance(from), 40.0f);
        lowest = std::min(lowest, gapBelow);
        highest = std::max(highest, gapBelow);
    }
    // About one drop in three, over the whole height allowed.
    EXPECT_GT(above, moves / 5);
    EXPECT_LT(above, moves / 2);
    EXPECT_LT(lowest, ChildFinger::kLeastOverlap + 0.1f * rise);
    EXPECT_GT(highest, 0.9f * rise);
    // The exact finger never does; a part above the window gives no point.
    ChildFinger exact;
    exact.setExact(true);
    exact.startPlay(1);
    for (int move = 0; move < 20; ++move) {
        exact.nextMove();
        EXPECT_FALSE(exact.letsGoAbove());
    }
    Vec2 offset;
    EXPECT_FALSE(finger.aboveOffset(Rect(100, 300, 200, 30), piece, rise, window, from, 0.0f, &offset));
}

TEST(ChildFingerTest, TheSameLevelAndMoveDrawTheSamePointsAndAnotherMoveOthers) {
    const std::vector<Vec2> points = {Vec2(1, 1), Vec2(2, 2), Vec2(3, 3), Vec2(4, 4), Vec2(5, 5), Vec2(6, 6)};
    auto play = [&](int level) {
        ChildFinger finger;
        finger.startPlay(playthrough::levelSeed(level));
        std::string drawn;
        for (int move = 0; move < 40; ++move) {
            finger.nextMove();
            Vec2 at;
            EXPECT_TRUE(finger.pick(points, &at));
            drawn += std::to_string(static_cast<int>(at.x));
        }
        return drawn;
    };
    EXPECT_EQ(play(12), play(12));
    EXPECT_NE(play(12), play(13));
    // Every point is drawn, moves apart.
    const std::string drawn = play(12);
    for (char each : std::string("123456")) EXPECT_NE(drawn.find(each), std::string::npos) << each;
}

} // namespace childfingertest
