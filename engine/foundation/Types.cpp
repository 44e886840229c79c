/*
 * Converts colours between byte channels and float channels and compares the two forms.
 * Construction from floats passes each channel through channelToByte, and construction from bytes
 * goes through byteToChannel. The two mixed comparisons follow different rules: Color4B truncates
 * the float side to an integer, while Color4F demands the exact float that its own constructor
 * would produce.
 */
#include "engine/foundation/Types.h"

#include <cmath>
#include <limits>

namespace engine {

const std::string STD_STRING_EMPTY;

namespace {

// int(c x 255) truncated toward zero, kept as its low byte like the integer
// conversion does. Values outside the int range (and NaN) are first pinned
// into it, so odd input never reaches an undefined float-to-int conversion.
uint8_t channelToByte(float c) {
    // 0.5 scales to 127.5 and gives 127; 1.1 gives 280, whose low byte is 24.
    const float scaled = c * 255.0f;
    int value;
    if (std::isnan(scaled)) {
        value = 0;
    } else if (scaled >= 2147483648.0f) {
        value = std::numeric_limits<int>::max();
    } else if (scaled < -2147483648.0f) {
        value = std::numeric_limits<int>::min();
    } else {
        value = static_cast<int>(scaled);
    }
    return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu);
}

bool channelMatches(float c, uint8_t byte) {
    const float scaled = c * 255.0f;
    // The range test is negated so that NaN, which fails both comparisons, is rejected too.
    if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f)) return false;
    // The whole integer is compared, so 1.1 (280) does not match byte 24, although channelToByte
    // would store 24.
    return static_cast<int>(scaled) == static_cast<int>(byte);
}

float byteToChannel(uint8_t byte) {
    return static_cast<float>(byte / 255.0);
}

} // namespace

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color3B::Color3B(const Color4F& color)
    : r(channelToByte(color.r)), g(channelToByte(color.g)), b(channelToByte(color.b)) {}

Color4B::Color4B(const Color4F& color)
    : r(channelToByte(color.r)), g(channelToByte(color.g)), b(channelToByte(color.b)),
      a(channelToByte(color.a)) {}

bool Color4B::operator==(const Color4F& right) const {
    return channelMatches(right.r, r) && channelMatches(right.g, g) && channelMatches(right.b, b) &&
           channelMatches(right.a, a);
}

Color4F::Color4F(const Color3B& color, float alpha)
    : r(byteToChannel(color.r)), g(byteToChannel(color.g)), b(byteToChannel(color.b)), a(alpha) {}

Color4F::Color4F(const Color4B& color)
    : r(byteToChannel(color.r)), g(byteToChannel(color.g)), b(byteToChannel(color.b)),
      a(byteToChannel(color.a)) {}

// A channel of 0.5 differs from byte 127 here, since 127 / 255 is about 0.498; the Color4B
// comparison accepts that pair.
bool Color4F::operator==(const Color4B& right) const {
    return r == byteToChannel(right.r) && g == byteToChannel(right.g) && b == byteToChannel(right.b) &&
           a == byteToChannel(right.a);
}

} // namespace engine
