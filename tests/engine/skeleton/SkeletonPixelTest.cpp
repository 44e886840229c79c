// Skeletons drawn on the off-screen context and read back: attachments in
// place, blend modes, clipping and the two-colour tint.

#include "engine/skeleton/SkeletonTwoColorBatch.h"
#include "engine/platform/Image.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/skeleton/SkeletonNodeTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace skeletontest {
namespace {

using engine::Color4B;
using engine::rendertest::pixelIs;
using engine::rendertest::readPixel;
using skeleton::SkeletonAnimation;

const Color4B kBlack(0, 0, 0, 255);

::testing::AssertionResult pixelNear(int x, int y, const Color4B& expected, int tolerance = 2) {
    const Color4B got = readPixel(x, y);
    // The channels are bytes; subtracting them promotes to int, so a pixel darker than expected
    // gives a negative difference instead of wrapping to a large one.
    const int d[4] = {got.r - expected.r, got.g - expected.g, got.b - expected.b, got.a - expected.a};
    for (int channel : d) {
        // Each channel is judged alone: with the default tolerance 41 against 43 passes and 40
        // against 43 fails. The slack leaves room for GL's own rounding while blending.
        if (std::abs(channel) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g) << ", "
                   << int(got.b) << ", " << int(got.a) << "), expected (" << int(expected.r) << ", "
                   << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

using SkeletonPixelTest = SkeletonNodeFixture;

// The node stands at (32, 32): the body covers x 22..42, y 27..37 (red left
// of x 32, yellow right of it); the cloth covers x 34..42, y 32..40 (blue
// below y 36, green above it); the window clips to x and y 27..37.

TEST_F(SkeletonPixelTest, RegionAndMeshAreDrawnInPlace) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    // Without the window the cloth is drawn whole. With it, (38, 34) would lie beyond the clip's
    // right edge at 37 and show the yellow body.
    node->setAttachment("window", nullptr);
    node->setPosition(32.0f, 32.0f);
    render(node);
    struct Case {
        int x, y;
        Color4B expected;
    };
    // Probes stand close to the edges: x 31 and 33 around the body's middle, x 21 against its left
    // edge at 22, y 41 above the cloth's top at 40. Where the two overlap, as at (38, 34), blue is
    // expected because the cloth is drawn later.
    const Case cases[] = {
        {25, 30, kRed}, {31, 28, kRed}, {33, 28, kYellow}, {40, 30, kYellow}, {38, 34, kBlue},
        {41, 35, kBlue}, {38, 38, kGreen}, {35, 39, kGreen}, {21, 30, kBlack}, {30, 38, kBlack},
        {43, 34, kBlack}, {38, 41, kBlack},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(pixelIs(c.x, c.y, c.expected));
    }
}

TEST_F(SkeletonPixelTest, ClippedAttachmentIsDrawnOnlyInsideTheClip) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    // The window stays attached here, so of the cloth only x 34..37, y 32..37 is left.
    node->setPosition(32.0f, 32.0f);
    render(node);
    struct Case {
        int x, y;
        Color4B expected;
    };
    const Case cases[] = {
        {35, 33, kBlue},   // cloth inside the window
        {36, 36, kGreen},  // cloth inside the window
        {39, 34, kYellow}, // cloth clipped away: the body shows
        {35, 38, kBlack},  // cloth clipped away above the body
        {25, 30, kRed},    // the body comes before the clip
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(pixelIs(c.x, c.y, c.expected));
    }
}

// One channel of GL's blend equation (add) for a factor given by name.
float factor(GLenum name, float src, float srcAlpha, float dst) {
    // Called for each channel, alpha included, so the colour factors work on that channel's own
    // value, as GL does for alpha. A factor without a case here counts as zero, so a blend table
    // row with another factor needs its case added first.
    switch (name) {
    case GL_ONE:
        return 1.0f;
    case GL_SRC_ALPHA:
        return srcAlpha;
    case GL_ONE_MINUS_SRC_ALPHA:
        return 1.0f - srcAlpha;
    case GL_DST_COLOR:
        return dst;
    case GL_ONE_MINUS_SRC_COLOR:
        return 1.0f - src;
    default:
        return 0.0f;
    }
}

// The expected pixel is worked out on the CPU from the table's factors and compared with what GL
// left in the buffer.
TEST_F(SkeletonPixelTest, FourBlendModesWithAlphaPremultipliedOrNot) {
    struct Case {
        skBlendMode mode;
        bool premultiplied;
        GLenum source;
        GLenum destination;
    };
    // Premultiplied alpha changes the source factor for normal and additive only; multiply and
    // screen keep the same pair, though the vertex colour still differs.
    const Case cases[] = {
        {SK_BLEND_MODE_NORMAL, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {SK_BLEND_MODE_NORMAL, false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {SK_BLEND_MODE_ADDITIVE, true, GL_ONE, GL_ONE},
        {SK_BLEND_MODE_ADDITIVE, false, GL_SRC_ALPHA, GL_ONE},
        {SK_BLEND_MODE_MULTIPLY, true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {SK_BLEND_MODE_MULTIPLY, false, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {SK_BLEND_MODE_SCREEN, true, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
        {SK_BLEND_MODE_SCREEN, false, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
    };
    // Half-clear red and yellow over a blue-grey ground.
    const float ground[4] = {64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.premultiplied ? " premultiplied" : " straight"));
        SkeletonAnimation* node = makeNode();
        ASSERT_NE(node, nullptr);
        // With window and cloth gone the body is drawn straight onto the ground, so each probe
        // sees a single blend.
        node->setAttachment("window", nullptr);
        node->setAttachment("cloth", nullptr);
        node->setPosition(32.0f, 32.0f);
        node->setOpacityModifyRGB(c.premultiplied);
        skSlot* body = node->getSkeleton()->slots[0];
        body->color.a = 0.5f;
        body->data->blendMode = c.mode;
        // The blend reads the ground as its destination, so it has to be in the buffer before
        // render.
        glClearColor(ground[0], ground[1], ground[2], ground[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        render(node);

        // The vertex colour as drawn: alpha 127 (0.5 x 255, truncated), the
        // colour scaled by it when premultiplied.
        const float vertexAlpha = 127 / 255.0f;
        const float vertexColour = c.premultiplied ? 127 / 255.0f : 1.0f;
        const Color4B texels[2] = {kRed, kYellow};
        const int xs[2] = {26, 38};
        for (int half = 0; half < 2; ++half) {
            const float texel[4] = {texels[half].r / 255.0f, texels[half].g / 255.0f, texels[half].b / 255.0f, 1.0f};
            const float src[4] = {vertexColour * texel[0], vertexColour * texel[1], vertexColour * texel[2],
                                  vertexAlpha};
            Color4B expected;
            uint8_t* out[4] = {&expected.r, &expected.g, &expected.b, &expected.a};
            // Normal mode, a channel where the texel is 255 over ground 64: 127 + 64 x 128/255 =
            // 159, premultiplied or straight. Alpha differs: premultiplied gives 127 + 128 = 255,
            // straight gives 127 x 127/255 + 128 = 191. Additive premultiplied alpha sums to 127 +
            // 255 = 382, so the value is clamped to 1 before the cast to a byte, which would
            // otherwise keep 126.
            for (int k = 0; k < 4; ++k) {
                const float value = src[k] * factor(c.source, src[k], src[3], ground[k]) +
                                    ground[k] * factor(c.destination, src[k], src[3], ground[k]);
                *out[k] = static_cast<uint8_t>(std::lround(std::min(1.0f, std::max(0.0f, value)) * 255.0f));
            }
            EXPECT_TRUE(pixelNear(xs[half], 32, expected)) << "half " << half;
        }
    }
}

// Each page has a single colour, so a pixel depends on texel, light and dark, and not on where the
// page is sampled.
TEST_F(SkeletonPixelTest, TwoColourTintMixesDarkAndLightByTheTexel) {
    skeleton::SkeletonTwoColorBatch* twoColor = skeleton::SkeletonTwoColorBatch::getInstance();
    ASSERT_NE(twoColor->getTwoColorGLProgramState(), nullptr);
    struct Case {
        const char* what;
        Color4B texel;
        skColor light;     // the slot's colour
        Color4B lightBytes; // what the node writes for it (premultiplied)
        skColor dark;
        // Floats become bytes by truncation: 0.5 gives 127, 0.25 gives 63. The expectation starts
        // from these bytes and leaves the dark alpha byte out.
        Color4B darkBytes;
    };
    const Case cases[] = {
        {"white texel shows the light", {255, 255, 255, 255}, {1, 0.5f, 0.25f, 1}, {255, 127, 63, 255},
         {0.2f, 0.4f, 0.6f, 1}, {51, 102, 153, 1}},
        {"black texel shows the dark", {0, 0, 0, 255}, {1, 1, 1, 1}, {255, 255, 255, 255}, {1, 0.5f, 0, 1},
         {255, 127, 0, 1}},
        {"grey texel mixes", {128, 64, 32, 255}, {1, 0.5f, 0.25f, 1}, {255, 127, 63, 255}, {0.2f, 0.4f, 0.6f, 1},
         {51, 102, 153, 1}},
        {"half-clear texel and light", {200, 100, 50, 128}, {1, 1, 1, 0.5f}, {127, 127, 127, 127},
         {0.5f, 0.5f, 0.5f, 1}, {127, 127, 127, 1}},
        {"no dark colour", {0, 128, 255, 255}, {1, 1, 1, 1}, {255, 255, 255, 255}, {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    // Counts up to a new page name for each case, so none is handed the texture cached for an
    // earlier one.
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A page of that one texel, uploaded as it is.
        const std::string pageName = "tint" + std::to_string(++page) + ".png";
        std::vector<unsigned char> texels;
        for (int i = 0; i < 64 * 32; ++i) {
            texels.insert(texels.end(), {c.texel.r, c.texel.g, c.texel.b, c.texel.a});
        }
        auto* image = new engine::Image();
        ASSERT_TRUE(image->initWithRawData(texels.data(), static_cast<ssize_t>(texels.size()), 64, 32, 8, false));
        // The texture has to be in the cache under the page's path before makeNode loads the
        // atlas, because the test writes no such picture to the folder.
        ASSERT_NE(director->getTextureCache()->addImage(image, folder + pageName), nullptr);
        image->release();

        SkeletonAnimation* node = makeNode(fixtureJson(), replaced(fixtureAtlas(), "fixture.png", pageName));
        ASSERT_NE(node, nullptr);
        node->setAttachment("window", nullptr);
        node->setAttachment("cloth", nullptr);
        node->setPosition(32.0f, 32.0f);
        // This program state is what makes the node draw with a dark colour beside the light one.
        node->setGLProgramState(twoColor->getTwoColorGLProgramState());
        skSlot* body = node->getSkeleton()->slots[0];
        body->color = c.light;
        body->hasDarkColor = c.dark.r > 0 || c.dark.g > 0 || c.dark.b > 0;
        body->darkColor = c.dark;
        // On a clear ground the destination term is zero, so the pixel read back is the source
        // itself.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        render(node);

        // alpha = texel.a x light.a; rgb = (1 - texel.rgb) x dark.rgb x alpha + texel.rgb x light.rgb,
        // drawn over a clear ground with (ONE, ONE_MINUS_SRC_ALPHA).
        const float texel[4] = {c.texel.r / 255.0f, c.texel.g / 255.0f, c.texel.b / 255.0f, c.texel.a / 255.0f};
        const float light[4] = {c.lightBytes.r / 255.0f, c.lightBytes.g / 255.0f, c.lightBytes.b / 255.0f,
                                c.lightBytes.a / 255.0f};
        const float dark[3] = {c.darkBytes.r / 255.0f, c.darkBytes.g / 255.0f, c.darkBytes.b / 255.0f};
        // Half-clear case: alpha is 128/255 x 127/255, about 0.25, which is byte 64. Red is 127 x
        // 55/255 x 0.25 = 6.85 from the dark plus 127 x 200/255 = 99.61 from the light, together
        // 106.
        const float alpha = texel[3] * light[3];
        Color4B expected;
        uint8_t* out[3] = {&expected.r, &expected.g, &expected.b};
        for (int k = 0; k < 3; ++k) {
            const float value = (1.0f - texel[k]) * dark[k] * alpha + texel[k] * light[k];
            *out[k] = static_cast<uint8_t>(std::lround(std::min(1.0f, value) * 255.0f));
        }
        expected.a = static_cast<uint8_t>(std::lround(alpha * 255.0f));
        EXPECT_TRUE(pixelNear(30, 32, expected));
        // x 20 lies left of the body's edge at 22, so the clear ground must be untouched there.
        EXPECT_TRUE(pixelNear(20, 32, Color4B(0, 0, 0, 0)));
    }
}

} // namespace
} // namespace skeletontest
