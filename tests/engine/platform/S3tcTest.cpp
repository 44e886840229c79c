/*
 * Checks s3tc_decode against hand-built DXT1, DXT3 and DXT5 blocks by comparing every output pixel
 * with a worked-out value. Each test appends blocks to a byte vector, the alpha half first for
 * DXT3 and DXT5 and then the colour half, decodes them and reads the result through pixelAt. The
 * early tests fix the palette and alpha arithmetic on a single 4 x 4 block. The later ones rely on
 * that and cover block order, clipping at the image edge, short or null input, and arguments for
 * which the output must stay untouched.
 */
#include "engine/platform/s3tc.h"

#include "TexTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace textest;

namespace {

// Index words: every row 0,1,2,3 left to right; or row r all index r.
constexpr uint32_t kS3tcIndexByColumn = 0xE4E4E4E4;
// The lowest byte is the top row: 0x00 is four 0 indexes, 0x55 four 1s, 0xAA four 2s and 0xFF four
// 3s.
constexpr uint32_t kIndexByRow = 0xFFAA5500;

// The buffer starts at zero, so it cannot tell a written zero from an untouched byte; tests that
// depend on that difference call s3tc_decode directly on a buffer filled with 0xAB.
std::vector<uint8_t> decodeS3tc(const std::vector<uint8_t>& blocks, int w, int h, int flag) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0);
    s3tc_decode(blocks.data(), out.data(), w, h, flag, blocks.size());
    return out;
}

// entry[i] is the pixel expected for index i. The order of c0 and c1 matters, because c0 > c1
// selects the four-colour palette in DXT1.
struct PaletteCase {
    const char* name;
    uint16_t c0, c1;
    Pixel entry[4];
};

} // namespace

// Each palette is decoded with both index patterns, so swapped rows and columns or reversed index
// bits fail. For red over blue, entry 2 has red 2 x 248 x 21 / 64 = 162 (0xA2) and blue 248 x 21 /
// 64 = 81 (0x51).
TEST(S3tcDecode, Dxt1PaletteFromEndPoints) {
    const PaletteCase cases[] = {
        // Four-colour mode; the middle entries use 21/64 weights.
        {"red over blue",
         0xF800,
         0x001F,
         {{0xF8, 0, 0, 0xFF}, {0, 0, 0xF8, 0xFF}, {0xA2, 0, 0x51, 0xFF}, {0x51, 0, 0xA2, 0xFF}}},
        // Six-bit green widens with its top bits: 63 -> 255, 1 -> 4.
        {"green ramp",
         0x07E0,
         0x0020,
         {{0, 0xFF, 0, 0xFF}, {0, 0x04, 0, 0xFF}, {0, 0xA8, 0, 0xFF}, {0, 0x56, 0, 0xFF}}},
        // Colour 0 below colour 1: three colours and transparent black.
        {"three-colour",
         0x001F,
         0xF800,
         {{0, 0, 0xF8, 0xFF}, {0xF8, 0, 0, 0xFF}, {0x7C, 0, 0x7C, 0xFF}, {0, 0, 0, 0}}},
        {"equal colours are three-colour",
         0x07E0,
         0x07E0,
         {{0, 0xFF, 0, 0xFF}, {0, 0xFF, 0, 0xFF}, {0, 0xFF, 0, 0xFF}, {0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> byColumn, byRow;
        putColourBlock(byColumn, c.c0, c.c1, kS3tcIndexByColumn);
        putColourBlock(byRow, c.c0, c.c1, kIndexByRow);
        const auto a = decodeS3tc(byColumn, 4, 4, DXT1);
        const auto b = decodeS3tc(byRow, 4, 4, DXT1);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(pixelAt(a, 4, x, y), c.entry[x])
                    << c.name << " column pattern at " << x << "," << y;
                EXPECT_EQ(pixelAt(b, 4, x, y), c.entry[y]) << c.name << " row pattern at " << x << "," << y;
            }
        }
    }
}

TEST(S3tcDecode, Dxt3ExplicitAlphaAndAlwaysFourColours) {
    // Nibble i for pixel i; colour 0 < colour 1 would be three-colour in DXT1.
    std::vector<uint8_t> block;
    // Stored little-endian, so the lowest nibble belongs to the top left pixel. A nibble n widens
    // to n x 17, which takes 15 to exactly 255.
    putLE(block, 0xFEDCBA9876543210ull, 8);
    putColourBlock(block, 0x001F, 0xF800, 0xFFFFFFFF);
    const auto out = decodeS3tc(block, 4, 4, DXT3);
    for (int i = 0; i < 16; ++i) {
        const Pixel expected{0xA2, 0, 0x51, static_cast<uint8_t>(i * 17)};
        EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), expected) << "pixel " << i;
    }
    // Literal values for pixels 15 and 8 back up the i * 17 formula used in the loop.
    EXPECT_EQ(pixelAt(out, 4, 3, 3).b3, 0xFF);
    EXPECT_EQ(pixelAt(out, 4, 0, 2).b3, 0x88);
}

TEST(S3tcDecode, Dxt5InterpolatedAlphaTables) {
    struct Case {
        uint8_t a0, a1;
        uint8_t table[8];
    };
    // With a0 > a1 there are six blends in sevenths: (6 x 100 + 30) / 7 = 90. Otherwise there are
    // four in fifths, then 0 and 255: (4 x 30 + 100) / 5 = 44.
    const Case cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {100, 30, {100, 30, 90, 80, 70, 60, 50, 40}},
        {30, 100, {30, 100, 44, 58, 72, 86, 0, 255}},
    };
    int index[16];
    for (int i = 0; i < 16; ++i)
        index[i] = i % 8;
    for (const auto& c : cases) {
        std::vector<uint8_t> block;
        putLE(block, interpolatedAlphaWord(c.a0, c.a1, index), 8);
        // Equal colours stay in four-colour mode: entry 3 is 3 x 248 x 21 / 64 = 244.
        putColourBlock(block, 0xF800, 0xF800, 0xFFFFFFFF);
        const auto out = decodeS3tc(block, 4, 4, DXT5);
        for (int i = 0; i < 16; ++i) {
            const Pixel expected{0xF4, 0, 0, c.table[i % 8]};
            EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), expected)
                << "a0=" << int(c.a0) << " a1=" << int(c.a1) << " pixel " << i;
        }
    }
}

namespace {

// Solid colours, one per block in reading order.
const uint16_t kBlockColour[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
// Alpha is left at 0 here because it depends on the format; each test sets b3 before comparing.
const Pixel kBlockPixel[] = {{0xF8, 0, 0, 0}, {0, 0xFF, 0, 0}, {0, 0, 0xF8, 0}, {0xF8, 0xFF, 0xF8, 0}};
const uint8_t kBlockAlpha[] = {0x10, 0x20, 0x30, 0x40};

} // namespace

TEST(S3tcDecode, EdgeBlocksAreDecodedAndClipped) {
    struct Case {
        int flag, w, h;
    };
    // No size may need more than four blocks, since the colour and alpha arrays have four entries.
    const Case cases[] = {{DXT1, 1, 1}, {DXT1, 2, 2}, {DXT1, 3, 3}, {DXT1, 5, 6}, {DXT1, 6, 5},
                          {DXT1, 7, 7}, {DXT1, 4, 7}, {DXT1, 8, 1}, {DXT1, 1, 8}, {DXT5, 2, 3},
                          {DXT5, 5, 5}, {DXT5, 8, 6}, {DXT3, 6, 6}};
    const int zero[16] = {};
    for (const auto& c : cases) {
        // Rounds up to whole blocks: a width of 5 gives 2, a width of 4 gives 1.
        const int bx = (c.w + 3) / 4, by = (c.h + 3) / 4;
        std::vector<uint8_t> blocks;
        for (int k = 0; k < bx * by; ++k) {
            if (c.flag == DXT5) putLE(blocks, interpolatedAlphaWord(kBlockAlpha[k], 0, zero), 8);
            // Repeats the nibble k + 1 sixteen times, so block 2 stores 0x3 everywhere and decodes
            // to alpha 51.
            if (c.flag == DXT3) putLE(blocks, 0x1111111111111111ull * (k + 1), 8);
            putColourBlock(blocks, kBlockColour[k], 0, 0);
        }
        // Sized exactly to the image and filled with 0xAB, so a pixel the decoder skips shows up
        // as a mismatch.
        std::vector<uint8_t> out(static_cast<size_t>(c.w) * c.h * 4, 0xAB);
        s3tc_decode(blocks.data(), out.data(), c.w, c.h, c.flag, blocks.size());
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const int k = (y / 4) * bx + x / 4;
                Pixel expected = kBlockPixel[k];
                expected.b3 = c.flag == DXT1 ? 0xFF : c.flag == DXT5 ? kBlockAlpha[k] : (k + 1) * 17;
                EXPECT_EQ(pixelAt(out, c.w, x, y), expected)
                    << "flag " << c.flag << " " << c.w << "x" << c.h << " at " << x << "," << y;
            }
        }
    }
}

// Solid blocks cannot show which texel landed where, so this uses the two index patterns. Index 3
// falls outside the 3 x 3 area, hence only three entries.
TEST(S3tcDecode, EdgeBlockKeepsPixelPositions) {
    // 3 x 3 shows the first three columns and rows of the block.
    std::vector<uint8_t> byColumn, byRow;
    putColourBlock(byColumn, 0xF800, 0x001F, kS3tcIndexByColumn);
    putColourBlock(byRow, 0xF800, 0x001F, kIndexByRow);
    const Pixel entry[] = {{0xF8, 0, 0, 0xFF}, {0, 0, 0xF8, 0xFF}, {0xA2, 0, 0x51, 0xFF}};
    const auto a = decodeS3tc(byColumn, 3, 3, DXT1);
    const auto b = decodeS3tc(byRow, 3, 3, DXT1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixelAt(a, 3, x, y), entry[x]) << x << "," << y;
            EXPECT_EQ(pixelAt(b, 3, x, y), entry[y]) << x << "," << y;
        }
    }
}

TEST(S3tcDecode, NeverReadsPastTheGivenLength) {
    std::vector<uint8_t> all;
    for (int k = 0; k < 4; ++k)
        putColourBlock(all, kBlockColour[k], 0, 0);
    struct Case {
        size_t len;
        int blocksPresent;
    };
    // Only whole 8-byte blocks count: 31 bytes hold three and 20 hold two, the partial one being
    // treated as absent.
    const Case cases[] = {{32, 4}, {31, 3}, {24, 3}, {20, 2}, {8, 1}, {7, 0}, {0, 0}};
    for (const auto& c : cases) {
        // An exact-size copy, so any read beyond it is caught by the sanitizer.
        const std::vector<uint8_t> in(all.begin(), all.begin() + c.len);
        std::vector<uint8_t> out(8 * 8 * 4, 0xAB);
        s3tc_decode(in.data(), out.data(), 8, 8, DXT1, in.size());
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int k = (y / 4) * 2 + x / 4;
                Pixel expected{0, 0, 0, 0};
                // Pixels of absent blocks must be written as zero, alpha included, replacing the
                // 0xAB fill.
                if (k < c.blocksPresent) {
                    expected = kBlockPixel[k];
                    expected.b3 = 0xFF;
                }
                EXPECT_EQ(pixelAt(out, 8, x, y), expected) << "len " << c.len << " at " << x << "," << y;
            }
        }
    }
}

TEST(S3tcDecode, NullInputGivesTransparentBlack) {
    std::vector<uint8_t> out(5 * 5 * 4, 0xAB);
    // The stated length would cover the four 16-byte blocks needed, so the null pointer alone has
    // to trigger the zero fill.
    s3tc_decode(nullptr, out.data(), 5, 5, DXT5, 1000);
    for (uint8_t b : out)
        ASSERT_EQ(b, 0);
}

TEST(S3tcDecode, UnknownFlagOrEmptySizeWritesNothing) {
    std::vector<uint8_t> block;
    putColourBlock(block, 0xF800, 0, 0);
    std::vector<uint8_t> out(4 * 4 * 4, 0xAB);
    // 2 matches none of the three format flags. Unlike null input, which clears the image, these
    // calls must leave it alone.
    s3tc_decode(block.data(), out.data(), 4, 4, 2, block.size());
    s3tc_decode(block.data(), out.data(), 0, 4, DXT1, block.size());
    s3tc_decode(block.data(), out.data(), 4, -4, DXT1, block.size());
    // With no output buffer to inspect, this call passes simply by returning.
    s3tc_decode(block.data(), nullptr, 4, 4, DXT1, block.size());
    for (uint8_t b : out)
        ASSERT_EQ(b, 0xAB);
}
