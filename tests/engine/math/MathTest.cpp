/*
 * Checks the engine's vector, quaternion and matrix arithmetic, along with the raw float-array
 * kernels and the conversions to physics types, against hand-worked values. Each test builds its
 * own inputs and shares no mutable state, so the tests can run in any order. Bit comparison or
 * exact equality is used where the result must be a copy or is exactly representable, and a
 * tolerance where roots or trigonometry round. Many operations are run a second time with the
 * destination aliasing an input, because callers may update values in place. The conventions
 * pinned here are column-major storage, column vectors with the right operand applied first, and
 * quaternions stored x, y, z, w.
 */
#include "engine/math/Mat4.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace engine;

namespace {

// Being a float, this is only close to pi, so sines and cosines of its fractions miss 0 and 1
// slightly and the tests using it compare with tolerances.
constexpr float kPi = 3.14159265358979f;

// Compares representations instead of values: -0.0f and 0.0f differ here although == calls them
// equal, and a NaN matches an identical NaN. This lets a test prove that an operation did not
// touch its operand at all.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The reported element is a storage index, so element 12 is the x translation and not the start of
// the last row as written.
void expectMatNear(const Mat4& a, const Mat4& b, float tol) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Uses float equality, so 0.0f and -0.0f count as the same. Tests that must also tell the sign of
// zero apart call memcmp on the arrays instead.
void expectMatExact(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
}

// The unequal scale factors matter: rotation and a non-uniform scale do not commute, so a product
// taken in the wrong order gives a different matrix.
Mat4 sampleTransform() {
    // Translation x rotation x scale, a typical node transform.
    Mat4 t, r, s;
    Mat4::createTranslation(3.0f, -2.0f, 5.0f, &t);
    Mat4::createRotation(Vec3(1.0f, 2.0f, 3.0f), 0.7f, &r);
    Mat4::createScale(2.0f, 0.5f, 1.5f, &s);
    return t * r * s;
}

} // namespace

// ---------------------------------------------------------------- Vec2

TEST(Vec2Test, NormalizeLeavesZeroTinyAndUnitVectorsBitForBit) {
    // The squares of 1e-30 and 1e-38 underflow to zero in single precision, so these vectors have
    // no usable length and must stay as they are. The -0.0f entry would become indistinguishable
    // from a rewritten zero under ==, hence the bit comparison.
    const Vec2 cases[] = {
        {0.0f, 0.0f}, {-0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {1e-38f, -1e-38f}, {1e-30f, 0.0f},
    };
    for (const Vec2& c : cases) {
        Vec2 v = c;
        v.normalize();
        EXPECT_TRUE(sameBits(v.x, c.x) && sameBits(v.y, c.y)) << c.x << "," << c.y;
        // The copying form has to follow the same leave-alone rule as the in-place one.
        const Vec2 n = c.getNormalized();
        EXPECT_TRUE(sameBits(n.x, c.x) && sameBits(n.y, c.y));
    }
}

TEST(Vec2Test, NormalizeScalesToUnitLength) {
    // The 1e-10 row marks the other side of the tiny-vector rule: its square, 1e-20, still fits in
    // a float, so the vector is scaled up to length 1 instead of being left alone.
    const struct {
        Vec2 in;
        Vec2 out;
    } cases[] = {
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{-5.0f, 0.0f}, {-1.0f, 0.0f}},
        {{0.0f, 1e-10f}, {0.0f, 1.0f}},
        {{2.0f, 2.0f}, {0.70710678f, 0.70710678f}},
    };
    for (const auto& c : cases) {
        Vec2 v = c.in;
        v.normalize();
        EXPECT_NEAR(v.x, c.out.x, 1e-6f);
        EXPECT_NEAR(v.y, c.out.y, 1e-6f);
        EXPECT_NEAR(v.length(), 1.0f, 1e-6f);
    }
}

TEST(Vec2Test, LengthAndDistance) {
    // The 3-4-5 triangle keeps the sum of squares at 25, whose root is exact, so equality can be
    // demanded without a tolerance.
    EXPECT_EQ(Vec2(3.0f, 4.0f).length(), 5.0f);
    EXPECT_EQ(Vec2(1.0f, 1.0f).distance(Vec2(4.0f, 5.0f)), 5.0f);
    EXPECT_EQ(Vec2(-2.0f, 0.0f).distance(Vec2(-2.0f, 0.0f)), 0.0f);
    EXPECT_EQ(Vec2(1.0f, 2.0f).distanceSquared(Vec2(4.0f, 6.0f)), 25.0f);
}

// The comparison per component is strictly less than FLT_EPSILON, about 1.19e-7. A difference of
// 1e-8 is equal, while one of exactly FLT_EPSILON is not, in either direction.
TEST(Vec2Test, EqualsUsesStrictFloatEpsilon) {
    const struct {
        float dx, dy;
        bool equal;
    } cases[] = {
        {0.0f, 0.0f, true},   {1e-8f, 0.0f, true},        {0.0f, -1e-8f, true},        {1e-6f, 0.0f, false},
        {0.0f, 1e-6f, false}, {FLT_EPSILON, 0.0f, false}, {0.0f, -FLT_EPSILON, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Vec2(0.0f, 0.0f).equals(Vec2(c.dx, c.dy)), c.equal) << c.dx << "," << c.dy;
    }
}

TEST(Vec2Test, Operators) {
    const Vec2 a(1.0f, 2.0f), b(3.0f, -4.0f);
    EXPECT_EQ(a + b, Vec2(4.0f, -2.0f));
    EXPECT_EQ(a - b, Vec2(-2.0f, 6.0f));
    EXPECT_EQ(-a, Vec2(-1.0f, -2.0f));
    EXPECT_EQ(a * 2.0f, Vec2(2.0f, 4.0f));
    EXPECT_EQ(2.0f * a, Vec2(2.0f, 4.0f));
    EXPECT_EQ(b / 2.0f, Vec2(1.5f, -2.0f));
    EXPECT_EQ(a.dot(b), -5.0f);
    // The 2D cross product is the signed scalar x1*y2 - y1*x2, here 1*-4 - 2*3 = -10. Swapping the
    // operands would flip the sign.
    EXPECT_EQ(a.cross(b), -10.0f);
    // The perpendicular is (-y, x), a quarter turn counter-clockwise when y points up.
    EXPECT_EQ(a.getPerp(), Vec2(-2.0f, 1.0f));
    Vec2 c = a;
    c += b;
    c -= Vec2(1.0f, 1.0f);
    c *= 3.0f;
    // Traced through the three steps: (1, 2) becomes (4, -2), then (3, -3), then (9, -9).
    EXPECT_EQ(c, Vec2(9.0f, -9.0f));
    EXPECT_TRUE(Vec2::ZERO.isZero());
}

// ---------------------------------------------------------------- Vec3

TEST(Vec3Test, NormalizeRules) {
    Vec3 zero;
    zero.normalize();
    EXPECT_TRUE(zero.isZero());

    Vec3 unit(0.0f, 0.0f, -1.0f);
    unit.normalize();
    EXPECT_EQ(unit, Vec3(0.0f, 0.0f, -1.0f));

    // 4 + 9 + 36 = 49, so the length is 7 and the expected components are plain sevenths.
    Vec3 v(2.0f, 3.0f, 6.0f);
    v.normalize();
    EXPECT_NEAR(v.x, 2.0f / 7.0f, 1e-7f);
    EXPECT_NEAR(v.y, 3.0f / 7.0f, 1e-7f);
    EXPECT_NEAR(v.z, 6.0f / 7.0f, 1e-7f);
}

TEST(Vec3Test, CrossDotSubtractDistance) {
    // The first three rows fix the handedness, x cross y giving z and so on cyclically. The
    // parallel pair must give exactly zero.
    const struct {
        Vec3 a, b, cross;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vec3 out;
        Vec3::cross(c.a, c.b, &out);
        EXPECT_EQ(out, c.cross);
        // The destination may be one of the inputs.
        Vec3 alias = c.a;
        // A version that stored x before computing y and z would read its own output here. The
        // results have to be complete before the first write.
        Vec3::cross(alias, c.b, &alias);
        EXPECT_EQ(alias, c.cross);
        Vec3 member = c.a;
        member.cross(c.b);
        EXPECT_EQ(member, c.cross);
    }
    EXPECT_EQ(Vec3(1, 2, 3).dot(Vec3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(-4, 5, 0)), 6.0f);
    Vec3 d;
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 3, 2));
    // The differences are 2, 3 and 6, whose squares add up to 49.
    EXPECT_EQ(Vec3(1, 2, 3).distance(Vec3(3, 5, 9)), 7.0f);
}

// ---------------------------------------------------------------- Vec4

TEST(Vec4Test, SetAddSubtractScaleClamp) {
    Vec4 v;
    EXPECT_EQ(v, Vec4(0, 0, 0, 0));
    v.set(1, 2, 3, 4);
    v.add(Vec4(1, 1, 1, 1));
    EXPECT_EQ(v, Vec4(2, 3, 4, 5));
    v.subtract(Vec4(2, 2, 2, 2));
    EXPECT_EQ(v, Vec4(0, 1, 2, 3));
    v.scale(-2.0f);
    EXPECT_EQ(v, Vec4(0, -2, -4, -6));

    Vec4 c(-5.0f, 0.5f, 7.0f, 1.0f);
    c.clamp(Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1));
    EXPECT_EQ(c, Vec4(0.0f, 0.5f, 1.0f, 1.0f));
    // min is applied first, then max wins when they conflict.
    Vec4 conflict(0.5f, 0.5f, 0.5f, 0.5f);
    conflict.clamp(Vec4(2, 2, 2, 2), Vec4(1, 1, 1, 1));
    EXPECT_EQ(conflict, Vec4(1, 1, 1, 1));
}

// ---------------------------------------------------------------- Quaternion

TEST(QuaternionTest, DefaultsAndIdentity) {
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::identity(), Quaternion(0, 0, 0, 1));
    // Compares addresses: identity() must hand out a reference to one shared object, not a fresh
    // value per call.
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity());
    EXPECT_TRUE(Quaternion(0, 0, 0, 0).isZero());
    EXPECT_FALSE(Quaternion().isZero());
    // The test for zero has no tolerance. The negative zero still counts as zero, but a w of 1e-30
    // is enough to make the quaternion non-zero.
    EXPECT_FALSE(Quaternion(0, 0, -0.0f, 1e-30f).isZero());
}

TEST(QuaternionTest, FromAxisAngleNormalisesAxis) {
    // The axis has length 5 on purpose. Without normalising it, z would come out five times too
    // large; with it, the half angle of pi/4 gives z = w = sqrt(0.5).
    const Quaternion q(Vec3(0.0f, 0.0f, 5.0f), kPi / 2.0f);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);

    Quaternion r;
    r.set(Vec3(1.0f, 0.0f, 0.0f), kPi);
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.w, 0.0f, 1e-6f);
}

TEST(QuaternionTest, Inverse) {
    Quaternion unit(0.0f, 0.6f, 0.0f, 0.8f);
    // 0.36 + 0.64 rounds to exactly 1 in single precision, the conjugate path.
    ASSERT_EQ(0.6f * 0.6f + 0.8f * 0.8f, 1.0f);
    EXPECT_TRUE(unit.inverse());
    EXPECT_EQ(unit, Quaternion(-0.0f, -0.6f, -0.0f, 0.8f));

    // The general path divides the conjugate by the squared length, not the length: w = 2 / 4 =
    // 0.5.
    Quaternion q(0.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_TRUE(q.inverse());
    EXPECT_EQ(q, Quaternion(0.0f, 0.0f, 0.0f, 0.5f));

    // The squared length is 30, so the inverse is (-1, -2, -3, 4) / 30. Those fractions round,
    // which is why the product is compared to identity with a tolerance.
    Quaternion g(1.0f, 2.0f, 3.0f, 4.0f);
    Quaternion gi = g;
    ASSERT_TRUE(gi.inverse());
    Quaternion prod;
    Quaternion::multiply(g, gi, &prod);
    EXPECT_NEAR(prod.x, 0.0f, 1e-6f);
    EXPECT_NEAR(prod.y, 0.0f, 1e-6f);
    EXPECT_NEAR(prod.z, 0.0f, 1e-6f);
    EXPECT_NEAR(prod.w, 1.0f, 1e-6f);

    // Length 0.0005 is above the tolerance, but its square is not.
    const Quaternion smalls[] = {{0.0005f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}, {0, 0, 0.0009f, 0.0f}};
    for (const Quaternion& s : smalls) {
        Quaternion c = s;
        EXPECT_FALSE(c.inverse());
        EXPECT_EQ(c, s);
    }
}

// Every row is run through a separate destination, a destination aliasing each operand, the member
// form and the operator, so all the entry points must agree on operand order. Since i*j = k but
// j*i = -k, a swapped order shows up at once.
TEST(QuaternionTest, HamiltonProductTable) {
    const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one(0, 0, 0, 1);
    const struct {
        Quaternion a, b, product;
    } cases[] = {
        {i, j, k},
        {j, k, i},
        {k, i, j},
        {j, i, Quaternion(0, 0, -1, 0)},
        {i, i, Quaternion(0, 0, 0, -1)},
        {one, Quaternion(1, 2, 3, 4), Quaternion(1, 2, 3, 4)},
        {Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8), Quaternion(24, 48, 48, -6)},
    };
    for (const auto& c : cases) {
        Quaternion out;
        Quaternion::multiply(c.a, c.b, &out);
        EXPECT_EQ(out, c.product);
        Quaternion a = c.a;
        Quaternion::multiply(a, c.b, &a);
        EXPECT_EQ(a, c.product);
        Quaternion b = c.b;
        Quaternion::multiply(c.a, b, &b);
        EXPECT_EQ(b, c.product);
        Quaternion m = c.a;
        m.multiply(c.b);
        EXPECT_EQ(m, c.product);
        EXPECT_EQ(c.a * c.b, c.product);
    }
}

TEST(QuaternionTest, Normalize) {
    // Zero, near-zero and already unit quaternions must come back bit for bit. The 1e-7 entry
    // shows the cut-off is far higher than mere underflow, since its square of 1e-14 is an
    // ordinary float.
    const Quaternion unchanged[] = {{0, 0, 0, 0}, {1e-7f, 0, 0, 0}, {0, 0, 0, 1}, {0, -1, 0, 0}};
    for (const Quaternion& u : unchanged) {
        Quaternion q = u;
        q.normalize();
        EXPECT_TRUE(sameBits(q.x, u.x) && sameBits(q.y, u.y) && sameBits(q.z, u.z) && sameBits(q.w, u.w));
    }
    Quaternion q(0, 0, 0, 2);
    q.normalize();
    EXPECT_EQ(q, Quaternion(0, 0, 0, 1));
    Quaternion r(1, 1, 1, 1);
    r.normalize();
    EXPECT_EQ(r, Quaternion(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(QuaternionTest, Lerp) {
    const Quaternion a(1, 2, 3, 4), b(5, 6, 7, 8);
    Quaternion out;
    Quaternion::lerp(a, b, 0.0f, &out);
    EXPECT_EQ(out, a);
    Quaternion::lerp(a, b, 1.0f, &out);
    EXPECT_EQ(out, b);
    Quaternion::lerp(a, b, 0.25f, &out);
    EXPECT_EQ(out, Quaternion(2, 3, 4, 5));
}

namespace {

// Exact spherical interpolation along the shorter arc, in double precision.
void exactSlerp(const Quaternion& q1, const Quaternion& q2, double t, double out[4]) {
    double a[4] = {q1.x, q1.y, q1.z, q1.w};
    double b[4] = {q2.x, q2.y, q2.z, q2.w};
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // A negative dot product means the two quaternions lie more than a quarter circle apart, so
    // one is negated to take the shorter way. It has to be the first: negating the second
    // describes the same rotation but with opposite signs, and the component comparison would
    // fail.
    if (dot < 0) {
        for (double& v : a)
            v = -v;
        dot = -dot;
    }
    // Rounded inputs can give a dot product slightly above 1, for which acos would return NaN.
    if (dot > 1) dot = 1;
    const double theta = std::acos(dot);
    // Linear weights are the limit of the sine weights as the angle goes to zero. They stay in use
    // for nearly equal inputs, where dividing by sin(theta) would approach 0 / 0.
    double wa = 1 - t, wb = t;
    if (theta > 1e-9) {
        wa = std::sin((1 - t) * theta) / std::sin(theta);
        wb = std::sin(t * theta) / std::sin(theta);
    }
    for (int i = 0; i < 4; ++i)
        out[i] = wa * a[i] + wb * b[i];
}

} // namespace

TEST(QuaternionTest, SlerpEndpointsAreExactCopies) {
    const Quaternion a(0.1f, 0.2f, 0.3f, 0.927362f), b(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    Quaternion out;
    Quaternion::slerp(a, b, 0.0f, &out);
    EXPECT_EQ(out, a);
    Quaternion::slerp(a, b, 1.0f, &out);
    EXPECT_EQ(out, b);
    // Not unit length: an exact copy all the same.
    const Quaternion odd(0.3f, 0.3f, 0.3f, 0.3f);
    // With both inputs equal, the result must be that input at any t between them. Its length is
    // 0.6, so a routine that renormalised would turn the components into 0.5.
    Quaternion::slerp(odd, odd, 0.4f, &out);
    EXPECT_EQ(out, odd);
}

TEST(QuaternionTest, SlerpFollowsTheShorterArcWithinTolerance) {
    // The fourth pair differs by 0.0001 radians, where sin(theta) nearly vanishes. In the last
    // pair the half angles are 0.5 and 2.5, so the dot product is cos(2), about -0.42.
    const struct {
        Vec3 axis1;
        float angle1;
        Vec3 axis2;
        float angle2;
    } pairs[] = {
        {{0, 0, 1}, 0.0f, {0, 0, 1}, kPi / 2},
        {{1, 0, 0}, 0.3f, {0, 1, 0}, 1.2f},
        {{1, 1, 0}, -0.8f, {0, 1, 1}, 2.0f},
        {{0, 0, 1}, 0.2f, {0, 0, 1}, 0.2001f},
        // Dot product negative: the arc starts at -q1.
        {{0, 0, 1}, 0.0f, {1, 0, 0}, 5.5f},
        {{0, 1, 0}, 1.0f, {0, 1, 0}, 1.0f + 4.0f},
    };
    // Interior values only; 0 and 1 have their own test, which demands exact copies instead of
    // closeness.
    const float ts[] = {0.001f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.999f};
    for (const auto& p : pairs) {
        const Quaternion q1(p.axis1, p.angle1), q2(p.axis2, p.angle2);
        for (float t : ts) {
            Quaternion out;
            Quaternion::slerp(q1, q2, t, &out);
            double expected[4];
            exactSlerp(q1, q2, t, expected);
            EXPECT_NEAR(out.x, expected[0], 1e-5) << t;
            EXPECT_NEAR(out.y, expected[1], 1e-5) << t;
            EXPECT_NEAR(out.z, expected[2], 1e-5) << t;
            EXPECT_NEAR(out.w, expected[3], 1e-5) << t;
            // Near-unit length is checked on its own because results fed back into further
            // rotations would otherwise accumulate scale.
            const double len = std::sqrt(double(out.x) * out.x + double(out.y) * out.y +
                                         double(out.z) * out.z + double(out.w) * out.w);
            EXPECT_NEAR(len, 1.0, 1e-5);
        }
    }
}

TEST(QuaternionTest, SlerpNearZeroStartsAtNegatedFirstWhenDotIsNegative) {
    // The dot product is -0.8, so just after t = 0 the result lies near -q1, which is (0, 0, 0,
    // -1). It is the same rotation as q1, but code comparing components across t = 0 sees a jump
    // in sign.
    const Quaternion q1(0, 0, 0, 1), q2(0, 0, 0.6f, -0.8f);
    Quaternion out;
    Quaternion::slerp(q1, q2, 0.0001f, &out);
    EXPECT_NEAR(out.w, -1.0f, 1e-3f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);
}

TEST(QuaternionTest, FromRotationMatrix) {
    Mat4 r;
    const Quaternion q(Vec3(0.3f, -0.5f, 0.8f), 1.1f);
    Mat4::createRotation(q, &r);
    Quaternion back;
    Quaternion::createFromRotationMatrix(r, &back);
    // q and -q are the same rotation.
    const float sign = (back.w * q.w >= 0.0f) ? 1.0f : -1.0f;
    EXPECT_NEAR(back.x * sign, q.x, 1e-5f);
    EXPECT_NEAR(back.y * sign, q.y, 1e-5f);
    EXPECT_NEAR(back.z * sign, q.z, 1e-5f);
    EXPECT_NEAR(back.w * sign, q.w, 1e-5f);
}

// ---------------------------------------------------------------- Mat4

TEST(Mat4Test, StorageIsColumnMajor) {
    const Mat4 def;
    // A default-constructed matrix is the identity, and other tests rely on this when they start
    // from an empty Mat4 and apply translate or scale to it.
    expectMatExact(def, Mat4::IDENTITY);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(Mat4::IDENTITY.m, identity, sizeof(identity)), 0);

    // Written as the matrix reads; stored column by column.
    const Mat4 rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float columns[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    EXPECT_EQ(std::memcmp(rows.m, columns, sizeof(columns)), 0);
    // The array constructor takes elements in storage order, unlike the sixteen-argument
    // constructor, which takes them row by row. Mixing the two up yields the transpose.
    const Mat4 raw(columns);
    expectMatExact(raw, rows);

    Mat4 t;
    Mat4::createTranslation(7.0f, 8.0f, 9.0f, &t);
    EXPECT_EQ(t.m[12], 7.0f);
    EXPECT_EQ(t.m[13], 8.0f);
    EXPECT_EQ(t.m[14], 9.0f);

    Mat4 s = rows;
    s.setIdentity();
    expectMatExact(s, Mat4::IDENTITY);
    s.set(rows);
    expectMatExact(s, rows);
    // The overload taking an array also expects storage order; the identity is symmetric, so this
    // call cannot show the difference.
    s.set(identity);
    expectMatExact(s, Mat4::IDENTITY);
}

TEST(Mat4Test, ProductAppliesRightOperandFirst) {
    Mat4 t, s;
    Mat4::createTranslation(10.0f, 0.0f, 0.0f, &t);
    Mat4::createScale(2.0f, 3.0f, 4.0f, &s);
    Vec3 p(1.0f, 1.0f, 1.0f);
    (t * s).transformPoint(&p);
    // t * s scales first: (1, 1, 1) becomes (2, 3, 4), then moves by 10 in x. With s * t below,
    // the point moves to (11, 1, 1) first and the shift is scaled too, giving 22.
    EXPECT_EQ(p, Vec3(12.0f, 3.0f, 4.0f));
    Vec3 q(1.0f, 1.0f, 1.0f);
    (s * t).transformPoint(&q);
    EXPECT_EQ(q, Vec3(22.0f, 3.0f, 4.0f));

    // In-place forms post-multiply.
    Mat4 m;
    // Starting from identity, these calls build translation * scale, so the call made last acts on
    // the point first: (2, 2, 2), then plus (1, 2, 3).
    m.translate(1.0f, 2.0f, 3.0f);
    m.scale(2.0f, 2.0f, 2.0f);
    Vec3 r(1.0f, 1.0f, 1.0f);
    m.transformPoint(&r);
    EXPECT_EQ(r, Vec3(3.0f, 4.0f, 5.0f));

    Mat4 n = t;
    n.multiply(s);
    expectMatExact(n, t * s);
    Mat4 o = t;
    o *= s;
    expectMatExact(o, t * s);
}

TEST(Mat4Test, MultiplyMayWriteIntoEitherOperand) {
    const Mat4 a = sampleTransform();
    const Mat4 b(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 expected;
    // The reference result goes to a separate matrix, so the aliased calls below are measured
    // against one that could not overwrite its inputs.
    Mat4::multiply(a, b, &expected);

    Mat4 first = a;
    Mat4::multiply(first, b, &first);
    expectMatExact(first, expected);
    Mat4 second = b;
    Mat4::multiply(a, second, &second);
    expectMatExact(second, expected);
    // The hardest case, with both operands and the destination the same storage.
    Mat4 self = a;
    Mat4::multiply(self, self, &self);
    expectMatExact(self, a * a);
}

TEST(Mat4Test, ProductMatchesTheDefinition) {
    const Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Mat4 b(2, 0, 1, 0, 1, 3, 0, 1, 0, 1, 4, 0, 1, 0, 0, 5);
    // Row-by-column products of the matrices as written.
    const Mat4 expected(8, 9, 13, 22, 24, 25, 33, 46, 40, 41, 53, 70, 56, 57, 73, 94);
    expectMatExact(a * b, expected);
}

TEST(Mat4Test, DeterminantTable) {
    Mat4 s, mirror;
    Mat4::createScale(2.0f, 3.0f, 4.0f, &s);
    Mat4::createScale(1.0f, 1.0f, -1.0f, &mirror);
    const struct {
        Mat4 m;
        float det;
    } cases[] = {
        {Mat4::IDENTITY, 1.0f},
        {s, 24.0f},
        {mirror, -1.0f},
        {Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), 0.0f},
        {Mat4(2, 0, 1, 0, 1, 3, 0, 1, 0, 1, 4, 0, 1, 0, 0, 5), 124.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.m.determinant(), c.det);
}

TEST(Mat4Test, InverseOfInvertibleMatrices) {
    Mat4 s;
    // Powers of two have exact reciprocals, so the inverse can be compared without a tolerance.
    Mat4::createScale(2.0f, 4.0f, 8.0f, &s);
    Mat4 si = s;
    EXPECT_TRUE(si.inverse());
    Mat4 expectedScale;
    Mat4::createScale(0.5f, 0.25f, 0.125f, &expectedScale);
    expectMatExact(si, expectedScale);

    Mat4 t;
    Mat4::createTranslation(3.0f, -4.0f, 5.0f, &t);
    Mat4 expectedT;
    Mat4::createTranslation(-3.0f, 4.0f, -5.0f, &expectedT);
    expectMatExact(t.getInversed(), expectedT);

    const Mat4 samples[] = {sampleTransform(), Mat4(2, 0, 1, 0, 1, 3, 0, 1, 0, 1, 4, 0, 1, 0, 0, 5)};
    for (const Mat4& m : samples) {
        const Mat4 inv = m.getInversed();
        // Both orders are checked, since a wrong inverse with rounding tolerance could pass on one
        // side more easily than on both.
        expectMatNear(m * inv, Mat4::IDENTITY, 1e-5f);
        expectMatNear(inv * m, Mat4::IDENTITY, 1e-5f);
    }
}

TEST(Mat4Test, SingularMatrixIsLeftUnchanged) {
    const Mat4 singulars[] = {
        Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16),
        Mat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
        // Determinant 1e-40: at or below the tolerance.
        Mat4(1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f),
    };
    for (const Mat4& m : singulars) {
        Mat4 c = m;
        EXPECT_FALSE(c.inverse());
        EXPECT_EQ(std::memcmp(c.m, m.m, sizeof(m.m)), 0);
        // getInversed() has no way to signal failure. It returns a copy of the input, so a caller
        // that needs to know must use inverse() and look at its result.
        const Mat4 copy = m.getInversed();
        EXPECT_EQ(std::memcmp(copy.m, m.m, sizeof(m.m)), 0);
    }
}

TEST(Mat4Test, Perspective) {
    Mat4 p;
    // The field of view is vertical and in degrees. tan(45) = 1 gives m[5] = 1, and the aspect of
    // 2 halves m[0]. With near 1 and far 3, m[10] = -(3 + 1) / (3 - 1) = -2 and m[14] = -2 * 3 * 1
    // / (3 - 1) = -3.
    Mat4::createPerspective(90.0f, 2.0f, 1.0f, 3.0f, &p);
    EXPECT_NEAR(p.m[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p.m[5], 1.0f, 1e-6f);
    EXPECT_EQ(p.m[10], -2.0f);
    // This element copies -z into w, which makes the later perspective divide depend on the
    // distance in front of the eye.
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[14], -3.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(p.m[i], 0.0f) << i;

    // Degenerate fields of view keep whatever the destination held.
    const Mat4 marker(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Half of each angle has a tangent that is zero or unbounded, so no projection exists. Since
    // the call leaves the destination alone, its prior contents must be meaningful if such an
    // angle can occur.
    for (float fov : {0.0f, 180.0f, 360.0f, -180.0f}) {
        Mat4 d = marker;
        Mat4::createPerspective(fov, 1.5f, 0.1f, 100.0f, &d);
        expectMatExact(d, marker);
    }
}

TEST(Mat4Test, OrthographicOffCenter) {
    Mat4 o;
    // The depth range is symmetric about zero, so the depth offset m[14] vanishes and the depth
    // scale is -2 / 2048.
    Mat4::createOrthographicOffCenter(0.0f, 480.0f, 0.0f, 320.0f, -1024.0f, 1024.0f, &o);
    EXPECT_EQ(o.m[0], 2.0f / 480.0f);
    EXPECT_EQ(o.m[5], 2.0f / 320.0f);
    EXPECT_EQ(o.m[10], -1.0f / 1024.0f);
    EXPECT_EQ(o.m[12], -1.0f);
    EXPECT_EQ(o.m[13], -1.0f);
    EXPECT_EQ(o.m[14], 0.0f);
    EXPECT_EQ(o.m[15], 1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11})
        EXPECT_EQ(o.m[i], 0.0f) << i;

    // The view's corners land on the clip-space corners.
    Vec3 corner(480.0f, 320.0f, 0.0f);
    o.transformPoint(&corner);
    EXPECT_EQ(corner, Vec3(1.0f, 1.0f, 0.0f));
}

TEST(Mat4Test, LookAt) {
    Mat4 v;
    // The up vector has length 3 to show that it is normalised. Looking down -z from (0, 0, 10)
    // needs no rotation, so the view is just a shift by -10.
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 3, 0), &v);
    Mat4 expected;
    Mat4::createTranslation(0.0f, 0.0f, -10.0f, &expected);
    expectMatExact(v, expected);

    Mat4 w;
    Mat4::createLookAt(5, 2, -1, 1, 2, 3, 0, 1, 0, &w);
    // The eye goes to the origin and the target onto the negative z axis.
    Vec3 eye(5, 2, -1), target(1, 2, 3);
    w.transformPoint(&eye);
    w.transformPoint(&target);
    EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
    EXPECT_NEAR(target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.y, 0.0f, 1e-5f);
    // The offset from eye to target is (-4, 0, 4), whose length is sqrt(32). A view transform
    // preserves distance, so that becomes the depth.
    EXPECT_NEAR(target.z, -std::sqrt(32.0f), 1e-5f);
}

TEST(Mat4Test, RotationFromAxisAngle) {
    const struct {
        Vec3 axis;
        float angle;
        Vec3 in, out;
    } cases[] = {
        {{0, 0, 1}, kPi / 2, {1, 0, 0}, {0, 1, 0}},     {{0, 0, 7}, kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, kPi / 2, {0, 1, 0}, {0, 0, 1}},     {{0, 1, 0}, kPi / 2, {0, 0, 1}, {1, 0, 0}},
        {{1, 1, 1}, 2 * kPi / 3, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        Mat4 r;
        Mat4::createRotation(c.axis, c.angle, &r);
        Vec3 v;
        r.transformVector(c.in, &v);
        EXPECT_NEAR(v.x, c.out.x, 1e-6f);
        EXPECT_NEAR(v.y, c.out.y, 1e-6f);
        EXPECT_NEAR(v.z, c.out.z, 1e-6f);

        // The quaternion form agrees.
        Mat4 rq;
        Mat4::createRotation(Quaternion(c.axis, c.angle), &rq);
        expectMatNear(rq, r, 1e-6f);
    }

    // A zero axis is used as given: the rotation degenerates to cos(angle) on the diagonal.
    Mat4 z;
    Mat4::createRotation(Vec3(0, 0, 0), 0.0f, &z);
    expectMatExact(z, Mat4::IDENTITY);
}

TEST(Mat4Test, RotateByQuaternionPostMultiplies) {
    const Quaternion q(Vec3(0, 0, 1), kPi / 2);
    Mat4 t;
    Mat4::createTranslation(5, 0, 0, &t);
    Mat4 dst;
    // The two-argument form must leave t untouched, and the in-place call further down relies on
    // that: it starts from the same t and has to reach exactly dst. The point turns to (0, 1, 0)
    // before it moves to (5, 1, 0).
    t.rotate(q, &dst);
    Vec3 p(1, 0, 0);
    dst.transformPoint(&p);
    EXPECT_NEAR(p.x, 5.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    t.rotate(q);
    expectMatExact(t, dst);
}

TEST(Mat4Test, DecomposeRecoversTranslationRotationScale) {
    const Quaternion rot(Vec3(0.2f, 1.0f, -0.4f), 0.9f);
    Mat4 t, r, s;
    Mat4::createTranslation(4, -5, 6, &t);
    Mat4::createRotation(rot, &r);
    Mat4::createScale(2, 3, 0.5f, &s);
    // decompose() reverses this particular order, with scale innermost, so each scale factor is
    // the length of one of the first three columns.
    const Mat4 m = t * r * s;

    Vec3 scale, translation;
    Quaternion q;
    ASSERT_TRUE(m.decompose(&scale, &q, &translation));
    EXPECT_EQ(translation, Vec3(4, -5, 6));
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 0.5f, 1e-5f);
    const float sign = (q.w * rot.w >= 0) ? 1.0f : -1.0f;
    EXPECT_NEAR(q.x * sign, rot.x, 1e-5f);
    EXPECT_NEAR(q.y * sign, rot.y, 1e-5f);
    EXPECT_NEAR(q.z * sign, rot.z, 1e-5f);
    EXPECT_NEAR(q.w * sign, rot.w, 1e-5f);

    Quaternion only;
    ASSERT_TRUE(m.getRotation(&only));
    // Exact equality holds even though the rotation itself is approximate, because both calls must
    // do the same arithmetic on the same matrix.
    EXPECT_EQ(only, q);
}

TEST(Mat4Test, DecomposeTakesEveryTraceBranch) {
    // Half-turns about x, y and z have traces of -1 and reach the three
    // non-trace branches; a quarter turn uses the trace branch.
    const struct {
        Vec3 axis;
        float angle;
    } cases[] = {{{1, 0, 0}, kPi}, {{0, 1, 0}, kPi}, {{0, 0, 1}, kPi}, {{0, 0, 1}, kPi / 2}};
    for (const auto& c : cases) {
        Mat4 r;
        Mat4::createRotation(c.axis, c.angle, &r);
        Quaternion q;
        ASSERT_TRUE(r.getRotation(&q));
        // The rotation is rebuilt as a matrix and compared there, which sidesteps the ambiguity
        // between q and -q.
        Mat4 back;
        Mat4::createRotation(q, &back);
        expectMatNear(back, r, 1e-5f);
    }
}

TEST(Mat4Test, DecomposeEdgeCases) {
    // Zero-length y axis: translation and scale written, rotation not.
    const Mat4 flat(2, 0, 0, 7, 0, 0, 0, 8, 0, 0, 3, 9, 0, 0, 0, 1);
    // The starting values are markers: scale must be overwritten even though the call fails, while
    // the quaternion must keep its marker.
    Vec3 scale(-1, -1, -1), translation;
    Quaternion q(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(flat.decompose(&scale, &q, &translation));
    EXPECT_EQ(translation, Vec3(7, 8, 9));
    EXPECT_EQ(scale, Vec3(2, 0, 3));
    EXPECT_EQ(q, Quaternion(0.1f, 0.2f, 0.3f, 0.4f));

    // Only the translation asked: always true.
    Vec3 onlyT;
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, &onlyT));
    EXPECT_EQ(onlyT, Vec3(7, 8, 9));
    // Scale without rotation: true even with a zero axis.
    EXPECT_TRUE(flat.decompose(&scale, nullptr, nullptr));

    // A mirroring matrix gives a negative z scale.
    Mat4 mirror;
    Mat4::createScale(2, 3, -4, &mirror);
    Vec3 ms;
    Quaternion mq;
    EXPECT_TRUE(mirror.decompose(&ms, &mq, nullptr));
    // The negative determinant reveals the mirroring but not which axis caused it; z takes the
    // sign by convention. The rotation can then be a proper one, here the identity.
    EXPECT_EQ(ms, Vec3(2, 3, -4));
    EXPECT_EQ(mq, Quaternion(0, 0, 0, 1));
}

TEST(Mat4Test, TransformVectorAndPoint) {
    Mat4 m;
    Mat4::createTranslation(10, 20, 30, &m);
    m.scale(2, 2, 2);

    Vec3 dir;
    // The short form treats the input as a direction with w = 0, so the translation of (10, 20,
    // 30) has no effect. Passing w = 1, as further down, adds it.
    m.transformVector(Vec3(1, 2, 3), &dir);
    EXPECT_EQ(dir, Vec3(2, 4, 6));
    Vec3 dirInPlace(1, 2, 3);
    m.transformVector(&dirInPlace);
    EXPECT_EQ(dirInPlace, Vec3(2, 4, 6));

    Vec3 point;
    m.transformVector(1, 2, 3, 1, &point);
    EXPECT_EQ(point, Vec3(12, 24, 36));
    Vec3 p(1, 2, 3);
    m.transformPoint(&p);
    EXPECT_EQ(p, Vec3(12, 24, 36));
    Vec3 pd;
    m.transformPoint(Vec3(1, 2, 3), &pd);
    EXPECT_EQ(pd, Vec3(12, 24, 36));

    // No division by w.
    Mat4 persp;
    Mat4::createPerspective(60.0f, 1.0f, 1.0f, 10.0f, &persp);
    Vec3 noDivide;
    persp.transformVector(0, 0, -5, 1, &noDivide);
    // With near 1 and far 10, z is 55/9 - 20/9 = 35/9, about 3.89. The w here is 5, so a divided
    // result would be about 0.78.
    EXPECT_NEAR(noDivide.z, 5.0f * 11.0f / 9.0f - 20.0f / 9.0f, 1e-5f);

    Vec4 v4(1, 2, 3, 1);
    m.transformVector(&v4);
    EXPECT_EQ(v4, Vec4(12, 24, 36, 1));
    Vec4 out;
    persp.transformVector(Vec4(0, 0, -5, 1), &out);
    // The four-component form keeps w, which a caller needs to do the perspective divide itself.
    EXPECT_EQ(out.w, 5.0f);
    EXPECT_EQ(persp * Vec4(0, 0, -5, 1), out);
}

TEST(Mat4Test, Transpose) {
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    m.transpose();
    expectMatExact(m, Mat4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
}

TEST(MathUtilTest, KernelsAllowDestinationAliasing) {
    const Mat4 a = sampleTransform();
    const Mat4 b(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);

    float separate[16], alias[16];
    MathUtil::multiplyMatrix(a.m, 3.0f, separate);
    std::memcpy(alias, a.m, sizeof(alias));
    // The kernels work on bare arrays, so source and destination can be the same sixteen floats;
    // the aliased result must match the separate one bit for bit.
    MathUtil::multiplyMatrix(alias, 3.0f, alias);
    EXPECT_EQ(std::memcmp(separate, alias, sizeof(alias)), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(separate[i], a.m[i] * 3.0f);

    MathUtil::transposeMatrix(b.m, separate);
    std::memcpy(alias, b.m, sizeof(alias));
    // Transposing in place is the delicate case, as each off-diagonal write destroys an element
    // that is still needed for its mirror position.
    MathUtil::transposeMatrix(alias, alias);
    EXPECT_EQ(std::memcmp(separate, alias, sizeof(alias)), 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(separate[r * 4 + c], b.m[c * 4 + r]);

    float v[4] = {1, 2, 3, 1}, out4[4];
    MathUtil::transformVec4(b.m, v, out4);
    // The order of the two calls matters: this one overwrites v, so the separate result has to be
    // computed first.
    MathUtil::transformVec4(b.m, v, v);
    EXPECT_EQ(std::memcmp(v, out4, sizeof(v)), 0);
    // The first output is the top row as written, (1, 2, 3, 4), against (1, 2, 3, 1), which is 18.
    EXPECT_EQ(out4[0], 1 * 1 + 2 * 2 + 3 * 3 + 4 * 1.0f);

    float v3[3] = {1, 2, 3}, out3[3];
    // This overload writes three floats, not four, so the destination may be a bare three-element
    // array.
    MathUtil::transformVec4(b.m, v3[0], v3[1], v3[2], 0.0f, out3);
    MathUtil::transformVec4(b.m, v3[0], v3[1], v3[2], 0.0f, v3);
    EXPECT_EQ(std::memcmp(v3, out3, sizeof(v3)), 0);

    float c1[3] = {1, 2, 3}, c2[3] = {4, 5, 6}, cross[3];
    MathUtil::crossVec3(c1, c2, cross);
    MathUtil::crossVec3(c1, c2, c1);
    EXPECT_EQ(std::memcmp(c1, cross, sizeof(cross)), 0);
    EXPECT_EQ(cross[0], -3.0f);
    EXPECT_EQ(cross[1], 6.0f);
    EXPECT_EQ(cross[2], -3.0f);
}

// The four-lane product stands in for the scalar one wherever vertices and
// culled points are moved: both must give the same bits.
TEST(MathUtilTest, FourLaneProductMatchesTheScalarOneBitForBit) {
    Mat4 perspective;
    Mat4::createPerspective(60.0f, 4.0f / 3.0f, 0.5f, 1500.0f, &perspective);
    // The last matrix mixes a projection into an ordinary transform, so its bottom row is not 0,
    // 0, 0, 1 and the w lane carries real arithmetic.
    const Mat4 matrices[] = {Mat4::IDENTITY, sampleTransform(), perspective * sampleTransform()};
    // The values are picked to expose differences in rounding: 1e7 beside 3e-7 makes the sum
    // depend on the order of addition, and -0.0f makes the sign of zero count under memcmp. Fusing
    // a multiply with an add in just one version could change the last bit as well.
    const float points[][4] = {
        {0, 0, 0, 1}, {1.5f, -2.25f, 3.0f, 1}, {1e7f, -3e-7f, 0.1f, 1}, {-0.0f, 0.0f, 7.0f, 0}, {1, 2, 3, 4.5f},
    };
    for (const Mat4& m : matrices) {
        for (const auto& p : points) {
            float scalar[4];
            MathUtil::transformVec4(m.m, p, scalar);
            const MathUtil::Float4 lanes = MathUtil::transformFloat4(m.m, p[0], p[1], p[2], p[3]);
            float vector[4];
            MathUtil::storeFloat4(vector, lanes);
            EXPECT_EQ(std::memcmp(scalar, vector, sizeof(vector)), 0)
                << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3];
        }
    }
}

// The physics basis is held as three rows while Mat4 stores columns, so the conversion has to pick
// every fourth element.
TEST(PhysicsConversionTest, Mat4ToPhysicsTransform) {
    const PhysicsTransform id = mat4ToPhysicsTransform(Mat4::IDENTITY);
    const float idRows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(id.basis[r].x, idRows[r][0]);
        EXPECT_EQ(id.basis[r].y, idRows[r][1]);
        EXPECT_EQ(id.basis[r].z, idRows[r][2]);
        EXPECT_EQ(id.basis[r].w, idRows[r][3]);
    }
    EXPECT_EQ(id.origin.x, 0.0f);
    EXPECT_EQ(id.origin.w, 0.0f);

    const float a = 0.6f;
    Mat4 rz;
    Mat4::createRotation(Vec3(0, 0, 1), a, &rz);
    const PhysicsTransform r = mat4ToPhysicsTransform(rz);
    EXPECT_EQ(r.basis[0].x, rz.m[0]);
    // m[4] is row 0, column 1 in column-major storage. Reading m[1] instead would give +sin(a) and
    // turn the body the opposite way.
    EXPECT_EQ(r.basis[0].y, rz.m[4]);
    EXPECT_NEAR(r.basis[0].x, std::cos(a), 1e-6f);
    EXPECT_NEAR(r.basis[0].y, -std::sin(a), 1e-6f);
    EXPECT_EQ(r.basis[0].w, 0.0f);

    // The bottom row is not read.
    const Mat4 odd(1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 5, 9, 9, 9, 9);
    const PhysicsTransform o = mat4ToPhysicsTransform(odd);
    EXPECT_EQ(o.origin.x, 3.0f);
    EXPECT_EQ(o.origin.y, 4.0f);
    EXPECT_EQ(o.origin.z, 5.0f);
    EXPECT_EQ(o.origin.w, 0.0f);
    for (const PhysicsVector& row : o.basis)
        EXPECT_EQ(row.w, 0.0f);

    // The fourth component is padding to this conversion and is dropped; 99 makes any use of it
    // visible.
    EXPECT_EQ(physicsVectorToVec3(PhysicsVector{1.5f, -2.0f, 3.0f, 99.0f}), Vec3(1.5f, -2.0f, 3.0f));
}
