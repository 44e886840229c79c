#pragma once

#include "engine/foundation/Types.h"

#include <functional>

namespace engine {
class Texture2D;
}

namespace demo {

// Textures the demo paints in code, so the render-command part of the scene
// needs no file. Each is autoreleased; null when GL refuses the upload.
// Pixels are straight (not premultiplied) RGBA, rows from the top.
engine::Texture2D* makeTexture(int width, int height,
                               const std::function<engine::Color4B(int x, int y)>& paint);

// A 2 x 2 opaque white texture: drawing with it shows the vertex colours.
engine::Texture2D* makeWhiteTexture();

// A 32 x 32 rounded tile: kTileBody inside, a lighter rim, transparent corners.
engine::Texture2D* makeTileTexture();

// The colour at the middle of the tile texture.
constexpr engine::Color4B kTileBody{32, 178, 170, 255};

} // namespace demo
