/*
 * Sets up a ready-made explosion on top of the general particle system, with a texture drawn in
 * code. Both create functions end in initWithTotalParticles, which lets the base class prepare
 * itself and then overwrites its settings. getDefaultTexture looks in the texture cache first and
 * only on a miss computes the pixels, packs them as PNG and hands the decoded image to the cache.
 */
#include "engine/particles/ParticleExamples.h"

#include "engine/platform/Image.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace engine {

namespace {

constexpr const char* kFireTextureKey = "/__firePngData";
constexpr int kFireSize = 32;

// A 32 x 32 PNG, white in every pixel; alpha 255 at pixel (15, 15) falling
// off linearly to 0 at 15 pixels from it.
std::vector<uint8_t> firePng() {
    std::vector<uint8_t> pixels(kFireSize * kFireSize * 4);
    for (int y = 0; y < kFireSize; ++y) {
        for (int x = 0; x < kFireSize; ++x) {
            const float distance = std::hypot(static_cast<float>(x - 15), static_cast<float>(y - 15));
            // Three pixels right and four down from the centre the distance is 5, so alpha is 1 -
            // 5/15 and is stored as 170. The corners lie beyond 15 pixels and are held at 0.
            const float alpha = std::max(0.0f, 1.0f - distance / 15.0f);
            uint8_t* pixel = &pixels[static_cast<size_t>((y * kFireSize + x) * 4)];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    std::vector<uint8_t> png;
    if (!encodePNG(pixels.data(), pixels.size(), kFireSize, kFireSize, png)) {
        png.clear();
    }
    return png;
}

} // namespace

Texture2D* ParticleExplosion::getDefaultTexture() {
    TextureCache* cache = services().textureCache;
    if (Texture2D* texture = cache->getTextureForKey(kFireTextureKey)) {
        return texture;
    }
    const std::vector<uint8_t> png = firePng();
    auto* image = new (std::nothrow) Image();
    if (!image) {
        return nullptr;
    }
    Texture2D* texture = nullptr;
    // An empty vector means that the encoding failed; the texture then stays null.
    if (!png.empty() && image->initWithImageData(png.data(), static_cast<ssize_t>(png.size()))) {
        texture = cache->addImage(image, kFireTextureKey);
    }
    // Gives up the reference from new, whether or not a texture came of it.
    image->release();
    return texture;
}

ParticleExplosion* ParticleExplosion::create() {
    auto* explosion = new (std::nothrow) ParticleExplosion();
    if (explosion && explosion->init()) {
        explosion->autorelease();
        return explosion;
    }
    delete explosion;
    return nullptr;
}

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int numberOfParticles) {
    auto* explosion = new (std::nothrow) ParticleExplosion();
    if (explosion && explosion->initWithTotalParticles(numberOfParticles)) {
        explosion->autorelease();
        return explosion;
    }
    delete explosion;
    return nullptr;
}

bool ParticleExplosion::init() {
    return initWithTotalParticles(700);
}

bool ParticleExplosion::initWithTotalParticles(int numberOfParticles) {
    // Has to come first: the settings below would otherwise be overwritten, and the emission rate
    // needs _totalParticles.
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    _duration = 0.1f;

    _emitterMode = Mode::GRAVITY;
    _modeA.gravity = Vec2::ZERO;
    _modeA.speed = 70.0f;
    _modeA.speedVar = 40.0f;
    _modeA.radialAccel = 0.0f;
    _modeA.radialAccelVar = 0.0f;
    _modeA.tangentialAccel = 0.0f;
    _modeA.tangentialAccelVar = 0.0f;

    _angle = 90.0f;
    // A spread of 360 degrees to either side of 90 covers the circle twice, so no direction is
    // favoured.
    _angleVar = 360.0f;

    const Size& winSize = services().winSize;
    setPosition(winSize.width / 2.0f, winSize.height / 2.0f);
    _posVar = Vec2::ZERO;

    _life = 5.0f;
    _lifeVar = 2.0f;

    _startSize = 15.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;

    // 700 particles over 0.1 s make 7000 a second, enough to use up the pool within the duration.
    // With no particles the rate is 0 and update emits none.
    _emissionRate = static_cast<float>(_totalParticles) / _duration;

    // Red varies from 0.2 to 1.2 and is clamped to 1 at birth. Alpha has no variance at either
    // end, so each particle starts opaque and fades out completely.
    _startColor = Color4F(0.7f, 0.1f, 0.2f, 1.0f);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    _endColor = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    _endColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);

    if (Texture2D* texture = getDefaultTexture()) {
        setTexture(texture);
    }
    // Comes after setTexture because it chooses the blend function by whether the texture has
    // premultiplied alpha. Without a texture the premultiplied one is taken.
    setBlendAdditive(false);
    return true;
}

} // namespace engine
