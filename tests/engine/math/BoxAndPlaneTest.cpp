/*
 * Checks the axis-aligned box and the plane against small cases worked out by hand. The box tests
 * start from the empty box, whose inverted corners let merging and point updates work without a
 * separate flag, and go on to overlap, corner order and transformation. Boundaries count as part
 * of a box. The plane test covers the scaling of a plane that is given with a normal of any
 * length, and then the side on which points fall.
 */
#include "engine/math/AABB.h"
#include "engine/math/Mat4.h"
#include "engine/math/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace engine;

namespace {

// Compares each component by itself, so a failure shows which axis is off. The tolerance is needed
// for rotated boxes, where a rounded pi / 2 leaves tiny errors in sine and cosine.
void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(AABBTest, TheEmptyBoxIsTheFiniteSentinelAndAnyMergeOrPointReplacesIt) {
    AABB empty;
    // min lies above max, so the first box or point replaces both corners on each axis. This
    // relies on coordinates that lie between -99999 and 99999.
    EXPECT_EQ(empty.min, Vec3(99999, 99999, 99999));
    EXPECT_EQ(empty.max, Vec3(-99999, -99999, -99999));

    AABB merged;
    merged.merge(AABB(Vec3(1, 2, 3), Vec3(4, 5, 6)));
    EXPECT_EQ(merged.min, Vec3(1, 2, 3));
    EXPECT_EQ(merged.max, Vec3(4, 5, 6));

    const Vec3 point(1, 2, 3);
    struct Case {
        std::ptrdiff_t count;
        Vec3 min;
        Vec3 max;
    };
    const std::vector<Case> cases = {
        {0, Vec3(99999, 99999, 99999), Vec3(-99999, -99999, -99999)},
        {-3, Vec3(99999, 99999, 99999), Vec3(-99999, -99999, -99999)},
        {1, Vec3(1, 2, 3), Vec3(1, 2, 3)},
    };
    for (const Case& c : cases) {
        AABB box;
        // The count is signed. Zero and negative counts must leave the box empty even though the
        // pointer is valid, and a count of 1 makes both corners equal to the point.
        box.updateMinMax(&point, c.count);
        EXPECT_EQ(box.min, c.min) << c.count;
        EXPECT_EQ(box.max, c.max) << c.count;
    }

    AABB reset(Vec3(1, 1, 1), Vec3(2, 2, 2));
    reset.reset();
    EXPECT_EQ(reset.min, empty.min);
    EXPECT_EQ(reset.max, empty.max);
}

TEST(AABBTest, MergeKeepsTheOuterCornersOfBoth) {
    AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // Each axis is settled by itself: this box supplies the smaller x of -1 and the larger y of 3,
    // and the other four limits stay with the first box.
    box.merge(AABB(Vec3(-1, 0.5f, 0.5f), Vec3(0.5f, 3, 0.5f)));
    EXPECT_EQ(box.min, Vec3(-1, 0, 0));
    EXPECT_EQ(box.max, Vec3(1, 3, 1));
}

TEST(AABBTest, IntersectionAndContainmentIncludeTheBoundary) {
    const AABB unit(Vec3(0, 0, 0), Vec3(1, 1, 1));
    struct BoxCase {
        AABB other;
        bool intersects;
    };
    // Two boxes intersect when their ranges meet on all three axes. The fourth row matches on x
    // and y, but its z range of -2 to -0.5 ends below 0, so it must fail.
    const std::vector<BoxCase> boxes = {
        {AABB(Vec3(1, 0, 0), Vec3(2, 1, 1)), true},           // a shared face
        {AABB(Vec3(1, 1, 1), Vec3(2, 2, 2)), true},           // a shared corner
        {AABB(Vec3(1.01f, 0, 0), Vec3(2, 1, 1)), false},      // apart on x
        {AABB(Vec3(0, 0, -2), Vec3(1, 1, -0.5f)), false},     // apart on z only
        {AABB(Vec3(0.2f, 0.2f, 0.2f), Vec3(0.3f, 0.3f, 0.3f)), true}, // inside
        {AABB(Vec3(-5, -5, -5), Vec3(5, 5, 5)), true},        // around
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(unit.intersects(boxes[i].other), boxes[i].intersects) << "box " << i;
        // Asks the same question the other way round, since the answer must not depend on which
        // box is the receiver. This matters most for the rows where one box lies inside the other.
        EXPECT_EQ(boxes[i].other.intersects(unit), boxes[i].intersects) << "box " << i << " reversed";
    }
    struct PointCase {
        Vec3 point;
        bool inside;
    };
    const std::vector<PointCase> points = {
        {Vec3(0.5f, 0.5f, 0.5f), true}, {Vec3(1, 0.5f, 0.5f), true}, {Vec3(0, 0, 0), true},
        {Vec3(1, 1, 1), true},          {Vec3(-0.01f, 0.5f, 0.5f), false}, {Vec3(0.5f, 0.5f, 1.01f), false},
    };
    for (const PointCase& c : points) {
        EXPECT_EQ(unit.containPoint(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST(AABBTest, CornersRunRoundTheMaxZFaceThenTheMinZFace) {
    const AABB box(Vec3(0, 0, 0), Vec3(1, 2, 3));
    // getCorners fills in eight corners, so the array must have room for all of them.
    Vec3 corners[8];
    box.getCorners(corners);
    // The walk starts at smallest x and largest y, goes down, across and up on the far z face, and
    // then continues at corner 4 directly behind corner 3. The sides 1, 2 and 3 all differ, so
    // swapped axes would be noticed.
    const Vec3 expected[8] = {Vec3(0, 2, 3), Vec3(0, 0, 3), Vec3(1, 0, 3), Vec3(1, 2, 3),
                              Vec3(1, 2, 0), Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(0, 2, 0)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i], expected[i]) << "corner " << i;
    }
}

TEST(AABBTest, TransformGivesTheBoxOfTheTransformedCorners) {
    Mat4 quarterTurn;
    Mat4::createRotation(Vec3(0, 0, 1), static_cast<float>(M_PI / 2), &quarterTurn);
    Mat4 moved;
    Mat4::createTranslation(10, 0, -1, &moved);
    struct Case {
        const char* what;
        AABB box;
        Mat4 matrix;
        Vec3 min;
        Vec3 max;
    };
    // The quarter turn maps (x, y) to (-y, x), so a box of 1 by 2 comes out with x from -2 to 0
    // and y from 0 to 1. The corners of an empty box span -99999 to 99999, so transforming it,
    // even by the identity, yields a huge box and no longer an empty one.
    const std::vector<Case> cases = {
        {"90 degrees about z", AABB(Vec3(0, 0, 0), Vec3(1, 2, 3)), quarterTurn, Vec3(-2, 0, 0), Vec3(0, 1, 3)},
        {"translation", AABB(Vec3(0, 0, 0), Vec3(1, 2, 3)), moved, Vec3(10, 0, -1), Vec3(11, 2, 2)},
        {"empty box, identity", AABB(), Mat4::IDENTITY, Vec3(-99999, -99999, -99999), Vec3(99999, 99999, 99999)},
    };
    for (const Case& c : cases) {
        // transform changes the box in place and the case is const, so it works on a copy.
        AABB box = c.box;
        box.transform(c.matrix);
        expectVec3Near(box.min, c.min, 1e-5f, c.what);
        expectVec3Near(box.max, c.max, 1e-5f, c.what);
    }
}

TEST(PlaneTest, InitPlaneNormalisesAndGetSideClassifiesPoints) {
    Plane scaled;
    // The normal has length 2, so normal and distance are both divided by 2: the plane 2z = 4
    // becomes z = 2.
    scaled.initPlane(Vec3(0, 0, 2), 4);
    EXPECT_EQ(scaled.getNormal(), Vec3(0, 0, 1));
    EXPECT_EQ(scaled.getDist(), 2.0f);
    const Plane byDefault;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const Plane* plane;
        Vec3 point;
        PointSide side;
    };
    // The side follows the sign of normal · point - distance. For the scaled plane, z = 3 gives 1
    // and lies in front, z = 1 gives -1 and lies behind, and x and y play no part. NaN is neither
    // above nor below zero, so it ends up as ON_PLANE.
    const std::vector<Case> cases = {
        {&scaled, Vec3(0, 0, 3), PointSide::IN_FRONT},  {&scaled, Vec3(5, 5, 2), PointSide::ON_PLANE},
        {&scaled, Vec3(0, 0, 1), PointSide::BEHIND},    {&byDefault, Vec3(0, 0, 1), PointSide::IN_FRONT},
        {&byDefault, Vec3(0, 0, 0), PointSide::ON_PLANE}, {&byDefault, Vec3(0, 0, nan), PointSide::ON_PLANE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plane->getSide(c.point), c.side) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

} // namespace
