/*
 * Reads a rectangle of the root window in one request, then splits every pixel into channels by
 * the colour masks that come with the picture. Each return after a successful connection closes it
 * first. A failure sets the reason and leaves the caller's image untouched.
 */
#include "tests/support/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

namespace {

// The 8-bit value of the channel under mask in pixel.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    // With no bit set, the loop below would never find one and would shift past the width of the
    // type.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0) {
        ++shift;
    }
    const unsigned long bits = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    // Stretches the field's full range to 0..255, rounding down: mask 0xF800 gives shift 11 and
    // bits 31, so a field of 16 becomes 16 * 255 / 31 = 131.
    return static_cast<uint8_t>(value * 255ul / bits);
}

} // namespace

bool captureScreen(int x, int y, int width, int height, ScreenImage* image, std::string* why) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *why = "cannot connect to the X server";
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    // Checked before XGetImage, since a rectangle beyond the screen raises an X error, and Xlib's
    // default handler ends the process.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > attributes.width ||
        y + height > attributes.height) {
        *why = "the rectangle is not on the screen";
        XCloseDisplay(display);
        return false;
    }
    XImage* picture = XGetImage(display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                AllPlanes, ZPixmap);
    if (!picture) {
        *why = "XGetImage failed";
        XCloseDisplay(display);
        return false;
    }
    image->width = width;
    image->height = height;
    image->rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long value = XGetPixel(picture, column, row);
            uint8_t* out = image->rgba.data() + (static_cast<size_t>(row) * width + column) * 4;
            out[0] = channel(value, picture->red_mask);
            out[1] = channel(value, picture->green_mask);
            out[2] = channel(value, picture->blue_mask);
            out[3] = 255;
        }
    }
    XDestroyImage(picture);
    XCloseDisplay(display);
    return true;
}

} // namespace testsupport
