/*
 * Tests the ETC1 decoder at three levels: single 4 x 4 blocks, whole images and the PKM header.
 * The block tests compare with colours worked out from the base colours and modifier tables. The
 * image test for partial blocks then takes decodeBlock's result as its reference, so it checks
 * placement and clipping alone. Fixtures build the encoded input, and output prefilled with 0xCD
 * reveals stray writes.
 */
#include "engine/platform/etc1.h"

#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using fixtures::Bytes;

namespace {

using Rgb = std::array<int, 3>;

// A decoded block is 16 pixels of three bytes, row by row, although the indices in the encoded
// block run down the columns.
Rgb pixelOf(const unsigned char decoded[48], int x, int y) {
    const unsigned char* p = decoded + (y * 4 + x) * 3;
    return {p[0], p[1], p[2]};
}

std::array<unsigned char, 48> decodeBlock(const Bytes& block) {
    std::array<unsigned char, 48> out{};
    etc1_decode_block(block.data(), out.data());
    return out;
}

// Index word with the same 2-bit index (msb, lsb) for every pixel.
uint32_t allIndices(int index) {
    // The high bits of the 16 indices fill the upper half of the word and the low bits the lower
    // half: index 2 gives 0xFFFF0000 and index 1 gives 0x0000FFFF.
    return ((index & 2) ? 0xFFFF0000u : 0u) | ((index & 1) ? 0x0000FFFFu : 0u);
}

} // namespace

TEST(Etc1Block, IndividualModeSplitsLeftAndRightAndAppliesModifiers) {
    const uint8_t left[3] = {8, 8, 8}; // expands to 136
    const uint8_t right[3] = {0, 0, 0};
    struct Case {
        int index;
        Rgb leftPixel, rightPixel;
    };
    // Table 0 is {2, 8, -2, -8}, table 1 {5, 17, -5, -17}; index 0 +small, 1 +large, 2 -small, 3 -large.
    const Case cases[] = {
        {0, {138, 138, 138}, {5, 5, 5}},
        {1, {144, 144, 144}, {17, 17, 17}},
        {2, {134, 134, 134}, {0, 0, 0}},
        {3, {128, 128, 128}, {0, 0, 0}},
    };
    // Without the flip bit the halves are columns 0-1 and 2-3, with tables 0 and 1. On the right,
    // 0 - 5 and 0 - 17 clamp to 0, so indices 2 and 3 look alike there.
    for (const auto& c : cases) {
        const auto out =
            decodeBlock(fixtures::etc1IndividualBlock(left, right, 0, 1, false, allIndices(c.index)));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(pixelOf(out.data(), x, y), x < 2 ? c.leftPixel : c.rightPixel)
                    << "index " << c.index << " at " << x << "," << y;
            }
        }
    }
}

TEST(Etc1Block, DifferentialModeWithFlipSplitsTopAndBottom) {
    const uint8_t base[3] = {31, 0, 16};
    // -4 and 3 are the ends of the signed 3-bit delta range. Index 0 then adds 2 from table 0 on
    // top, where 255 clamps, and 9 from table 2 below: 222 + 9 = 231, 24 + 9 = 33, 132 + 9 = 141.
    const int delta[3] = {-4, 3, 0};
    // Colour 1: 255, 0, 132. Colour 2: 5-bit 27, 3, 16 -> 222, 24, 132.
    const auto out = decodeBlock(fixtures::etc1DifferentialBlock(base, delta, 0, 2, true, 0));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Rgb expected = y < 2 ? Rgb{255, 2, 134} : Rgb{231, 33, 141};
            EXPECT_EQ(pixelOf(out.data(), x, y), expected) << x << "," << y;
        }
    }
}

TEST(Etc1Block, PixelIndicesRunDownTheColumns) {
    const uint8_t grey[3] = {8, 8, 8};
    // Pixel (x 1, y 2) is bit 1 * 4 + 2 = 6: its LSB alone selects +large, its MSB alone -small.
    const auto lsb = decodeBlock(fixtures::etc1IndividualBlock(grey, grey, 0, 0, false, 1u << 6));
    // The high bit of pixel 6 sits 16 places above its low bit, at 22. Read row by row, bit 6
    // would land on x 2, y 1 instead, and both checks would fail.
    const auto msb = decodeBlock(fixtures::etc1IndividualBlock(grey, grey, 0, 0, false, 1u << 22));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool target = x == 1 && y == 2;
            EXPECT_EQ(pixelOf(lsb.data(), x, y), (target ? Rgb{144, 144, 144} : Rgb{138, 138, 138}));
            EXPECT_EQ(pixelOf(msb.data(), x, y), (target ? Rgb{134, 134, 134} : Rgb{138, 138, 138}));
        }
    }
}

TEST(Etc1Block, LargestModifierOfTableSevenSaturatesFrom72Up) {
    // Differential base 5-bit 9 -> 74 (74 + 183 saturates), 8 -> 66 (249); individual 4 -> 68 (251).
    const uint8_t base[3] = {9, 8, 9};
    const int delta[3] = {0, 0, 0};
    // Index 1 adds 183, and 72 + 183 is exactly 255. No base expands to 72 itself, so 74 on one
    // side and 66 and 68 on the other pin the limit.
    const auto diff = decodeBlock(fixtures::etc1DifferentialBlock(base, delta, 7, 7, false, allIndices(1)));
    EXPECT_EQ(pixelOf(diff.data(), 0, 0), (Rgb{255, 249, 255}));
    const uint8_t four[3] = {4, 4, 4};
    const auto ind = decodeBlock(fixtures::etc1IndividualBlock(four, four, 7, 7, false, allIndices(1)));
    EXPECT_EQ(pixelOf(ind.data(), 3, 3), (Rgb{251, 251, 251}));
}

TEST(Etc1Image, PartialBlocksAreClippedAtTheRightAndBottom) {
    // 5 x 3: encoded 8 x 4, two blocks; the second gives one column, each block loses its last row.
    const uint8_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9}, d[3] = {10, 11, 12};
    // The blocks differ in colours, tables and flip, so swapping them or mixing up their halves
    // changes the result.
    Bytes blocks = fixtures::etc1IndividualBlock(a, b, 0, 3, false, 0x0F0F1234u);
    fixtures::append(blocks, fixtures::etc1IndividualBlock(c, d, 5, 2, true, 0xA5A55A5Au));
    const auto first = decodeBlock(Bytes(blocks.begin(), blocks.begin() + 8));
    const auto second = decodeBlock(Bytes(blocks.begin() + 8, blocks.end()));

    const int stride = 5 * 3 + 2; // padding after each row must stay untouched
    std::vector<unsigned char> out(stride * 3, 0xCD);
    ASSERT_EQ(etc1_decode_image(blocks.data(), out.data(), 5, 3, 3, stride), 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Column 4 of the image is column 0 of the second block; its other three columns are
            // dropped.
            const Rgb expected = x < 4 ? pixelOf(first.data(), x, y) : pixelOf(second.data(), x - 4, y);
            const unsigned char* p = &out[y * stride + x * 3];
            EXPECT_EQ((Rgb{p[0], p[1], p[2]}), expected) << x << "," << y;
        }
        EXPECT_EQ(out[y * stride + 15], 0xCD);
        EXPECT_EQ(out[y * stride + 16], 0xCD);
    }
}

TEST(Etc1Image, TwoBytePixelsAreLittleEndianRgb565) {
    const uint8_t base[3] = {31, 0, 16};
    const int delta[3] = {0, 0, 0};
    const Bytes block = fixtures::etc1DifferentialBlock(base, delta, 0, 0, false, allIndices(0));
    // Every pixel 255+2, 0+2, 132+2 -> 255, 2, 134 -> 565: 11111 000000 10000.
    std::vector<unsigned char> out(4 * 4 * 2, 0);
    ASSERT_EQ(etc1_decode_image(block.data(), out.data(), 4, 4, 2, 8), 0);
    // The 565 value is 0xF810, stored low byte first. Bytes 30 and 31 are the last of the 16
    // pixels, which shows that the whole block was written.
    EXPECT_EQ(out[0], 0x10);
    EXPECT_EQ(out[1], 0xF8);
    EXPECT_EQ(out[30], 0x10);
    EXPECT_EQ(out[31], 0xF8);
}

TEST(Etc1Image, OtherPixelSizesAreRefusedWithoutWriting) {
    const Bytes block(8, 0x11);
    // Large enough for four bytes a pixel, so a decoder that did accept that size would leave its
    // mark here.
    std::vector<unsigned char> out(64, 0xCD);
    EXPECT_EQ(etc1_decode_image(block.data(), out.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(etc1_decode_image(block.data(), out.data(), 4, 4, 1, 16), -1);
    EXPECT_EQ(out, std::vector<unsigned char>(64, 0xCD));
}

TEST(Etc1Image, EmptySizesDecodeNothing) {
    std::vector<unsigned char> out(8, 0xCD);
    // A zero width or height counts as success and returns 0 before any input is read, which is
    // why a null source is allowed.
    EXPECT_EQ(etc1_decode_image(nullptr, out.data(), 0, 4, 3, 0), 0);
    EXPECT_EQ(etc1_decode_image(nullptr, out.data(), 4, 0, 3, 12), 0);
    EXPECT_EQ(out, std::vector<unsigned char>(8, 0xCD));
}

TEST(Etc1Pkm, HeaderChecks) {
    struct Case {
        const char* name;
        Bytes header;
        bool valid;
    };
    // The encoded size may exceed the real one by 0 to 3, the padding up to a whole block: 8 for 5
    // passes, while 8 for 4 is a block too many and 4 for 8 is too small.
    const Case cases[] = {
        {"block-rounded sizes", fixtures::pkm(5, 3, {}), true},
        {"exact multiples", fixtures::pkm(8, 4, {}), true},
        {"encoded width 3 above", fixtures::pkm(5, 3, {}, 8, 4), true},
        {"encoded width 4 above", fixtures::pkm(4, 4, {}, 8, 4), false},
        {"encoded height 4 above", fixtures::pkm(4, 4, {}, 4, 8), false},
        {"encoded below the size", fixtures::pkm(8, 8, {}, 4, 8), false},
        {"version 11", fixtures::pkm(4, 4, {}, -1, -1, "11"), false},
        {"non-zero format", fixtures::pkm(4, 4, {}, -1, -1, "10", 1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(etc1_pkm_is_valid(c.header.data()), c.valid) << c.name;
    }
    // The header is valid apart from its first byte, so the refusal comes from the magic alone.
    Bytes other = fixtures::pkm(4, 4, {});
    other[0] = 'Q';
    EXPECT_FALSE(etc1_pkm_is_valid(other.data()));
}

TEST(Etc1Pkm, SizesAreBigEndian) {
    // The two bytes of each size differ, so a swapped read would give 0x2301 instead of 0x0123.
    // Neither size is a multiple of 4, so returning the block-rounded size would fail as well.
    const Bytes header = fixtures::pkm(0x0123, 0x0456, {});
    EXPECT_EQ(etc1_pkm_get_width(header.data()), 0x0123);
    EXPECT_EQ(etc1_pkm_get_height(header.data()), 0x0456);
}
