/*
 * Checks sizes, rectangles, the parsers that read them from text, and the affine and matrix
 * transforms that act on them. The parsers build on splitWithForm, so its rules for braces and
 * pieces decide what the point and size parsers accept. The transform tests use coefficients for
 * which the results can be worked out by hand. Where the inputs allow exact arithmetic the results
 * are compared exactly, and a tolerance is used where rounding can enter.
 */
#include "engine/math/AffineTransform.h"
#include "engine/math/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

// ---------------------------------------------------------------- Size

TEST(SizeTest, ConstructionAndArithmetic) {
    EXPECT_EQ(Size(), Size(0, 0));
    EXPECT_EQ(Size::ZERO, Size(0, 0));
    Size s(3, 4);
    s.setSize(5, 6);
    EXPECT_EQ(s, Size(5, 6));
    EXPECT_EQ(Size(1, 2) + Size(3, 4), Size(4, 6));
    EXPECT_EQ(Size(1, 2) - Size(3, 5), Size(-2, -3));
    EXPECT_EQ(Size(1, 2) * 2.5f, Size(2.5f, 5.0f));
    EXPECT_EQ(Size(3, 6) / 3.0f, Size(1, 2));
}

TEST(SizeTest, SharesLayoutWithVec2) {
    static_assert(sizeof(Size) == sizeof(Vec2), "Size and Vec2 are copied into each other");
    const Size s(Vec2(7, 8));
    EXPECT_EQ(s, Size(7, 8));
    const Vec2 v = Size(9, 10);
    EXPECT_EQ(v, Vec2(9, 10));
    Size t;
    t = Vec2(1, 2);
    EXPECT_EQ(t, Size(1, 2));
}

TEST(SizeTest, EqualsTolerance) {
    // The tolerance lies between 1e-8, which still counts as equal, and 1e-6, which does not. It
    // applies to each component and in both directions, and Rect follows the same limits for its
    // origin and its size.
    const struct {
        float dw, dh;
        bool equal;
    } cases[] = {{0, 0, true}, {1e-8f, 0, true}, {0, -1e-8f, true}, {1e-6f, 0, false}, {0, 1e-6f, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Size(0, 0).equals(Size(c.dw, c.dh)), c.equal) << c.dw << "," << c.dh;
        EXPECT_EQ(Rect(0, 0, 0, 0).equals(Rect(0, 0, c.dw, c.dh)), c.equal);
        EXPECT_EQ(Rect(0, 0, 0, 0).equals(Rect(c.dw, c.dh, 0, 0)), c.equal);
    }
}

// ---------------------------------------------------------------- Rect

TEST(RectTest, AccessorsAndSetters) {
    Rect r(1, 2, 10, 20);
    EXPECT_EQ(r.getMinX(), 1.0f);
    EXPECT_EQ(r.getMaxX(), 11.0f);
    EXPECT_EQ(r.getMidX(), 6.0f);
    EXPECT_EQ(r.getMinY(), 2.0f);
    EXPECT_EQ(r.getMaxY(), 22.0f);
    EXPECT_EQ(r.getMidY(), 12.0f);
    r.setRect(5, 6, 7, 8);
    EXPECT_EQ(r, Rect(Vec2(5, 6), Size(7, 8)));
    EXPECT_EQ(Rect(), Rect::ZERO);
    EXPECT_EQ(Rect::ZERO, Rect(0, 0, 0, 0));
}

TEST(RectTest, ContainsPointIncludesAllEdges) {
    // All four edges and corners belong to the rectangle, so two rectangles that share an edge
    // both contain the points on it.
    const Rect r(0, 0, 10, 5);
    const struct {
        Vec2 p;
        bool inside;
    } cases[] = {
        {{5, 2}, true},       {{0, 0}, true},        {{10, 5}, true},       {{0, 5}, true},
        {{10, 0}, true},      {{0, 2}, true},        {{10, 2}, true},       {{5, 0}, true},
        {{5, 5}, true},       {{-0.001f, 2}, false}, {{10.001f, 2}, false}, {{5, -0.001f}, false},
        {{5, 5.001f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(RectTest, IntersectsRectCountsTouching) {
    // Contact along an edge or at a single corner counts as a hit: {10, 10, 1, 1} meets r at just
    // one point. Each pair is asked both ways because the answer must not depend on the order.
    const Rect r(0, 0, 10, 10);
    const struct {
        Rect other;
        bool hit;
    } cases[] = {
        {{5, 5, 10, 10}, true}, {{10, 0, 5, 5}, true},   {{0, 10, 5, 5}, true},    {{10, 10, 1, 1}, true},
        {{-5, -5, 5, 5}, true}, {{2, 2, 1, 1}, true},    {{-1, -1, 20, 20}, true}, {{10.5f, 0, 5, 5}, false},
        {{0, -6, 5, 5}, false}, {{-3, 11, 2, 2}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.hit);
        EXPECT_EQ(c.other.intersectsRect(r), c.hit);
    }
}

TEST(RectTest, RectUnion) {
    // The result runs from the smaller minimum to the larger maximum: x from 0 to 6 and y from -1
    // to 2 give a size of 6 by 3. In the last case the maxima are 10 - 5 = 5 and 1, so the union
    // ends at 5.
    EXPECT_EQ(ControlUtils::RectUnion(Rect(0, 0, 2, 2), Rect(5, -1, 1, 1)), Rect(0, -1, 6, 3));
    EXPECT_EQ(ControlUtils::RectUnion(Rect(1, 1, 2, 2), Rect(0, 0, 10, 10)), Rect(0, 0, 10, 10));
    // A negative size is taken as it is: its max edge lies left of its origin.
    EXPECT_EQ(ControlUtils::RectUnion(Rect(10, 10, -5, -5), Rect(0, 0, 1, 1)), Rect(0, 0, 5, 5));
}

// ---------------------------------------------------------------- parsers

TEST(GeometryStringTest, SplitWithForm) {
    std::vector<std::string> parts;
    // Text outside the braces is ignored. Blanks inside a piece are kept, since the number parser
    // skips leading blanks and stops at trailing ones.
    EXPECT_TRUE(splitWithForm("ab{ 3 ,x4}cd", parts));
    EXPECT_EQ(parts, (std::vector<std::string>{" 3 ", "x4"}));

    // The accepted form is a single pair of braces, in the right order, around exactly two pieces
    // that are not empty. These rows each break one or more of those conditions.
    const char* failures[] = {"",    "3,4",  "{3,4", "3,4}",    "}{3,4}",  "{}",
                              "{3}", "{3,}", "{,4}", "{1,2,3}", "{{1,2}}", "{1,{2}"};
    for (const char* f : failures) {
        // The vector starts with an old entry, so the check below proves that a failed split
        // empties the output instead of leaving earlier pieces in it.
        std::vector<std::string> p = {"stale"};
        EXPECT_FALSE(splitWithForm(f, p)) << f;
        EXPECT_TRUE(p.empty()) << f;
    }
}

TEST(GeometryStringTest, PointAndSizeFromString) {
    // Text of the wrong form gives zero for both coordinates, even if one number could be read, as
    // in "{3,}". A piece that is in place but is no number costs just its own coordinate, so
    // "{abc,5}" gives (0, 5).
    const struct {
        const char* text;
        float x, y;
    } cases[] = {
        {"{3,4}", 3, 4},
        {"xx{3,4}yy", 3, 4},
        {"{ 3 , 4 }", 3, 4},
        {"{-1.5,2e2}", -1.5f, 200},
        {"{1.123456789,0.5}", 1.1234567f, 0.5f},
        // A piece of letters is present but no number.
        {"{abc,5}", 0, 5},
        {"{3}", 0, 0},
        {"{3,}", 0, 0},
        {"{,4}", 0, 0},
        {"{1,2,3}", 0, 0},
        {"3,4", 0, 0},
        {"}{", 0, 0},
        {"", 0, 0},
        {"{{1,2},{3,4}}", 0, 0},
    };
    for (const auto& c : cases) {
        // Points and sizes share one text format, so both parsers run on the same rows.
        EXPECT_EQ(PointFromString(c.text), Vec2(c.x, c.y)) << c.text;
        EXPECT_EQ(SizeFromString(c.text), Size(c.x, c.y)) << c.text;
    }
}

TEST(GeometryStringTest, RectFromString) {
    // A rectangle needs two pairs with a comma between them, inside an outer pair of braces. One
    // bad half voids the whole: "{{1,2},{3}}" gives ZERO and does not keep the origin (1, 2).
    const struct {
        const char* text;
        Rect rect;
    } cases[] = {
        {"{{1,2},{3,4}}", {1, 2, 3, 4}},
        {"{{ 1.5 , -2 },{30,40}}", {1.5f, -2, 30, 40}},
        {"frame={{0,0},{64,32}} rotated", {0, 0, 64, 32}},
        {"{{1,2},{3,4}", Rect::ZERO},
        {"{{1,2}{3,4}}", Rect::ZERO},
        {"{{1,2},{3}}", Rect::ZERO},
        {"{{1},{3,4}}", Rect::ZERO},
        {"{1,2,3,4}", Rect::ZERO},
        {"}}}{", Rect::ZERO},
        {"", Rect::ZERO},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RectFromString(c.text), c.rect) << c.text;
}

// ---------------------------------------------------------------- affine transforms

TEST(AffineTransformTest, PointApplyIsEvaluatedInDoublePrecision) {
    // In single precision 1e8 + 1 rounds back to 1e8 and the result would be 0.
    const AffineTransform t = AffineTransformMake(1, 0, 1, 1, -1e8f, 0);
    // x is 1 * 1e8 + 1 * 1 - 1e8 = 1. Neighbouring floats are 8 apart near 1e8, so the sum has to
    // stay in double until the translation has been added.
    EXPECT_EQ(PointApplyAffineTransform(Vec2(1e8f, 1), t), Vec2(1.0f, 1.0f));

    // The six coefficients all differ, so a mix-up would show. For (1, 2), x is 2 * 1 - 1 * 2 + 5
    // = 5 and y is 1 * 1 + 3 * 2 + 6 = 13.
    const AffineTransform u = AffineTransformMake(2, 1, -1, 3, 5, 6);
    EXPECT_EQ(PointApplyAffineTransform(Vec2(1, 2), u), Vec2(2 - 2 + 5, 1 + 6 + 6));
    EXPECT_EQ(PointApplyAffineTransform(Vec2(4, -3), AffineTransform::IDENTITY), Vec2(4, -3));
}

TEST(AffineTransformTest, RectApplyGivesBoundingBox) {
    // Quarter turn: (x, y) -> (-y, x).
    const AffineTransform rot = AffineTransformMake(0, 1, -1, 0, 0, 0);
    // The corners (0, 0), (2, 0), (2, 1) and (0, 1) go to (0, 0), (0, 2), (-1, 2) and (-1, 0).
    // Their bounds start at (-1, 0) and measure 1 by 2, so width and height trade places.
    EXPECT_EQ(RectApplyAffineTransform(Rect(0, 0, 2, 1), rot), Rect(-1, 0, 1, 2));
    // The negative x scale swaps left and right: x = 1 goes to 8 and x = 3 goes to 4. The smaller
    // value has to be picked after the mapping, or the width would come out negative.
    const AffineTransform scaleMove = AffineTransformMake(-2, 0, 0, 3, 10, 20);
    EXPECT_EQ(RectApplyAffineTransform(Rect(1, 1, 2, 2), scaleMove), Rect(4, 23, 4, 6));
}

TEST(AffineTransformTest, ConcatAppliesFirstThenSecond) {
    // Moving (1, 1) by 1 and then doubling gives (4, 2), while doubling first and then moving
    // gives (3, 2).
    const AffineTransform move = AffineTransformMake(1, 0, 0, 1, 1, 0);
    const AffineTransform dbl = AffineTransformMake(2, 0, 0, 2, 0, 0);
    EXPECT_EQ(PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(move, dbl)), Vec2(4, 2));
    EXPECT_EQ(PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(dbl, move)), Vec2(3, 2));

    // Distinct values expose a wrong term or a swapped operand: a is 1 * 7 + 2 * 9 = 25, and tx is
    // 5 * 7 + 6 * 9 + 11 = 100, so the first translation passes through the second transform.
    const AffineTransform t1 = AffineTransformMake(1, 2, 3, 4, 5, 6);
    const AffineTransform t2 = AffineTransformMake(7, 8, 9, 10, 11, 12);
    const AffineTransform c = AffineTransformConcat(t1, t2);
    EXPECT_EQ(c.a, 25.0f);
    EXPECT_EQ(c.b, 28.0f);
    EXPECT_EQ(c.c, 57.0f);
    EXPECT_EQ(c.d, 64.0f);
    EXPECT_EQ(c.tx, 100.0f);
    EXPECT_EQ(c.ty, 112.0f);
}

TEST(AffineTransformTest, Invert) {
    // The scales are powers of two, so the inverse is exact. The translation is undone in scaled
    // units: tx is -6 / 2 = -3 and ty is -8 / 4 = -2.
    const AffineTransform t = AffineTransformMake(2, 0, 0, 4, 6, 8);
    const AffineTransform inv = AffineTransformInvert(t);
    EXPECT_EQ(inv.a, 0.5f);
    EXPECT_EQ(inv.d, 0.25f);
    EXPECT_EQ(inv.tx, -3.0f);
    EXPECT_EQ(inv.ty, -2.0f);

    const AffineTransform g = AffineTransformMake(1, 2, 3, 4, 5, 6);
    // A transform followed by its inverse must give the identity. This one has shear, and its
    // determinant is 1 * 4 - 2 * 3 = -2, so all four linear terms take part.
    const AffineTransform round = AffineTransformConcat(g, AffineTransformInvert(g));
    EXPECT_NEAR(round.a, 1.0f, 1e-5f);
    EXPECT_NEAR(round.b, 0.0f, 1e-5f);
    EXPECT_NEAR(round.c, 0.0f, 1e-5f);
    EXPECT_NEAR(round.d, 1.0f, 1e-5f);
    EXPECT_NEAR(round.tx, 0.0f, 1e-5f);
    EXPECT_NEAR(round.ty, 0.0f, 1e-5f);

    // Singular: no check, the factor is infinite.
    const AffineTransform s = AffineTransformInvert(AffineTransformMake(1, 2, 2, 4, 0, 0));
    // The determinant is 1 * 4 - 2 * 2 = 0 and its reciprocal is infinite. The result is unusable,
    // so callers have to rule out singular transforms themselves.
    EXPECT_FALSE(std::isfinite(s.a));
}

TEST(AffineTransformTest, Mat4Forms) {
    Mat4 m;
    Mat4::createTranslation(10, 20, 0, &m);
    // The scale acts on a point before the translation does: (1, 1) becomes (2, 3) and then (12,
    // 23).
    m.scale(2, 3, 1);
    EXPECT_EQ(PointApplyTransform(Vec2(1, 1), m), Vec2(12, 23));
    EXPECT_EQ(RectApplyTransform(Rect(0, 0, 2, 2), m), Rect(10, 20, 4, 6));

    Mat4 rot;
    Mat4::createRotation(Vec3(0, 0, 1), 3.14159265f / 2, &rot);
    // The same quarter turn as in the affine test, but built from a rounded angle whose cosine is
    // not exactly zero, hence the tolerances.
    const Rect turned = RectApplyTransform(Rect(0, 0, 2, 1), rot);
    EXPECT_NEAR(turned.origin.x, -1.0f, 1e-6f);
    EXPECT_NEAR(turned.origin.y, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.size.width, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.size.height, 2.0f, 1e-6f);

    const Mat4 product = TransformConcat(m, rot);
    // TransformConcat keeps its operands in the order of the product. Swapping them would give rot
    // * m, a different transform.
    EXPECT_TRUE(product == m * rot);

    // The affine form keeps the upper left 2 by 2 block and the x and y translation, 5 and 6; the
    // z translation 7 has no place in it. For (3, -2), x is 3 - 8 + 5 = 0 and y is 6 - 6 + 6 = 6.
    const Mat4 full(1, 4, 0, 5, 2, 3, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    AffineTransform a;
    affineTransformFromMat4(full, &a);
    EXPECT_EQ(a.a, full.m[0]);
    EXPECT_EQ(a.b, full.m[1]);
    EXPECT_EQ(a.c, full.m[4]);
    EXPECT_EQ(a.d, full.m[5]);
    EXPECT_EQ(a.tx, 5.0f);
    EXPECT_EQ(a.ty, 6.0f);
    // The affine form maps points as the matrix does.
    EXPECT_EQ(PointApplyAffineTransform(Vec2(3, -2), a), PointApplyTransform(Vec2(3, -2), full));
}
