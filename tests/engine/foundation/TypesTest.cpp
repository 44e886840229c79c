/*
 * Fixes the values and rules of the basic value types: colours as bytes or floats, blend factor
 * pairs, and the vertex records. Converting a byte channel to float divides by 255, and going back
 * multiplies by 255 and drops the fraction, so a float colour may lose precision on the way to
 * bytes. Mixed comparisons depend on which type stands on the left. The vertex tests pin sizes and
 * offsets, because code that reads the records as raw memory relies on them.
 */
#include "engine/foundation/Types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

using namespace engine;

TEST(ColorTest, NamedColours) {
    // Each form is listed separately because the constants are not all conversions of one another:
    // float GRAY is 0.65, which converts to 165, while byte GRAY is 166.
    const struct {
        Color3B c3;
        Color3B e3;
        Color4B c4;
        Color4B e4;
        Color4F cf;
        Color4F ef;
    } cases[] = {
        {Color3B::WHITE, {255, 255, 255}, Color4B::WHITE, {255, 255, 255, 255}, Color4F::WHITE, {1, 1, 1, 1}},
        {Color3B::YELLOW, {255, 255, 0}, Color4B::YELLOW, {255, 255, 0, 255}, Color4F::YELLOW, {1, 1, 0, 1}},
        {Color3B::GREEN, {0, 255, 0}, Color4B::GREEN, {0, 255, 0, 255}, Color4F::GREEN, {0, 1, 0, 1}},
        {Color3B::BLUE, {0, 0, 255}, Color4B::BLUE, {0, 0, 255, 255}, Color4F::BLUE, {0, 0, 1, 1}},
        {Color3B::RED, {255, 0, 0}, Color4B::RED, {255, 0, 0, 255}, Color4F::RED, {1, 0, 0, 1}},
        {Color3B::MAGENTA,
         {255, 0, 255},
         Color4B::MAGENTA,
         {255, 0, 255, 255},
         Color4F::MAGENTA,
         {1, 0, 1, 1}},
        {Color3B::BLACK, {0, 0, 0}, Color4B::BLACK, {0, 0, 0, 255}, Color4F::BLACK, {0, 0, 0, 1}},
        {Color3B::ORANGE,
         {255, 127, 0},
         Color4B::ORANGE,
         {255, 127, 0, 255},
         Color4F::ORANGE,
         {1, 0.5f, 0, 1}},
        {Color3B::GRAY,
         {166, 166, 166},
         Color4B::GRAY,
         {166, 166, 166, 255},
         Color4F::GRAY,
         {0.65f, 0.65f, 0.65f, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.c3, c.e3);
        EXPECT_EQ(c.c4, c.e4);
        EXPECT_EQ(c.cf, c.ef);
    }
}

TEST(ColorTest, Defaults) {
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    // The default alpha is 0, so a default Color4B is not equal to Color4B::BLACK, whose alpha is
    // 255.
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
}

TEST(ColorTest, Conversions) {
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_EQ(Color4B(Color3B(1, 2, 3), 4), Color4B(1, 2, 3, 4));
    // 51 / 255 is 0.2; alpha is given separately because Color3B has none.
    EXPECT_EQ(Color4F(Color3B(255, 0, 51), 0.25f), Color4F(1.0f, 0.0f, 0.2f, 0.25f));

    // The fraction is cut, not rounded: 0.999 * 255 = 254.745 gives 254, and 0.0039 * 255 = 0.9945
    // gives 0. For 2.0 the product is 510, or 0x1FE, whose low byte is 254.
    const struct {
        Color4F in;
        Color4B out;
    } cases[] = {
        {{1, 0.5f, 0, 1}, {255, 127, 0, 255}},
        {{0.999f, 0.004f, 0.0039f, 0.5f}, {254, 1, 0, 127}},
        {{0.65f, 0.65f, 0.65f, 1}, {165, 165, 165, 255}},
        // Not clamped: the integer keeps its low byte.
        {{2.0f, 0, 0, 1}, {254, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Color4B(c.in), c.out);
        EXPECT_EQ(Color3B(c.in), Color3B(c.out.r, c.out.g, c.out.b));
    }
}

TEST(ColorTest, OutOfRangeFloatsConvertWithoutUndefinedBehaviour) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // C++ leaves a float to integer cast undefined when the value does not fit, so such input
    // needs handling before the cast. Only the NaN channel has a fixed result here.
    const Color4B b(Color4F(nan, 1e30f, -1e30f, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(b.r, 0);
    // NaN converts to byte 0 yet must not equal byte 0, so this operator cannot simply convert the
    // float colour and compare bytes.
    EXPECT_FALSE(Color4B(0, 0, 0, 0) == Color4F(nan, 0, 0, 0));
    EXPECT_FALSE(Color4B(255, 0, 0, 0) == Color4F(1e30f, 0, 0, 0));
}

// The left operand picks the rule, so swapping the operands can change the answer. With bytes on
// the left, 0.5 * 255 = 127.5 is cut to 127 and matches.
TEST(ColorTest, CrossTypeComparisons) {
    // 127/255 is not 0.5, so the float rule says unequal while the byte rule says equal.
    EXPECT_TRUE(Color4B(255, 127, 0, 255) == Color4F(1, 0.5f, 0, 1));
    EXPECT_FALSE(Color4B(255, 127, 0, 255) != Color4F(1, 0.5f, 0, 1));
    EXPECT_FALSE(Color4F(1, 0.5f, 0, 1) == Color4B(255, 127, 0, 255));
    EXPECT_TRUE(Color4F(1, 0.5f, 0, 1) != Color4B(255, 127, 0, 255));

    // A colour made from bytes compares equal to them by both rules.
    for (int v = 0; v < 256; ++v) {
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would
        // never end.
        const uint8_t byte = static_cast<uint8_t>(v);
        const Color4B b(byte, byte, byte, byte);
        const Color4F f(b);
        EXPECT_TRUE(f == b) << v;
        EXPECT_TRUE(b == f) << v;
        // Guards against rounding: if v / 255 * 255 came out just below v, cutting the fraction
        // would give v - 1.
        EXPECT_EQ(Color4B(f), b) << v;
    }
    EXPECT_TRUE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 5));
    EXPECT_TRUE(Color3B(1, 2, 3) != Color3B(1, 2, 4));
}

// The two alpha modes share the destination factor 0x0303 and differ only in the source factor, 1
// against 0x0302.
TEST(BlendFuncTest, NamedFunctions) {
    const struct {
        BlendFunc f;
        uint32_t src, dst;
    } cases[] = {
        {BlendFunc::DISABLE, 1, 0},
        {BlendFunc::ALPHA_PREMULTIPLIED, 1, 0x0303},
        {BlendFunc::ALPHA_NON_PREMULTIPLIED, 0x0302, 0x0303},
        {BlendFunc::ADDITIVE, 0x0302, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.f.src, c.src);
        EXPECT_EQ(c.f.dst, c.dst);
        EXPECT_EQ(c.f, (BlendFunc{c.src, c.dst}));
    }
    EXPECT_NE(BlendFunc::DISABLE, BlendFunc::ADDITIVE);
}

// Position 12, colour 4 and texture coordinates 8 bytes make 24, and four of those make 96. The 2D
// record has 8 bytes of position, hence 20. Added padding or reordered members would break these
// sums.
TEST(VertexRecordTest, LayoutMatchesTheAttributePointers) {
    EXPECT_EQ(sizeof(Tex2F), 8u);
    EXPECT_EQ(sizeof(V3F_C4B_T2F), 24u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, vertices), 0u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, colors), 12u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, texCoords), 16u);
    EXPECT_EQ(sizeof(V3F_C4B_T2F_Quad), 96u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, tl), 0u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, bl), 24u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, tr), 48u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, br), 72u);
    EXPECT_EQ(sizeof(V2F_C4B_T2F), 20u);
    EXPECT_EQ(offsetof(V2F_C4B_T2F, colors), 8u);
    EXPECT_EQ(offsetof(V2F_C4B_T2F, texCoords), 12u);
}

TEST(VertexRecordTest, DefaultQuadIsAllZero) {
    alignas(V3F_C4B_T2F_Quad) unsigned char storage[sizeof(V3F_C4B_T2F_Quad)];
    // Filling the storage first makes a member that the constructor leaves unset show up as 0xAB
    // instead of passing as zero by luck.
    std::memset(storage, 0xAB, sizeof(storage));
    auto* quad = new (storage) V3F_C4B_T2F_Quad();
    const unsigned char zeros[sizeof(V3F_C4B_T2F_Quad)] = {};
    EXPECT_EQ(std::memcmp(storage, zeros, sizeof(zeros)), 0);
    for (const V3F_C4B_T2F* v : {&quad->tl, &quad->bl, &quad->tr, &quad->br}) {
        EXPECT_EQ(v->vertices, Vec3(0, 0, 0));
        EXPECT_EQ(v->colors, Color4B(0, 0, 0, 0));
        EXPECT_EQ(v->texCoords.u, 0.0f);
        EXPECT_EQ(v->texCoords.v, 0.0f);
    }
    // An object made by placement new needs its destructor called by hand; the storage is a local
    // array and must not be deleted.
    quad->~V3F_C4B_T2F_Quad();
}

TEST(TypesTest, EmptyStringConstant) {
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
    EXPECT_EQ(&STD_STRING_EMPTY, &STD_STRING_EMPTY);
}
