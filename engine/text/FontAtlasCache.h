#pragma once

#include "engine/math/Vec2.h"

#include <string>

namespace engine {

class FontAtlas;
class Texture2D;
struct TTFConfig;

// Glyph atlases shared by every label of the same font, size and style: one
// atlas per TrueType file, size, outline and distance-field setting, per
// bitmap font and offset, and per character map.
//
// The table holds one reference to each atlas it lists. Every lookup returns
// the atlas without a new reference: a caller that keeps it retains it and
// gives that reference back through releaseFontAtlas. An atlas dies once its
// users have given it back and a purge has dropped the table's reference.
class FontAtlasCache {
public:
    // Null when the font file cannot be opened. Distance fields are used only
    // without an outline. While a stand-in font is set, the atlas is the
    // stand-in's (the named file's only when the stand-in cannot be opened).
    static FontAtlas* getFontAtlasTTF(const TTFConfig* config, const std::string& fontPath);

    // A font file that answers every TrueType request in place of the file
    // the request names, whatever label or widget makes it: the game sets
    // the font of a language whose letters its other faces lack. Empty (the
    // start) answers each request with its own file. Labels made before a
    // change keep their atlases until their font is set again.
    static void setStandInFont(const std::string& fontFile);
    static const std::string& getStandInFont();
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // Gives back a reference taken on an atlas. False for null or an atlas
    // the table no longer lists (the reference is given back all the same).
    static bool releaseFontAtlas(FontAtlas* atlas);

    // Drops the table's reference to every atlas. TrueType atlases that are
    // still in use are reset first and announce it, so that their labels
    // build fresh ones (which the table then lists).
    static void purgeCachedData();
};

} // namespace engine
