#pragma once

#include "engine/platform/Image.h"
#include "engine/platform/PixelFormat.h"

#include <string>

namespace engine {

// The six faces of a cube-map texture are loaded one by one with
// loadCubeFaceImage, then handed over for upload with getCubeFacePixels.

// Loads and decodes the image of one face. Returns a new image holding one
// reference (not autoreleased; the caller releases it), or null when the name
// resolves to no file or the file does not decode: a cube with a broken face
// is no cube.
Image* loadCubeFaceImage(const std::string& path);

// The bytes to upload for a face and, in `format`, how to read them:
// AUTO for 4 bytes per pixel (R, G, B, A), RGB888 for 3 bytes per pixel.
// RGBA8888 and RGB888 images hand over their own data. Other uncompressed
// formats are converted into a new RGBA buffer (reported AUTO) that the
// caller frees with delete[]. Compressed images, and images without pixels,
// give null with format NONE: a face needs plain pixels.
unsigned char* getCubeFacePixels(Image* image, PixelFormat& format);

} // namespace engine
