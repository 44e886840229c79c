/*
 * Turns a UTF-8 string into a premultiplied RGBA bitmap with FreeType, using fontconfig to find
 * font files. A font name is resolved to a face, the text is decoded, shaped into glyphs with
 * advances and kerning, wrapped into lines, then rasterised into coverage layers that are blended
 * into pixels. Library handles, faces and lookup results live in globals; the public methods that
 * touch them lock g_mutex and trim the face cache before resolving a font, and the helpers rely on
 * that. The pixel size set on a face is shared state too, so it must be set before glyphs are
 * loaded.
 */
#include "engine/renderer/linux/TextRendererLinux.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// GCC announces AddressSanitizer with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TEXT_RENDERER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test needs its own nested #if: a preprocessor without __has_feature could not parse
// the call on the #elif line.
#define ENGINE_TEXT_RENDERER_ASAN 1
#endif
#endif

#if defined(ENGINE_TEXT_RENDERER_ASAN)
// fontconfig loses a block of its own while parsing its configuration files;
// keep the leak checker of sanitized builds quiet about it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace engine {

namespace {

// Measuring boxes use this for "no limit" on a side.
constexpr float kUnbounded = 10000.0f;
// Limits that keep a hostile or mistaken definition from allocating without bound.
constexpr int kMaxFontSize = 2048;
constexpr unsigned kMaxBitmapSide = 16384;
// 33554432 pixels, or 128 MiB at four bytes each. The side limit alone is not enough, as 16384 x
// 16384 would be eight times that.
constexpr uint64_t kMaxBitmapPixels = uint64_t(1) << 25;
constexpr float kMaxStrokeSize = 512.0f;
// Enforced between requests, not during one, so a single text may push the cache above this
// number.
constexpr size_t kMaxCachedFaces = 8;
constexpr size_t kMaxCachedNames = 64;
// Slack for comparing float widths so that a line measured once never
// rewraps when laid out again in a box of exactly its own width.
constexpr float kWidthSlack = 0.01f;

constexpr const char* kDefaultFamily = "DejaVu Sans";
// Tried when the lookup by family gives no usable face.
constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Guards the globals that follow. The helpers do not lock; taking this non-recursive mutex again
// inside one would deadlock.
std::mutex g_mutex;
FT_Library g_library = nullptr;
FcConfig* g_fcConfig = nullptr;
// Owns the open faces, keyed by file path. Fonts and PlacedGlyph hold bare copies of these
// pointers, so no entry may be closed while a request still uses it.
std::map<std::string, FT_Face> g_faces;
// Font name -> file found by fontconfig ("" when nothing matched).
std::map<std::string, std::string> g_fileByName;
// Character -> the file fontconfig finds with a glyph for it ("" when none).
std::map<char32_t, std::string> g_fileByCharacter;
constexpr size_t kMaxCachedCharacters = 4096;

FT_Library library() {
    // A failure leaves the handle null, so the next call tries again.
    if (!g_library && FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        log("Device: FreeType cannot be initialised");
    }
    return g_library;
}

FcConfig* fontConfig() {
    if (!g_fcConfig) g_fcConfig = FcInitLoadConfigAndFonts();
    return g_fcConfig;
}

bool endsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool hasParentReference(const std::string& path) {
    size_t start = 0;
    // Compares whole path components: "a/../b" is caught, while "a..b" is an ordinary name.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A font name that directly names a font file we may open.
bool isUsableFontPath(const std::string& name) {
    return (endsWithNoCase(name, ".ttf") || endsWithNoCase(name, ".otf")) && !hasParentReference(name) &&
           isRegularFile(name);
}

// "fonts/Marker Felt.ttf" -> "Marker Felt".
std::string familyFromName(const std::string& name) {
    size_t slash = name.rfind('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = last.rfind('.');
    // A name whose last dot is its first character, such as ".ttf", is kept whole; erasing from
    // there would leave nothing.
    if (dot != std::string::npos && dot > 0) last.erase(dot);
    return last;
}

bool patternHasString(FcPattern* pattern, const char* object, const std::string& wanted) {
    FcChar8* value = nullptr;
    // One font can carry several values for an object, such as family names in different
    // languages, so the index runs until fontconfig has no more.
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (value && strcasecmp(reinterpret_cast<const char*>(value), wanted.c_str()) == 0) return true;
    }
    return false;
}

std::string patternFile(FcPattern* pattern) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch && file) {
        // Copied into a string because the characters belong to the pattern, which the callers
        // destroy afterwards.
        return reinterpret_cast<const char*>(file);
    }
    return std::string();
}

// The installed font whose family is `family`; fontconfig always proposes a
// best match, so one with another family counts as not found.
std::string matchFamily(const std::string& family) {
    FcConfig* config = fontConfig();
    if (!config || family.empty()) return std::string();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::string();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FcFontMatch expects a pattern that has been through both substitutions. They can add other
    // families to it, one more reason to check the family of the result.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    if (match) {
        if (patternHasString(match, FC_FAMILY, family)) file = patternFile(match);
        FcPatternDestroy(match);
    }
    return file;
}

// The first installed font whose `object` (PostScript or full name) is `name`.
std::string listByName(const char* object, const std::string& name) {
    FcConfig* config = fontConfig();
    if (!config || name.empty()) return std::string();
    FcPattern* pattern = FcPatternCreate();
    // The list returns only the properties named here, so `object` has to be among them for the
    // name check below. The cast makes the end marker a real pointer in the variable argument
    // list.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, object, static_cast<char*>(nullptr));
    std::string file;
    if (pattern && objects) {
        FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcFontSet* set = FcFontList(config, pattern, objects);
        if (set) {
            for (int i = 0; i < set->nfont && file.empty(); ++i) {
                if (patternHasString(set->fonts[i], object, name)) file = patternFile(set->fonts[i]);
            }
            FcFontSetDestroy(set);
        }
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return file;
}

std::string fileForFontName(const std::string& name) {
    auto found = g_fileByName.find(name);
    if (found != g_fileByName.end()) return found->second;
    // The family is tried first, then the PostScript name, then the full name; each later search
    // runs only when the earlier ones found nothing.
    std::string file = matchFamily(name);
    if (file.empty()) file = listByName(FC_POSTSCRIPT_NAME, name);
    if (file.empty()) file = listByName(FC_FULLNAME, name);
    // A full cache is emptied as a whole. Failed lookups are stored as well, so an unknown name is
    // not searched again while its entry lasts.
    if (g_fileByName.size() >= kMaxCachedNames) g_fileByName.clear();
    g_fileByName.emplace(name, file);
    return file;
}

// The installed font fontconfig offers for a character, as the desktop
// fills in glyphs its chosen font lacks; empty when no installed font has one.
std::string fileForCharacter(char32_t ch) {
    auto found = g_fileByCharacter.find(ch);
    if (found != g_fileByCharacter.end()) return found->second;
    std::string file;
    FcConfig* config = fontConfig();
    // Each object is created only if the one before it exists. A null anywhere skips the search,
    // and the cleanup destroys just what was made.
    FcPattern* pattern = config ? FcPatternCreate() : nullptr;
    FcCharSet* wanted = pattern ? FcCharSetCreate() : nullptr;
    if (wanted && FcCharSetAddChar(wanted, FcChar32(ch)) && FcPatternAddCharSet(pattern, FC_CHARSET, wanted) &&
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue)) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Coverage weighs with the other properties: the best match may still lack it.
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcCharSet* has = nullptr;
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has &&
                FcCharSetHasChar(has, FcChar32(ch))) {
                file = patternFile(match);
            }
            FcPatternDestroy(match);
        }
    }
    if (wanted) FcCharSetDestroy(wanted);
    if (pattern) FcPatternDestroy(pattern);
    if (g_fileByCharacter.size() >= kMaxCachedCharacters) g_fileByCharacter.clear();
    g_fileByCharacter.emplace(ch, file);
    return file;
}

// A cached scalable face for a file, or null when the file is no usable font.
FT_Face faceForFile(const std::string& file) {
    if (file.empty()) return nullptr;
    auto found = g_faces.find(file);
    if (found != g_faces.end()) return found->second;
    FT_Library lib = library();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    // FreeType opens the file itself: a pipe in its place would hold the start.
    if (!isRegularFile(file) || FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
        log("Device: cannot load the font file %s", file.c_str());
        return nullptr;
    }
    // A zero units_per_EM has to be refused here, because Fonts::scale divides by it.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        log("Device: the font file %s has no scalable outlines", file.c_str());
        FT_Done_Face(face);
        return nullptr;
    }
    g_faces.emplace(file, face);
    return face;
}

struct ResolvedFace {
    FT_Face face = nullptr;
    std::string file;
};

ResolvedFace defaultFace() {
    ResolvedFace r;
    std::string file = fileForFontName(kDefaultFamily);
    if (FT_Face face = faceForFile(file)) return {face, file};
    // Checked here first so that a system without this file does not log a load failure.
    if (isRegularFile(kDefaultFontFile)) {
        if (FT_Face face = faceForFile(kDefaultFontFile)) return {face, kDefaultFontFile};
    }
    return r;
}

// Tries the name as a font file, then as an installed font, then the default. The face is null
// only when the default cannot be loaded either, and `file` names the font really used, not the
// one asked for.
ResolvedFace faceForName(const std::string& name) {
    if (isUsableFontPath(name)) {
        if (FT_Face face = faceForFile(name)) return {face, name};
    }
    std::string family = familyFromName(name);
    if (!family.empty()) {
        std::string file = fileForFontName(family);
        if (FT_Face face = faceForFile(file)) return {face, file};
    }
    return defaultFace();
}

// Closes every face once more than kMaxCachedFaces are open. It may run only before a request
// resolves its fonts, since FT_Done_Face would leave the pointers in a live Fonts dangling.
void trimFaceCache() {
    if (g_faces.size() <= kMaxCachedFaces) return;
    for (auto& entry : g_faces)
        FT_Done_Face(entry.second);
    g_faces.clear();
}

// ---------------------------------------------------------------------------
// Layout

// The chosen face, the default face that fills in missing glyphs, and the
// faces found for the glyphs neither has.
struct Fonts {
    FT_Face primary = nullptr;
    // Null when the default face is the chosen one or is missing, so findGlyph does not search the
    // same face twice.
    FT_Face fallback = nullptr;
    // Found while shaping, which only reads the rest.
    mutable std::vector<FT_Face> found;
    int size = 0;

    // Pixels per font design unit. At size 20 with 2048 units per em, an advance of 1024 units
    // becomes 10 pixels.
    float scale(FT_Face face) const { return float(size) / float(face->units_per_EM); }
    float lineHeight() const {
        float h = float(primary->height);
        // Some fonts leave the line height at 0. The descender is normally negative, so
        // subtracting it adds the depth below the baseline.
        if (h <= 0.0f) h = float(primary->ascender - primary->descender);
        return h * scale(primary);
    }
    float ascender() const { return float(primary->ascender) * scale(primary); }
};

// The faces a text in the named font is drawn with; no primary face when not
// even the default face is installed.
Fonts fontsForName(const std::string& name) {
    Fonts fonts;
    ResolvedFace chosen = faceForName(name);
    if (!chosen.face) return fonts;
    fonts.primary = chosen.face;
    ResolvedFace fallback = defaultFace();
    if (fallback.face != chosen.face) fonts.fallback = fallback.face;
    return fonts;
}

struct PlacedGlyph {
    FT_Face face;
    FT_UInt index;
    float x;
};

struct Line {
    std::vector<PlacedGlyph> glyphs;
    float width = 0.0f;
};

struct Layout {
    std::vector<Line> lines;
    float lineHeight = 0.0f;
    float ascender = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// One character of a paragraph, shaped.
struct Shaped {
    char32_t ch;
    FT_Face face;
    FT_UInt index;
    float advance;
    // Kept apart from the advance so that makeLine and wrapParagraph can leave it out for the
    // first character of a line.
    float kernBefore; // towards the previous character, when on the same line
    bool space;
    bool drawn;
};

bool isParagraphBreak(char32_t ch) {
    return ch == U'\n' || ch == U'\r' || ch == 0x2028 || ch == 0x2029;
}

bool isControl(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

// The face that draws the character and its glyph there: the chosen face,
// else the default face that fills in for it, else the installed face
// fontconfig finds for the character (a script neither covers: Japanese or
// Chinese under DejaVu Sans); index 0 (the chosen face's placeholder glyph)
// when no face has one.
bool findGlyph(const Fonts& fonts, char32_t ch, FT_Face& face, FT_UInt& index) {
    face = fonts.primary;
    index = FT_Get_Char_Index(fonts.primary, ch);
    if (index == 0 && fonts.fallback) {
        const FT_UInt other = FT_Get_Char_Index(fonts.fallback, ch);
        if (other != 0) {
            face = fonts.fallback;
            index = other;
        }
    }
    // Control characters are not worth a fontconfig search; without a glyph in the first two faces
    // they end here.
    if (index != 0 || isControl(ch)) return index != 0;
    FT_Face covering = faceForFile(fileForCharacter(ch));
    const FT_UInt other = covering ? FT_Get_Char_Index(covering, ch) : 0;
    if (other == 0) return false;
    if (std::find(fonts.found.begin(), fonts.found.end(), covering) == fonts.found.end()) {
        // A face joining in the middle of a layout gets the current size at once, and setSize
        // covers it from then on. Size 0 means that only coverage is being asked, as in
        // charactersWithoutGlyph, and no glyph will be loaded.
        if (fonts.size > 0 && FT_Set_Pixel_Sizes(covering, 0, FT_UInt(fonts.size)) != 0) return false;
        fonts.found.push_back(covering);
    }
    face = covering;
    index = other;
    return true;
}

std::vector<Shaped> shape(const std::u32string& text, size_t begin, size_t end, const Fonts& fonts) {
    std::vector<Shaped> out;
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        char32_t ch = text[i];
        // The no-break space is not marked as a space, so it counts in the line width even at the
        // end and offers no place to break.
        Shaped s{ch, fonts.primary, 0, 0.0f, 0.0f, StringUtils::isUnicodeSpace(ch) && ch != 0xA0, true};
        // Other control characters stay in the list with no advance and no glyph, which keeps one
        // entry per input character.
        if (isControl(ch) && ch != U'\t') {
            s.drawn = false;
            out.push_back(s);
            continue;
        }
        // Tabs advance like a space.
        findGlyph(fonts, ch == U'\t' ? U' ' : ch, s.face, s.index);
        FT_Fixed advance = 0;
        // Asked for in font units, so the result does not depend on the pixel size set on the face
        // or on hinting, and scales linearly with the font size.
        if (FT_Get_Advance(s.face, s.index, FT_LOAD_NO_SCALE, &advance) == 0) {
            s.advance = float(advance) * fonts.scale(s.face);
        }
        if (!out.empty()) {
            const Shaped& prev = out.back();
            // Kerning pairs exist only within one font, so a change of face between two characters
            // leaves the value at 0.
            if (prev.face == s.face && prev.drawn && FT_HAS_KERNING(s.face)) {
                FT_Vector kern{0, 0};
                if (FT_Get_Kerning(s.face, prev.index, s.index, FT_KERNING_UNSCALED, &kern) == 0) {
                    s.kernBefore = float(kern.x) * fonts.scale(s.face);
                }
            }
        }
        if (ch == U'\t') s.drawn = false;
        out.push_back(s);
    }
    return out;
}

// Places characters [s, e) from x = 0. Spaces move the pen but add no glyph, and the width stops
// after the last character that is not a space, so trailing spaces do not shift right-aligned or
// centred lines.
Line makeLine(const std::vector<Shaped>& chars, size_t s, size_t e) {
    Line line;
    float pen = 0.0f;
    for (size_t i = s; i < e; ++i) {
        const Shaped& c = chars[i];
        if (i > s) pen += c.kernBefore;
        if (c.drawn && !c.space) line.glyphs.push_back({c.face, c.index, pen});
        pen += c.advance;
        if (!c.space) line.width = pen;
    }
    return line;
}

// Greedy word wrapping: break after white space or around ideographs; a word
// longer than the line is broken between characters.
void wrapParagraph(const std::vector<Shaped>& chars, float maxWidth, std::vector<Line>& lines) {
    const size_t n = chars.size();
    if (n == 0) {
        lines.emplace_back();
        return;
    }
    size_t s = 0;
    while (s < n) {
        float pen = 0.0f;
        size_t lastBreak = s;
        size_t i = s;
        for (; i < n; ++i) {
            const Shaped& c = chars[i];
            float end = pen + (i > s ? c.kernBefore : 0.0f) + c.advance;
            // Spaces never overflow; they hang past the edge. `i > s` keeps at least one character
            // on each line, so the outer loop always advances even when the box is narrower than a
            // glyph.
            if (!c.space && i > s && end > maxWidth + kWidthSlack) break;
            pen = end;
            bool breakAfter = (c.space && !StringUtils::isUnicodeNonBreaking(c.ch)) ||
                              StringUtils::isCJKUnicode(c.ch) ||
                              (i + 1 < n && StringUtils::isCJKUnicode(chars[i + 1].ch));
            if (breakAfter) lastBreak = i + 1;
        }
        if (i == n) {
            lines.push_back(makeLine(chars, s, n));
            break;
        }
        // Example: "ab cd" with letters 10 wide, the space 5 and a limit of 30. The c would end at
        // 35, the last break is after the space, so the first line is "ab " with width 20 and the
        // next starts at c. With no break found, the line ends just before the character that
        // overflowed.
        size_t e = lastBreak > s ? lastBreak : i;
        lines.push_back(makeLine(chars, s, e));
        s = e;
    }
}

// Lays the text out in a box; only whole lines that fit the box height are
// kept, but always at least the first.
Layout layoutText(const std::u32string& text, const Fonts& fonts, float boxWidth, float boxHeight) {
    Layout layout;
    layout.lineHeight = fonts.lineHeight();
    layout.ascender = fonts.ascender();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !isParagraphBreak(text[end]))
            ++end;
        // "a\n" gives one line, not two, while "a\n\n" gives "a" and an empty line. Empty text has
        // start 0 and still yields one empty line.
        if (end == text.size() && start == end && start > 0) break; // the text ends with a line break
        std::vector<Shaped> chars = shape(text, start, end, fonts);
        wrapParagraph(chars, boxWidth, layout.lines);
        if (end == text.size()) break;
        start = end + 1;
        // A carriage return followed by a line feed counts as one break.
        if (text[end] == U'\r' && start < text.size() && text[start] == U'\n') ++start;
    }
    if (layout.lineHeight > 0.0f) {
        // With a line height of 20 a box of 50 keeps two lines and a box of 10 still keeps one.
        // The small addend stops rounding from losing a line when the box is an exact multiple of
        // the line height.
        size_t fit = size_t(std::max(1.0f, std::floor(boxHeight / layout.lineHeight + 1e-4f)));
        if (layout.lines.size() > fit) layout.lines.resize(fit);
    }
    for (const Line& line : layout.lines)
        layout.width = std::max(layout.width, line.width);
    layout.height = layout.lineHeight * float(layout.lines.size());
    // Text with nothing visible, such as spaces alone, measures 0 x 0, which the callers take as
    // nothing to draw.
    if (layout.width <= 0.0f) layout.height = 0.0f;
    return layout;
}

bool setSize(Fonts& fonts, int size) {
    if (size <= 0 || size > kMaxFontSize) return false;
    if (FT_Set_Pixel_Sizes(fonts.primary, 0, FT_UInt(size)) != 0) return false;
    // A fallback that refuses the size is dropped, and its characters go on to the fontconfig
    // search. Failure of the primary face fails the whole call.
    if (fonts.fallback && FT_Set_Pixel_Sizes(fonts.fallback, 0, FT_UInt(size)) != 0) fonts.fallback = nullptr;
    for (FT_Face face : fonts.found) FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    fonts.size = size;
    return true;
}

Layout measureAt(const std::u32string& text, Fonts& fonts, int size, float boxWidth, float boxHeight) {
    if (!setSize(fonts, size)) return Layout();
    return layoutText(text, fonts, boxWidth, boxHeight);
}

struct Fit {
    int size = -1;
    float width = 0.0f;
    float height = 0.0f;
    Layout layout;
};

// Steps the font size down one pixel at a time from the definition's size
// until the text fits the box; a box side of 0 takes the first measured value.
Fit shrinkToFit(const std::u32string& text, Fonts& fonts, int fontSize, bool wrap, float bw, float bh) {
    Fit fit;
    int size = fontSize + 1;
    // Starts above the box so that the loop runs at least once; the first pass then measures at
    // fontSize itself.
    float mw = bw + 1.0f;
    float mh = bh + 1.0f;
    while (mw > bw || mh > bh) {
        --size;
        if (size < 0) {
            mw = mh = 0.0f;
            break;
        }
        Layout layout = wrap ? measureAt(text, fonts, size, bw > 0.0f ? bw : kUnbounded, kUnbounded)
                             : measureAt(text, fonts, size, kUnbounded, kUnbounded);
        // An empty layout does not count as fitting. Size 0 is refused by setSize and lands here
        // too, so text that never fits or shows nothing ends at size -1, for which render returns
        // no bitmap.
        if (layout.width <= 0.0f || layout.height <= 0.0f) continue;
        mw = layout.width;
        mh = layout.height;
        fit.layout = std::move(layout);
        if (size <= 0) break;
        // With a box of 0 x 40 and a first measurement of 300 x 50, the width limit becomes 300
        // and only the height keeps driving the size down.
        if (bw <= 0.0f) bw = mw;
        if (bh <= 0.0f) bh = mh;
    }
    fit.size = size;
    fit.width = std::ceil(mw);
    fit.height = std::ceil(mh);
    return fit;
}

// ---------------------------------------------------------------------------
// Rasterising

// One coverage byte per pixel, rows from the top.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;
};

// Called by the FreeType rasteriser for each run of covered pixels; `user` is the Coverage passed
// in the raster parameters. FreeType counts rows upward from the bottom, so the row is flipped
// here.
void blendSpans(int y, int count, const FT_Span* spans, void* user) {
    Coverage* layer = static_cast<Coverage*>(user);
    int row = layer->height - 1 - y;
    if (row < 0 || row >= layer->height) return;
    uint8_t* dst = layer->values.data() + size_t(row) * size_t(layer->width);
    for (int k = 0; k < count; ++k) {
        int x0 = std::max(0, int(spans[k].x));
        int x1 = std::min(layer->width, int(spans[k].x) + int(spans[k].len));
        unsigned cov = spans[k].coverage;
        for (int x = x0; x < x1; ++x) {
            unsigned d = dst[x];
            // Adds coverage to the part still open, rounded to nearest: 128 over 128 gives 128 +
            // 64 = 192. The result cannot pass 255, however many glyphs overlap.
            dst[x] = uint8_t(d + (cov * (255u - d) + 127u) / 255u);
        }
    }
}

// Rasterises an outline glyph whose origin lands at (x, baseline) of the
// layer, with y measured downward from the top.
void drawGlyph(FT_Glyph glyph, float x, float baseline, Coverage& layer) {
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    // Outline coordinates are in 1/64 pixel with y upward. In a layer 100 high, a baseline at 80
    // becomes (100 - 80) * 64 = 1280. The translation changes the glyph itself, so each glyph
    // object is drawn once.
    FT_Outline_Translate(outline, FT_Pos(std::lrint(double(x) * 64.0)),
                         FT_Pos(std::lrint((double(layer.height) - double(baseline)) * 64.0)));
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    // Glyphs wholly outside the layer are skipped before any rasterising; those partly inside are
    // cut by the clip box.
    if (box.xMax < 0 || box.yMax < 0 || box.xMin > FT_Pos(layer.width) * 64 ||
        box.yMin > FT_Pos(layer.height) * 64) {
        return;
    }
    FT_Raster_Params params;
    std::memset(&params, 0, sizeof(params));
    // Direct mode sends spans to blendSpans instead of filling a bitmap, and then the clip box is
    // given in whole pixels rather than 1/64 units.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = blendSpans;
    params.user = &layer;
    params.clip_box.xMin = 0;
    params.clip_box.yMin = 0;
    params.clip_box.xMax = layer.width;
    params.clip_box.yMax = layer.height;
    FT_Outline_Render(g_library, outline, &params);
}

// Draws every line into one layer, as outlines when a stroker is given and as filled shapes when
// it is null. The faces must already have the pixel size that the layout was measured at.
void drawLayout(const Layout& layout, float originX, float originY, float textWidth, int alignCode,
                FT_Stroker stroker, Coverage& layer) {
    const int horizontal = alignCode & 0x0F;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const Line& line = layout.lines[i];
        float lineX = originX;
        if (horizontal == 2) {
            lineX += textWidth - line.width;
        } else if (horizontal == 3) {
            lineX += (textWidth - line.width) / 2.0f;
        }
        float baseline = originY + float(i) * layout.lineHeight + layout.ascender;
        for (const PlacedGlyph& g : line.glyphs) {
            // Hinting is off so that the shapes match the unhinted advances used in shaping;
            // embedded bitmaps are refused because only outlines can be stroked or drawn here.
            if (FT_Load_Glyph(g.face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(g.face->glyph, &glyph) != 0) continue;
            // The last argument makes a successful call destroy the plain glyph and put the
            // stroked one in its place. After a failure the plain glyph is still ours to free.
            if (stroker && FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
                FT_Done_Glyph(glyph);
                continue;
            }
            drawGlyph(glyph, lineX + g.x, baseline, layer);
            FT_Done_Glyph(glyph);
        }
    }
}

uint8_t toByte(float v) {
    long r = std::lrint(v);
    return uint8_t(std::clamp(r, 0L, 255L));
}

// A dimension as a whole number of pixels; negative or not a number counts as 0.
unsigned toPixels(float v) {
    // Written as a negated test because every comparison with NaN is false.
    if (!(v > 0.0f)) return 0;
    // Converting a float beyond the unsigned range is undefined, so large values stop one above
    // the limit, which render recognises as too large.
    if (v >= float(kMaxBitmapSide) + 1.0f) return kMaxBitmapSide + 1;
    return unsigned(v);
}

} // namespace

// The low four bits of alignCode choose the horizontal place (2 right, 3 centre, others left), the
// next four the vertical one (2 bottom, 3 centre, others top). With 0x33, a text 120 wide in a
// bitmap of 200 starts at x 40. Text larger than the bitmap gives a negative origin unless it is
// placed left or top.
Vec2 TextRendererLinux::textOrigin(float bitmapWidth, float bitmapHeight, float textWidth, float textHeight,
                                   int alignCode) {
    const int horizontal = alignCode & 0x0F;
    const int vertical = (alignCode >> 4) & 0x0F;
    float x = 0.0f;
    if (horizontal == 2) {
        x = bitmapWidth - textWidth;
    } else if (horizontal == 3) {
        x = (bitmapWidth - textWidth) / 2.0f;
    }
    float y = 0.0f;
    if (vertical == 3) {
        y = (bitmapHeight - textHeight) / 2.0f;
    } else if (vertical == 2) {
        y = bitmapHeight - textHeight;
    }
    return Vec2(x, y);
}

std::string TextRendererLinux::fontFileForName(const std::string& fontName) {
    std::lock_guard<std::mutex> lock(g_mutex);
    trimFaceCache();
    return faceForName(fontName).file;
}

// Lists each character that no face can draw once, in order of first appearance. Spaces and
// control characters are left out, text that cannot be decoded gives an empty result, and without
// a primary face all remaining characters are reported.
std::u32string TextRendererLinux::charactersWithoutGlyph(const std::string& fontName, const std::string& text) {
    std::u32string missing;
    std::u32string chars;
    if (!StringUtils::UTF8ToUTF32(text, chars)) return missing;
    std::lock_guard<std::mutex> lock(g_mutex);
    trimFaceCache();
    const Fonts fonts = fontsForName(fontName);
    for (char32_t ch : chars) {
        if (isControl(ch) || StringUtils::isUnicodeSpace(ch) || missing.find(ch) != std::u32string::npos) continue;
        FT_Face face = nullptr;
        FT_UInt index = 0;
        if (!fonts.primary || !findGlyph(fonts, ch, face, index)) missing.push_back(ch);
    }
    return missing;
}

// Returns empty Data when nothing can be drawn, and then leaves width, height and
// hasPremultipliedAlpha untouched, so callers must test the result before reading them.
Data TextRendererLinux::render(const char* text, const FontDefinition& definition, int alignCode, int& width,
                               int& height, bool& hasPremultipliedAlpha) {
    Data result;
    if (!text) return result;

    std::lock_guard<std::mutex> lock(g_mutex);
    trimFaceCache();

    Fonts fonts = fontsForName(definition._fontName);
    if (!fonts.primary) return result;
    if (definition._fontSize <= 0 || definition._fontSize > kMaxFontSize) return result;

    std::u32string chars;
    if (!StringUtils::UTF8ToUTF32(text, chars)) return result;

    const unsigned cw = toPixels(definition._dimensions.width);
    const unsigned ch = toPixels(definition._dimensions.height);
    if (cw > kMaxBitmapSide || ch > kMaxBitmapSide) {
        log("Device: text dimensions %u x %u are too large", cw, ch);
        return result;
    }

    Layout layout;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    // Mode 2 shrinks the font until the text fits. In the other modes the size is fixed and a
    // dimension of 0 means no limit on that side.
    if (definition._overflow == 2) {
        Fit fit =
            shrinkToFit(chars, fonts, definition._fontSize, definition._enableWrap, float(cw), float(ch));
        if (fit.size <= 0) return result;
        setSize(fonts, fit.size);
        layout = std::move(fit.layout);
        textWidth = fit.width;
        textHeight = fit.height;
    } else {
        float boxWidth = cw ? float(cw) : kUnbounded;
        float boxHeight = ch ? float(ch) : kUnbounded;
        // Mode 1 keeps the lines that run past the bottom and lets the clip box cut them at the
        // bitmap edge; in the remaining case layoutText drops lines that do not fit whole. Without
        // wrapping, long lines are cut at the sides in the same way.
        if (definition._overflow == 1) {
            boxHeight = kUnbounded;
            if (!definition._enableWrap) boxWidth = kUnbounded;
        }
        layout = measureAt(chars, fonts, definition._fontSize, boxWidth, boxHeight);
        // Rounded up so that a bitmap sized from the text keeps the last partial pixel: 99.2
        // becomes 100.
        textWidth = std::ceil(layout.width);
        textHeight = std::ceil(layout.height);
    }
    if (!(textWidth > 0.0f) || !(textHeight > 0.0f)) return result;

    const unsigned bitmapWidth = cw ? cw : unsigned(textWidth);
    const unsigned bitmapHeight = ch ? ch : unsigned(textHeight);
    // The product is formed in 64 bits before the comparison, and this check precedes every
    // allocation that depends on the size.
    if (bitmapWidth == 0 || bitmapHeight == 0 || bitmapWidth > kMaxBitmapSide ||
        bitmapHeight > kMaxBitmapSide || uint64_t(bitmapWidth) * bitmapHeight > kMaxBitmapPixels) {
        log("Device: a text bitmap of %u x %u pixels is too large", bitmapWidth, bitmapHeight);
        return result;
    }
    const Vec2 origin = textOrigin(float(bitmapWidth), float(bitmapHeight), textWidth, textHeight, alignCode);
    const size_t pixelCount = size_t(bitmapWidth) * bitmapHeight;

    // The outline goes under the fill; both are drawn into coverage layers
    // and combined once, so overlapping glyphs never darken each other.
    Coverage fill{int(bitmapWidth), int(bitmapHeight), std::vector<uint8_t>(pixelCount, 0)};
    Coverage outline;
    const FontStroke& stroke = definition._stroke;
    const float strokeSize = std::min(std::fabs(stroke._strokeSize), kMaxStrokeSize);
    if (stroke._strokeEnabled && strokeSize > 0.0f) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(g_library, &stroker) == 0) {
            outline = Coverage{int(bitmapWidth), int(bitmapHeight), std::vector<uint8_t>(pixelCount, 0)};
            // FreeType takes a radius in 1/64 pixel, so half the stroke width is size * 32: a size
            // of 4 gives 128, or 2 pixels on each side of the contour.
            FT_Stroker_Set(stroker, FT_Fixed(std::lrint(double(strokeSize) * 32.0)), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            drawLayout(layout, origin.x, origin.y, textWidth, alignCode, stroker, outline);
            FT_Stroker_Done(stroker);
        }
    }
    drawLayout(layout, origin.x, origin.y, textWidth, alignCode, nullptr, fill);

    // Zeroed memory means that the pixels skipped in the loop stay fully transparent.
    unsigned char* pixels = static_cast<unsigned char*>(std::calloc(pixelCount, 4));
    if (!pixels) return result;
    const float fillAlpha = float(definition._fontAlpha) / 255.0f;
    const float strokeAlpha = float(stroke._strokeAlpha) / 255.0f;
    const Color3B& fc = definition._fontFillColor;
    const Color3B& sc = stroke._strokeColor;
    const bool hasOutline = !outline.values.empty();
    for (size_t p = 0; p < pixelCount; ++p) {
        float f = float(fill.values[p]) / 255.0f * fillAlpha;
        float s = hasOutline ? float(outline.values[p]) / 255.0f * strokeAlpha : 0.0f;
        if (f <= 0.0f && s <= 0.0f) continue;
        // The outline shows only where the fill leaves room. With f = 0.5 and s = 1, under is 0.5
        // and alpha reaches 255; with f = 1 the outline vanishes.
        float under = s * (1.0f - f);
        uint8_t a = toByte((f + under) * 255.0f);
        unsigned char* px = pixels + p * 4;
        // f and under already contain the alpha, so the colours come out premultiplied. Each
        // channel is rounded on its own, and the minimum keeps it from ending above alpha, which
        // premultiplied pixels do not allow.
        px[0] = std::min(a, toByte(float(fc.r) * f + float(sc.r) * under));
        px[1] = std::min(a, toByte(float(fc.g) * f + float(sc.g) * under));
        px[2] = std::min(a, toByte(float(fc.b) * f + float(sc.b) * under));
        px[3] = a;
    }

    width = int(bitmapWidth);
    height = int(bitmapHeight);
    hasPremultipliedAlpha = true;
    result.fastSet(pixels, ssize_t(pixelCount * 4));
    return result;
}

} // namespace engine
