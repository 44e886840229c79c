/*
 * Decodes the embedded statistics image with a small PNG reader on top of zlib and judges its
 * glyphs by counting covered pixels. The reader walks the chunks, inflates the joined image data
 * and undoes the row filters; the fixture does this before each test and fails the test if it
 * cannot. The tests treat the top 32 rows as a strip of 12-pixel cells, indexed by character code
 * starting at the full stop.
 */
#include "engine/director/DirectorStatsImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

// Just enough of a PNG reader for an 8-bit RGBA, non-interlaced image.
struct Rgba {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    uint8_t interlace = 0;
    std::vector<uint8_t> pixels;

    // Alpha is the last of a pixel's four bytes. The coordinates must lie inside the image, as the
    // access is not checked.
    uint8_t alpha(uint32_t x, uint32_t y) const {
        return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3];
    }
};

uint32_t bigEndian(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// On false the image may already hold header fields, so it must not be used.
bool decode(const uint8_t* data, size_t size, Rgba& image) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) {
        return false;
    }
    std::vector<uint8_t> compressed;
    size_t pos = 8;
    // A chunk has 12 bytes besides its body: length, type and checksum of 4 each. The condition
    // also keeps the subtraction below from wrapping.
    while (pos + 12 <= size) {
        const uint32_t length = bigEndian(data + pos);
        if (length > size - pos - 12) {
            return false;
        }
        const std::string type(reinterpret_cast<const char*>(data + pos + 4), 4);
        const uint8_t* body = data + pos + 8;
        if (type == "IHDR" && length >= 13) {
            image.width = bigEndian(body);
            image.height = bigEndian(body + 4);
            image.bitDepth = body[8];
            image.colorType = body[9];
            image.interlace = body[12];
        } else if (type == "IDAT") {
            // The compressed stream may be split between chunks at any byte, so the bodies are
            // joined before inflating.
            compressed.insert(compressed.end(), body, body + length);
        }
        pos += 12 + length;
    }
    // The size limits also bound the buffer below: at most (4096 * 4 + 1) * 4096 bytes, about 64
    // MiB.
    if (image.bitDepth != 8 || image.colorType != 6 || image.interlace != 0 || image.width == 0 ||
        image.width > 4096 || image.height == 0 || image.height > 4096) {
        return false;
    }
    const size_t stride = static_cast<size_t>(image.width) * 4;
    // Each row starts with a filter byte. For 999 x 54 that is (3996 + 1) * 54 = 215838 bytes, and
    // the inflated size must match exactly.
    std::vector<uint8_t> raw((stride + 1) * image.height);
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()) != Z_OK ||
        rawSize != raw.size()) {
        return false;
    }
    image.pixels.assign(stride * image.height, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* out = &image.pixels[y * stride];
        const uint8_t* up = y > 0 ? &image.pixels[(y - 1) * stride] : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            // The same channel of the pixels to the left, above and above left, taken from decoded
            // output. Neighbours outside the image count as 0.
            const int a = i >= 4 ? out[i - 4] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= 4) ? up[i - 4] : 0;
            int predictor = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4: {
                // Takes the neighbour closest to a + b - c, preferring a, then b, on a tie. With a
                // = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is chosen.
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default:
                return false;
            }
            // The sum wraps at 256, as the filters require: 250 + 10 gives 4.
            out[i] = static_cast<uint8_t>(in[i] + predictor);
        }
    }
    return true;
}

constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;

// Covered pixels of the cell showing character code.
int coverage(const Rgba& image, char code) {
    // '0' is two codes after '.', so its cell is 2 and covers columns 24 to 35. Codes below '.'
    // have no cell.
    const int cell = code - '.';
    int covered = 0;
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = cell * kCellWidth; x < (cell + 1) * kCellWidth; ++x) {
            // The threshold leaves out faint edge pixels.
            covered += image.alpha(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) > 64 ? 1 : 0;
        }
    }
    return covered;
}

class StatsImageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(decode(kDirectorStatsPng, kDirectorStatsPngSize, image)); }
    Rgba image;
};

TEST_F(StatsImageTest, IsAnRgbaImageOfTheLabelSize) {
    EXPECT_EQ(image.width, 999u);
    EXPECT_EQ(image.height, 54u);
}

TEST_F(StatsImageTest, EveryCharacterTheLabelsShowHasAGlyph) {
    // The rightmost of these is 'v' in cell 72, which ends at column 875 and so lies within the
    // 999 columns.
    for (char c : std::string("0123456789./:GLcalsvert")) {
        EXPECT_GT(coverage(image, c), 4) << "character '" << c << "'";
    }
}

TEST_F(StatsImageTest, GlyphsDiffer) {
    EXPECT_NE(coverage(image, '0'), coverage(image, '1'));
    EXPECT_GT(coverage(image, '8'), coverage(image, '.'));
}

TEST_F(StatsImageTest, NothingBelowTheCellRow) {
    for (uint32_t y = kCellHeight; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            // Even the faintest pixel fails here, and the assertion stops at the first one instead
            // of reporting thousands.
            ASSERT_EQ(image.alpha(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(StatsImageTest, TheFullStopSitsOnTheBaselineOfItsCell) {
    // Its ink is in the lower half of the first cell.
    int upper = 0;
    int lower = 0;
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
            (y < kCellHeight / 2 ? upper : lower) += image.alpha(x, y) > 64 ? 1 : 0;
        }
    }
    EXPECT_EQ(upper, 0);
    EXPECT_GT(lower, 0);
}

} // namespace
} // namespace engine
