#include "engine/renderer/TextureCache.h"

#include <cstdio>

namespace engine {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() = default;

void TextureCache::waitForQuit() {}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    (void)key;
    return nullptr;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    (void)image;
    (void)key;
    return nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    (void)key;
}

void TextureCache::removeAllTextures() {}

std::string TextureCache::getCachedTextureInfo() const {
    char line[4096];
    std::snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n", 0L,
                  0UL, 0.0);
    return line;
}

} // namespace engine
