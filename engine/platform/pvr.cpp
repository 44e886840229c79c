/*
 * Expands PVRTC words into RGBA8888 pixels. For each pixel, pvrtc_decode picks the four words
 * whose centres surround it, locating them through pvrtc_twiddle, and unpacks their colours and
 * modulation. The four A colours and the four B colours are each blended bilinearly, and the
 * pixel's modulation weight then mixes the two results. The word grid wraps at its edges, so
 * border pixels also draw on the opposite side. Unpacked words are kept until the neighbourhood
 * changes.
 */
#include "engine/platform/pvr.h"

#include <cstring>

namespace {

struct Colour {
    int r, g, b, a; // 5-bit colour channels, 4-bit alpha
};

struct Word {
    uint32_t modulation;
    // Bit 0 is the modulation mode, the rest of the low half colour A, the high half colour B.
    uint32_t colours;
};

bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

uint32_t readLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Colour A is the low half with the mode bit cleared, colour B the high half.
// The two colours widen their short blue (and, translucent, every) channel
// slightly differently.
Colour unpackColour(uint32_t raw, bool isA) {
    Colour c;
    if (raw & 0x8000) {
        c.r = (raw >> 10) & 0x1F;
        c.g = (raw >> 5) & 0x1F;
        c.b = raw & 0x1F;
        // Bit 0 of colour A was the mode flag, so its blue has four real bits; the top one refills
        // the gap, turning 30 into 31.
        if (isA) c.b |= c.b >> 4;
        c.a = 15;
    } else {
        c.r = (raw >> 7) & 0x1E;
        c.r |= c.r >> 4;
        c.g = (raw >> 3) & 0x1E;
        c.g |= c.g >> 4;
        c.b = (raw & 0xF) << 1;
        // Colour A has three blue bits here and needs two filled in (28 becomes 31); colour B has
        // four and needs one (30 becomes 31).
        c.b |= isA ? (c.b >> 3) : (c.b >> 4);
        // Three stored bits land in bits 1 to 3, so alpha here is even and at most 14; 15 comes
        // only from the opaque branch.
        c.a = (raw >> 11) & 0xE;
    }
    return c;
}

// The modulation of a 2 x 2 neighbourhood of words, laid out as the pixels
// they cover: 8 rows, two word widths across.
struct Modulation {
    int value[8][16];
    int mode[8][16];
};

void unpackModulation(const Word& w, bool do2bit, int rowOffset, int colOffset, Modulation& m) {
    uint32_t bits = w.modulation;
    const bool modeFlag = (w.colours & 1) != 0;
    if (!do2bit) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                m.value[rowOffset + y][colOffset + x] = static_cast<int>(bits & 3);
                m.mode[rowOffset + y][colOffset + x] = modeFlag ? 1 : 0;
                bits >>= 2;
            }
        }
    } else if (!modeFlag) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                // One bit per pixel selects an end of the weight table: 0 gives weight 0 and 3
                // gives weight 8.
                m.value[rowOffset + y][colOffset + x] = (bits & 1) ? 3 : 0;
                m.mode[rowOffset + y][colOffset + x] = 0;
                bits >>= 1;
            }
        }
    } else {
        // Only the checkerboard's even squares are stored; the others are
        // filled from their neighbours when the pixel is shaded.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                int v = 0;
                // Sixteen even squares at two bits each use up the 32 bits exactly, so bits may
                // advance only on those squares.
                if (((x ^ y) & 1) == 0) {
                    v = static_cast<int>(bits & 3);
                    bits >>= 2;
                }
                m.value[rowOffset + y][colOffset + x] = v;
                m.mode[rowOffset + y][colOffset + x] = 1;
            }
        }
    }
}

// Bilinear blend of one channel over the four words, in fixed point.
int blend(int p, int q, int r, int s, int u, int v, int bw) {
    // u runs from 0 to bw - 1 and v from 0 to 3, with p alone at u = v = 0. The result is scaled
    // by 4 * bw: four inputs of 31 give 496 when bw is 4 and 992 when it is 8.
    const int t1 = p * bw + u * (q - p);
    const int t2 = r * bw + u * (s - r);
    return t1 * 4 + v * (t2 - t1);
}

Colour interpolate(const Colour& p, const Colour& q, const Colour& r, const Colour& s, int u, int v,
                   bool do2bit) {
    const int bw = do2bit ? 8 : 4;
    Colour c;
    c.r = blend(p.r, q.r, r.r, s.r, u, v, bw);
    c.g = blend(p.g, q.g, r.g, s.g, u, v, bw);
    c.b = blend(p.b, q.b, r.b, s.b, u, v, bw);
    c.a = blend(p.a, q.a, r.a, s.a, u, v, bw);
    // The shifts bring both word widths to one scale before the widening to 8 bits. A colour
    // channel of 31 becomes 248, then 248 + 7 = 255; an alpha of 15 becomes 240, then 240 + 15 =
    // 255.
    if (do2bit) {
        c.r >>= 2;
        c.g >>= 2;
        c.b >>= 2;
        c.a >>= 1;
    } else {
        c.r >>= 1;
        c.g >>= 1;
        c.b >>= 1;
    }
    c.r += c.r >> 5;
    c.g += c.g >> 5;
    c.b += c.b >> 5;
    c.a += c.a >> 4;
    return c;
}

// Weights of colour B in eighths, indexed by modulation value. In the second table values 1 and 2
// both mean half; value 2 also makes the pixel transparent.
const int kWeights0[4] = {0, 3, 5, 8};
const int kWeights1[4] = {0, 4, 4, 8};

} // namespace

// For example, in a grid 8 wide and 4 high, x = 5 and y = 3 interleave their two low bits to 7,
// and the remaining x bit adds 16, giving word 23.
uint64_t pvrtc_twiddle(uint32_t ySize, uint32_t xSize, uint32_t yPos, uint32_t xPos) {
    const uint32_t minSize = ySize < xSize ? ySize : xSize;
    uint64_t result = 0;
    unsigned k = 0;
    for (; k < 32 && (uint64_t{1} << k) < minSize; ++k) {
        result |= static_cast<uint64_t>((yPos >> k) & 1) << (2 * k);
        result |= static_cast<uint64_t>((xPos >> k) & 1) << (2 * k + 1);
    }
    const uint32_t larger = ySize < xSize ? xPos : yPos;
    if (k < 32) result |= static_cast<uint64_t>(larger >> k) << (2 * k);
    return result;
}

void pvrtc_decode(const void* data, int width, int height, uint8_t* out, int do2bit, size_t dataLen) {
    if (!out || width <= 0 || height <= 0) return;
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The coordinates below wrap by masking with size - 1, which works only for powers of two.
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
        std::memset(out, 0, pixelCount * 4);
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint64_t wordsAvailable = bytes ? dataLen / 8 : 0;

    const bool twoBit = do2bit != 0;
    const uint32_t bw = twoBit ? 8 : 4;
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);
    // The grid is at least 2 x 2 words, so even a 4 x 4 image at 4 bits per pixel draws on four
    // words, 32 bytes.
    const uint32_t xw = w / bw > 2 ? w / bw : 2;
    const uint32_t yw = h / 4 > 2 ? h / 4 : 2;

    auto fetch = [&](uint64_t index) {
        Word word{0, 0};
        if (index < wordsAvailable) {
            word.modulation = readLE32(bytes + index * 8);
            word.colours = readLE32(bytes + index * 8 + 4);
        }
        return word;
    };

    // Grid positions of the words now held in colA, colB and mod.
    uint64_t current[4] = {0, 0, 0, 0};
    bool haveCurrent = false;
    Colour colA[4], colB[4];
    Modulation mod;

    for (uint32_t py = 0; py < h; ++py) {
        for (uint32_t px = 0; px < w; ++px) {
            // Shifting by half a word makes the neighbourhood start at word centres. The unsigned
            // subtraction wraps: with w = 16 and bw = 4, px = 0 becomes 14, so column 3 is paired
            // with column 0.
            const uint32_t wx = ((px - bw / 2) & (w - 1)) / bw;
            const uint32_t wy = ((py - 2) & (h - 1)) / 4;
            const uint32_t wx1 = (wx + 1) & (xw - 1);
            const uint32_t wy1 = (wy + 1) & (yw - 1);
            const uint64_t index[4] = {pvrtc_twiddle(yw, xw, wy, wx), pvrtc_twiddle(yw, xw, wy, wx1),
                                       pvrtc_twiddle(yw, xw, wy1, wx), pvrtc_twiddle(yw, xw, wy1, wx1)};

            // Neighbourhoods change once every word width along a row.
            if (!haveCurrent || std::memcmp(index, current, sizeof(index)) != 0) {
                for (int n = 0; n < 4; ++n) {
                    const Word word = fetch(index[n]);
                    colA[n] = unpackColour(word.colours & 0xFFFE, true);
                    colB[n] = unpackColour(word.colours >> 16, false);
                    // Bit 0 of n selects the right-hand word and bit 1 the lower one, the same
                    // order interpolate expects.
                    unpackModulation(word, twoBit, (n & 2) ? 4 : 0, (n & 1) ? static_cast<int>(bw) : 0, mod);
                    current[n] = index[n];
                }
                haveCurrent = true;
            }

            // Position inside the two-word neighbourhood, counted from its top left. With bw = 4,
            // px = 0, 1, 2, 3 give um = 4, 5, 2, 3 and so u = 2, 3, 0, 1.
            const int um = static_cast<int>((px & (bw - 1)) | ((~px & (bw / 2)) << 1));
            const int vm = static_cast<int>((py & 3) | ((~py & 2) << 1));
            const int u = um - static_cast<int>(bw / 2);
            const int v = vm - 2;

            const Colour a = interpolate(colA[0], colA[1], colA[2], colA[3], u, v, twoBit);
            const Colour b = interpolate(colB[0], colB[1], colB[2], colB[3], u, v, twoBit);

            const int value = mod.value[vm][um];
            int weight;
            bool punchThrough = false;
            if (mod.mode[vm][um] == 0) {
                weight = kWeights0[value];
            } else if (twoBit) {
                if (((px ^ py) & 1) == 0) {
                    weight = kWeights0[value];
                } else {
                    // Average of the four adjacent weights, with 2 added for rounding: 0, 8, 8 and
                    // 3 give 21 / 4 = 5. vm stays within 2 to 5 and um within 4 to 11, so the
                    // neighbours lie inside the arrays.
                    weight = (kWeights0[mod.value[vm - 1][um]] + kWeights0[mod.value[vm + 1][um]] +
                              kWeights0[mod.value[vm][um - 1]] + kWeights0[mod.value[vm][um + 1]] + 2) /
                             4;
                }
            } else {
                weight = kWeights1[value];
                punchThrough = value == 2;
            }

            uint8_t* dst = out + (static_cast<size_t>(py) * w + px) * 4;
            dst[0] = static_cast<uint8_t>((a.r * 8 + weight * (b.r - a.r)) >> 3);
            dst[1] = static_cast<uint8_t>((a.g * 8 + weight * (b.g - a.g)) >> 3);
            dst[2] = static_cast<uint8_t>((a.b * 8 + weight * (b.b - a.b)) >> 3);
            dst[3] = punchThrough ? 0 : static_cast<uint8_t>((a.a * 8 + weight * (b.a - a.a)) >> 3);
        }
    }
}
