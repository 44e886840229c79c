/*
 * Small scene helpers: one gathers a node's matching children into a vector, the others turn
 * base64 text into sprites. Both sprite paths decode the text into an Image, make a texture from
 * it and release the image, so only the texture outlives the call. They differ in who keeps that
 * texture: the cache under the caller's key, or the sprite alone.
 */
#include "engine/scene/SceneUtils.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/Base64.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {
namespace utils {

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

namespace {

// The image encoded in text, or null (the caller releases it).
Image* decodeBase64Image(const char* text) {
    if (!text) {
        return nullptr;
    }
    const size_t length = strlen(text);
    // The decoder takes an unsigned int, so a longer text would lose its upper bits in the cast
    // below.
    if (length > UINT_MAX) {
        return nullptr;
    }
    unsigned char* decoded = nullptr;
    const int decodedLength = Base64Utils::decode(reinterpret_cast<const unsigned char*>(text),
                                                  static_cast<unsigned int>(length), &decoded);

    Image* image = new (std::nothrow) Image();
    const bool ok = image && image->initWithImageData(decoded, decodedLength);
    // Freed on success and failure alike; free also accepts the null that decoded starts with.
    free(decoded);
    if (!ok) {
        if (image) {
            image->release();
        }
        return nullptr;
    }
    return image;
}

} // namespace

Sprite* createSpriteFromBase64Cached(const char* base64Text, const char* key) {
    TextureCache* cache = startedEngineServices().textureCache;
    if (!cache || !key) {
        return nullptr;
    }
    // On a hit base64Text is never looked at.
    Texture2D* texture = cache->getTextureForKey(key);
    if (!texture) {
        Image* image = decodeBase64Image(base64Text);
        if (!image) {
            return nullptr;
        }
        texture = cache->addImage(image, key);
        image->release();
    }
    if (!texture) {
        // The image decoded but no texture could be made from it (too large for GL).
        return nullptr;
    }
    return Sprite::createWithTexture(texture);
}

Sprite* createSpriteFromBase64(const char* base64Text) {
    Image* image = decodeBase64Image(base64Text);
    if (!image) {
        return nullptr;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    const bool ok = texture && texture->initWithImage(image);
    image->release();
    if (!ok) {
        if (texture) {
            texture->release();
        }
        return nullptr;
    }
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    // Drops the creating reference: a sprite that was made has retained the texture in setTexture,
    // and without one this frees it.
    texture->release();
    return sprite;
}

} // namespace utils
} // namespace engine
