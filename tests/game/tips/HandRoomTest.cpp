#include "game/tips/HandRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::Rect;
using engine::Vec2;

// A hand 100 wide hanging 180 below its fingertip and reaching 20 above it,
// in a window of 900 by 600, searched in steps of a quarter of its width.
handroom::Room roomWith(std::vector<Rect> numbers) {
    handroom::Room room;
    room.numbers = std::move(numbers);
    room.hand.parts = {Rect(-30.0f, -180.0f, 100.0f, 200.0f)};
    room.window = Rect(0.0f, 0.0f, 900.0f, 600.0f);
    room.step = 25.0f;
    room.margin = 6.0f;
    return room;
}

// Each straight leg of the way passes over no number, and it starts and
// ends near the points asked for.
void expectClearWay(const handroom::Room& room, const std::vector<Vec2>& way, Vec2 from, Vec2 to) {
    ASSERT_GE(way.size(), 2u);
    for (size_t i = 1; i < way.size(); ++i) {
        EXPECT_TRUE(room.clearWay(way[i - 1], way[i])) << "leg " << i;
    }
    EXPECT_LE((way.front() - from).length(), 400.0f);
    EXPECT_LE((way.back() - to).length(), 400.0f);
}

TEST(HandRoom, AHandOverANumberMovesToTheNearestPlaceBesideItAndAClearOneStays) {
    // A weight's number right where the hand hangs below its fingertip.
    const handroom::Room room = roomWith({Rect(280.0f, 220.0f, 40.0f, 60.0f)});
    const Vec2 over(300.0f, 380.0f);
    ASSERT_FALSE(room.clearAt(over));
    const std::vector<Vec2> beside = room.nearestClear(over, 1);
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(room.clearAt(beside.front()));
    EXPECT_LE((beside.front() - over).length(), 150.0f);

    const Vec2 clear(700.0f, 500.0f);
    ASSERT_TRUE(room.clearAt(clear));
    EXPECT_EQ(room.nearestClear(clear, 1).front(), clear);
}

TEST(HandRoom, TheFingertipStaysInTheWindow) {
    const handroom::Room room = roomWith({});
    const struct {
        const char* where;
        Vec2 tip;
    } outside[] = {{"left", Vec2(-5.0f, 300.0f)},
                   {"right", Vec2(905.0f, 300.0f)},
                   {"below", Vec2(450.0f, -5.0f)},
                   {"above", Vec2(450.0f, 605.0f)}};
    for (const auto& place : outside) {
        EXPECT_FALSE(room.clearAt(place.tip)) << place.where;
        for (const Vec2& near : room.nearestClear(place.tip, 8)) {
            EXPECT_TRUE(room.window.containsPoint(near)) << place.where;
        }
    }
}

TEST(HandRoom, ACarryGoesRoundTheNumbersBetween) {
    // Two weights on the ground and a tall stack between them: carried
    // straight, the hand passed over the stack's numbers.
    const handroom::Room room = roomWith({Rect(100.0f, 40.0f, 40.0f, 60.0f), Rect(420.0f, 40.0f, 40.0f, 60.0f),
                                          Rect(420.0f, 120.0f, 40.0f, 60.0f), Rect(760.0f, 40.0f, 40.0f, 60.0f)});
    const Vec2 from(120.0f, 70.0f);
    const Vec2 to(780.0f, 70.0f);
    const std::vector<Vec2> way = room.way(from, to);
    expectClearWay(room, way, from, to);
    EXPECT_GT(way.size(), 2u) << "a straight carry would pass over the stack";
}

TEST(HandRoom, AStraightCarryIsKeptWhenNothingLiesBetween) {
    const handroom::Room room = roomWith({Rect(100.0f, 300.0f, 40.0f, 60.0f), Rect(760.0f, 300.0f, 40.0f, 60.0f)});
    const std::vector<Vec2> way = room.way(Vec2(120.0f, 330.0f), Vec2(780.0f, 330.0f));
    expectClearWay(room, way, Vec2(120.0f, 330.0f), Vec2(780.0f, 330.0f));
    EXPECT_EQ(way.size(), 2u);
}

// A hand like the tips' own: a finger 20 wide hanging from its fingertip, a
// palm below it, and a ring of radius 20 drawn 6 wide about the fingertip.
handroom::Room pressingRoom(std::vector<Rect> numbers) {
    handroom::Room room = roomWith(std::move(numbers));
    room.hand.parts = {Rect(-10.0f, -80.0f, 20.0f, 84.0f), Rect(-20.0f, -160.0f, 80.0f, 120.0f)};
    room.hand.ring = 20.0f;
    room.hand.ringStroke = 6.0f;
    return room;
}

// A piece's points on a grid 10 apart, from its box less a tenth each side.
std::vector<Vec2> gridOn(const Rect& piece) {
    std::vector<Vec2> points;
    for (float x = piece.getMinX() + piece.size.width / 10; x <= piece.getMaxX() - piece.size.width / 10 + 0.1f; x += 10)
        for (float y = piece.getMinY() + piece.size.height / 10; y <= piece.getMaxY() - piece.size.height / 10 + 0.1f;
             y += 10)
            points.emplace_back(x, y);
    return points;
}

// The fingertip presses on the piece: where it leaves every number whole
// (the ring included) when the piece has room for that, else where it hides
// least of any, the piece's own number too: never beside the piece, where a
// child's finger takes nothing.
TEST(HandRoom, TheFingertipPressesOnThePieceWhereItHidesTheLeastOfAnyNumber) {
    const Rect plate(400.0f, 250.0f, 100.0f, 100.0f);
    const struct {
        const char* what;
        Rect number;
        bool clear; // a point of the plate leaves the number whole
    } cases[] = {
        {"a number on the plate's upper part", Rect(430.0f, 310.0f, 40.0f, 40.0f), true},
        {"a number as large as the plate", plate, false},
        {"a number just above the plate", Rect(420.0f, 352.0f, 60.0f, 40.0f), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const handroom::Room room = pressingRoom({c.number});
        const std::vector<Vec2> onPlate = gridOn(plate);
        const Vec2 middle(plate.getMidX(), plate.getMidY());
        const Vec2 tip = room.placeOn(onPlate, middle);
        EXPECT_NE(std::find(onPlate.begin(), onPlate.end(), tip), onPlate.end()) << "not on the plate";
        if (c.clear) {
            EXPECT_TRUE(room.clearAt(tip) && !room.ringTouches(tip)) << tip.x << "," << tip.y;
            continue;
        }
        for (const Vec2& other : onPlate) EXPECT_LE(room.hiddenAt(tip), std::max(0.03f, room.hiddenAt(other)));
        EXPECT_LT(room.hiddenAt(tip), room.hiddenAt(middle));
    }
}

TEST(HandRoom, APieceAcrossTheWindowsEdgeIsPressedOnItsPartInside) {
    const handroom::Room room = pressingRoom({});
    const Rect piece(850.0f, 200.0f, 100.0f, 60.0f);
    const Vec2 tip = room.placeOn(gridOn(piece), Vec2(piece.getMidX(), piece.getMidY()));
    EXPECT_TRUE(room.window.containsPoint(tip)) << tip.x;
    EXPECT_TRUE(piece.containsPoint(tip));
    // With nothing to press on, the aim is all there is.
    EXPECT_EQ(room.placeOn({}, Vec2(10.0f, 20.0f)), Vec2(10.0f, 20.0f));
}

// The ring that grows about the fingertip hides a number the finger and
// palm leave whole: beside the fingertip, within the ring's reach.
TEST(HandRoom, TheRingAboutThePressHidesANumberWithinItsReach) {
    const Vec2 tip(300.0f, 300.0f);
    const struct {
        const char* where;
        Rect number;
        bool hidden;
    } cases[] = {
        {"beside the fingertip, within the ring", Rect(312.0f, 290.0f, 20.0f, 20.0f), true},
        {"beside it, past the ring", Rect(330.0f, 290.0f, 20.0f, 20.0f), false},
        {"above it, past the ring", Rect(290.0f, 330.0f, 20.0f, 20.0f), false},
    };
    for (const auto& c : cases) {
        const handroom::Room room = pressingRoom({c.number});
        EXPECT_EQ(room.hiddenAt(tip) > 0.0f, c.hidden) << c.where;
        EXPECT_EQ(room.ringTouches(tip), c.hidden) << c.where;
    }
}

TEST(HandRoom, NoWayWhenAWallOfNumbersCutsTheWindow) {
    // A column of numbers from the window's foot to its top.
    const handroom::Room room = roomWith({Rect(440.0f, -10.0f, 20.0f, 620.0f)});
    EXPECT_TRUE(room.way(Vec2(200.0f, 300.0f), Vec2(700.0f, 300.0f)).empty());
}

} // namespace
