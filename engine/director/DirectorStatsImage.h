#pragma once

#include <cstddef>

namespace engine {

// The glyph image of the director's statistics labels: a PNG of 999 x 54
// 8-bit RGBA pixels whose 12 x 32 cells, left to right from the top-left
// corner, show the characters from '.' upward in character-code order.
// Drawn from a monospaced font when the engine is built.
extern const unsigned char kDirectorStatsPng[];
extern const std::size_t kDirectorStatsPngSize;

} // namespace engine
