/*
 * Parses bitmap-font descriptors, in text or binary form, and turns their glyph records into font
 * atlases. FNTConfigLoadFile parses a descriptor on its first request and keeps the result in a
 * map shared by all fonts; FontFNT::create takes the configuration from there, checks that the
 * page image loads and gives the font its own reference. createFontAtlas then converts the glyph
 * rectangles to points and attaches the single page image. purgeCachedData, also run by the
 * director's reset, gives up the map's references, while living fonts keep theirs.
 */
#include "engine/text/FontFNT.h"

#include "engine/renderer/ResetHooks.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/FontAtlas.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Longest text line kept; longer ones are cut.
constexpr size_t kLineBuffer = 512;
// Longest page file name read from a text line.
constexpr size_t kMaxImageName = 254;

// Created by the first load and deleted by purgeCachedData. The map owns one reference to each
// configuration it stores.
std::unordered_map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

float contentScaleFactor() {
    return services().contentScale;
}

TextureCache* textureCache() {
    return services().textureCache;
}

bool startsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The text after `key` at or after `from`, where the key starts the line or
// follows a blank; null when there is none.
const char* findKey(const char* line, const char* from, const char* key) {
    // A match inside a longer word is passed over: "size=" is found in "info size=32" but not in
    // "info fontsize=32". The test for the line start comes first because p[-1] would otherwise
    // read before the buffer.
    for (const char* p = std::strstr(from, key); p; p = std::strstr(p + 1, key)) {
        if (p == line || p[-1] == ' ' || p[-1] == '\t') {
            return p + std::strlen(key);
        }
    }
    return nullptr;
}

// Reads the number after a key with `convert` (a strtol-like function); `from`
// moves past it. False when the key or its number is missing.
template <class T, class Convert>
bool readNumber(const char* line, const char*& from, const char* key, T* value, Convert convert) {
    const char* start = findKey(line, from, key);
    if (!start) {
        return false;
    }
    char* end = nullptr;
    *value = static_cast<T>(convert(start, &end));
    // The converters leave `end` at `start` when they find no number. *value has been overwritten
    // with zero by then, but `from` has not moved, so callers must go by the result and not by the
    // value.
    if (end == start) {
        return false;
    }
    // The next search begins here, so a caller that passes one `from` through several reads finds
    // its keys only in the order it asks for them.
    from = end;
    return true;
}

bool readLong(const char* line, const char*& from, const char* key, long* value) {
    return readNumber(line, from, key, value, [](const char* s, char** e) { return std::strtol(s, e, 10); });
}

bool readUnsigned(const char* line, const char*& from, const char* key, unsigned long* value) {
    return readNumber(line, from, key, value, [](const char* s, char** e) { return std::strtoul(s, e, 10); });
}

bool readFloat(const char* line, const char*& from, const char* key, float* value) {
    return readNumber(line, from, key, value, [](const char* s, char** e) { return std::strtof(s, e); });
}

// Put together byte by byte, low byte first, so neither the machine's byte order nor the alignment
// of p matters: the bytes 0x2C 0x01 give 300.
uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t readU32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The first character fills the upper 32 bits, so the order of a pair counts: (65, 86) and (86,
// 65) are different keys. The cast must come before the shift, since a 32-bit value cannot be
// shifted by 32.
uint64_t kerningKey(unsigned int first, unsigned int second) {
    return static_cast<uint64_t>(first) << 32 | second;
}

// The director's reset frees what this class caches.
const bool kResetHookAdded = addDirectorResetHook(kResetOrderBitmapFonts, &FontFNT::purgeCachedData);

} // namespace

// ---------------------------------------------------------------------------
// Configuration cache

BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile) {
    if (!s_configurations) {
        s_configurations = new std::unordered_map<std::string, BMFontConfiguration*>();
        s_configurations->max_load_factor(1.0f);
    }
    // The name is the key exactly as given, so two spellings of one path are parsed and kept
    // separately.
    auto it = s_configurations->find(fntFile);
    if (it != s_configurations->end()) {
        return it->second;
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration) {
        // This is the map's own reference; create only returns an autoreleased object. A failed
        // descriptor is not stored, so the next request for it reads the file again.
        configuration->retain();
        (*s_configurations)[fntFile] = configuration;
    }
    return configuration;
}

void FontFNT::purgeCachedData() {
    if (s_configurations) {
        // A configuration still used by a font survives this, because the font retained it. The
        // next FNTConfigLoadFile starts a new map.
        for (auto& entry : *s_configurations) {
            entry.second->release();
        }
        delete s_configurations;
        s_configurations = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Parsing

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (configuration && configuration->initWithFNTfile(fntFile)) {
        configuration->autorelease();
        return configuration;
    }
    // Reached either with null, which delete ignores, or with an object that was not put in the
    // autorelease pool and has no other owner.
    delete configuration;
    return nullptr;
}

BMFontConfiguration::BMFontConfiguration() = default;

BMFontConfiguration::~BMFontConfiguration() = default;

bool BMFontConfiguration::initWithFNTfile(const std::string& fntFile) {
    return parseConfigFile(fntFile) != nullptr;
}

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& controlFile) {
    const std::string contents = FileUtils::getInstance()->getStringFromFile(controlFile);
    if (contents.empty()) {
        log("BMFontConfiguration: cannot read %s", controlFile.c_str());
        return nullptr;
    }
    // The three letters mark the binary form; anything else is read as text. `contents` outlives
    // the call, so the parser can work on its bytes without a copy.
    if (contents.size() >= 3 && contents.compare(0, 3, "BMF") == 0) {
        return parseBinaryConfigFile(reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                                     controlFile);
    }
    if (contents[0] == '\0') {
        log("BMFontConfiguration: %s is no descriptor", controlFile.c_str());
        return nullptr;
    }

    _characterSet.clear();
    // Text ends at the first zero byte, even when the file goes on after it.
    const size_t textLength = std::strlen(contents.c_str());
    char line[kLineBuffer];
    size_t start = 0;
    while (start < textLength) {
        const size_t lineFeed = contents.find('\n', start);
        if (lineFeed == std::string::npos || lineFeed >= textLength) {
            // A last line without a line feed is not read.
            break;
        }
        // A line of more than 511 bytes is cut to fit the buffer with its terminator. Reading
        // still resumes after the real line feed, so the cut tail is not taken for a line of its
        // own.
        const size_t length = std::min(lineFeed - start, kLineBuffer - 1);
        std::memcpy(line, contents.data() + start, length);
        line[length] = '\0';
        start = lineFeed + 1;

        // The order of these tests matters: "chars count=95" also starts with "char", so its
        // branch stands first and keeps it from the glyph parser. Lines that match no prefix are
        // ignored.
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            const char* from = line;
            long value = 0;
            if (readLong(line, from, "lineHeight=", &value)) {
                _commonHeight = static_cast<int>(value);
            }
            // Rewound to the line start, so finding the page count does not depend on where the
            // line height stood.
            from = line;
            if (readLong(line, from, "pages=", &value) && value > 1) {
                log("BMFontConfiguration: %s has %ld pages; one is supported", controlFile.c_str(), value);
                return nullptr;
            }
        } else if (startsWith(line, "page id")) {
            if (!parseImageFileName(line, controlFile)) {
                return nullptr;
            }
        } else if (startsWith(line, "chars c")) {
            // The count is not needed.
        } else if (startsWith(line, "char")) {
            unsigned int charID = 0;
            // A glyph line that lacks a key is left out and the rest of the file is still used,
            // whereas a bad page line refuses the whole descriptor.
            if (parseCharacterDefinition(line, &charID)) {
                _characterSet.insert(charID);
            }
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return &_characterSet;
}

void BMFontConfiguration::parseInfoArguments(const char* line) {
    const char* from = line;
    long size = 0;
    if (readLong(line, from, "size=", &size)) {
        _fontSize = static_cast<int>(size);
    }
    const char* padding = findKey(line, line, "padding=");
    if (padding) {
        int top = 0, right = 0, bottom = 0, left = 0;
        // The numbers come as top, right, bottom, left, which is not the field order of
        // BMFontPadding. They go through locals so that a line with fewer than four numbers leaves
        // _padding as it was.
        if (std::sscanf(padding, "%d,%d,%d,%d", &top, &right, &bottom, &left) == 4) {
            _padding.top = top;
            _padding.right = right;
            _padding.bottom = bottom;
            _padding.left = left;
        }
    }
}

bool BMFontConfiguration::setAtlasName(const std::string& imageName, const std::string& fntFile) {
    // Counts the pages actually named, so a second page is caught even when the declared page
    // count is missing or wrong. Both the text and the binary parser pass through here.
    if (++_pagesSeen > 1) {
        log("BMFontConfiguration: %s has more than one page; one is supported", fntFile.c_str());
        return false;
    }
    // The name is tested as written in the descriptor, before it is resolved against the
    // descriptor's path.
    if (FileUtils::leavesResourceRoot(imageName)) {
        log("BMFontConfiguration: page image \"%s\" of %s leaves its folder", imageName.c_str(), fntFile.c_str());
        return false;
    }
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(imageName, fntFile);
    return true;
}

bool BMFontConfiguration::parseImageFileName(const char* line, const std::string& fntFile) {
    // The image name is whatever stands between the first two quotes of the line:
    // file="digits_0.png" gives digits_0.png.
    const char* open = std::strchr(line, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close) {
        log("BMFontConfiguration: a page of %s names no image", fntFile.c_str());
        return false;
    }
    // An overlong name is cut to the limit rather than refused.
    const size_t length = std::min(static_cast<size_t>(close - open - 1), kMaxImageName);
    return setAtlasName(std::string(open + 1, length), fntFile);
}

bool BMFontConfiguration::parseCharacterDefinition(const char* line, unsigned int* charID) {
    const char* from = line;
    unsigned long id = 0;
    BMFontDef def;
    long xOffset = 0, yOffset = 0, xAdvance = 0;
    // One pass from left to right, sharing `from`: the keys must appear in exactly this order, and
    // the first one missing ends the chain. Nothing is stored before all eight are read, so a
    // broken line leaves the dictionary and *charID untouched.
    if (!readUnsigned(line, from, "id=", &id) || !readFloat(line, from, "x=", &def.rect.origin.x) ||
        !readFloat(line, from, "y=", &def.rect.origin.y) || !readFloat(line, from, "width=", &def.rect.size.width) ||
        !readFloat(line, from, "height=", &def.rect.size.height) || !readLong(line, from, "xoffset=", &xOffset) ||
        !readLong(line, from, "yoffset=", &yOffset) || !readLong(line, from, "xadvance=", &xAdvance)) {
        return false;
    }
    def.charID = static_cast<uint32_t>(id);
    // Offsets and advance are narrowed to the 16 signed bits that the binary form also uses.
    def.xOffset = static_cast<int16_t>(xOffset);
    def.yOffset = static_cast<int16_t>(yOffset);
    def.xAdvance = static_cast<int16_t>(xAdvance);
    // A repeated id replaces the earlier glyph.
    _fontDefDictionary[def.charID] = def;
    *charID = def.charID;
    return true;
}

void BMFontConfiguration::parseKerningEntry(const char* line) {
    const char* from = line;
    long first = 0, second = 0, amount = 0;
    if (readLong(line, from, "first=", &first) && readLong(line, from, "second=", &second) &&
        readLong(line, from, "amount=", &amount)) {
        // Reached only with all three numbers present. A pair listed twice keeps its last amount.
        _kerningDictionary[kerningKey(static_cast<unsigned int>(first), static_cast<unsigned int>(second))] =
            static_cast<int>(amount);
    }
}

std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data, size_t size,
                                                                   const std::string& controlFile) {
    _characterSet.clear();
    // "BMF", then a version byte, then blocks of type (1 byte), size (4 bytes) and data.
    size_t position = 4;
    // A file that ends with the three letters or the version byte skips the loop and gives an
    // empty character set, which createFontAtlas later turns down.
    while (position < size) {
        // position is below size here, so the subtraction cannot wrap. A cut-off header ends the
        // parsing, but the blocks read before it are kept and the result is not null.
        if (size - position < 5) {
            log("BMFontConfiguration: %s ends inside a block header", controlFile.c_str());
            break;
        }
        const unsigned char type = data[position];
        const uint32_t blockSize = readU32(data + position + 1);
        position += 5;
        // Compared with the bytes that remain, not added to position, so a huge block size cannot
        // overflow the sum. With 100 bytes and a header at 90, the data starts at 95 and a block
        // of more than 5 bytes is turned down.
        if (blockSize > size - position) {
            log("BMFontConfiguration: a block of %s runs past the end", controlFile.c_str());
            break;
        }
        const unsigned char* block = data + position;
        switch (type) {
        case 1:
            readInfoBlock(block, blockSize);
            break;
        case 2:
            if (blockSize >= 2) {
                _commonHeight = readU16(block);
            }
            // The page count sits at offset 8, so it needs a block of at least 10 bytes. A shorter
            // block can still give the line height, and a second page is then left for
            // readPagesBlock to find.
            if (blockSize >= 10 && readU16(block + 8) > 1) {
                log("BMFontConfiguration: %s has %u pages; one is supported", controlFile.c_str(),
                    static_cast<unsigned>(readU16(block + 8)));
                return nullptr;
            }
            break;
        case 3:
            if (!readPagesBlock(block, blockSize, controlFile)) {
                return nullptr;
            }
            break;
        case 4:
            readCharsBlock(block, blockSize);
            break;
        case 5:
            readKerningBlock(block, blockSize);
            break;
        // Unknown block types are stepped over by their size.
        default:
            break;
        }
        position += blockSize;
    }
    return &_characterSet;
}

void BMFontConfiguration::readInfoBlock(const unsigned char* block, size_t size) {
    // Each field is read only if the block reaches that far: the size needs 2 bytes, and the
    // padding at offsets 7 to 10 needs 11. Fields that are not reached keep their earlier values.
    if (size >= 2) {
        _fontSize = readU16(block);
    }
    if (size >= 11) {
        _padding.top = block[7];
        _padding.right = block[8];
        _padding.bottom = block[9];
        _padding.left = block[10];
    }
}

bool BMFontConfiguration::readPagesBlock(const unsigned char* block, size_t size, const std::string& fntFile) {
    const auto* name = reinterpret_cast<const char*>(block);
    // strnlen stops at the block's end, so a name without its terminating zero is still read
    // within bounds. For "a.png" the length is 5 and a one-page block has 6 bytes; further bytes
    // mean another name.
    const size_t length = strnlen(name, size);
    // Page names follow each other, each with its terminating zero.
    if (length + 1 < size) {
        log("BMFontConfiguration: %s has more than one page; one is supported", fntFile.c_str());
        return false;
    }
    return setAtlasName(std::string(name, length), fntFile);
}

void BMFontConfiguration::readCharsBlock(const unsigned char* block, size_t size) {
    // Records are 20 bytes long, and an incomplete one at the end is ignored: a block of 50 bytes
    // gives two glyphs.
    for (size_t offset = 0; offset + 20 <= size; offset += 20) {
        const unsigned char* record = block + offset;
        BMFontDef def;
        def.charID = readU32(record);
        def.rect = Rect(readU16(record + 4), readU16(record + 6), readU16(record + 8), readU16(record + 10));
        // Offsets and advance are signed: the bytes 0xFE 0xFF read as 65534 and become -2.
        def.xOffset = static_cast<int16_t>(readU16(record + 12));
        def.yOffset = static_cast<int16_t>(readU16(record + 14));
        def.xAdvance = static_cast<int16_t>(readU16(record + 16));
        _fontDefDictionary[def.charID] = def;
        _characterSet.insert(def.charID);
    }
}

void BMFontConfiguration::readKerningBlock(const unsigned char* block, size_t size) {
    // A record is two 32-bit character codes followed by a signed 16-bit amount, 10 bytes in all.
    // Trailing bytes that do not fill a record are ignored.
    for (size_t offset = 0; offset + 10 <= size; offset += 10) {
        const unsigned char* record = block + offset;
        _kerningDictionary[kerningKey(readU32(record), readU32(record + 4))] =
            static_cast<int16_t>(readU16(record + 8));
    }
}

// ---------------------------------------------------------------------------
// The font

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (!configuration) {
        return nullptr;
    }
    TextureCache* cache = textureCache();
    // Loading the image here lets an unusable font fail at creation; createFontAtlas asks the
    // cache for the same image again. On failure the parsed configuration stays cached.
    if (!cache || !cache->addImage(configuration->getAtlasName())) {
        log("FontFNT: cannot load the image of %s", fntFilePath.c_str());
        return nullptr;
    }
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (!font) {
        return nullptr;
    }
    // Starting at the descriptor's own size makes the factor in createFontAtlas 1. Left at 0, a
    // nominal size of 32 would give 0 / 32 and a line height of 0.
    font->_fontSize = static_cast<float>(configuration->_fontSize);
    font->autorelease();
    return font;
}

FontFNT::FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset) : _configuration(theContfig) {
    // The font's own reference, which keeps the configuration alive when purgeCachedData empties
    // the map.
    _configuration->retain();
    const float scale = contentScaleFactor();
    // The offset arrives in pixels and is stored in points, the unit of the glyph rectangles it is
    // added to: 10 pixels at a scale of 2 become 5.
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT() {
    _configuration->release();
}

int FontFNT::getNominalFontSize() const {
    return _configuration->_fontSize;
}

int FontFNT::getHorizontalKerningForChars(unsigned int firstChar, unsigned int secondChar) const {
    // A pair that the descriptor does not list has no kerning.
    auto it = _configuration->_kerningDictionary.find(kerningKey(firstChar, secondChar));
    return it == _configuration->_kerningDictionary.end() ? 0 : it->second;
}

int* FontFNT::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const {
    int* sizes = newKerningArray(text, outNumLetters);
    if (!sizes) {
        return nullptr;
    }
    // The amount of a pair sits at its first letter.
    for (size_t c = 0; c + 1 < text.length(); ++c) {
        // For "AVA", index 0 holds the pair A-V and index 1 the pair V-A; the last letter starts
        // no pair and is not written. The bound adds to c because length() - 1 would wrap for an
        // empty text.
        sizes[c] = getHorizontalKerningForChars(text[c], text[c + 1]);
    }
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas() {
    // A descriptor without glyphs, or without a line height, gives no atlas at all.
    if (_configuration->_fontDefDictionary.empty() || _configuration->_characterSet.empty() ||
        _configuration->_commonHeight == 0) {
        return nullptr;
    }
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) {
        return nullptr;
    }
    float factor = 1.0f;
    // Equal sizes keep the factor at 1, which also avoids dividing by a nominal size of 0 when
    // both are 0.
    if (std::fabs(_fontSize - static_cast<float>(_configuration->_fontSize)) >= FLT_EPSILON) {
        factor = _fontSize / static_cast<float>(_configuration->_fontSize);
    }
    // The line height stays in image pixels; unlike the rectangles below, it is not divided by the
    // content scale.
    atlas->setLineHeight(static_cast<float>(_configuration->_commonHeight) * factor);

    const float scale = contentScaleFactor();
    for (const auto& entry : _configuration->_fontDefDictionary) {
        const BMFontDef& fontDef = entry.second;
        // Codes above the 16-bit range are left out of the atlas: U+1F600 is 128512 and is
        // skipped, though it stays in the configuration.
        if (fontDef.charID >= 65536) {
            continue;
        }
        const Rect rect(fontDef.rect.origin.x / scale, fontDef.rect.origin.y / scale, fontDef.rect.size.width / scale,
                        fontDef.rect.size.height / scale);
        LetterDefinition def;
        // Both terms are in points by now: a glyph at pixel 64 with a scale of 2 and an image
        // offset of 5 points gets U = 32 + 5 = 37.
        def.U = rect.origin.x + _imageOffset.x;
        def.V = rect.origin.y + _imageOffset.y;
        def.width = rect.size.width;
        def.height = rect.size.height;
        // Offsets and advance are passed on in image pixels, without the division by the content
        // scale.
        def.offsetX = fontDef.xOffset;
        def.offsetY = fontDef.yOffset;
        def.textureID = 0;
        def.validDefinition = true;
        def.xAdvance = fontDef.xAdvance;
        atlas->addLetterDefinition(fontDef.charID, def);
    }

    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(_configuration->getAtlasName()) : nullptr;
    if (!texture) {
        // The image can be gone from the cache since create ran; the half-built atlas is then
        // released with its letters.
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

} // namespace engine
