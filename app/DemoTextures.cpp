/*
 * Makes small textures in code, without image files. A paint function gives the colour of each
 * pixel, makeTexture() collects the bytes and hands them to a Texture2D, and the white and tile
 * textures are two such paint functions. Results are autoreleased, so a caller that keeps one must
 * retain it, and null means failure.
 */
#include "app/DemoTextures.h"

#include "engine/renderer/Texture2D.h"

#include <cmath>
#include <new>
#include <vector>

namespace demo {

using namespace engine;

// Calls paint row by row, x running fastest, with x below width and y below height. Sides outside
// 1 to 1024 give null before anything is allocated, which caps the buffer at 4 MiB.
Texture2D* makeTexture(int width, int height, const std::function<Color4B(int x, int y)>& paint) {
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) {
        return nullptr;
    }
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color4B c = paint(x, y);
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return nullptr;
    }
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                               Texture2D::PixelFormat::RGBA8888, width, height,
                               Size(static_cast<float>(width), static_cast<float>(height)))) {
        // The new texture still holds its first reference here, so release() frees it.
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D* makeWhiteTexture() {
    return makeTexture(2, 2, [](int, int) { return Color4B(255, 255, 255, 255); });
}

Texture2D* makeTileTexture() {
    constexpr int kSize = 32;
    return makeTexture(kSize, kSize, [](int x, int y) {
        // Distance outside a square of side 20 centred in the tile: a
        // rounded square of corner radius 6 with a 3-pixel rim.
        const float cx = std::fabs(x + 0.5f - kSize / 2.0f);
        const float cy = std::fabs(y + 0.5f - kSize / 2.0f);
        const float dx = std::fmax(cx - 10.0f, 0.0f);
        const float dy = std::fmax(cy - 10.0f, 0.0f);
        // Pixel (0, 0) has cx and cy 15.5, so dx and dy are 5.5 and the distance is about 7.8:
        // transparent. In the middle row, x = 0 gives 5.5 and x = 2 gives 3.5, both rim; x = 3
        // gives 2.5, body.
        const float outside = std::sqrt(dx * dx + dy * dy);
        if (outside > 6.0f) {
            return Color4B(0, 0, 0, 0);
        }
        if (outside > 3.0f) {
            return Color4B(236, 255, 250, 255);
        }
        return kTileBody;
    });
}

} // namespace demo
