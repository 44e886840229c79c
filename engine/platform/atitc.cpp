#include "engine/platform/atitc.h"

#include "engine/platform/texblock.h"

using namespace engine::texblock;

namespace {

uint8_t widenGreen(unsigned g) {
    return static_cast<uint8_t>((g << 2) | (g >> 4));
}

// Palette of four RGBA entries for one colour block. Colour 0 carries the mode
// bit (bit 15) and takes its green from bits 4-9; colour 1 is plain 565.
// `hasAlphaWord` leaves the alpha bytes at 0 for the alpha word to fill.
void buildPalette(const uint8_t* colourBlock, bool hasAlphaWord, uint8_t palette[4][4]) {
    const uint16_t c0 = readLE16(colourBlock);
    const uint16_t c1 = readLE16(colourBlock + 2);

    uint8_t col0[3];
    col0[0] = static_cast<uint8_t>((c0 & 0x1F) << 3);
    col0[1] = widenGreen((c0 >> 4) & 0x3F);
    col0[2] = static_cast<uint8_t>(((c0 >> 10) & 0x1F) << 3);
    uint8_t col1[3];
    col1[0] = static_cast<uint8_t>((c1 & 0x1F) << 3);
    col1[1] = widenGreen((c1 >> 5) & 0x3F);
    col1[2] = static_cast<uint8_t>(((c1 >> 11) & 0x1F) << 3);

    const uint8_t opaque = hasAlphaWord ? 0 : 0xFF;
    for (int e = 0; e < 4; ++e)
        palette[e][3] = opaque;

    if ((c0 & 0x8000) == 0) {
        for (int ch = 0; ch < 3; ++ch) {
            const unsigned a = col0[ch];
            const unsigned b = col1[ch];
            palette[0][ch] = col0[ch];
            palette[1][ch] = static_cast<uint8_t>(((2 * a + b) * 21) >> 6);
            palette[2][ch] = static_cast<uint8_t>(((a + 2 * b) * 21) >> 6);
            palette[3][ch] = col1[ch];
        }
        return;
    }

    palette[0][0] = palette[0][1] = palette[0][2] = palette[0][3] = 0;
    // Colour 0 minus a quarter of colour 1, on packed words: borrows between
    // the channels are part of the format's result, so keep the packing.
    const uint32_t x0 = col0[0] | (static_cast<uint32_t>(col0[2]) << 16);
    const uint32_t x1 = col1[0] | (static_cast<uint32_t>(col1[2]) << 16);
    const uint32_t rb = (x0 - (x1 >> 2)) & 0x00FF00FEu;
    const uint32_t y0 = static_cast<uint32_t>(col0[1]) << 8;
    const uint32_t y1 = static_cast<uint32_t>(col1[1]) << 8;
    const uint32_t g = (y0 - (y1 >> 2)) & 0x0000FF00u;
    palette[1][0] = static_cast<uint8_t>(rb & 0xFF);
    palette[1][1] = static_cast<uint8_t>(g >> 8);
    palette[1][2] = static_cast<uint8_t>(rb >> 16);
    for (int ch = 0; ch < 3; ++ch) {
        palette[2][ch] = col0[ch];
        palette[3][ch] = col1[ch];
    }
}

} // namespace

void atitc_decode(const uint8_t* encodeData, uint8_t* decodeData, int width, int height, int flag,
                  size_t encodeDataLen) {
    BlockAlpha alphaKind;
    switch (flag) {
    case ATC_RGB:
        alphaKind = BlockAlpha::None;
        break;
    case ATC_EXPLICIT_ALPHA:
        alphaKind = BlockAlpha::Explicit;
        break;
    case ATC_INTERPOLATED_ALPHA:
        alphaKind = BlockAlpha::Interpolated;
        break;
    default:
        return;
    }
    decodePaletteBlocks(encodeData, encodeDataLen, decodeData, width, height, alphaKind, buildPalette);
}
