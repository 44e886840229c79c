#pragma once

#include "engine/math/Geometry.h"
#include "engine/text/Font.h"

#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace engine {

// A TrueType (or OpenType) face drawn through FreeType, at one size, plain,
// outlined or as distance fields. The bytes of a font file are read once and
// shared by every size and style of that file.
class FontFreeType : public Font {
public:
    // Distance maps add this many pixels on each side of a glyph.
    static constexpr int DistanceMapSpread = 3;

    // Character-map encodings (FreeType's four-letter tags).
    static constexpr uint32_t kEncodingNone = 0;
    static constexpr uint32_t kEncodingUnicode = 0x756E6963;   // 'unic'
    static constexpr uint32_t kEncodingGB2312 = 0x67622020;    // 'gb  '
    static constexpr uint32_t kEncodingAppleRoman = 0x61726D6E; // 'armn'

    // A font opened at fontSize points (times the content scale factor), or
    // null when the file is missing, is no font FreeType reads, has no usable
    // character map or cannot take the size. An outline above 0 (pixels)
    // makes outlined glyphs and turns distance fields off.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled, float outline);

    // Releases the FreeType library and the cached font bytes; the next font
    // starts them again.
    static void shutdownFreeType();

    // The 8-bit distance map of an 8-bit coverage bitmap: (width + 6) x
    // (height + 6) bytes, 128 on the edge, 16 levels per pixel, the glyph's
    // columns moved right by 3 and its rows kept (the spare rows lie below).
    // Null for an empty or oversized bitmap. Free it with delete[].
    static unsigned char* makeDistanceMap(const unsigned char* img, int width, int height);

    FontAtlas* createFontAtlas() override;
    // Entry i + 1 is the kerning between letters i and i + 1; entry 0 is 0.
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override { return _lineHeight; }
    int getFontAscender() const;
    // Whether the face has a glyph of its own for the character code (in the
    // face's encoding, as getGlyphBitmap takes it). A code without one is
    // drawn as the face's placeholder glyph, often an empty one.
    bool hasGlyph(uint32_t charCode) const;

    // Renders one glyph. Returns its bitmap (8-bit coverage, or two bytes per
    // pixel, outline then glyph, when the font has an outline) with its size
    // in pixels, the glyph rectangle (bearing x, minus bearing y, width,
    // height) and the advance; null, an empty rectangle and advance 0 when the
    // glyph cannot be loaded. A plain bitmap belongs to the font and lasts
    // until the next glyph; an outlined one belongs to the caller, who hands
    // it to renderCharAt or releaseGlyphBitmap.
    unsigned char* getGlyphBitmap(uint32_t charCode, int& outWidth, int& outHeight, Rect& outRect,
                                  int& xAdvance);
    // Frees a bitmap from getGlyphBitmap that renderCharAt does not take.
    void releaseGlyphBitmap(unsigned char* bitmap) const;

    // Copies a glyph bitmap into a 512 x 512 page (one or two bytes per pixel
    // as the font's glyphs) with its top-left corner at (posX, posY): the
    // distance map when the font uses distance fields. Rows and columns that
    // fall outside the page are left out. Takes the bitmap when it belongs to
    // the caller.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, int bitmapWidth,
                      int bitmapHeight);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // In pixels (the requested outline times the content scale factor).
    float getOutlineSize() const { return _outlineSize; }
    uint32_t getEncoding() const { return _encoding; }
    const std::string& getFontName() const { return _fontName; }

protected:
    FontFreeType(bool distanceFieldEnabled, float outline);
    ~FontFreeType() override;

    bool createFontObject(const std::string& fontName, float fontSize);
    int getHorizontalKerningForChars(uint32_t firstChar, uint32_t secondChar) const;

private:
    friend class FontAtlas;

    // A stroked outline's box, 26.6 fixed point.
    struct OutlineBox {
        long xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    };
    unsigned char* getGlyphBitmapWithOutline(uint32_t charCode, OutlineBox& outBox);
    void blendOutline(unsigned char*& bitmap, int& outWidth, int& outHeight, Rect& outRect, int& xAdvance,
                      uint32_t charCode);
    // The atlas made by createFontAtlas dies before the font: forget it.
    void forgetAtlas(FontAtlas* atlas);

    FT_FaceRec_* _face = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    uint32_t _encoding = kEncodingUnicode;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;
    GlyphCollection _usedGlyphs = GlyphCollectionLatin1;
    std::string _customGlyphs;
    // Glyph bitmaps FreeType gives in another layout, converted to 8 bits.
    std::vector<unsigned char> _convertedBitmap;
    // The FreeType library's start count when this font took its face and its
    // share of the font bytes; after a shutdown they are no longer its own.
    unsigned int _libraryGeneration = 0;
    bool _holdsFontData = false;
};

} // namespace engine
