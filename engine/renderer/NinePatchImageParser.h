#pragma once

#include "engine/math/Geometry.h"

#include <string>

namespace engine {

class Image;

// Reads the nine-slice marks of a ".9.png" picture: a one-pixel border in
// which opaque pixels along the top edge mark the horizontally stretchable
// span and opaque pixels along the left edge the vertically stretchable one.
// The image must hold 4 bytes per pixel (alpha last), rows from the top.
class NinePatchImageParser {
public:
    // True when the name is longer than ".9.png" and ends with it (case matters).
    static bool isNinePatchImage(const std::string& path);

    NinePatchImageParser();
    // The frame is the region (in pixels) that holds the picture with its
    // border; for a rotated frame its size is that of the upright picture.
    NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated);
    virtual ~NinePatchImageParser();

    void setSpriteFrameInfo(Image* image, const Rect& frameRect, bool rotated);

    // The stretchable centre in points, relative to the frame's corner in the
    // upright picture. An image without marks, or a frame that does not lie
    // inside the image, gives the zero rectangle.
    Rect parseCapInset() const;

private:
    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

} // namespace engine
