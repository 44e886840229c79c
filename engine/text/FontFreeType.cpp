/*
 * Opens font files with FreeType, renders glyphs one at a time and copies them into atlas pages.
 * All fonts share one FreeType library and one cache of font bytes; a generation number tells a
 * font whether the library it was made with is still the running one. create sets up the stroker
 * for outlined text and then the face, and createFontAtlas prepares the chosen characters. For a
 * glyph, getGlyphBitmap renders and measures it, and renderCharAt copies the pixels and gives the
 * bitmap back. That has to happen before the next glyph is loaded, because a face has a single
 * glyph slot.
 */
#include "engine/text/FontFreeType.h"

#include "engine/renderer/ResetHooks.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace engine {

// _encoding stores FreeType's tag as a plain integer, so the class's own constants must equal
// FreeType's. A mismatch stops the build.
static_assert(FontFreeType::kEncodingUnicode == FT_ENCODING_UNICODE, "Unicode tag");
static_assert(FontFreeType::kEncodingGB2312 == FT_ENCODING_PRC, "GB2312 tag");
static_assert(FontFreeType::kEncodingAppleRoman == FT_ENCODING_APPLE_ROMAN, "Apple Roman tag");

namespace {

// Glyph bitmaps beyond this side are refused before FreeType renders them:
// a page holds 512 pixels, and a broken face could ask for gigabytes.
constexpr long kMaxGlyphSide = 2048;
// Faces are opened at most this many pixels per em.
constexpr float kMaxPixelSize = 4096.0f;

FT_Library s_library = nullptr;
bool s_initialized = false;
// Counts the library's starts, so that a font from before a shutdown leaves
// the new library's faces and font bytes alone.
unsigned int s_generation = 0;

// The bytes of one font file, shared by the fonts opened under the same name. FreeType reads a
// memory face in place, so an entry must outlive the faces opened on it.
struct FontDataEntry {
    Data data;
    // A font file on disk is mapped rather than read: FreeType touches only
    // the tables and glyphs it is asked for, so a large face (thousands of
    // glyphs) costs little more to open than a small one. The mapping stays
    // valid when the file is removed, as read bytes would.
    std::shared_ptr<const unsigned char> mapped;
    size_t mappedSize = 0;
    // One for each font that holds the entry; the destructor that brings it to zero erases the
    // entry.
    unsigned int referenceCount = 0;

    const unsigned char* bytes() const { return mapped ? mapped.get() : data.getBytes(); }
    size_t size() const { return mapped ? mappedSize : static_cast<size_t>(data.getSize()); }
    bool empty() const { return !mapped && data.isNull(); }
};

// Maps the whole of a regular file read-only into `entry`; false (nothing
// set) for anything else or an empty file.
bool mapFontFile(const std::string& path, FontDataEntry& entry) {
    // Only absolute paths are mapped. For anything else the caller falls back to reading the file
    // through FileUtils.
    if (path.empty() || path[0] != '/') return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    void* at = MAP_FAILED;
    // mmap refuses a length of zero, so an empty file is turned away here, along with directories
    // and devices.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        at = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    // Closing the descriptor does not end the mapping, so only the result of mmap matters from
    // here on.
    if (at == MAP_FAILED) return false;
    const auto size = static_cast<size_t>(info.st_size);
    // munmap needs the length as well as the address, so the deleter carries it. The pages are
    // unmapped when the last shared pointer to them goes.
    entry.mapped.reset(static_cast<const unsigned char*>(at),
                       [size](const unsigned char* bytes) { ::munmap(const_cast<unsigned char*>(bytes), size); });
    entry.mappedSize = size;
    return true;
}

// A local static is built on first use, so the cache exists whenever it is asked for, whatever the
// order in which source files are initialized.
std::unordered_map<std::string, FontDataEntry>& fontDataCache() {
    static std::unordered_map<std::string, FontDataEntry> cache;
    return cache;
}

FT_Library library() {
    if (!s_initialized) {
        // A failed start leaves s_initialized false, so the next call tries again. The generation
        // goes up only when the library really starts.
        if (FT_Init_FreeType(&s_library) != 0) {
            s_library = nullptr;
            return nullptr;
        }
        s_initialized = true;
        ++s_generation;
    }
    return s_library;
}

float contentScaleFactor() {
    return services().contentScale;
}

// Printable ASCII gives the 94 characters from 0x21 to 0x7E plus the space, 95 in all. Latin-1
// adds the 94 from 0xA1 to 0xFE, which makes 189; 0x7F to 0xA0 and 0xFF are left out. For other
// collections only the space is returned.
std::u32string collectionCharacters(GlyphCollection glyphs) {
    std::u32string text;
    if (glyphs == GlyphCollectionAsciiPrintable) {
        for (char32_t c = 0x21; c <= 0x7E; ++c) {
            text += c;
        }
    } else if (glyphs == GlyphCollectionLatin1) {
        text += U'"';
        text += U'!';
        for (char32_t c = 0x23; c <= 0x7E; ++c) {
            text += c;
        }
        for (char32_t c = 0xA1; c <= 0xFE; ++c) {
            text += c;
        }
    }
    text += U' ';
    return text;
}

// The director's reset frees what this class caches.
const bool kResetHookAdded = addDirectorResetHook(kResetOrderFreeType, &FontFreeType::shutdownFreeType);

} // namespace

// ---------------------------------------------------------------------------
// Creation

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outline) {
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) {
        return nullptr;
    }
    font->_usedGlyphs = glyphs;
    if (glyphs == GlyphCollectionCustom && customGlyphs) {
        font->_customGlyphs = customGlyphs;
    }
    // createFontObject can fail halfway, so the destructor has to cope with a font that holds only
    // some of its stroker, font bytes and face.
    if (!font->createFontObject(fontName, fontSize)) {
        delete font;
        return nullptr;
    }
    font->autorelease();
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outline) : _distanceFieldEnabled(distanceFieldEnabled) {
    if (outline > 0.0f) {
        // Outlined glyphs carry two channels; a distance field has room for one.
        _distanceFieldEnabled = false;
        _outlineSize = outline * contentScaleFactor();
        FT_Library lib = library();
        FT_Stroker stroker = nullptr;
        if (lib && FT_Stroker_New(lib, &stroker) == 0) {
            _stroker = stroker;
            // Recorded with the stroker so that the destructor and createFontObject can tell
            // whether it belongs to the running library.
            _libraryGeneration = s_generation;
            // The radius is in 1/64 pixel: an outline of 2 points at a scale of 2 is 4 pixels, or
            // 256.
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(_outlineSize * 64.0f), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }
}

FontFreeType::~FontFreeType() {
    const bool ownLibrary = s_initialized && _libraryGeneration == s_generation;
    // Shutting the library down has already discarded its faces, so a font from an earlier
    // generation must not close its own again.
    if (ownLibrary) {
        if (_stroker) {
            FT_Stroker_Done(_stroker);
        }
        if (_face) {
            FT_Done_Face(_face);
        }
    }
    // Comes after the face is closed, because the face reads from these bytes. The generation
    // counts here too: after a restart, an entry of the same name belongs to newer fonts, and
    // lowering its count could take the bytes from under them.
    if (_holdsFontData && ownLibrary) {
        auto& cache = fontDataCache();
        auto it = cache.find(_fontName);
        if (it != cache.end() && --it->second.referenceCount == 0) {
            cache.erase(it);
        }
    }
}

bool FontFreeType::createFontObject(const std::string& fontName, float fontSize) {
    _fontName = fontName;
    const float pixelSize = fontSize * contentScaleFactor();
    // Written as a negated comparison so that a NaN size is refused as well. The limit applies to
    // pixels: at a scale of 2, a size of 2048 just passes.
    if (!(pixelSize > 0.0f) || pixelSize > kMaxPixelSize) {
        log("FontFreeType: size %g of %s is out of range", static_cast<double>(fontSize), fontName.c_str());
        return false;
    }
    FT_Library lib = library();
    if (!lib) {
        return false;
    }
    if (_stroker && _libraryGeneration != s_generation) {
        // The library restarted since the stroker was made: it went with the old one.
        _stroker = nullptr;
    }
    // Set before the font bytes and the face are taken, because the destructor gives them back
    // only when this matches the running library.
    _libraryGeneration = s_generation;

    auto& cache = fontDataCache();
    auto it = cache.find(fontName);
    if (it != cache.end()) {
        ++it->second.referenceCount;
    } else {
        FontDataEntry entry;
        entry.referenceCount = 1;
        // Mapping is tried first. If it fails, the whole file is read into memory, and the entry
        // serves later fonts in the same way.
        if (!mapFontFile(FileUtils::getInstance()->fullPathForFilename(fontName), entry)) {
            entry.data = FileUtils::getInstance()->getDataFromFile(fontName);
        }
        it = cache.emplace(fontName, std::move(entry)).first;
    }
    // Set before the checks below, so a font that fails them still gives its reference back in the
    // destructor. An entry without usable bytes is thereby erased again unless another font holds
    // it.
    _holdsFontData = true;
    const FontDataEntry& data = it->second;
    if (data.empty()) {
        return false;
    }

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, data.bytes(), static_cast<FT_Long>(data.size()), 0, &face) != 0) {
        log("FontFreeType: %s is not a font FreeType can read", fontName.c_str());
        return false;
    }
    // Kept at once, so that a failure below still frees it.
    _face = face;

    // Without a Unicode map, the first map with a known encoding is taken and recorded in
    // _encoding. Character codes given to FreeType are then looked up in that encoding.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        if (face->num_charmaps < 1) {
            return false;
        }
        FT_Encoding encoding = FT_ENCODING_NONE;
        for (int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                encoding = face->charmaps[i]->encoding;
                break;
            }
        }
        if (encoding == FT_ENCODING_NONE) {
            return false;
        }
        _encoding = static_cast<uint32_t>(encoding);
        if (FT_Select_Charmap(face, encoding) != 0) {
            return false;
        }
    }

    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: size 24 at a scale of
    // 2 gives 3072, which is 48 pixels per em.
    const auto size = static_cast<FT_F26Dot6>(fontSize * 64.0f * contentScaleFactor());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        return false;
    }
    // The descender is negative below the baseline, so subtracting it adds the two parts: 45
    // pixels up and -11 down make 56. The shift turns 1/64 pixels into whole ones.
    _lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    return true;
}

void FontFreeType::shutdownFreeType() {
    if (s_initialized) {
        // The library goes first, because its faces read from the bytes cleared below.
        // s_generation is left as it is, so the next start gets a new number and older fonts can
        // be told apart.
        FT_Done_FreeType(s_library);
        s_library = nullptr;
        fontDataCache().clear();
        s_initialized = false;
    }
}

// ---------------------------------------------------------------------------
// Atlas, metrics and kerning

FontAtlas* FontFreeType::createFontAtlas() {
    // A font keeps one atlas and hands out the same pointer until forgetAtlas clears it.
    if (_fontAtlas) {
        return _fontAtlas;
    }
    _fontAtlas = new (std::nothrow) FontAtlas(*this);
    // A dynamic collection starts with an empty atlas. Custom glyphs that are not valid UTF-8 also
    // leave it empty, but the atlas is still returned.
    if (_fontAtlas && _usedGlyphs != GlyphCollectionDynamic) {
        std::u32string characters;
        if (_usedGlyphs == GlyphCollectionCustom) {
            if (StringUtils::UTF8ToUTF32(_customGlyphs, characters)) {
                _fontAtlas->prepareLetterDefinitions(characters);
            }
        } else {
            _fontAtlas->prepareLetterDefinitions(collectionCharacters(_usedGlyphs));
        }
    }
    return _fontAtlas;
}

void FontFreeType::forgetAtlas(FontAtlas* atlas) {
    // Without this, createFontAtlas would go on returning an atlas that is gone. The comparison
    // keeps a call about some other atlas from clearing the current one.
    if (_fontAtlas == atlas) {
        _fontAtlas = nullptr;
    }
}

int FontFreeType::getFontAscender() const {
    return _face ? static_cast<int>(_face->size->metrics.ascender >> 6) : 0;
}

int* FontFreeType::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const {
    if (!_face) {
        return nullptr;
    }
    int* sizes = newKerningArray(text, outNumLetters);
    if (!sizes) {
        return nullptr;
    }
    if (FT_HAS_KERNING(_face) && text.length() > 1) {
        for (size_t c = 0; c + 1 < text.length(); ++c) {
            // The amount of a pair sits at its second letter, unlike in FontFNT: for "AV" it goes
            // to index 1, and index 0 is not written here.
            sizes[c + 1] = getHorizontalKerningForChars(text[c], text[c + 1]);
        }
    }
    return sizes;
}

int FontFreeType::getHorizontalKerningForChars(uint32_t firstChar, uint32_t secondChar) const {
    const FT_UInt first = FT_Get_Char_Index(_face, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_face, secondChar);
    // Index 0 is FreeType's answer for a character the face does not have, so such a pair has no
    // kerning.
    if (first == 0 || second == 0) {
        return 0;
    }
    FT_Vector kerning;
    if (FT_Get_Kerning(_face, first, second, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    // The default mode returns a scaled distance in 1/64 pixel: -128 becomes -2 pixels.
    return static_cast<int>(kerning.x >> 6);
}

bool FontFreeType::hasGlyph(uint32_t charCode) const {
    return _face && FT_Get_Char_Index(_face, charCode) != 0;
}

// ---------------------------------------------------------------------------
// Glyphs

unsigned char* FontFreeType::getGlyphBitmap(uint32_t charCode, int& outWidth, int& outHeight, Rect& outRect,
                                            int& xAdvance) {
    // Cleared first, so that the early returns below report an empty glyph. outRect.origin is not
    // reset.
    outWidth = 0;
    outHeight = 0;
    outRect.size = Size::ZERO;
    xAdvance = 0;
    if (!_face) {
        return nullptr;
    }
    // Loaded, measured, then rendered: the same as loading with the render
    // flag, but an oversized glyph is refused before its bitmap is allocated.
    FT_Int32 flags = FT_LOAD_NO_AUTOHINT;
    // Hinting would bend the outline to the pixel grid of this one size, and the distance field
    // would carry that distortion along.
    if (_distanceFieldEnabled) {
        flags |= FT_LOAD_NO_HINTING;
    }
    // A character the face lacks is not an error here: FreeType loads the face's missing-glyph
    // shape. Callers that need to know use hasGlyph.
    if (FT_Load_Char(_face, charCode, flags) != 0) {
        return nullptr;
    }
    FT_GlyphSlot slot = _face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        // The control box is quick to compute and encloses the whole outline, so the check can
        // overestimate a glyph but not underestimate it. Its units are 1/64 pixel.
        FT_Outline_Get_CBox(&slot->outline, &box);
        if ((box.xMax - box.xMin) / 64 > kMaxGlyphSide || (box.yMax - box.yMin) / 64 > kMaxGlyphSide) {
            log("FontFreeType: glyph %u of %s is too large to render", charCode, _fontName.c_str());
            return nullptr;
        }
    }
    // An embedded bitmap is already in pixels and skips rendering; its size is checked further
    // down.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return nullptr;
    }

    const FT_Glyph_Metrics& metrics = slot->metrics;
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // FreeType measures upwards from the baseline and the rectangle downwards, hence the minus: a
    // top edge 20 pixels above the baseline gives -20.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);

    FT_Bitmap& bitmap = slot->bitmap;
    unsigned char* pixels = bitmap.buffer;
    // Catches large embedded bitmaps, which did not pass through the outline check. The
    // measurements set above are taken back, so the caller sees an empty glyph.
    if (bitmap.width > static_cast<unsigned>(kMaxGlyphSide) || bitmap.rows > static_cast<unsigned>(kMaxGlyphSide)) {
        outRect.size = Size::ZERO;
        xAdvance = 0;
        return nullptr;
    }
    // Rendered glyphs normally have 256 grey levels and no row padding, and are used straight from
    // the slot. Only other layouts are copied.
    if (pixels && bitmap.width > 0 && bitmap.rows > 0 &&
        (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256 ||
         bitmap.pitch != static_cast<int>(bitmap.width))) {
        // Embedded bitmaps come in other layouts: one byte per pixel here.
        FT_Bitmap converted;
        FT_Bitmap_Init(&converted);
        if (FT_Bitmap_Convert(s_library, &bitmap, &converted, 1) != 0 || converted.pitch <= 0) {
            FT_Bitmap_Done(s_library, &converted);
            outRect.size = Size::ZERO;
            xAdvance = 0;
            return nullptr;
        }
        // Stretches the source's grey levels to 0 to 255. A one-bit bitmap has 2 levels, so 1
        // becomes 255; with 16 levels, 5 becomes 5 * 255 / 15 = 85.
        const int levels = converted.num_grays > 1 ? converted.num_grays - 1 : 1;
        _convertedBitmap.assign(static_cast<size_t>(converted.width) * converted.rows, 0);
        for (unsigned row = 0; row < converted.rows; ++row) {
            const unsigned char* source = converted.buffer + static_cast<size_t>(row) * converted.pitch;
            for (unsigned column = 0; column < converted.width; ++column) {
                _convertedBitmap[static_cast<size_t>(row) * converted.width + column] =
                    static_cast<unsigned char>(std::min(255, source[column] * 255 / levels));
            }
        }
        FT_Bitmap_Done(s_library, &converted);
        // The pixels now belong to this member and last until the next conversion. The caller does
        // not free them.
        pixels = _convertedBitmap.data();
    }
    outWidth = static_cast<int>(bitmap.width);
    outHeight = static_cast<int>(bitmap.rows);
    if (outWidth == 0 || outHeight == 0) {
        // A space: nothing to draw, and nothing the caller could free.
        return nullptr;
    }

    // blendOutline replaces the borrowed pixels with a new array, which the caller must hand to
    // releaseGlyphBitmap.
    if (_outlineSize > 0.0f && pixels) {
        unsigned char* blended = pixels;
        blendOutline(blended, outWidth, outHeight, outRect, xAdvance, charCode);
        return blended;
    }
    return pixels;
}

// Combines glyph and outline into one image with two bytes per pixel, outline coverage first and
// glyph coverage second, sized to enclose both boxes. If that fails, bitmap ends up null and the
// sizes are zero.
void FontFreeType::blendOutline(unsigned char*& bitmap, int& outWidth, int& outHeight, Rect& outRect,
                                int& xAdvance, uint32_t charCode) {
    // The outline is loaded into the same slot: keep the glyph's pixels.
    const std::vector<unsigned char> copy(bitmap, bitmap + static_cast<size_t>(outWidth) * outHeight);
    const int glyphWidth = outWidth;
    const int glyphRows = outHeight;

    OutlineBox box;
    unsigned char* outline = getGlyphBitmapWithOutline(charCode, box);
    // Happens, for instance, when the stroker could not be made or the glyph has no outline to
    // stroke. The glyph is then dropped altogether, advance included.
    if (!outline) {
        bitmap = nullptr;
        outWidth = outHeight = 0;
        outRect.size = Size::ZERO;
        xAdvance = 0;
        return;
    }

    const int glyphLeft = static_cast<int>(outRect.origin.x);
    const int glyphRight = static_cast<int>(outRect.origin.x + outRect.size.width);
    // From here on y grows upwards from the baseline. With an origin.y of -20 and 24 rows, the top
    // is 20 and the bottom is -24 + 20 = -4.
    const int glyphTop = static_cast<int>(-outRect.origin.y);
    const int glyphBottom = static_cast<int>(-glyphRows - outRect.origin.y);
    const int outlineLeft = static_cast<int>(box.xMin >> 6);
    const int outlineRight = static_cast<int>(box.xMax >> 6);
    const int outlineTop = static_cast<int>(box.yMax >> 6);
    const int outlineBottom = static_cast<int>(box.yMin >> 6);
    const int outlineWidth = static_cast<int>((box.xMax - box.xMin) >> 6);
    const int outlineRows = static_cast<int>((box.yMax - box.yMin) >> 6);

    // Takes the union of both boxes. A glyph from 2 to 14 across and 20 to -4 down, with an
    // outline from 0 to 16 and 22 to -6, gives a left of 0, a top of 22, a width of 16 and a
    // height of 28.
    const int blendLeft = std::min(glyphLeft, outlineLeft);
    const int blendTop = std::max(glyphTop, outlineTop);
    const int blendWidth = std::max(outlineRight, glyphRight) - blendLeft;
    const int blendHeight = blendTop - std::min(glyphBottom, outlineBottom);

    outRect.origin.x = static_cast<float>(blendLeft);
    // Adding the outline size keeps the origin where the plain glyph had it: with an outline of 2
    // and a top of 22 the result is -20, the same as for a glyph whose own top is 20.
    outRect.origin.y = _outlineSize - static_cast<float>(blendTop);

    unsigned char* blended = nullptr;
    if (blendWidth >= 1 && blendHeight >= 1 && blendWidth <= kMaxGlyphSide && blendHeight <= kMaxGlyphSide) {
        // The trailing parentheses zero the array, so pixels that neither image covers stay empty.
        blended = new (std::nothrow) unsigned char[static_cast<size_t>(blendWidth) * blendHeight * 2]();
    }
    if (blended) {
        // Every pixel lands inside the blend box, whatever the two boxes say.
        auto put = [&](int x, int y, int channel, unsigned char value) {
            if (x >= 0 && x < blendWidth && y >= 0 && y < blendHeight) {
                // The channels are interleaved: in a box 16 wide, channel 1 of the pixel at x 3, y
                // 1 is byte (16 + 3) * 2 + 1 = 39.
                blended[(static_cast<size_t>(y) * blendWidth + x) * 2 + channel] = value;
            }
        };
        const int outlineX = outlineLeft - blendLeft;
        const int outlineY = blendTop - outlineTop;
        for (int y = 0; y < outlineRows; ++y) {
            for (int x = 0; x < outlineWidth; ++x) {
                put(outlineX + x, outlineY + y, 0, outline[static_cast<size_t>(y) * outlineWidth + x]);
            }
        }
        const int glyphX = glyphLeft - blendLeft;
        // Rows count down while the coordinates grow up, so the distance is top minus top: a blend
        // top of 22 and a glyph top of 20 start the glyph in row 2.
        const int glyphY = blendTop - glyphTop;
        for (int y = 0; y < glyphRows; ++y) {
            for (int x = 0; x < glyphWidth; ++x) {
                put(glyphX + x, glyphY + y, 1, copy[static_cast<size_t>(y) * glyphWidth + x]);
            }
        }
        outRect.size = Size(static_cast<float>(blendWidth), static_cast<float>(blendHeight));
        outWidth = blendWidth;
        outHeight = blendHeight;
    } else {
        outRect.size = Size::ZERO;
        outWidth = outHeight = 0;
    }
    delete[] outline;
    bitmap = blended;
}

unsigned char* FontFreeType::getGlyphBitmapWithOutline(uint32_t charCode, OutlineBox& outBox) {
    // Embedded bitmaps are ruled out because the stroker works on outlines. This load overwrites
    // the face's glyph slot, which is why blendOutline copies the pixels beforehand.
    if (!_stroker || FT_Load_Char(_face, charCode, FT_LOAD_NO_BITMAP) != 0) {
        return nullptr;
    }
    if (_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return nullptr;
    }
    FT_Glyph glyph = nullptr;
    // Makes a separate copy of the glyph, which must go through FT_Done_Glyph on each path from
    // here on.
    if (FT_Get_Glyph(_face->glyph, &glyph) != 0) {
        return nullptr;
    }
    // The 0 selects the outside border, so the filled result is the letter grown by the stroker's
    // radius. The 1 lets FreeType destroy the unstroked copy as it replaces it.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0 || glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox bbox;
    // Grid fitting rounds the box outwards to whole pixels, so the shifts below lose nothing: -70
    // to 650 becomes -128 to 704, which is 832 / 64 = 13 pixels wide.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    const long width = (bbox.xMax - bbox.xMin) >> 6;
    const long rows = (bbox.yMax - bbox.yMin) >> 6;
    unsigned char* buffer = nullptr;
    if (width > 0 && rows > 0 && width <= kMaxGlyphSide && rows <= kMaxGlyphSide) {
        buffer = new (std::nothrow) unsigned char[static_cast<size_t>(width * rows)]();
    }
    if (buffer) {
        FT_Bitmap bitmap;
        // This only describes `buffer` to FreeType, which does not own it. The positive pitch,
        // equal to the width, means rows from top to bottom without padding, as blendOutline
        // indexes them.
        FT_Bitmap_Init(&bitmap);
        bitmap.buffer = buffer;
        bitmap.width = static_cast<unsigned>(width);
        bitmap.rows = static_cast<unsigned>(rows);
        bitmap.pitch = static_cast<int>(width);
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;

        FT_Raster_Params params;
        // The unused fields, such as the span callbacks, have to be zero.
        std::memset(&params, 0, sizeof(params));
        params.source = outline;
        params.target = &bitmap;
        params.flags = FT_RASTER_FLAG_AA;
        // Moves the box's lower left corner to 0, 0, where the bitmap begins. outBox gets the
        // position from before the move, which blendOutline needs to line the outline up with the
        // glyph.
        FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
        FT_Outline_Render(s_library, outline, &params);
        outBox.xMin = bbox.xMin;
        outBox.yMin = bbox.yMin;
        outBox.xMax = bbox.xMax;
        outBox.yMax = bbox.yMax;
    }
    FT_Done_Glyph(glyph);
    return buffer;
}

void FontFreeType::releaseGlyphBitmap(unsigned char* bitmap) const {
    // Only with an outline is the bitmap an array of its own, made by blendOutline. Otherwise it
    // belongs to FreeType's glyph slot or to _convertedBitmap and must not be deleted.
    if (_outlineSize > 0.0f) {
        delete[] bitmap;
    }
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, int bitmapWidth,
                                int bitmapHeight) {
    constexpr int kPage = FontAtlas::kPageSize;
    const unsigned char* source = bitmap;
    unsigned char* distanceMap = nullptr;
    int width = bitmapWidth;
    int height = bitmapHeight;
    int bytesPerPixel = 1;
    if (_distanceFieldEnabled) {
        // The map is larger than the glyph by the spread on each side: with a spread of 3, a glyph
        // of 20 x 24 needs 26 x 30. posX and posY then mean the corner of the padded map.
        distanceMap = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        source = distanceMap;
        width = bitmapWidth + 2 * DistanceMapSpread;
        height = bitmapHeight + 2 * DistanceMapSpread;
    } else if (_outlineSize > 0.0f) {
        // Matches the interleaved outline and glyph bytes that blendOutline writes.
        bytesPerPixel = 2;
    }
    if (source && posX < kPage && posY < kPage) {
        // Clips the copy to the page. At posX = -2 a bitmap 10 wide loses its first 2 columns and
        // the other 8 start at column 0; with a page of 512 and posX = 505, only 7 columns are
        // copied.
        const int firstColumn = std::max(0, -posX);
        const int columns = std::min(width, kPage - posX) - firstColumn;
        for (int row = std::max(0, -posY); columns > 0 && row < height && posY + row < kPage; ++row) {
            const size_t target = (static_cast<size_t>(posY + row) * kPage + posX + firstColumn) * bytesPerPixel;
            const size_t from = (static_cast<size_t>(row) * width + firstColumn) * bytesPerPixel;
            std::memcpy(dest + target, source + from, static_cast<size_t>(columns) * bytesPerPixel);
        }
    }
    delete[] distanceMap;
    // Runs even when nothing was copied, so the caller must not use or release the bitmap after
    // this call.
    releaseGlyphBitmap(bitmap);
}

} // namespace engine
