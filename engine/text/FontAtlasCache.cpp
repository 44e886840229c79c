/*
 * Shares atlases through one table keyed by text that spells out the font source and its settings.
 * Each getter builds such a key and hands lookup a function that creates the font and its atlas
 * only when the key is new. Releasing searches the same table by pointer, and a purge empties it
 * before touching the atlases, because labels may ask for new ones meanwhile.
 */
#include "engine/text/FontAtlasCache.h"

#include "engine/renderer/ResetHooks.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontCharMap.h"
#include "engine/text/FontFNT.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/TTFConfig.h"

#include <unordered_map>
#include <vector>

namespace engine {

namespace {

using AtlasTable = std::unordered_map<std::string, FontAtlas*>;

AtlasTable& atlasMap() {
    // Allocated once and never deleted, so the table stays usable while other static objects are
    // destroyed at exit.
    static AtlasTable* table = [] {
        auto* made = new AtlasTable();
        made->max_load_factor(1.0f);
        return made;
    }();
    return *table;
}

// The cached atlas of `key`, or the one `make` builds for it (stored with the
// table's reference); null when it cannot be built.
template <class Make> FontAtlas* lookup(const std::string& key, Make make) {
    AtlasTable& table = atlasMap();
    auto it = table.find(key);
    if (it != table.end()) {
        return it->second;
    }
    FontAtlas* atlas = make();
    // A failure is not stored, so the next request for the key tries again.
    if (atlas) {
        table.emplace(key, atlas);
    }
    return atlas;
}

// A font's atlas, or null without a font.
template <class F> FontAtlas* atlasOf(F* font) {
    return font ? font->createFontAtlas() : nullptr;
}

std::string& standIn() {
    static std::string* file = new std::string();
    return *file;
}

FontAtlas* trueTypeAtlas(const TTFConfig& config, const std::string& fontPath) {
    const std::string realFontFilename = FileUtils::getInstance()->getNewFilename(fontPath);
    // An outline turns the distance field off before the key is made. Size 24 with outline 2
    // therefore gives "24.00 2 " plus the file name whether or not a distance field was asked for;
    // without an outline the field gives "df 24.00 0 ".
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    const std::string key =
        StringUtils::format(useDistanceField ? "df %.2f %d " : "%.2f %d ", static_cast<double>(config.fontSize),
                            config.outlineSize) +
        realFontFilename;
    return lookup(key, [&] {
        return atlasOf(FontFreeType::create(realFontFilename, config.fontSize, config.glyphs,
                                            config.customGlyphs.c_str(), useDistanceField,
                                            static_cast<float>(config.outlineSize)));
    });
}

// The director's reset frees what this class caches.
const bool kResetHookAdded = addDirectorResetHook(kResetOrderFontAtlases, &FontAtlasCache::purgeCachedData);

} // namespace

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig* config, const std::string& fontPath) {
    if (!config) {
        return nullptr;
    }
    if (!standIn().empty() && standIn() != fontPath) {
        if (FontAtlas* atlas = trueTypeAtlas(*config, standIn())) {
            return atlas;
        }
    }
    return trueTypeAtlas(*config, fontPath);
}

void FontAtlasCache::setStandInFont(const std::string& fontFile) { standIn() = fontFile; }

const std::string& FontAtlasCache::getStandInFont() { return standIn(); }

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    const std::string realFontFilename = FileUtils::getInstance()->getNewFilename(fontFileName);
    // An offset of (1.5, 0) puts "1.50 0.00 " before the file name, so each offset, to two
    // decimals, has its own atlas.
    const std::string key = StringUtils::format("%.2f %.2f ", static_cast<double>(imageOffset.x),
                                                static_cast<double>(imageOffset.y)) +
                            realFontFilename;
    return lookup(key, [&] { return atlasOf(FontFNT::create(realFontFilename, imageOffset)); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    return lookup(plistFile, [&] { return atlasOf(FontCharMap::create(plistFile)); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap) {
    if (!texture) {
        return nullptr;
    }
    // Texture name 7 with 16 by 16 cells starting at 48 gives "name:7_16_16_48".
    const std::string key =
        StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return lookup(key, [&] { return atlasOf(FontCharMap::create(texture, itemWidth, itemHeight, startCharMap)); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    const std::string key = StringUtils::format("%d %d %d ", itemWidth, itemHeight, startCharMap) + charMapFile;
    return lookup(key, [&] { return atlasOf(FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap)); });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas) {
        return false;
    }
    AtlasTable& table = atlasMap();
    // The search goes by pointer because the caller does not pass the key.
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->second == atlas) {
            // Only the table's reference left: forget the entry before it dies.
            if (atlas->getReferenceCount() == 1) {
                // Left in place, the entry would point to a destroyed atlas after the release.
                // With one user besides the table the count is 2, so the entry stays and later
                // lookups find it. The iterator is invalid after the erase, hence the return
                // straight after.
                table.erase(it);
            }
            atlas->release();
            return true;
        }
    }
    // Reached by users that kept an atlas through a purge: it is no longer listed, but their
    // reference still has to go.
    atlas->release();
    return false;
}

void FontAtlasCache::purgeCachedData() {
    // The table starts empty, so that labels rebuilding during the purge get
    // fresh atlases and the table lists those.
    AtlasTable purged;
    // The loop walks this local table, so lookups and releases made by listeners change only the
    // shared one and cannot upset the iteration.
    purged.swap(atlasMap());
    for (auto& entry : purged) {
        FontAtlas* atlas = entry.second;
        if (atlas->getReferenceCount() != 1) {
            // Labels still draw from it; the table's reference keeps it alive
            // while they let go.
            atlas->purgeTexturesAtlas();
        }
        // With two users the count starts at 3. If both let go during the purge, this release
        // destroys the atlas; otherwise it lives on unlisted until the last user releases it.
        atlas->release();
    }
}

} // namespace engine
