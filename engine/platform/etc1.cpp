/*
 * Unpacks ETC1 texture data to RGB888 or RGB565 pixels and reads the PKM header that can precede
 * it. etc1_decode_image walks the blocks row by row, has etc1_decode_block expand each into a
 * 48-byte scratch tile, then copies the visible part of the tile to the output. A block holds two
 * base colours, one per half, and a pixel adds a single brightness offset to all three channels of
 * its half's colour. No state is kept between calls.
 */
#include "engine/platform/etc1.h"

#include <cstdint>
#include <cstring>

namespace {

// Intensity modifiers; a pixel's 2-bit index picks +small, +large, -small, -large.
constexpr int kModifierTable[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

inline int clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Repeating the nibble maps the ends of the range exactly: 0 stays 0 and 0xF becomes 255.
inline int expand4(int v) {
    return (v << 4) | v;
}

// The top bits refill the low ones, so 31 becomes 248 | 7 = 255 and 16 becomes 132.
inline int expand5(int v) {
    return (v << 3) | (v >> 2);
}

// The second colour of differential mode: a 5-bit base plus a signed 3-bit delta.
inline int differential(int base5, int delta3) {
    // Three-bit two's complement: 3 stays 3, 4 means -4 and 7 means -1.
    const int delta = (delta3 & 4) ? delta3 - 8 : delta3;
    return (base5 + delta) & 0x1F;
}

uint16_t readBE16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

} // namespace

void etc1_decode_block(const unsigned char* block, unsigned char* pixels) {
    const uint32_t high = (uint32_t(block[0]) << 24) | (uint32_t(block[1]) << 16) |
                          (uint32_t(block[2]) << 8) | uint32_t(block[3]);
    const uint32_t low = (uint32_t(block[4]) << 24) | (uint32_t(block[5]) << 16) | (uint32_t(block[6]) << 8) |
                         uint32_t(block[7]);

    int base[2][3];
    // Bit 1 selects differential mode, with 5 + 3 bits in each channel byte; otherwise a byte
    // holds two independent 4-bit values.
    if (high & 2) {
        for (int c = 0; c < 3; ++c) {
            const int byte = block[c];
            const int first = byte >> 3;
            base[0][c] = expand5(first);
            base[1][c] = expand5(differential(first, byte & 7));
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            const int byte = block[c];
            base[0][c] = expand4(byte >> 4);
            base[1][c] = expand4(byte & 0xF);
        }
    }
    const int table[2] = {static_cast<int>((high >> 5) & 7), static_cast<int>((high >> 2) & 7)};
    const bool flipped = (high & 1) != 0;

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Indices run down the columns: pixel (x, y) is bit x * 4 + y of each half.
            const int bit = x * 4 + y;
            // The upper 16 bits give the high index bit, the lower 16 the low one: pixel (1, 2)
            // uses bits 22 and 6.
            const int index = static_cast<int>(((low >> (bit + 16)) & 1) << 1 | ((low >> bit) & 1));
            // Flipped blocks split into top and bottom halves, others into left and right.
            const int sub = flipped ? (y >= 2) : (x >= 2);
            const int modifier = kModifierTable[table[sub]][index];
            unsigned char* out = pixels + (y * 4 + x) * 3;
            for (int c = 0; c < 3; ++c) {
                // Sums such as 255 + 183 leave the byte range and would wrap without the clamp.
                out[c] = static_cast<unsigned char>(clamp255(base[sub][c] + modifier));
            }
        }
    }
}

int etc1_decode_image(const unsigned char* in, unsigned char* out, unsigned width, unsigned height,
                      int pixelSize, int stride) {
    if (pixelSize != 2 && pixelSize != 3) return -1;

    const unsigned encodedWidth = (width + 3) & ~3u;
    const unsigned encodedHeight = (height + 3) & ~3u;
    unsigned char block[48];

    for (unsigned y = 0; y < encodedHeight; y += 4) {
        // y is a multiple of 4 below height, so the subtraction cannot wrap; a height of 6 gives 4
        // rows, then 2.
        const unsigned rows = height - y < 4 ? height - y : 4;
        for (unsigned x = 0; x < encodedWidth; x += 4) {
            const unsigned cols = width - x < 4 ? width - x : 4;
            etc1_decode_block(in, block);
            in += 8;
            for (unsigned r = 0; r < rows; ++r) {
                const unsigned char* src = block + r * 4 * 3;
                unsigned char* dst = out + static_cast<size_t>(y + r) * static_cast<size_t>(stride) +
                                     static_cast<size_t>(x) * static_cast<size_t>(pixelSize);
                if (pixelSize == 3) {
                    std::memcpy(dst, src, cols * 3);
                } else {
                    for (unsigned c = 0; c < cols; ++c, src += 3, dst += 2) {
                        // Low bits are dropped, not rounded: (255, 128, 0) packs to 0xFC00, stored
                        // as 0x00, 0xFC.
                        const unsigned word = ((src[0] >> 3) << 11) | ((src[1] >> 2) << 5) | (src[2] >> 3);
                        dst[0] = static_cast<unsigned char>(word & 0xFF);
                        dst[1] = static_cast<unsigned char>(word >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

bool etc1_pkm_is_valid(const unsigned char* header) {
    if (std::memcmp(header, "PKM 10", 6) != 0) return false;
    if (readBE16(header + 6) != 0) return false;
    const unsigned encodedWidth = readBE16(header + 8);
    const unsigned encodedHeight = readBE16(header + 10);
    const unsigned width = readBE16(header + 12);
    const unsigned height = readBE16(header + 14);
    // The >= tests come first because the unsigned differences would wrap. Width 5 stored as 8
    // passes; width 4 stored as 8 does not.
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

int etc1_pkm_get_width(const unsigned char* header) {
    return readBE16(header + 12);
}

int etc1_pkm_get_height(const unsigned char* header) {
    return readBE16(header + 14);
}
