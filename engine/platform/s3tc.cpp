#include "engine/platform/s3tc.h"

#include "engine/platform/texblock.h"

using namespace engine::texblock;

namespace {

// Channel bytes of a 565 colour; the low bits of bytes 0 and 2 stay zero.
void colourBytes(uint16_t c, uint8_t* dst) {
    const unsigned g = (c >> 5) & 0x3F;
    dst[0] = static_cast<uint8_t>(((c >> 11) & 0x1F) << 3);
    dst[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    dst[2] = static_cast<uint8_t>((c & 0x1F) << 3);
}

// Palette of four RGBA entries for one colour block. `hasAlphaWord` forces the
// four-colour mode and leaves the alpha bytes at 0 for the alpha word to fill.
void buildPalette(const uint8_t* colourBlock, bool hasAlphaWord, uint8_t palette[4][4]) {
    const uint16_t c0 = readLE16(colourBlock);
    const uint16_t c1 = readLE16(colourBlock + 2);
    colourBytes(c0, palette[0]);
    colourBytes(c1, palette[1]);
    const bool fourColour = hasAlphaWord || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        const unsigned a = palette[0][ch];
        const unsigned b = palette[1][ch];
        if (fourColour) {
            // 21/64 rather than a division by three.
            palette[2][ch] = static_cast<uint8_t>(((2 * a + b) * 21) >> 6);
            palette[3][ch] = static_cast<uint8_t>(((a + 2 * b) * 21) >> 6);
        } else {
            palette[2][ch] = static_cast<uint8_t>((a + b) >> 1);
            palette[3][ch] = 0;
        }
    }
    const uint8_t opaque = hasAlphaWord ? 0 : 0xFF;
    palette[0][3] = palette[1][3] = palette[2][3] = opaque;
    palette[3][3] = fourColour ? opaque : 0;
}

} // namespace

void s3tc_decode(const uint8_t* encodeData, uint8_t* decodeData, int width, int height, int flag,
                 size_t encodeDataLen) {
    BlockAlpha alphaKind;
    switch (flag) {
    case DXT1:
        alphaKind = BlockAlpha::None;
        break;
    case DXT3:
        alphaKind = BlockAlpha::Explicit;
        break;
    case DXT5:
        alphaKind = BlockAlpha::Interpolated;
        break;
    default:
        return;
    }
    decodePaletteBlocks(encodeData, encodeDataLen, decodeData, width, height, alphaKind, buildPalette);
}
