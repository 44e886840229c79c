/*
 * Packs the glyphs of a TrueType font into square pages and records where each one lies.
 * prepareLetterDefinitions drives the work: it collects the code points without a definition,
 * fetches their bitmaps, places them left to right in rows (shelves), draws them into one memory
 * buffer and uploads the rows that changed. That buffer holds the current page only, so a page
 * must be uploaded before the next one starts. The pen position, shelf height and page number
 * carry over between calls until reset clears them. With another kind of font the packing stays
 * idle and the atlas just stores the textures and definitions it is given.
 */
#include "engine/text/FontAtlas.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/Font.h"
#include "engine/text/FontFreeType.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

namespace engine {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__eng_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__eng_RESET_FONTATLAS";

namespace {

constexpr int kPage = FontAtlas::kPageSize;

// Pixels per point; prepareLetterDefinitions divides page positions and sizes by it.
float contentScaleFactor() {
    return services().contentScale;
}

} // namespace

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    _fontFreeType = dynamic_cast<FontFreeType*>(&font);
    // The base line height must be set before reinit, which adds the outline to it. Padding is
    // twice the spread because a distance map grows on both sides of the glyph.
    if (_fontFreeType) {
        _lineHeight = static_cast<float>(_font->getFontMaxHeight());
        _fontAscender = _fontFreeType->getFontAscender();
        _letterPadding = _fontFreeType->isDistanceFieldEnabled() ? 2 * FontFreeType::DistanceMapSpread : 0;
        _letterEdgeExtend = 2;
        reinit();
    }
}

FontAtlas::~FontAtlas() {
    // The font must hear of this while it is still retained; the release at the end may destroy
    // it.
    if (_fontFreeType) {
        _fontFreeType->forgetAtlas(this);
    }
    for (auto& page : _atlasTextures) {
        page.second->release();
    }
    _atlasTextures.clear();
    if (_iconv) {
        iconv_close(static_cast<iconv_t>(_iconv));
    }
    _font->release();
}

// ---------------------------------------------------------------------------
// Pages

Texture2D* FontAtlas::newPageTexture() {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return nullptr;
    }
    // An outlined font needs two bytes per pixel, any other one. The texture is created from the
    // page buffer, so the buffer must already have its size and contents.
    const auto format = _bytesPerPixel == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
    texture->initWithData(_currentPageData.data(), static_cast<ssize_t>(_currentPageData.size()), format, kPage,
                          kPage, Size(static_cast<float>(kPage), static_cast<float>(kPage)));
    if (_antialiasEnabled) {
        texture->setAntiAliasTexParameters();
    } else {
        texture->setAliasTexParameters();
    }
    return texture;
}

// Adds the outline to the line height on every call, so the height must be the font's own
// beforehand: 30 with an outline of 2 becomes 34. The pen and the definitions are left alone;
// reset is what clears those.
void FontAtlas::reinit() {
    if (!_fontFreeType) {
        return;
    }
    _bytesPerPixel = 1;
    if (_fontFreeType->getOutlineSize() > 0.0f) {
        _lineHeight += 2.0f * _fontFreeType->getOutlineSize();
        _bytesPerPixel = 2;
    }
    _currentPageData.assign(static_cast<size_t>(kPage) * kPage * _bytesPerPixel, 0);
    Texture2D* texture = newPageTexture();
    if (texture) {
        addTexture(texture, 0);
        // The atlas took its own reference in addTexture, so the one from creation is given back.
        texture->release();
    }
}

void FontAtlas::reset() {
    for (auto& page : _atlasTextures) {
        page.second->release();
    }
    _atlasTextures.clear();
    _currLineHeight = 0;
    _currentPage = 0;
    _currentPageOrigX = 0.0f;
    _currentPageOrigY = 0.0f;
    // With no definitions left, every character counts as new and is rendered again on the next
    // request.
    _letterDefinitions.clear();
    if (_fontFreeType) {
        // reinit adds the outline to the line height again.
        _lineHeight = static_cast<float>(_font->getFontMaxHeight());
    }
    reinit();
}

void FontAtlas::purgeTexturesAtlas() {
    if (!_fontFreeType) {
        return;
    }
    // A listener may give back the last other reference to this atlas.
    retain();
    // The reset comes before both events, so listeners already find an atlas with no definitions
    // and a new first page.
    reset();
    EventDispatcher* dispatcher = services().eventDispatcher;
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
    release();
}

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    if (!texture) {
        return;
    }
    replaceRetained(_atlasTextures[slot], texture);
}

Texture2D* FontAtlas::getTexture(int slot) const {
    auto it = _atlasTextures.find(slot);
    return it == _atlasTextures.end() ? nullptr : it->second;
}

void FontAtlas::uploadRows(int firstRow, int rowCount) {
    // Keeps the upload inside the page: 40 rows from row 500 become 12.
    rowCount = std::min(rowCount, kPage - firstRow);
    Texture2D* page = getTexture(_currentPage);
    if (!page || rowCount <= 0) {
        return;
    }
    // Rows are sent at full width, so the source offset is whole rows: row 10 at one byte per
    // pixel starts at byte 5120.
    page->updateWithData(_currentPageData.data() + static_cast<size_t>(firstRow) * kPage * _bytesPerPixel, 0,
                         firstRow, kPage, rowCount);
}

// The old page's rows go out first, because clearing the buffer wipes their only copy in memory.
// startRow returns to 0 so that the caller's last upload covers the new page from its top.
void FontAtlas::nextPage(int& startRow) {
    uploadRows(startRow, kPage - startRow);
    std::fill(_currentPageData.begin(), _currentPageData.end(), 0);
    ++_currentPage;
    Texture2D* texture = newPageTexture();
    if (texture) {
        addTexture(texture, _currentPage);
        texture->release();
    }
    _currentPageOrigX = 0.0f;
    _currentPageOrigY = 0.0f;
    _currLineHeight = 0;
    startRow = 0;
}

// ---------------------------------------------------------------------------
// Letters

void FontAtlas::addLetterDefinition(char32_t utf32Char, const LetterDefinition& letterDefinition) {
    _letterDefinitions[utf32Char] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char32_t utf32Char, LetterDefinition& letterDefinition) const {
    auto it = _letterDefinitions.find(utf32Char);
    if (it == _letterDefinitions.end()) {
        return false;
    }
    // An invalid definition is copied too, though the result is false; for an unknown character
    // the output stays untouched.
    letterDefinition = it->second;
    return letterDefinition.validDefinition;
}

void FontAtlas::scaleFontLetterDefinition(float scaleFactor) {
    for (auto& entry : _letterDefinitions) {
        LetterDefinition& def = entry.second;
        def.width *= scaleFactor;
        def.height *= scaleFactor;
        def.offsetX *= scaleFactor;
        def.offsetY *= scaleFactor;
        // Truncation means scaling back does not restore the advance: 7 halved is 3, and doubled
        // again is 6.
        def.xAdvance = static_cast<int>(static_cast<float>(def.xAdvance) * scaleFactor);
    }
}

void FontAtlas::findNewCharacters(const std::u32string& u32Text, CodeMap& charCodeMap) {
    std::u32string newChars;
    std::unordered_set<char32_t> seen;
    for (char32_t c : u32Text) {
        // Characters with an invalid definition count as known, so a glyph that failed once is not
        // tried again before a reset. The set drops repeats while the string keeps the text's
        // order.
        if (_letterDefinitions.find(c) == _letterDefinitions.end() && seen.insert(c).second) {
            newChars += c;
        }
    }
    if (newChars.empty()) {
        return;
    }
    // For any other encoding the map stays empty, and prepareLetterDefinitions then reports that
    // nothing was added.
    const uint32_t encoding = _fontFreeType ? _fontFreeType->getEncoding() : FontFreeType::kEncodingNone;
    if (encoding == FontFreeType::kEncodingUnicode) {
        for (char32_t c : newChars) {
            charCodeMap.emplace_back(c, static_cast<unsigned int>(c));
        }
    } else if (encoding == FontFreeType::kEncodingGB2312) {
        conversionU32TOGB2312(newChars, charCodeMap);
    }
}

void FontAtlas::conversionU32TOGB2312(const std::u32string& u32Text, CodeMap& charCodeMap) {
    // A failed open is remembered, so it is tried and logged only once per atlas.
    if (!_iconv && !_iconvFailed) {
        iconv_t cd = iconv_open("GBK//TRANSLIT", "UTF-32LE");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            _iconvFailed = true;
            log("FontAtlas: no converter from UTF-32 to GBK");
        } else {
            _iconv = cd;
        }
    }
    for (char32_t c : u32Text) {
        unsigned int code = 0;
        if (c <= 255) {
            code = c;
        } else if (_iconv) {
            // One character at a time: an odd-length result cannot shift the others.
            const unsigned char in[4] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8 & 0xFF),
                                         static_cast<unsigned char>(c >> 16 & 0xFF),
                                         static_cast<unsigned char>(c >> 24 & 0xFF)};
            unsigned char out[2] = {0, 0};
            char* inPointer = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
            char* outPointer = reinterpret_cast<char*>(out);
            size_t inLeft = sizeof(in);
            size_t outLeft = sizeof(out);
            auto cd = static_cast<iconv_t>(_iconv);
            // Returns the converter to its initial state, so an earlier failed character cannot
            // affect this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A result longer than two bytes does not fit and fails the call, which leaves the
            // code at 0.
            if (iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
                const size_t written = sizeof(out) - outLeft;
                // The first byte is the high one: 0xB0 and 0xA1 give 176 * 256 + 161 = 45217, or
                // 0xB0A1.
                code = written == 2 ? out[0] * 256u + out[1] : written == 1 ? out[0] : 0u;
            }
        }
        charCodeMap.emplace_back(c, code);
    }
}

bool FontAtlas::prepareLetterDefinitions(const std::u32string& utf32Text) {
    if (!_fontFreeType) {
        return false;
    }
    CodeMap codeMap;
    findNewCharacters(utf32Text, codeMap);
    if (codeMap.empty()) {
        return false;
    }

    const int margin = _letterPadding;
    const int extend = _letterEdgeExtend;
    const int halfMargin = margin / 2;
    const int halfExtend = extend / 2;
    // Distance maps add their spread on every side of the bitmap.
    const int mapGrowth = _fontFreeType->isDistanceFieldEnabled() ? 2 * FontFreeType::DistanceMapSpread : 0;
    const float scale = contentScaleFactor();
    // Shelves above the pen were uploaded by earlier calls, so uploading starts at the current
    // shelf.
    int startRow = static_cast<int>(_currentPageOrigY);

    for (const auto& entry : codeMap) {
        int bitmapWidth = 0;
        int bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        unsigned char* bitmap =
            _fontFreeType->getGlyphBitmap(entry.second, bitmapWidth, bitmapHeight, rect, xAdvance);

        LetterDefinition def;
        if (bitmap && bitmapWidth > 0 && bitmapHeight > 0) {
            // The rectangle includes the border: a glyph 20 wide without a distance field takes 20
            // + 0 + 2 = 22.
            const float width = rect.size.width + static_cast<float>(margin + extend);
            const float height = rect.size.height + static_cast<float>(margin + extend);
            // The box the glyph's pixels take on the page: its rectangle, or
            // its bitmap when that is larger.
            const int boxWidth = std::max(static_cast<int>(width), halfExtend + bitmapWidth + mapGrowth);
            const int boxHeight = std::max(static_cast<int>(height), margin + bitmapHeight + extend);
            if (boxWidth > kPage || boxHeight > kPage) {
                log("FontAtlas: glyph %u is larger than a page, skipped", static_cast<unsigned>(entry.first));
                _fontFreeType->releaseGlyphBitmap(bitmap);
                // Storing the default, invalid definition stops the glyph from being fetched again
                // for each text. Its bitmap is released above because this path never reaches
                // renderCharAt.
                addLetterDefinition(entry.first, def);
                continue;
            }
            def.validDefinition = true;
            def.width = width;
            def.height = height;
            // Both offsets move back by the border on one side, so the glyph itself stays in
            // place. With no padding, an ascender of 24 and an origin y of -18, offsetY is 24 - 18
            // - 1 = 5.
            def.offsetX = rect.origin.x - static_cast<float>(halfMargin + halfExtend);
            def.offsetY = static_cast<float>(_fontAscender) + rect.origin.y - static_cast<float>(halfMargin + halfExtend);

            // Starts a new shelf when the box would cross the right edge: at x 500 a box of 22
            // ends at 522 and wraps, while at x 490 it ends at 512 and fits.
            if (_currentPageOrigX + static_cast<float>(boxWidth) > kPage) {
                _currentPageOrigY += static_cast<float>(_currLineHeight);
                _currLineHeight = 0;
                _currentPageOrigX = 0.0f;
            }
            // Checked after the wrap, since that moves the pen down. A tall glyph can also
            // overflow without wrapping: at y 480 a box of 40 needs 520 rows and goes to a new
            // page.
            if (_currentPageOrigY + static_cast<float>(boxHeight) > kPage) {
                nextPage(startRow);
            }
            // The shelf grows to its tallest glyph, so the next shelf starts below all of them.
            _currLineHeight = std::max(_currLineHeight, margin + bitmapHeight + extend);
            _currLineHeight = std::max(_currLineHeight, static_cast<int>(height));

            // The bitmap is drawn half the extension inside the box, while U and V below name the
            // corner of the box.
            _fontFreeType->renderCharAt(_currentPageData.data(), static_cast<int>(_currentPageOrigX) + halfExtend,
                                        static_cast<int>(_currentPageOrigY) + halfExtend, bitmap, bitmapWidth,
                                        bitmapHeight);

            def.U = _currentPageOrigX;
            def.V = _currentPageOrigY;
            def.textureID = _currentPage;
            // The pen moves in pixels and leaves one free column: after a box of 22 at 0 the next
            // starts at 23. Only the stored values are turned into points, so x 100 at scale 2 is
            // stored as 50.
            _currentPageOrigX += static_cast<float>(boxWidth) + 1.0f;
            def.U /= scale;
            def.V /= scale;
            def.width /= scale;
            def.height /= scale;
        } else {
            _fontFreeType->releaseGlyphBitmap(bitmap);
            // Spaces advance the pen without a picture.
            def.validDefinition = xAdvance != 0;
            _currentPageOrigX += 1.0f;
        }
        def.xAdvance = xAdvance;
        // Glyphs with neither picture nor advance are stored as well, as invalid, so they are not
        // looked up again.
        addLetterDefinition(entry.first, def);
    }

    // Covers everything from the first changed shelf to the bottom of the last: from row 40 with
    // the pen at 62 and a shelf height of 22, that is 44 rows.
    uploadRows(startRow, static_cast<int>(_currentPageOrigY) - startRow + _currLineHeight);
    return true;
}

} // namespace engine
