#pragma once

// For tests that look at what a window of the engine shows: the display to
// open, the window's picture as the X server has it, and its comparison with
// the frame read back off screen; and where on the screen a person points at
// a point of the window's view.

#include "engine/shell/GLView.h"
#include "engine/shell/linux/EngEGLView.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/TestDisplay.h"

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <string>

// Opens the test's display, or skips the test when Xvfb is not installed,
// or fails it.
#define OPEN_TEST_DISPLAY(display)                                                                           \
    do {                                                                                                     \
        std::string why_;                                                                                    \
        if (!(display).open(&why_)) {                                                                        \
            if (why_ == testsupport::TestDisplay::kNoXvfb) {                                                 \
                GTEST_SKIP() << why_;                                                                        \
            }                                                                                                \
            FAIL() << why_;                                                                                  \
        }                                                                                                    \
    } while (0)

namespace testsupport {

// What the X server shows of the window's frame buffer. Reading the
// window's position waits for the server's answer on the window's own
// connection, so every frame swapped before has reached the server.
inline bool captureWindow(engine::EngEGLView* surface, ScreenImage* shown, std::string* why) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    glfwGetWindowPos(surface->window(), &x, &y);
    glfwGetFramebufferSize(surface->window(), &width, &height);
    return captureScreen(x, y, width, height, shown, why);
}

// The screen pixel where a person points at a design point (origin at the
// bottom left) of a window's GL view: into the frame's pixels through the
// design resolution, then through the window's centred fit onto the screen.
inline void screenPointOf(const engine::GLView* view, engine::EngEGLView* surface, const engine::Vec2& point,
                          int* x, int* y) {
    const engine::Rect& port = view->getViewPortRect();
    const double frameX = point.x * view->getScaleX() + port.origin.x;
    const double frameY = (view->getDesignResolutionSize().height - point.y) * view->getScaleY() + port.origin.y;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    glfwGetWindowPos(surface->window(), &left, &top);
    glfwGetWindowSize(surface->window(), &width, &height);
    const double scale = std::min(static_cast<double>(width) / surface->getWidth(),
                                  static_cast<double>(height) / surface->getHeight());
    *x = left + static_cast<int>(std::lround((width - surface->getWidth() * scale) * 0.5 + frameX * scale));
    *y = top + static_cast<int>(std::lround((height - surface->getHeight() * scale) * 0.5 + frameY * scale));
}

// The window's picture shows the frame (see matchShownFrame), comparing at
// least comparedShare of the picture's pixels.
inline void expectWindowShows(const ScreenImage& shown, const ScreenImage& frame, double comparedShare) {
    const ShownFrameMatch match = matchShownFrame(shown, frame, 2);
    EXPECT_EQ(match.differing, 0u) << match.firstDifference << " (" << match.differing << " of "
                                   << match.compared << " pixels differ)";
    EXPECT_GE(match.compared, static_cast<size_t>(comparedShare * shown.width * shown.height));
}

} // namespace testsupport
