#pragma once

#include "engine/text/Font.h"

#include <string>

namespace engine {

class Texture2D;

// A font cut from one image: a grid of equal cells, one glyph per cell, in
// character order from a start character, left to right, then top to bottom.
class FontCharMap : public Font {
public:
    // From a property list naming the image ("textureFilename", relative to
    // the list's folder) and the cells ("itemWidth", "itemHeight",
    // "firstChar"). Null when the image cannot be loaded, lies outside the
    // list's folders, or a cell side is not positive.
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    // Character maps have no kerning: always null.
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    ~FontCharMap() override;

private:
    // Not retained: the atlas holds the texture.
    Texture2D* _texture = nullptr;
    int _mapStartChar = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
};

} // namespace engine
