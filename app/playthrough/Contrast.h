#pragma once

// What the pixels of a drawn screen say of one number: how much of its ink
// shows, and how well its fill stands out from what lies under it, as the
// contrast ratio of two colours' relative luminance in sRGB (1, the same, to
// 21, black on white). Works on pixels alone, read back from three pictures
// of the same moment (see SightCheck.h):
//   whole   - the screen as the child sees it;
//   behind  - the same with the numbers hidden: what lies under them;
//   over    - `behind` with the numbers drawn over it last: each number as it
//             would show were nothing drawn over it.
// Where `over` and `behind` differ, the number inks the pixel. An inked pixel
// where `whole` shows `behind` has something opaque drawn over it: hidden.
//
// Depends on: nothing but the standard library.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace playthrough {

// The least contrast a number's fill must have with what lies under it.
constexpr double kLeastContrast = 3.0;

double relativeLuminance(uint8_t red, uint8_t green, uint8_t blue);
// Of two RGB(A) pixels.
double contrastRatio(const uint8_t* a, const uint8_t* b);

// A rectangle of a picture: window pixels from the bottom left, RGBA rows
// from the bottom (as GL reads them).
struct Patch {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool holds(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    // The pixel at window coordinates the patch holds.
    const uint8_t* at(int px, int py) const {
        return rgba.data() + (static_cast<size_t>(py - y) * static_cast<size_t>(width) + static_cast<size_t>(px - x)) * 4;
    }
};

// The colour a number's fill is drawn in, and how opaque (0 to 1).
struct InkColour {
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    float opacity = 1.0f;
};

// A box of window pixels, from the bottom left, ends excluded.
struct PixelBox {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
    bool empty() const { return right <= left || top <= bottom; }
    bool holds(int px, int py) const { return px >= left && py >= bottom && px < right && py < top; }
};

struct InkReading {
    int inked = 0;       // pixels the number inks (over its boxes)
    int hidden = 0;      // of those, the ones something opaque is drawn over
    int fill = 0;        // inked pixels of its fill that show, where the contrast is read
    double contrast = 0; // the median ratio over those (0 without any)
    // Where the hidden pixels lie (empty when none are).
    PixelBox hiddenBox;
    double hiddenShare() const { return inked > 0 ? static_cast<double>(hidden) / inked : 0.0; }
};

// Reads the number's pixels inside its boxes (the parts of the three
// patches they hold), leaving out those in `others` (the boxes of the other
// numbers, whose ink `over` holds too); a fill with opacity 0 reads no
// contrast (a picture, whose ink is its own art, not a text colour).
InkReading readInk(const std::vector<PixelBox>& boxes, const std::vector<PixelBox>& others, const Patch& whole,
                   const Patch& behind, const Patch& over, const InkColour& fill);

} // namespace playthrough
