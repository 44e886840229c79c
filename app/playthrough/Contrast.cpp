#include "app/playthrough/Contrast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace playthrough {

namespace {

// Two pixels closer than this (the sum of their RGB differences) are the
// same colour: what blending and rounding leave between two draws.
constexpr int kSameColour = 24;
// A pixel the number changes by at least this much is inked by it.
constexpr int kInked = 60;
// How near a pixel of the number over its background must come to its fill
// blended over that background to be a fill pixel, not its outline or an
// anti-aliased edge.
constexpr int kNearFill = 45;

int distance(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

double linear(uint8_t channel) {
    // sRGB to linear light, once for each of the 256 values.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            values[static_cast<size_t>(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table[channel];
}

} // namespace

double relativeLuminance(uint8_t red, uint8_t green, uint8_t blue) {
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double contrastRatio(const uint8_t* a, const uint8_t* b) {
    const double la = relativeLuminance(a[0], a[1], a[2]);
    const double lb = relativeLuminance(b[0], b[1], b[2]);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

InkReading readInk(const std::vector<PixelBox>& boxes, const std::vector<PixelBox>& others, const Patch& whole,
                   const Patch& behind, const Patch& over, const InkColour& fill) {
    InkReading reading;
    std::vector<double> ratios;
    PixelBox hidden{0, 0, 0, 0};
    // Boxes may overlap (neighbouring glyphs): each pixel counts once.
    std::vector<PixelBox> seen;
    for (const PixelBox& box : boxes) {
        for (int py = box.bottom; py < box.top; ++py) {
            for (int px = box.left; px < box.right; ++px) {
                if (!whole.holds(px, py) || !behind.holds(px, py) || !over.holds(px, py)) continue;
                const auto holds = [&](const PixelBox& b) { return b.holds(px, py); };
                if (std::any_of(seen.begin(), seen.end(), holds) || std::any_of(others.begin(), others.end(), holds)) {
                    continue;
                }
                const uint8_t* w = whole.at(px, py);
                const uint8_t* b = behind.at(px, py);
                const uint8_t* o = over.at(px, py);
                if (distance(o, b) < kInked) continue;
                ++reading.inked;
                if (distance(w, b) < kSameColour && distance(w, o) >= kSameColour) {
                    ++reading.hidden;
                    if (hidden.empty()) {
                        hidden = PixelBox{px, py, px + 1, py + 1};
                    } else {
                        hidden.left = std::min(hidden.left, px);
                        hidden.bottom = std::min(hidden.bottom, py);
                        hidden.right = std::max(hidden.right, px + 1);
                        hidden.top = std::max(hidden.top, py + 1);
                    }
                    continue;
                }
                if (fill.opacity <= 0.0f) continue;
                // The fill as it shows over this background.
                const float a = std::min(1.0f, fill.opacity);
                const uint8_t expected[3] = {
                    static_cast<uint8_t>(std::lround(fill.red * a + b[0] * (1.0f - a))),
                    static_cast<uint8_t>(std::lround(fill.green * a + b[1] * (1.0f - a))),
                    static_cast<uint8_t>(std::lround(fill.blue * a + b[2] * (1.0f - a)))};
                if (distance(o, expected) > kNearFill) continue;
                ++reading.fill;
                ratios.push_back(contrastRatio(w, b));
            }
        }
        seen.push_back(box);
    }
    reading.hiddenBox = hidden;
    if (!ratios.empty()) {
        const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
        std::nth_element(ratios.begin(), middle, ratios.end());
        reading.contrast = *middle;
    }
    return reading;
}

} // namespace playthrough
