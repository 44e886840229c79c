#pragma once

// How well a text colour reads on what lies behind it: the contrast ratio of
// two colours from their relative luminance in sRGB, 1 (the same) to 21
// (black on white). 4.5 is the usual floor for text, 3 for large text.

#include "engine/math/Geometry.h"
#include "engine/foundation/Types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace testsupport {

// A channel of sRGB made linear; a table, since the legibility check asks
// for it at every pixel of every text.
inline double linearChannel(uint8_t part) {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            const double c = static_cast<double>(i) / 255.0;
            t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table[part];
}

inline double relativeLuminance(uint8_t r, uint8_t g, uint8_t b) {
    return 0.2126 * linearChannel(r) + 0.7152 * linearChannel(g) + 0.0722 * linearChannel(b);
}

inline double relativeLuminance(const engine::Color4B& colour) {
    return relativeLuminance(colour.r, colour.g, colour.b);
}

inline double contrastOfLuminances(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline double contrastRatio(const engine::Color4B& a, const engine::Color4B& b) {
    return contrastOfLuminances(relativeLuminance(a), relativeLuminance(b));
}

// The same for colours read back as RGB(A) bytes.
inline double contrastRatio(const uint8_t* a, const uint8_t* b) {
    return contrastOfLuminances(relativeLuminance(a[0], a[1], a[2]), relativeLuminance(b[0], b[1], b[2]));
}

// The lowest contrast between a text of that colour, drawn at that opacity,
// and the picture under it, over a grid of points across the box (design
// points, the picture read with the text hidden). `pixelAt` reads the
// picture under a design point.
template <class PixelAt>
double lowestContrastUnder(PixelAt pixelAt, const engine::Rect& box, const engine::Color4B& text,
                           float opacity = 1.0f) {
    double lowest = 21.0;
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; j <= steps; ++j) {
            const engine::Vec2 at(box.getMinX() + box.size.width * (0.05f + 0.9f * i / steps),
                                  box.getMinY() + box.size.height * (0.05f + 0.9f * j / steps));
            const engine::Color4B under = pixelAt(at);
            const auto mix = [opacity](uint8_t top, uint8_t bottom) {
                return static_cast<uint8_t>(std::lround(top * opacity + bottom * (1.0f - opacity)));
            };
            const engine::Color4B seen(mix(text.r, under.r), mix(text.g, under.g), mix(text.b, under.b), 255);
            lowest = std::min(lowest, contrastRatio(seen, under));
        }
    }
    return lowest;
}

} // namespace testsupport
