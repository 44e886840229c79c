#pragma once

#include "engine/foundation/Data.h"
#include "engine/foundation/FontDefinition.h"

#include <cstdint>

namespace engine {

// Static queries and services of the device the game runs on.
class Device {
public:
    // Where text sits in its bitmap: bits 0-3 horizontal (1 left, 2 right,
    // 3 centre), bits 4-7 vertical (1 top, 2 bottom, 3 centre). Any other
    // value in a field acts as left or top, so a code need not be one of the
    // named values below.
    enum class TextAlign : int32_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Screen density in dots per inch, computed once for the current device.
    static int getDPI();

    static void setAccelerometerEnabled(bool isEnabled);
    // Seconds between accelerometer samples.
    static void setAccelerometerInterval(float interval);

    // Renders UTF-8 text into width x height x 4 bytes of RGBA pixels, rows
    // from the top, colour premultiplied by alpha. On success sets the out
    // parameters (hasPremultipliedAlpha to true); on failure returns empty data
    // and leaves them untouched.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

private:
    Device() = delete;
};

} // namespace engine
