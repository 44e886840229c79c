#pragma once

// What the X server in DISPLAY shows: a rectangle of the root window read
// with XGetImage over a connection of the caller's own, as RGBA 8888 with
// rows from the top and alpha 255.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// False, with a reason, when the server cannot be reached or the rectangle
// is not on its screen. (Xlib's names clash with the tests' own, so it is
// kept to ScreenCapture.cpp.)
bool captureScreen(int x, int y, int width, int height, ScreenImage* image, std::string* why);

// How a window's picture (`shown`, of the window's size) matches a frame
// (`frame`, read back off screen) that the window shows scaled to fit it:
// centred, aspect kept, black bars beside it. At the frame's own size every
// pixel is compared; scaled, only pixels whose neighbourhood in the frame is
// one colour (filtering blends colours at edges), and the bars must be black.
struct ShownFrameMatch {
    size_t compared = 0;
    size_t differing = 0;
    std::string firstDifference;
};

inline ShownFrameMatch matchShownFrame(const ScreenImage& shown, const ScreenImage& frame, int tolerance) {
    ShownFrameMatch match;
    if (shown.width <= 0 || shown.height <= 0 || frame.width <= 0 || frame.height <= 0) {
        return match;
    }
    const double scale = std::min(static_cast<double>(shown.width) / frame.width,
                                  static_cast<double>(shown.height) / frame.height);
    const int drawnWidth = std::max(1, static_cast<int>(frame.width * scale + 0.5));
    const int drawnHeight = std::max(1, static_cast<int>(frame.height * scale + 0.5));
    const int left = (shown.width - drawnWidth) / 2;
    // The bars are split from the bottom up, as GL places the picture.
    const int top = shown.height - (shown.height - drawnHeight) / 2 - drawnHeight;
    const bool sameSize = shown.width == frame.width && shown.height == frame.height;
    const int reach = sameSize ? 0 : static_cast<int>(std::ceil(1.0 / scale)) + 1;
    static const uint8_t kBlack[4] = {0, 0, 0, 255};

    auto near = [tolerance](const uint8_t* a, const uint8_t* b) {
        return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
               std::abs(a[2] - b[2]) <= tolerance;
    };
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const uint8_t* seen = shown.pixel(x, y);
            const uint8_t* expected = kBlack;
            if (x >= left && x < left + drawnWidth && y >= top && y < top + drawnHeight) {
                const int fx = std::min(frame.width - 1, static_cast<int>((x - left + 0.5) / scale));
                const int fy = std::min(frame.height - 1, static_cast<int>((y - top + 0.5) / scale));
                expected = frame.pixel(fx, fy);
                bool uniform = true;
                for (int dy = -reach; dy <= reach && uniform; ++dy) {
                    for (int dx = -reach; dx <= reach && uniform; ++dx) {
                        const int nx = std::clamp(fx + dx, 0, frame.width - 1);
                        const int ny = std::clamp(fy + dy, 0, frame.height - 1);
                        uniform = near(frame.pixel(nx, ny), expected);
                    }
                }
                if (!uniform) {
                    continue;
                }
            }
            ++match.compared;
            if (!near(seen, expected)) {
                if (match.differing++ == 0) {
                    std::ostringstream text;
                    text << "window pixel (" << x << ", " << y << ") is (" << int(seen[0]) << ", " << int(seen[1])
                         << ", " << int(seen[2]) << "), expected (" << int(expected[0]) << ", "
                         << int(expected[1]) << ", " << int(expected[2]) << ")";
                    match.firstDifference = text.str();
                }
            }
        }
    }
    return match;
}

} // namespace testsupport
