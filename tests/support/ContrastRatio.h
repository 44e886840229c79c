#pragma once

// How well a text colour reads on what lies behind it: the contrast ratio of
// two colours from their relative luminance in sRGB, 1 (the same) to 21
// (black on white). 4.5 is the usual floor for text, 3 for large text.

#include "engine/math/Geometry.h"
#include "engine/foundation/Types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testsupport {

inline double relativeLuminance(const engine::Color4B& colour) {
    const auto linear = [](uint8_t part) {
        const double c = part / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

inline double contrastRatio(const engine::Color4B& a, const engine::Color4B& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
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
