#pragma once

// Helpers shared by the 4 x 4 block decoders (S3TC and ATC). Internal to the
// platform layer: nothing outside the decoders should include this header.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {
namespace texblock {

inline uint16_t readLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readLE64(const uint8_t* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

// 4 bits per pixel, first pixel lowest; each nibble widened to a byte by repeating it.
inline void explicitAlpha(uint64_t word, uint8_t alpha[16]) {
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(((word >> (4 * i)) & 0xF) * 17);
    }
}

// Two end points in the low bytes, then a 3-bit table index per pixel from bit 16 on.
inline void interpolatedAlpha(uint64_t word, uint8_t alpha[16]) {
    const unsigned a0 = static_cast<unsigned>(word & 0xFF);
    const unsigned a1 = static_cast<unsigned>((word >> 8) & 0xFF);
    unsigned table[8];
    table[0] = a0;
    table[1] = a1;
    if (a0 >= a1) {
        for (unsigned k = 1; k <= 6; ++k)
            table[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (unsigned k = 1; k <= 4; ++k)
            table[k + 1] = ((5 - k) * a0 + k * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(table[(word >> (16 + 3 * i)) & 0x7]);
    }
}

// Fills a 4 x 4 tile from a four-entry RGBA palette and 2-bit indices (first
// pixel lowest). When `alpha` is given it replaces the palette's alpha byte.
inline void paletteTile(const uint8_t palette[4][4], uint32_t indices, const uint8_t* alpha,
                        uint8_t tile[64]) {
    for (int i = 0; i < 16; ++i) {
        const uint8_t* entry = palette[(indices >> (2 * i)) & 3];
        uint8_t* px = tile + i * 4;
        px[0] = entry[0];
        px[1] = entry[1];
        px[2] = entry[2];
        px[3] = alpha ? alpha[i] : entry[3];
    }
}

// Decodes every 4 x 4 block of a width x height image, ((width + 3) / 4) blocks
// per row, and copies the part of each block that lies inside the image into
// `out` (4 bytes per pixel, rows packed). Blocks whose bytes lie beyond
// `inLen` are not read; their pixels are set to transparent black.
// `decodeBlock(const uint8_t* block, uint8_t tile[64])` fills a 4 x 4 tile.
template <typename DecodeBlock>
void decodeBlocks(const uint8_t* in, size_t inLen, uint8_t* out, int width, int height, size_t blockBytes,
                  DecodeBlock decodeBlock) {
    if (!out || width <= 0 || height <= 0) return;
    if (!in) inLen = 0;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const size_t blocksX = (w + 3) / 4;
    const size_t blocksY = (h + 3) / 4;
    const size_t rowBytes = w * 4;
    const size_t wholeBlocks = inLen / blockBytes;

    uint8_t tile[64];
    size_t blockIndex = 0;
    for (size_t by = 0; by < blocksY; ++by) {
        const size_t rows = (h - by * 4 < 4) ? h - by * 4 : 4;
        for (size_t bx = 0; bx < blocksX; ++bx, ++blockIndex) {
            const size_t cols = (w - bx * 4 < 4) ? w - bx * 4 : 4;
            if (blockIndex < wholeBlocks) {
                decodeBlock(in + blockIndex * blockBytes, tile);
            } else {
                std::memset(tile, 0, sizeof(tile));
            }
            uint8_t* dst = out + by * 4 * rowBytes + bx * 16;
            for (size_t r = 0; r < rows; ++r) {
                std::memcpy(dst + r * rowBytes, tile + r * 16, cols * 4);
            }
        }
    }
}

// The two block families share one layout: an optional 8-byte alpha word
// (explicit 4-bit or interpolated 3-bit) followed by an 8-byte colour block.
// `buildPalette` turns the colour block into four RGBA entries.
enum class BlockAlpha { None, Explicit, Interpolated };

template <typename BuildPalette>
void decodePaletteBlocks(const uint8_t* in, size_t inLen, uint8_t* out, int width, int height,
                         BlockAlpha alphaKind, BuildPalette buildPalette) {
    if (alphaKind == BlockAlpha::None) {
        decodeBlocks(in, inLen, out, width, height, 8, [&](const uint8_t* block, uint8_t tile[64]) {
            uint8_t palette[4][4];
            buildPalette(block, false, palette);
            paletteTile(palette, readLE32(block + 4), nullptr, tile);
        });
        return;
    }
    decodeBlocks(in, inLen, out, width, height, 16, [&](const uint8_t* block, uint8_t tile[64]) {
        uint8_t alpha[16];
        if (alphaKind == BlockAlpha::Explicit) {
            explicitAlpha(readLE64(block), alpha);
        } else {
            interpolatedAlpha(readLE64(block), alpha);
        }
        uint8_t palette[4][4];
        buildPalette(block + 8, true, palette);
        paletteTile(palette, readLE32(block + 12), alpha, tile);
    });
}

} // namespace texblock
} // namespace engine
