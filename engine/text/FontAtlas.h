#pragma once

#include "engine/foundation/Ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Font;
class FontFreeType;
class Texture2D;

// Where one glyph lies in its atlas and how it is placed on a line.
struct LetterDefinition {
    // Glyph rectangle on its page, in points.
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Horizontal bearing, pixels.
    float offsetX = 0.0f;
    // From the line top to the rectangle top, pixels.
    float offsetY = 0.0f;
    int textureID = 0;
    // The glyph can be laid out.
    bool validDefinition = false;
    // Pen advance, pixels.
    int xAdvance = 0;
};

// The glyphs of one font at one size and style: texture pages and one letter
// definition per code point. A TrueType atlas grows on demand, packing new
// glyphs into 512 x 512 pages; bitmap fonts and character maps fill theirs
// once. Atlases are shared through FontAtlasCache.
class FontAtlas : public Ref {
public:
    // Custom events sent when a TrueType atlas throws its pages away; the user
    // data is the atlas. Labels drop their quads on the first and rebuild on
    // the second.
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    static constexpr int kPageSize = 512;

    // Code points still missing from the atlas, each with the code its face
    // knows it by, in the order they appear in the text.
    using CodeMap = std::vector<std::pair<char32_t, unsigned int>>;

    // Retains the font. A TrueType font starts the atlas with one empty page;
    // any other font leaves it empty for its creator to fill.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    // Starts page 0 afresh (TrueType atlases only).
    void reinit();
    // Drops every page and definition and starts again with one empty page.
    void reset();
    // TrueType atlases only: reset, then CMD_PURGE_FONTATLAS and
    // CMD_RESET_FONTATLAS on the director's event dispatcher.
    void purgeTexturesAtlas();

    // Renders the glyphs of the text that the atlas lacks and uploads the
    // changed rows. False without a TrueType font or when nothing was missing.
    bool prepareLetterDefinitions(const std::u32string& utf32Text);

    using LetterDefinitions = std::unordered_map<char32_t, LetterDefinition>;
    const LetterDefinitions& getLetterDefinitions() const { return _letterDefinitions; }
    // Labels that shrink measure with scaled copies and put the originals back.
    void swapLetterDefinitions(LetterDefinitions& other) { _letterDefinitions.swap(other); }

    void addLetterDefinition(char32_t utf32Char, const LetterDefinition& letterDefinition);
    // Copies the definition; true only when one exists and is valid.
    bool getLetterDefinitionForChar(char32_t utf32Char, LetterDefinition& letterDefinition) const;
    // Scales sizes and offsets (and the advance, truncated); U, V and page stay.
    void scaleFontLetterDefinition(float scaleFactor);

    // Retains the texture as page `slot`.
    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot) const;
    const std::unordered_map<ssize_t, Texture2D*>& getTextures() const { return _atlasTextures; }

    void setLineHeight(float newHeight) { _lineHeight = newHeight; }
    float getLineHeight() const { return _lineHeight; }

    Font* getFont() const { return _font; }

    // Filtering of the pages made from now on.
    void setAliasTexParameters() { _antialiasEnabled = false; }
    void setAntiAliasTexParameters() { _antialiasEnabled = true; }

    void findNewCharacters(const std::u32string& u32Text, CodeMap& charCodeMap);
    // Codes of a GB2312 face: code points up to 255 stand for themselves,
    // others are converted one by one (0 when they have no code).
    void conversionU32TOGB2312(const std::u32string& u32Text, CodeMap& charCodeMap);

private:
    // Starts a new page: uploads the rest of the current one and clears the buffer.
    void nextPage(int& startRow);
    void uploadRows(int firstRow, int rowCount);
    Texture2D* newPageTexture();

    std::unordered_map<ssize_t, Texture2D*> _atlasTextures;
    std::unordered_map<char32_t, LetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;
    // iconv handle, opened on the first GB2312 conversion.
    void* _iconv = nullptr;
    bool _iconvFailed = false;

    int _currentPage = 0;
    std::vector<unsigned char> _currentPageData;
    int _bytesPerPixel = 1;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    int _letterPadding = 0;
    int _letterEdgeExtend = 0;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    int _currLineHeight = 0;
};

} // namespace engine
