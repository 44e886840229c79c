#include "engine/math/PolylineStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;
const Vec2 kPoison(-777.0f, -777.0f);

Vec2 dir(float degrees) {
    return Vec2(std::cos(degrees * kDeg), std::sin(degrees * kDeg));
}

// The two edge vertices of a point, in either order (the repair may swap them).
void expectPair(const Vec2& v0, const Vec2& v1, const Vec2& a, const Vec2& b, float tol = 1e-5f) {
    const bool direct = v0.distance(a) < tol && v1.distance(b) < tol;
    const bool swapped = v0.distance(b) < tol && v1.distance(a) < tol;
    EXPECT_TRUE(direct || swapped) << "(" << v0.x << "," << v0.y << ") (" << v1.x << "," << v1.y << ")";
}

} // namespace

TEST(PolylineStrokeTest, StraightSegment) {
    const Vec2 points[] = {{0, 0}, {10, 0}};
    Vec2 v[4];
    engVertexLineToPolygon(points, 4.0f, v, 0, 2);
    // The crossing test of the first pair meets at T = 0.5: nothing swapped.
    EXPECT_EQ(v[0], Vec2(0, -2));
    EXPECT_EQ(v[1], Vec2(0, 2));
    EXPECT_EQ(v[2], Vec2(10, -2));
    EXPECT_EQ(v[3], Vec2(10, 2));

    float t = -1.0f;
    ASSERT_TRUE(engVertexLineIntersect(0, -2, 10, 2, 0, 2, 10, -2, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST(PolylineStrokeTest, TooFewPointsLeaveVerticesUntouched) {
    const Vec2 points[] = {{0, 0}, {10, 0}};
    const struct { unsigned offset, count; } cases[] = {{0, 0}, {0, 1}, {1, 0}};
    for (const auto& c : cases) {
        Vec2 v[4] = {kPoison, kPoison, kPoison, kPoison};
        engVertexLineToPolygon(points, 4.0f, v, c.offset, c.count);
        for (const Vec2& x : v)
            EXPECT_EQ(x, kPoison);
    }
}

TEST(PolylineStrokeTest, OffsetRecomputesOnlyTheTailAndRepairsFromThePairBefore) {
    const Vec2 points[] = {{0, 0}, {10, 0}, {20, 0}};
    Vec2 v[6];
    engVertexLineToPolygon(points, 2.0f, v, 0, 2);
    EXPECT_EQ(v[2], Vec2(10, -1));
    EXPECT_EQ(v[3], Vec2(10, 1));

    // Pair 0 is neither recomputed nor read; pair 1 is read by the repair only.
    v[0] = kPoison;
    v[1] = kPoison;
    // Flip pair 1 so that the quad from it to the new pair would be twisted.
    std::swap(v[2], v[3]);
    engVertexLineToPolygon(points, 2.0f, v, 2, 1);
    EXPECT_EQ(v[0], kPoison);
    EXPECT_EQ(v[1], kPoison);
    EXPECT_EQ(v[2], Vec2(10, 1));
    EXPECT_EQ(v[3], Vec2(10, -1));
    // The new pair followed the flipped one.
    EXPECT_EQ(v[4], Vec2(20, 1));
    EXPECT_EQ(v[5], Vec2(20, -1));
}

TEST(PolylineStrokeTest, CornerRules) {
    const float h = 1.0f;
    const struct {
        const char* name;
        float turn; // angle between the directions to the next and previous point, degrees
        Vec2 side;  // expected side vector of the middle point
    } cases[] = {
        // Sharp turn: perpendicular of the bisector.
        {"30 degrees", 30.0f, dir(15.0f).getPerp()},
        // Between 70 and 170 degrees: the bisector itself.
        {"90 degrees", 90.0f, dir(45.0f)},
        {"120 degrees", 120.0f, dir(60.0f)},
        // Almost straight: perpendicular of next - previous.
        {"175 degrees", 175.0f, (Vec2(10, 0) - dir(175.0f) * 10.0f).getNormalized().getPerp()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 points[] = {dir(c.turn) * 10.0f, {0, 0}, {10, 0}};
        Vec2 v[6];
        engVertexLineToPolygon(points, 2.0f * h, v, 0, 3);
        expectPair(v[2], v[3], c.side * h, -c.side * h);
    }
}

TEST(PolylineStrokeTest, StraightContinuationKeepsAnUntwistedStrip) {
    const Vec2 points[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    Vec2 v[8];
    engVertexLineToPolygon(points, 2.0f, v, 0, 4);
    for (int i = 0; i < 4; ++i) {
        // Same side order at every point, the ribbon 2 wide.
        EXPECT_FLOAT_EQ(v[2 * i].x, 10.0f * i);
        EXPECT_FLOAT_EQ(v[2 * i + 1].x, 10.0f * i);
        EXPECT_FLOAT_EQ(v[2 * i].y, -1.0f);
        EXPECT_FLOAT_EQ(v[2 * i + 1].y, 1.0f);
    }
}

TEST(PolylineStrokeTest, RepairSwapsTheNextPairWhenTheQuadWouldTwist) {
    // A hairpin: the end point's side vector points the other way from the
    // previous pair, so the strip would cross itself without the repair.
    const Vec2 points[] = {{0, 0}, {10, 0}, {0, 0.5f}};
    Vec2 v[6];
    engVertexLineToPolygon(points, 2.0f, v, 0, 3);
    for (int i = 0; i < 2; ++i) {
        float t = 0.0f;
        const Vec2& p1 = v[2 * i];
        const Vec2& p2 = v[2 * i + 1];
        const Vec2& p3 = v[2 * i + 2];
        const Vec2& p4 = v[2 * i + 3];
        ASSERT_TRUE(engVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &t)) << i;
        EXPECT_GE(t, 0.0f) << i;
        EXPECT_LE(t, 1.0f) << i;
    }
}

TEST(PolylineStrokeTest, LineIntersectTable) {
    const struct {
        float ax, ay, bx, by, cx, cy, dx, dy;
        bool hit;
        float t;
    } cases[] = {
        {0, 0, 10, 0, 5, -1, 5, 1, true, 0.5f},
        {0, 0, 10, 0, 2.5f, -1, 2.5f, 1, true, 0.25f},
        {0, 0, 10, 0, 20, -1, 20, 1, true, 2.0f},
        {0, 0, 10, 0, -10, 5, -10, -5, true, -1.0f},
        {1, 1, 1, 5, 0, 2, 2, 2, true, 0.25f},
        // A equals B, C equals D, parallel lines.
        {3, 3, 3, 3, 0, 0, 1, 1, false, 0},
        {0, 0, 1, 1, 4, 4, 4, 4, false, 0},
        {0, 0, 10, 0, 0, 1, 10, 1, false, 0},
        {0, 0, 0, 10, 1, 0, 1, 5, false, 0},
    };
    for (const auto& c : cases) {
        float t = 123.0f;
        const bool hit = engVertexLineIntersect(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy, &t);
        EXPECT_EQ(hit, c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-6f);
        } else {
            EXPECT_EQ(t, 123.0f);
        }
    }
}
