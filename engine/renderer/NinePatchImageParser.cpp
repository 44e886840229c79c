#include "engine/renderer/NinePatchImageParser.h"

#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/EngineServices.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace engine {

namespace {

const std::string kNinePatchSuffix = ".9.png";

struct Span {
    int start = 0;
    int end = 0;
};

// Walks n pixels from byte offset `first`, `step` bytes apart, and reports
// where the alpha first turns from transparent to opaque (start) and back
// (end). The first pixel never counts as a change, so a mark that begins
// there has start 0. A mark that runs to the last pixel ends at n.
Span scanMarks(const unsigned char* data, size_t first, size_t step, int n) {
    Span span;
    if (n <= 0) {
        return span;
    }
    unsigned char prev = data[first + 3];
    for (int k = 0; k < n; ++k) {
        const unsigned char cur = data[first + static_cast<size_t>(k) * step + 3];
        if (cur != prev) {
            if (cur == 0) {
                span.end = k;
                return span;
            }
            span.start = k;
        }
        prev = cur;
    }
    if (prev != 0) {
        span.end = n;
    }
    return span;
}

bool isWholeNumberInRange(float v, float lo, float hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

} // namespace

bool NinePatchImageParser::isNinePatchImage(const std::string& path) {
    return path.size() > kNinePatchSuffix.size() &&
           path.compare(path.size() - kNinePatchSuffix.size(), kNinePatchSuffix.size(), kNinePatchSuffix) ==
               0;
}

NinePatchImageParser::NinePatchImageParser() = default;

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated)
    : _image(image), _imageFrame(frameRect), _isRotated(rotated) {}

NinePatchImageParser::~NinePatchImageParser() = default;

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& frameRect, bool rotated) {
    _image = image;
    _imageFrame = frameRect;
    _isRotated = rotated;
}

Rect NinePatchImageParser::parseCapInset() const {
    // The marks are read as the fourth byte of 4-byte pixels.
    if (!_image || !_image->getData() || _image->getRenderFormat() != Texture2D::PixelFormat::RGBA8888) {
        return Rect::ZERO;
    }
    const int imageWidth = _image->getWidth();
    const int imageHeight = _image->getHeight();
    if (imageWidth <= 0 || imageHeight <= 0 ||
        _image->getDataLen() < static_cast<ssize_t>(imageWidth) * imageHeight * 4) {
        return Rect::ZERO;
    }

    // The stored region: for a rotated frame it is frame height wide and
    // frame width high. It must lie wholly inside the image.
    const float w = _isRotated ? _imageFrame.size.height : _imageFrame.size.width;
    const float h = _isRotated ? _imageFrame.size.width : _imageFrame.size.height;
    if (!isWholeNumberInRange(_imageFrame.origin.x, 0.0f, static_cast<float>(imageWidth)) ||
        !isWholeNumberInRange(_imageFrame.origin.y, 0.0f, static_cast<float>(imageHeight)) ||
        !isWholeNumberInRange(w, 0.0f, static_cast<float>(imageWidth)) ||
        !isWholeNumberInRange(h, 0.0f, static_cast<float>(imageHeight))) {
        return Rect::ZERO;
    }
    const int x = static_cast<int>(_imageFrame.origin.x);
    const int y = static_cast<int>(_imageFrame.origin.y);
    const int regionWidth = static_cast<int>(w);
    const int regionHeight = static_cast<int>(h);
    if (regionWidth <= 0 || regionHeight <= 0 || x + regionWidth > imageWidth ||
        y + regionHeight > imageHeight) {
        return Rect::ZERO;
    }

    const unsigned char* data = _image->getData();
    const size_t row = static_cast<size_t>(imageWidth) * 4;
    const size_t first =
        (static_cast<size_t>(y) * static_cast<size_t>(imageWidth) + static_cast<size_t>(x)) * 4;

    Rect insets;
    if (!_isRotated) {
        const Span horizontal = scanMarks(data, first, 4, regionWidth);
        const Span vertical = scanMarks(data, first, row, regionHeight);
        insets = Rect(static_cast<float>(horizontal.start), static_cast<float>(vertical.start),
                      static_cast<float>(horizontal.end - horizontal.start),
                      static_cast<float>(vertical.end - vertical.start));
    } else {
        // Turned clockwise: the stored top row is the upright left column read
        // upward, and the stored right column is the upright top row.
        const Span alongTop = scanMarks(data, first, 4, regionWidth);
        const Span alongRight =
            scanMarks(data, first + static_cast<size_t>(regionWidth - 1) * 4, row, regionHeight);
        // A column without marks keeps the empty span at the origin.
        const float top = alongTop.end == 0 ? 0.0f : static_cast<float>(regionWidth - alongTop.end);
        insets = Rect(static_cast<float>(alongRight.start), top,
                      static_cast<float>(alongRight.end - alongRight.start),
                      static_cast<float>(alongTop.end - alongTop.start));
    }

    // The parser reads pictures without a director too: one pixel a point.
    const float factor = hasEngineServices() ? services().contentScale : 1.0f;
    return Rect(insets.origin.x / factor, insets.origin.y / factor, insets.size.width / factor,
                insets.size.height / factor);
}

} // namespace engine
