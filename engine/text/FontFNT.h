#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/text/Font.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace engine {

// One glyph of a bitmap font: its rectangle on the image and its placement.
struct BMFontDef {
    uint32_t charID = 0;
    // In image pixels.
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A bitmap-font descriptor (text or binary) parsed into glyphs, kerning
// pairs, the line height, the nominal size and the path of its one page image.
class BMFontConfiguration : public Ref {
public:
    // An autoreleased configuration, or null when the descriptor cannot be
    // read, is refused, or its page image lies outside the descriptor's folders.
    static BMFontConfiguration* create(const std::string& fntFile);

    ~BMFontConfiguration() override;

    // The character set, or null when the file is refused.
    std::set<unsigned int>* parseConfigFile(const std::string& controlFile);
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* data, size_t size,
                                                  const std::string& controlFile);

    // One text line each (zero-terminated).
    void parseInfoArguments(const char* line);
    // False when the page's image may not be used.
    bool parseImageFileName(const char* line, const std::string& fntFile);
    // False when the line lacks a key; *charID is then left alone.
    bool parseCharacterDefinition(const char* line, unsigned int* charID);
    void parseKerningEntry(const char* line);

    const std::set<unsigned int>* getCharacterSet() const { return &_characterSet; }
    const std::string& getAtlasName() const { return _atlasName; }

    std::unordered_map<unsigned int, BMFontDef> _fontDefDictionary;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<uint64_t, int> _kerningDictionary;
    std::set<unsigned int> _characterSet;
    int _fontSize = 0;

protected:
    BMFontConfiguration();
    bool initWithFNTfile(const std::string& fntFile);

private:
    // Binary blocks.
    void readInfoBlock(const unsigned char* block, size_t size);
    bool readPagesBlock(const unsigned char* block, size_t size, const std::string& fntFile);
    void readCharsBlock(const unsigned char* block, size_t size);
    void readKerningBlock(const unsigned char* block, size_t size);
    bool setAtlasName(const std::string& imageName, const std::string& fntFile);

    int _pagesSeen = 0;
};

// The configuration of a descriptor, parsed once and then cached; null when
// the descriptor cannot be used.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);

// A bitmap font: a descriptor's configuration with an offset into its image.
class FontFNT : public Font {
public:
    // Null when the descriptor or its image cannot be loaded.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Drops every cached descriptor configuration.
    static void purgeCachedData();

    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    FontAtlas* createFontAtlas() override;

    // The size the descriptor was made for.
    int getNominalFontSize() const;
    BMFontConfiguration* getConfiguration() const { return _configuration; }

protected:
    FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset);
    ~FontFNT() override;

private:
    int getHorizontalKerningForChars(unsigned int firstChar, unsigned int secondChar) const;

    BMFontConfiguration* _configuration = nullptr;
    // In points.
    Vec2 _imageOffset;
    float _fontSize = 0.0f;
};

} // namespace engine
