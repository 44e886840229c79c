#pragma once

namespace engine {

// Font atlases shared by every label of the same font, size and style.
class FontAtlasCache {
public:
    // Drops every cached atlas.
    static void purgeCachedData();
};

} // namespace engine
