#pragma once

#include "engine/text/Font.h"

#include <string>

namespace engine {

// What a TrueType label asks of its font: the file, the size and the style.
// Labels own one and hand it to the atlas cache; widgets change the font by
// editing a label's configuration and setting it back.
struct TTFConfig {
    TTFConfig(const std::string& filePath = "", float size = 12.0f,
              GlyphCollection glyphCollection = GlyphCollectionDynamic, const char* customGlyphCollection = nullptr,
              bool useDistanceField = false, int outline = 0, bool useItalics = false, bool useBold = false,
              bool useUnderline = false, bool useStrikethrough = false)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphCollection),
          customGlyphs(customGlyphCollection ? customGlyphCollection : ""), distanceFieldEnabled(useDistanceField),
          outlineSize(outline), italics(useItalics), bold(useBold), underline(useUnderline),
          strikethrough(useStrikethrough) {}

    std::string fontFilePath;
    // In points.
    float fontSize;
    GlyphCollection glyphs;
    // The characters of GlyphCollectionCustom, as UTF-8.
    std::string customGlyphs;
    bool distanceFieldEnabled;
    // In pixels; above 0 the glyphs carry an outline and no distance field.
    int outlineSize;
    bool italics;
    bool bold;
    bool underline;
    bool strikethrough;
};

} // namespace engine
