/*
 * Checks the ATC block decoder against pixel values worked out by hand. The tests build blocks
 * with putColourBlock, put an 8-byte alpha word in front for the two alpha formats, decode to four
 * bytes a pixel and compare through pixelAt. The first three settle how one 4 x 4 block decodes;
 * the others cover sizes that cut blocks, input that ends early and an unknown flag, with output
 * prefilled with 0xAB to show what was written.
 */
#include "engine/platform/atitc.h"

#include "TexTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace textest;

namespace {

// Two bits a pixel from the low end, one byte a row: 0xE4 is 11 10 01 00, so the pixels at x 0, 1,
// 2 and 3 take palette entries 0, 1, 2 and 3 in each row.
constexpr uint32_t kAtitcIndexByColumn = 0xE4E4E4E4;

std::vector<uint8_t> decodeAtitc(const std::vector<uint8_t>& blocks, int w, int h, int flag) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0);
    atitc_decode(blocks.data(), out.data(), w, h, flag, blocks.size());
    return out;
}

} // namespace

// Bit 15 of colour 0 is the mode bit. 0x7C00 and 0x03F0 leave it clear, which puts two blends
// between the colours; 0xFFFF and 0x8801 set it, which gives black, a darkened colour 0, colour 0
// itself and colour 1.
TEST(AtitcDecode, RgbPaletteBothModes) {
    struct Case {
        const char* name;
        uint16_t c0, c1;
        Pixel entry[4];
    };
    const Case cases[] = {
        // Byte 0 from the low five bits, byte 2 from bits 10-14 of colour 0.
        {"blue over red",
         0x7C00,
         0x001F,
         {{0, 0, 0xF8, 0xFF}, {0x51, 0, 0xA2, 0xFF}, {0xA2, 0, 0x51, 0xFF}, {0xF8, 0, 0, 0xFF}}},
        // Colour 0 takes green from bits 4-9, so bit 4 also lands in byte 0.
        {"shared bit four",
         0x03F0,
         0x07E0,
         {{0x80, 0xFF, 0, 0xFF}, {0x54, 0xFB, 0, 0xFF}, {0x2A, 0xFB, 0, 0xFF}, {0, 0xFF, 0, 0xFF}}},
        // Mode bit set: entry 0 is transparent black even without an alpha word.
        {"mode bit, nothing to subtract",
         0xFFFF,
         0x0000,
         {{0, 0, 0, 0}, {0xF8, 0xFF, 0xF8, 0xFF}, {0xF8, 0xFF, 0xF8, 0xFF}, {0, 0, 0, 0xFF}}},
        // Entry 1 is colour 0 minus a quarter of colour 1 on packed words, with
        // the borrows: (0x00100008 - 0x003E003E) & 0x00FF00FE = 0x00D100CA and
        // (0x0000 - 0x3FC0) & 0xFF00 = 0xC000.
        {"mode bit, packed subtraction",
         0x8801,
         0xFFFF,
         {{0, 0, 0, 0}, {0xCA, 0xC0, 0xD1, 0xFF}, {0x08, 0, 0x10, 0xFF}, {0xF8, 0xFF, 0xF8, 0xFF}}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> block;
        putColourBlock(block, c.c0, c.c1, kAtitcIndexByColumn);
        const auto out = decodeAtitc(block, 4, 4, ATC_RGB);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(pixelAt(out, 4, x, y), c.entry[x]) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(AtitcDecode, ExplicitAlphaReplacesPaletteAlpha) {
    std::vector<uint8_t> block;
    // Hex digit i, counted from the low end, is i, so pixel i has 4-bit alpha i, widened by 17:
    // pixel 5 gives 0x55 and pixel 15 gives 0xFF.
    putLE(block, 0xFEDCBA9876543210ull, 8);
    // Mode bit set: column 0 uses the zero entry, which still takes the word's alpha.
    putColourBlock(block, 0x8801, 0xFFFF, kAtitcIndexByColumn);
    const auto out = decodeAtitc(block, 4, 4, ATC_EXPLICIT_ALPHA);
    const Pixel colour[] = {{0, 0, 0, 0}, {0xCA, 0xC0, 0xD1, 0}, {0x08, 0, 0x10, 0}, {0xF8, 0xFF, 0xF8, 0}};
    for (int i = 0; i < 16; ++i) {
        Pixel expected = colour[i % 4];
        expected.b3 = static_cast<uint8_t>(i * 17);
        EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), expected) << "pixel " << i;
    }
}

TEST(AtitcDecode, InterpolatedAlpha) {
    struct Case {
        uint8_t a0, a1;
        uint8_t table[8];
    };
    // The order of the end points picks the table: 100 above 30 gives six steps between them, such
    // as (6 * 100 + 30) / 7 = 90, while 30 below 100 gives four, such as (4 * 30 + 100) / 5 = 44,
    // then 0 and 255.
    const Case cases[] = {
        {100, 30, {100, 30, 90, 80, 70, 60, 50, 40}},
        {30, 100, {30, 100, 44, 58, 72, 86, 0, 255}},
    };
    int index[16];
    // Runs from 7 down to 0 twice, so all eight table entries are reached.
    for (int i = 0; i < 16; ++i)
        index[i] = 7 - i % 8;
    for (const auto& c : cases) {
        std::vector<uint8_t> block;
        putLE(block, interpolatedAlphaWord(c.a0, c.a1, index), 8);
        putColourBlock(block, 0x7C00, 0x001F, 0xFFFFFFFF);
        const auto out = decodeAtitc(block, 4, 4, ATC_INTERPOLATED_ALPHA);
        for (int i = 0; i < 16; ++i) {
            const Pixel expected{0xF8, 0, 0, c.table[7 - i % 8]};
            EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), expected)
                << "a0=" << int(c.a0) << " a1=" << int(c.a1) << " pixel " << i;
        }
    }
}

TEST(AtitcDecode, EdgeBlocksAreDecodedAndClipped) {
    // Solid blocks (colour 1, index 3) in reading order.
    const uint16_t colour[] = {0x001F, 0x07E0, 0xF800, 0xFFFF};
    const Pixel pixel[] = {{0xF8, 0, 0, 0}, {0, 0xFF, 0, 0}, {0, 0, 0xF8, 0}, {0xF8, 0xFF, 0xF8, 0}};
    struct Case {
        int flag, w, h;
    };
    const Case cases[] = {{ATC_RGB, 1, 1},
                          {ATC_RGB, 2, 2},
                          {ATC_RGB, 3, 7},
                          {ATC_RGB, 6, 5},
                          {ATC_RGB, 8, 2},
                          {ATC_EXPLICIT_ALPHA, 5, 5},
                          {ATC_INTERPOLATED_ALPHA, 7, 6},
                          {ATC_INTERPOLATED_ALPHA, 2, 8}};
    const int zero[16] = {};
    for (const auto& c : cases) {
        // Rounds up, so 6 x 5 needs 2 x 2 blocks. The sizes listed need at most four, the length
        // of colour and pixel; a larger size needs more entries there.
        const int bx = (c.w + 3) / 4, by = (c.h + 3) / 4;
        std::vector<uint8_t> blocks;
        for (int k = 0; k < bx * by; ++k) {
            // Alpha differs from block to block, so a misplaced block shows there too: block 2
            // gives 0x33 in the explicit format and 0x40 * 2 + 1 = 129 in the interpolated one.
            if (c.flag == ATC_EXPLICIT_ALPHA) putLE(blocks, 0x1111111111111111ull * (k + 1), 8);
            if (c.flag == ATC_INTERPOLATED_ALPHA) {
                putLE(blocks, interpolatedAlphaWord(static_cast<uint8_t>(0x40 * k + 1), 0, zero), 8);
            }
            putColourBlock(blocks, 0, colour[k], 0xFFFFFFFF);
        }
        std::vector<uint8_t> out(static_cast<size_t>(c.w) * c.h * 4, 0xAB);
        atitc_decode(blocks.data(), out.data(), c.w, c.h, c.flag, blocks.size());
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const int k = (y / 4) * bx + x / 4;
                Pixel expected = pixel[k];
                expected.b3 = c.flag == ATC_RGB              ? 0xFF
                              : c.flag == ATC_EXPLICIT_ALPHA ? (k + 1) * 17
                                                             : 0x40 * k + 1;
                EXPECT_EQ(pixelAt(out, c.w, x, y), expected)
                    << "flag " << c.flag << " " << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
    }
}

TEST(AtitcDecode, NeverReadsPastTheGivenLength) {
    // Four 16-byte blocks of opaque white for a 8 x 8 image, cut short.
    std::vector<uint8_t> all;
    for (int k = 0; k < 4; ++k) {
        putLE(all, 0xFFFFFFFFFFFFFFFFull, 8);
        putColourBlock(all, 0x7FFF, 0xFFFF, 0);
    }
    for (size_t len : {size_t{64}, size_t{63}, size_t{48}, size_t{40}, size_t{16}, size_t{15}, size_t{0}}) {
        const std::vector<uint8_t> in(all.begin(), all.begin() + len);
        std::vector<uint8_t> out(8 * 8 * 4, 0xAB);
        atitc_decode(in.data(), out.data(), 8, 8, ATC_EXPLICIT_ALPHA, in.size());
        // A block cut short counts as missing: 63 bytes hold 3 blocks, 40 hold 2 and 15 hold none.
        // Its pixels must be written as zero, not left at 0xAB.
        const size_t present = len / 16;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const size_t k = (y / 4) * 2 + x / 4;
                const Pixel expected = k < present ? Pixel{0xF8, 0xFF, 0xF8, 0xFF} : Pixel{0, 0, 0, 0};
                EXPECT_EQ(pixelAt(out, 8, x, y), expected) << "len " << len << " at " << x << "," << y;
            }
        }
    }
}

TEST(AtitcDecode, UnknownFlagWritesNothing) {
    std::vector<uint8_t> block;
    putColourBlock(block, 0x7C00, 0, 0);
    std::vector<uint8_t> out(4 * 4 * 4, 0xAB);
    atitc_decode(block.data(), out.data(), 4, 4, 4, block.size());
    for (uint8_t b : out)
        ASSERT_EQ(b, 0xAB);
}
