#pragma once

#include "engine/foundation/Ref.h"

#include <new>
#include <string>

namespace engine {

class FontAtlas;

// Which characters a TrueType font renders into its atlas up front.
enum GlyphCollection {
    GlyphCollectionDynamic = 0,        // none: glyphs are added as text needs them
    GlyphCollectionAsciiPrintable = 1, // '!' to '~', then a space
    GlyphCollectionLatin1 = 2,         // the printable ASCII and Latin-1 characters, then a space
    GlyphCollectionCustom = 3,         // the characters of the custom glyph text
};

// A source of glyphs that can fill a glyph atlas: a TrueType face, a bitmap
// font or a character map.
class Font : public Ref {
public:
    // The atlas of this font (a new one, or for TrueType the one made before);
    // null when it cannot be made.
    virtual FontAtlas* createFontAtlas() = 0;

    // One kerning amount per letter of the text, in pixels; *outNumLetters is
    // set to the text's length. Null for an empty text or a font without
    // kerning support. The caller frees the array with delete[].
    virtual int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const = 0;

    // Line height in pixels; 0 when the font does not know it.
    virtual int getFontMaxHeight() const { return 0; }

protected:
    // A zeroed kerning array for the text, its length in *outNumLetters; null
    // for an empty text or when it cannot be allocated.
    static int* newKerningArray(const std::u32string& text, int& outNumLetters) {
        outNumLetters = static_cast<int>(text.length());
        return text.empty() ? nullptr : new (std::nothrow) int[text.length()]();
    }
};

} // namespace engine
