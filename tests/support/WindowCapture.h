#pragma once

// For tests that look at what a window of the engine shows: the display to
// open, the window's picture as the X server has it, and its comparison with
// the frame read back off screen.

#include "engine/shell/linux/EngEGLView.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/TestDisplay.h"

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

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

// The window's picture shows the frame (see matchShownFrame), comparing at
// least comparedShare of the picture's pixels.
inline void expectWindowShows(const ScreenImage& shown, const ScreenImage& frame, double comparedShare) {
    const ShownFrameMatch match = matchShownFrame(shown, frame, 2);
    EXPECT_EQ(match.differing, 0u) << match.firstDifference << " (" << match.differing << " of "
                                   << match.compared << " pixels differ)";
    EXPECT_GE(match.compared, static_cast<size_t>(comparedShare * shown.width * shown.height));
}

} // namespace testsupport
