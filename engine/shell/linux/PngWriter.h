#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Encodes width x height RGBA 8888 pixels (rows from the top, 4 bytes a
// pixel, no padding) as a PNG file image. False for an empty or oversized
// image, a buffer smaller than the image, or an encoder failure.
bool encodePNG(const uint8_t* rgba, size_t size, int width, int height, std::vector<uint8_t>& png);

// Encodes as above and puts the file in place atomically.
bool writePNG(const std::string& path, const uint8_t* rgba, size_t size, int width, int height);

} // namespace engine
