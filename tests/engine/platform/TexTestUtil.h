#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace textest {

struct Pixel {
    uint8_t b0, b1, b2, b3; // memory order; byte 3 is alpha
    bool operator==(const Pixel& o) const { return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && b3 == o.b3; }
    bool operator!=(const Pixel& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << '(' << int(p.b0) << ", " << int(p.b1) << ", " << int(p.b2) << ", " << int(p.b3) << ')';
}

inline void putLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An 8-byte colour block: two 16-bit colours and 2-bit indices, first pixel lowest.
inline void putColourBlock(std::vector<uint8_t>& out, uint16_t c0, uint16_t c1, uint32_t indices) {
    putLE(out, c0, 2);
    putLE(out, c1, 2);
    putLE(out, indices, 4);
}

// Interpolated-alpha word: the two end points and one 3-bit index per pixel.
inline uint64_t interpolatedAlphaWord(uint8_t a0, uint8_t a1, const int (&index)[16]) {
    uint64_t word = a0 | (static_cast<uint64_t>(a1) << 8);
    for (int i = 0; i < 16; ++i)
        word |= static_cast<uint64_t>(index[i] & 7) << (16 + 3 * i);
    return word;
}

inline Pixel pixelAt(const std::vector<uint8_t>& img, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return {img[at], img[at + 1], img[at + 2], img[at + 3]};
}

} // namespace textest
