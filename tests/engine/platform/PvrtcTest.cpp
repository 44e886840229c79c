#include "engine/platform/pvr.h"

#include "TexTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace textest;

namespace {

struct PvrWord {
    uint32_t modulation;
    uint32_t colours; // colour B in the high half, colour A (and the mode flag in bit 0) in the low half
};

std::vector<uint8_t> pack(const std::vector<PvrWord>& words) {
    std::vector<uint8_t> out;
    for (const auto& w : words) {
        putLE(out, w.modulation, 4);
        putLE(out, w.colours, 4);
    }
    return out;
}

std::vector<uint8_t> decodePvrtc(const std::vector<uint8_t>& data, int w, int h, bool twoBit) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0xAB);
    pvrtc_decode(data.data(), w, h, out.data(), twoBit ? 1 : 0, data.size());
    return out;
}

// Opaque colour A with a 5-bit red, colour B translucent black, all modulation 0.
PvrWord redWord(uint32_t red) {
    return {0, 0x8000u | (red << 10)};
}

uint8_t widen5(int v) {
    return static_cast<uint8_t>(v * 8 + v / 4);
}

} // namespace

TEST(PvrtcTwiddle, InterleavesUpToTheSmallerSide) {
    struct Case {
        uint32_t ySize, xSize, yPos, xPos;
        uint64_t expected;
    };
    const Case cases[] = {
        {2, 2, 0, 0, 0},
        {2, 2, 1, 0, 1},
        {2, 2, 0, 1, 2},
        {2, 2, 1, 1, 3},
        // Wider than high: the high bits of x go on top.
        {2, 4, 0, 1, 2},
        {2, 4, 0, 2, 4},
        {2, 4, 1, 2, 5},
        {2, 4, 0, 3, 6},
        {2, 4, 1, 3, 7},
        // Higher than wide: the high bits of y go on top.
        {4, 2, 2, 0, 4},
        {4, 2, 3, 0, 5},
        {4, 2, 2, 1, 6},
        {4, 2, 3, 1, 7},
        {8, 2, 5, 1, 11},
        {4, 4, 2, 1, 6},
        {4, 4, 1, 3, 11},
        {4, 4, 3, 2, 13},
        {4, 4, 3, 3, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pvrtc_twiddle(c.ySize, c.xSize, c.yPos, c.xPos), c.expected)
            << c.ySize << "x" << c.xSize << " y=" << c.yPos << " x=" << c.xPos;
    }
}

TEST(PvrtcDecode, WordCentresFollowTwiddledOrder) {
    // Word at memory position i has red i; the pixel at a word's centre shows
    // that word's colour A alone.
    struct Centre {
        int wx, wy, memoryIndex;
    };
    struct Case {
        int w, h;
        bool twoBit;
        int words;
        std::vector<Centre> centres;
    };
    const Case cases[] = {
        {16, 8, false, 8, {{0, 0, 0}, {1, 0, 2}, {2, 0, 4}, {3, 0, 6}, {0, 1, 1}, {2, 1, 5}, {3, 1, 7}}},
        {8, 16, false, 8, {{0, 0, 0}, {1, 0, 2}, {0, 2, 4}, {1, 2, 6}, {0, 3, 5}, {1, 3, 7}}},
        {16, 16, false, 16, {{1, 2, 6}, {3, 1, 11}, {2, 3, 13}, {3, 3, 15}, {0, 1, 1}}},
        {32, 8, true, 8, {{0, 0, 0}, {1, 0, 2}, {2, 0, 4}, {2, 1, 5}, {3, 1, 7}}},
    };
    for (const auto& c : cases) {
        std::vector<PvrWord> words;
        for (int i = 0; i < c.words; ++i)
            words.push_back(redWord(static_cast<uint32_t>(i)));
        const auto out = decodePvrtc(pack(words), c.w, c.h, c.twoBit);
        const int bw = c.twoBit ? 8 : 4;
        for (const auto& centre : c.centres) {
            const Pixel expected{widen5(centre.memoryIndex), 0, 0, 0xFF};
            EXPECT_EQ(pixelAt(out, c.w, centre.wx * bw + bw / 2, centre.wy * 4 + 2), expected)
                << c.w << "x" << c.h << " word " << centre.wx << "," << centre.wy;
        }
    }
}

TEST(PvrtcDecode, FourBitColourBlendsAcrossWords) {
    // 8 x 8 at 4 bpp: a 2 x 2 word grid; only the word at grid (1, 0) (memory
    // position 2) has red 16, which widens to 132 at its centre (6, 2).
    const auto out = decodePvrtc(pack({redWord(0), redWord(0), redWord(16), redWord(0)}), 8, 8, false);
    const uint8_t expectedRed[8][8] = {
        {33, 16, 0, 16, 33, 49, 66, 49}, {49, 24, 0, 24, 49, 74, 99, 74}, {66, 33, 0, 33, 66, 99, 132, 99},
        {49, 24, 0, 24, 49, 74, 99, 74}, {33, 16, 0, 16, 33, 49, 66, 49}, {16, 8, 0, 8, 16, 24, 33, 24},
        {0, 0, 0, 0, 0, 0, 0, 0},        {16, 8, 0, 8, 16, 24, 33, 24},
    };
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Pixel expected{expectedRed[y][x], 0, 0, 0xFF};
            EXPECT_EQ(pixelAt(out, 8, x, y), expected) << "at " << x << "," << y;
        }
    }
}

TEST(PvrtcDecode, FourBitColourUnpackingAndModulation) {
    // Every word the same, modulation 0, 1, 2, 3 across each row (mode flag
    // clear: weights 0, 3, 5, 8 of eight).
    struct Case {
        const char* name;
        uint32_t colours;
        Pixel column[4];
    };
    const Case cases[] = {
        // Translucent A 0x369A -> (12, 19, 22, 6); translucent B 0x5846 -> (17, 8, 12, 10).
        {"translucent",
         0x5846369A,
         {{99, 156, 181, 102}, {114, 122, 150, 127}, {124, 99, 129, 144}, {140, 66, 99, 170}}},
        // Opaque A 0x955E: its four-bit blue 0x1E widens to 0x1F; opaque B
        // 0xD07E keeps 0x1E.
        {"opaque",
         0xD07E955E,
         {{41, 82, 255, 255}, {87, 60, 252, 255}, {118, 45, 250, 255}, {165, 24, 247, 255}}},
        {"black to white",
         0xFFFF8000,
         {{0, 0, 0, 255}, {95, 95, 95, 255}, {159, 159, 159, 255}, {255, 255, 255, 255}}},
    };
    for (const auto& c : cases) {
        const PvrWord word{0xE4E4E4E4, c.colours};
        const auto out = decodePvrtc(pack({word, word, word, word}), 8, 8, false);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(pixelAt(out, 8, x, y), c.column[x % 4]) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(PvrtcDecode, FourBitPunchThrough) {
    // Mode flag set: weights 0, 4, 4, 8; value 2 is halfway and fully transparent.
    const PvrWord word{0xE4E4E4E4, 0xFFFF8001};
    const auto out = decodePvrtc(pack({word, word, word, word}), 8, 8, false);
    const Pixel column[] = {{0, 0, 0, 255}, {127, 127, 127, 255}, {127, 127, 127, 0}, {255, 255, 255, 255}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pixelAt(out, 8, x, y), column[x % 4]) << "at " << x << "," << y;
        }
    }
}

TEST(PvrtcDecode, TwoBitOneBitModulation) {
    // Mode flag clear: one bit per pixel, 8 per row, set bits pick colour B.
    const PvrWord word{0x00FF8001, 0xFFFF8000};
    const auto out = decodePvrtc(pack({word, word, word, word}), 16, 8, true);
    const char* rows[4] = {"W.......", ".......W", "WWWWWWWW", "........"};
    const Pixel white{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(pixelAt(out, 16, x, y), rows[y % 4][x % 8] == 'W' ? white : black)
                << "at " << x << "," << y;
        }
    }
}

TEST(PvrtcDecode, TwoBitCheckerboardModulation) {
    // Mode flag set: 2-bit values only where (column ^ row) is even. Rows in
    // the word: 0,1,2,3 at columns 0,2,4,6; 3s; 0s; 2s at columns 1,3,5,7.
    // The odd squares average the weights of their four neighbours.
    const PvrWord word{0xAA00FFE4, 0xFFFF8001};
    const auto out = decodePvrtc(pack({word, word, word, word}), 16, 8, true);
    struct Case {
        int x, y;
        uint8_t grey;
    };
    const Case cases[] = {
        {0, 0, 0},  {2, 0, 95},  {4, 0, 159}, {6, 0, 255}, {1, 1, 255},
        {2, 2, 0},  {1, 0, 127}, {3, 0, 159}, {7, 0, 159}, {0, 1, 127},
        {1, 2, 95}, {0, 3, 95},  {8, 0, 0},   {9, 0, 127}, {14, 4, 255},
    };
    for (const auto& c : cases) {
        const Pixel expected{c.grey, c.grey, c.grey, 255};
        EXPECT_EQ(pixelAt(out, 16, c.x, c.y), expected) << "at " << c.x << "," << c.y;
    }
}

TEST(PvrtcDecode, SmallLevelsUseTheMinimumWordGrid) {
    // Levels smaller than a word still read a 2 x 2 grid of words.
    const PvrWord white{0, 0xFFFFFFFE};
    const auto data = pack({white, white, white, white});
    for (bool twoBit : {false, true}) {
        for (int size : {1, 2, 4}) {
            const auto out = decodePvrtc(data, size, size, twoBit);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    EXPECT_EQ(pixelAt(out, size, x, y), (Pixel{255, 255, 255, 255}))
                        << (twoBit ? "2bpp " : "4bpp ") << size << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(PvrtcDecode, MissingWordsReadAsZero) {
    const PvrWord white{0, 0xFFFFFFFE};
    const auto all = pack({white, white, white, white});
    // Three whole words: the word at grid (1, 1) (memory position 3) is missing.
    const std::vector<uint8_t> cut(all.begin(), all.begin() + 31);
    const auto out = decodePvrtc(cut, 8, 8, false);
    EXPECT_EQ(pixelAt(out, 8, 2, 2), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(out, 8, 6, 2), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(out, 8, 2, 6), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(out, 8, 6, 6), (Pixel{0, 0, 0, 0}));

    const std::vector<uint8_t> none;
    const auto empty = decodePvrtc(none, 8, 8, true);
    for (uint8_t b : empty)
        ASSERT_EQ(b, 0);
    std::vector<uint8_t> out2(4 * 4 * 4, 0xAB);
    pvrtc_decode(nullptr, 4, 4, out2.data(), 0, 64);
    for (uint8_t b : out2)
        ASSERT_EQ(b, 0);
}

TEST(PvrtcDecode, SizesOtherThanPowersOfTwoGiveAZeroImage) {
    const PvrWord white{0, 0xFFFFFFFE};
    std::vector<PvrWord> words(16, white);
    const auto data = pack(words);
    for (auto size : {std::pair<int, int>{12, 8}, {8, 6}, {3, 3}}) {
        const auto out = decodePvrtc(data, size.first, size.second, false);
        for (uint8_t b : out)
            ASSERT_EQ(b, 0) << size.first << "x" << size.second;
    }
    std::vector<uint8_t> untouched(16, 0xAB);
    pvrtc_decode(data.data(), 0, 2, untouched.data(), 0, data.size());
    pvrtc_decode(data.data(), 2, -2, untouched.data(), 0, data.size());
    for (uint8_t b : untouched)
        ASSERT_EQ(b, 0xAB);
}
