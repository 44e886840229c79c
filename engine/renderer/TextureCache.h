#pragma once

#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class Image;
class Texture2D;

// Shared textures under a key (normally the file's full path). The director
// owns the one cache; before releasing it, it stops the cache's loader thread.
//
// Textures are not built yet: the cache keeps nothing and finds nothing.
class TextureCache : public Ref {
public:
    TextureCache();
    ~TextureCache() override;

    // Stops and joins the loader thread.
    void waitForQuit();

    Texture2D* getTextureForKey(const std::string& key) const;
    // The texture cached under key, or a new one made from the image and
    // cached there; null when no texture can be made. The caller keeps its
    // own reference to the image.
    Texture2D* addImage(Image* image, const std::string& key);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // One line per cached texture, then a total line.
    std::string getCachedTextureInfo() const;
};

} // namespace engine
