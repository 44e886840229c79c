/*
 * Cuts one image into equal cells and serves each cell as a glyph. The create overloads for a
 * property list and for an image path check the cell size, load the image through the texture
 * cache and pass on to the overload that takes a texture, which allocates the autoreleased font.
 * createFontAtlas later divides the image's pixel size by the cell size and adds one letter
 * definition per cell, with character codes counting up from the start character.
 */
#include "engine/text/FontCharMap.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/FontAtlas.h"

#include <new>

namespace engine {

namespace {

// A character map defines at most this many characters.
constexpr long kMaxCells = 65536;

// Keeps zero and negative sides away from createFontAtlas, which divides the image size by them.
// `what` only names the source in the log line.
bool cellsArePositive(int itemWidth, int itemHeight, const char* what) {
    if (itemWidth > 0 && itemHeight > 0) {
        return true;
    }
    log("FontCharMap: cells of %d x %d in %s are refused", itemWidth, itemHeight, what);
    return false;
}

Texture2D* loadImage(const std::string& path) {
    TextureCache* cache = services().textureCache;
    return cache ? cache->addImage(path) : nullptr;
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const size_t slash = fullPath.find_last_of('/');
    // The image name is relative to the list, so the path up to its last slash is kept:
    // "fonts/digits.plist" gives "fonts/".
    const std::string folder = (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";

    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    const std::string textureName = dict["textureFilename"].asString();
    // Tested on the bare name, before it is joined to the folder, so a refused name does not reach
    // the texture cache.
    if (FileUtils::leavesResourceRoot(textureName)) {
        log("FontCharMap: image \"%s\" of %s leaves its folder", textureName.c_str(), plistFile.c_str());
        return nullptr;
    }
    const int width = dict["itemWidth"].asInt();
    const int height = dict["itemHeight"].asInt();
    const int startChar = dict["firstChar"].asInt();
    if (!cellsArePositive(width, height, plistFile.c_str())) {
        return nullptr;
    }
    Texture2D* texture = loadImage(folder + textureName);
    if (!texture) {
        return nullptr;
    }
    return create(texture, width, height, startChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    if (!cellsArePositive(itemWidth, itemHeight, charMapFile.c_str())) {
        return nullptr;
    }
    Texture2D* texture = loadImage(charMapFile);
    if (!texture) {
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture || !cellsArePositive(itemWidth, itemHeight, "a texture")) {
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font) {
        font->autorelease();
    }
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

FontCharMap::~FontCharMap() = default;

int* FontCharMap::getHorizontalKerningForTextUTF32(const std::u32string&, int&) const {
    return nullptr;
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) {
        return nullptr;
    }
    const Size size = _texture->getContentSizeInPixels();
    // The casts drop partial cells at the bottom and right edges: an image 100 pixels wide with 16
    // pixel cells has 6 columns, and its last 4 pixels go unused.
    const long rows = static_cast<long>(size.height / static_cast<float>(_itemHeight));
    const long columns = static_cast<long>(size.width / static_cast<float>(_itemWidth));
    // Nothing has been added yet and the caller has not seen the atlas, so it is released here.
    if (rows * columns > kMaxCells) {
        log("FontCharMap: %ld cells are more than a character map holds", rows * columns);
        atlas->release();
        return nullptr;
    }
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    // Cell rectangles go from pixels to points: a 32 pixel cell at a content scale of 2 is 16
    // wide. xAdvance keeps the undivided cell width.
    const float factor = services().contentScale;
    LetterDefinition def;
    def.textureID = 0;
    def.offsetX = 0.0f;
    def.offsetY = 0.0f;
    def.validDefinition = true;
    def.width = static_cast<float>(_itemWidth) / factor;
    def.height = static_cast<float>(_itemHeight) / factor;
    def.xAdvance = _itemWidth;

    // Holds the code of the current row's first cell. With a start character of 32 and 16 columns,
    // row 2, column 3 gets 32 + 2 * 16 + 3 = 67.
    long charId = _mapStartChar;
    for (long row = 0; row < rows; ++row) {
        for (long col = 0; col < columns; ++col) {
            def.U = static_cast<float>(_itemWidth * col) / factor;
            def.V = static_cast<float>(_itemHeight * row) / factor;
            atlas->addLetterDefinition(static_cast<char32_t>(charId + col), def);
        }
        charId += columns;
    }
    // Slot 0 has to match the textureID that the definitions above carry.
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace engine
