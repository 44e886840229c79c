// Renders a character set of a TrueType font into one page image and writes
// the bitmap-font descriptors that describe it, in text and binary form.
//
//   make_bitmap_font FONT.ttf PIXEL_SIZE OUT_DIR NAME [CHARACTERS]
//
// writes OUT_DIR/NAME.png (white glyphs, coverage as alpha, 512 pixels wide),
// OUT_DIR/NAME.fnt (text descriptor) and OUT_DIR/NAME-binary.fnt (binary
// descriptor, version 3), both naming the page "NAME.png". CHARACTERS is
// UTF-8 text; by default the printable ASCII characters and a space. The
// descriptors carry every kerning pair of those characters that the font's
// legacy kerning table knows.

#include "ToolArguments.h"
#include "ToolFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The width is fixed and only the height grows with the glyphs. The wrapping in render, the pixel
// index in pagePixels and both descriptors use this same number, so they have to change together.
constexpr int kPageWidth = 512;
// Space between glyphs on the page.
constexpr int kSpacing = 1;
const char kTool[] = "make_bitmap_font";

// One character's place on the page and its metrics in whole pixels. coverage holds width times
// height bytes, row after row with no padding, which is how pagePixels indexes it. yOffset counts
// down from the top of the line to the top of the picture.
struct Glyph {
    uint32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xOffset = 0, yOffset = 0, xAdvance = 0;
    std::vector<uint8_t> coverage;
};

// A change in the advance, in whole pixels, when second directly follows first. The order matters:
// A before V is another entry than V before A.
struct Kerning {
    uint32_t first, second;
    int amount;
};

// Filled once by render, then only read by pagePixels and the two descriptor writers, so the image
// and both descriptors agree on every position. base is the distance from the top of a line down
// to its baseline.
struct Font {
    std::string face;
    int size = 0;
    int lineHeight = 0;
    int base = 0;
    int pageHeight = 0;
    std::vector<Glyph> glyphs;
    std::vector<Kerning> kernings;
};

// Turns the text into code points in order of first appearance, dropping repeats so that a
// character gets one glyph and one descriptor entry: "ABA" gives 65, 66.
std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For C3
        // A9, extra is 1 and the mask 1F, so code starts as 3; the next byte adds its low six
        // bits: 3 * 64 + 29 hex = E9 hex.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        // The second condition keeps the read inside the text when it ends in the middle of a
        // character.
        for (int k = 1; k <= extra && i + k < text.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += static_cast<size_t>(extra) + 1;
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
            codes.push_back(code);
        }
    }
    return codes;
}

// Loads the font, places each glyph on the page in rows from left to right, then collects the
// kerning. On failure it prints the reason itself and returns false, and font may be partly
// filled.
bool render(const char* fontPath, int pixelSize, const std::vector<uint32_t>& codes, Font& font) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "%s: FreeType cannot start\n", kTool);
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0) {
        std::fprintf(stderr, "%s: cannot open %s at %d pixels\n", kTool, fontPath, pixelSize);
        // The face is open when only the pixel size was refused, and must then be closed before
        // the library that owns it.
        if (face) {
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        return false;
    }
    // FreeType leaves the family name null for a font that has none, and a std::string cannot be
    // built from null.
    font.face = face->family_name ? face->family_name : "";
    font.size = pixelSize;
    // FreeType gives these sizes in 64ths of a pixel, so shifting by 6 yields whole pixels: 1920
    // becomes 30. The descender is negative below the baseline, so subtracting it adds its depth
    // to the line height.
    font.base = static_cast<int>(face->size->metrics.ascender >> 6);
    font.lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);

    int penX = 0, penY = 0, rowHeight = 0;
    bool ok = true;
    for (uint32_t code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "%s: no glyph for U+%04X\n", kTool, code);
            ok = false;
            break;
        }
        // The slot is reused by the next FT_Load_Char, so all that is needed from it is copied
        // into glyph within this turn of the loop.
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph glyph;
        glyph.id = code;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.xOffset = slot->bitmap_left;
        // bitmap_top counts up from the baseline, the descriptor counts down from the line's top.
        // With a base of 30 and a top of 22 the glyph starts 8 pixels down.
        glyph.yOffset = font.base - slot->bitmap_top;
        glyph.xAdvance = static_cast<int>(slot->advance.x >> 6);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (int row = 0; row < glyph.height; ++row) {
                // Rows lie pitch bytes apart, which can be more than the glyph's width, so each
                // row is found by pitch and only width bytes of it are taken.
                const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
                glyph.coverage.insert(glyph.coverage.end(), line, line + glyph.width);
            }
        } else {
            // No coverage was copied, so the size becomes zero as well; otherwise pagePixels would
            // read past the empty vector. The glyph keeps its advance and its entry.
            glyph.width = glyph.height = 0;
        }
        // Starts a new row when the glyph would cross the right edge. At penX 500 a glyph 12 wide
        // still fits, ending at 512; one 13 wide moves down by the tallest glyph of the finished
        // row plus the spacing.
        if (penX + glyph.width > kPageWidth) {
            penX = 0;
            penY += rowHeight + kSpacing;
            rowHeight = 0;
        }
        glyph.x = penX;
        glyph.y = penY;
        penX += glyph.width + kSpacing;
        rowHeight = std::max(rowHeight, glyph.height);
        font.glyphs.push_back(std::move(glyph));
    }
    int height = 1;
    // The height is the least power of two that holds the last row: 100 used rows give 128. It
    // starts at 1, so the page has a row even when no glyph has any pixels.
    while (height < penY + rowHeight) {
        height *= 2;
    }
    font.pageHeight = height;

    if (ok && FT_HAS_KERNING(face)) {
        // Tries every ordered pair, a character with itself included, so the work grows with the
        // square of the set: 95 characters make 9025 lookups.
        for (uint32_t first : codes) {
            for (uint32_t second : codes) {
                FT_Vector delta;
                const FT_UInt a = FT_Get_Char_Index(face, first);
                const FT_UInt b = FT_Get_Char_Index(face, second);
                // Index 0 means that the font lacks the character, so such pairs are skipped.
                // Pairs whose kerning comes to 0 whole pixels are left out, as they would move
                // nothing.
                if (a && b && FT_Get_Kerning(face, a, b, FT_KERNING_DEFAULT, &delta) == 0 && (delta.x >> 6) != 0) {
                    font.kernings.push_back({first, second, static_cast<int>(delta.x >> 6)});
                }
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// Builds the page as RGBA, starting fully transparent. Glyph pixels are white with coverage as
// alpha, so the text can be tinted when drawn.
std::vector<uint8_t> pagePixels(const Font& font) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kPageWidth) * font.pageHeight * 4, 0);
    for (const Glyph& glyph : font.glyphs) {
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                // Page row times page width plus column, times 4 bytes. For a glyph at x 10, y 2,
                // its row 0 and column 3 give (2 * 512 + 13) * 4 = 4148.
                uint8_t* pixel = &rgba[(static_cast<size_t>(glyph.y + row) * kPageWidth + glyph.x + column) * 4];
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
            }
        }
    }
    return rgba;
}

std::string textDescriptor(const Font& font, const std::string& imageName) {
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line,
                  "info face=\"%s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                  "padding=0,0,0,0 spacing=%d,%d\n",
                  font.face.c_str(), font.size, kSpacing, kSpacing);
    text += line;
    std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                  font.lineHeight, font.base, kPageWidth, font.pageHeight);
    text += line;
    // Joined as a string and not printed through the line buffer, so the length of the image name
    // is not bound by it.
    text += "page id=0 file=\"" + imageName + "\"\n";
    std::snprintf(line, sizeof line, "chars count=%zu\n", font.glyphs.size());
    text += line;
    for (const Glyph& g : font.glyphs) {
        std::snprintf(line, sizeof line,
                      "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
                      g.id, g.x, g.y, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance);
        text += line;
    }
    std::snprintf(line, sizeof line, "kernings count=%zu\n", font.kernings.size());
    text += line;
    for (const Kerning& k : font.kernings) {
        std::snprintf(line, sizeof line, "kerning first=%u second=%u amount=%d\n", k.first, k.second, k.amount);
        text += line;
    }
    return text;
}

// Writes the low byte first, as the binary format wants on any machine. Negative offsets and
// kernings go out in two's complement: -2 becomes FE FF.
void put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    put16(out, static_cast<int>(value & 0xFFFF));
    put16(out, static_cast<int>(value >> 16));
}

// A block is its type byte, its size in four bytes, then its content. The size counts the content
// alone, so the block has to be complete before it is passed in.
void putBlock(std::string& out, int type, const std::string& block) {
    out += static_cast<char>(type);
    put32(out, static_cast<uint32_t>(block.size()));
    out += block;
}

// Writes the same data as textDescriptor in the binary layout. Fields have no names there, so a
// reader finds them by position: the order and width of each put call must stay as they are.
std::string binaryDescriptor(const Font& font, const std::string& imageName) {
    std::string out = "BMF";
    out += static_cast<char>(3);

    std::string info;
    put16(info, font.size);
    info += static_cast<char>(0x02); // bit field: Unicode
    info += static_cast<char>(0);    // character set
    put16(info, 100);                // stretch
    info += static_cast<char>(1);    // supersampling
    info += std::string(4, '\0');    // padding: top, right, bottom, left
    info += static_cast<char>(kSpacing);
    info += static_cast<char>(kSpacing);
    info += static_cast<char>(0); // outline
    info += font.face;
    // The face name is the block's last field and has no length of its own; this zero byte ends
    // it.
    info += '\0';
    putBlock(out, 1, info);

    std::string common;
    put16(common, font.lineHeight);
    put16(common, font.base);
    put16(common, kPageWidth);
    put16(common, font.pageHeight);
    put16(common, 1); // pages
    // The flag byte and the four channel bytes, all zero. They bring the block to its fixed 15
    // bytes.
    common += std::string(5, '\0');
    putBlock(out, 2, common);

    putBlock(out, 3, imageName + '\0');

    std::string chars;
    // Each glyph takes 20 bytes: 4 for the id, 14 for seven 16-bit fields and 2 for page and
    // channels. No count is stored; a reader divides the block's size by 20, so 95 glyphs show as
    // 1900.
    for (const Glyph& g : font.glyphs) {
        put32(chars, g.id);
        put16(chars, g.x);
        put16(chars, g.y);
        put16(chars, g.width);
        put16(chars, g.height);
        put16(chars, g.xOffset);
        put16(chars, g.yOffset);
        put16(chars, g.xAdvance);
        chars += static_cast<char>(0);  // page
        chars += static_cast<char>(15); // channels
    }
    putBlock(out, 4, chars);

    // The block is left out when there are no pairs, while the text form still writes a count of
    // 0. Each pair takes 10 bytes.
    if (!font.kernings.empty()) {
        std::string pairs;
        for (const Kerning& k : font.kernings) {
            put32(pairs, k.first);
            put32(pairs, k.second);
            put16(pairs, k.amount);
        }
        putBlock(out, 5, pairs);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line(kTool, "usage: make_bitmap_font FONT.ttf PIXEL_SIZE OUT_DIR NAME [CHARACTERS]\n"
                                   "  writes OUT_DIR/NAME.png, NAME.fnt and NAME-binary.fnt: the CHARACTERS (UTF-8;\n"
                                   "  by default printable ASCII) of FONT.ttf at PIXEL_SIZE (1 to 256)\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    const std::vector<std::string>& operands = line.operands();
    if (operands.size() != 4 && operands.size() != 5) {
        return line.refuse("takes a font, a pixel size, an output folder, a name and optionally characters");
    }
    // NAME names the files written into OUT_DIR, and nothing outside it.
    if (!tools::isPlainFileName(operands[3])) {
        return line.refuse("NAME " + operands[3] + " is not a plain file name (no \"/\", no leading \".\")");
    }
    // atoi gives 0 for text that does not start with a number, so the range check refuses that
    // too.
    const int pixelSize = std::atoi(operands[1].c_str());
    if (pixelSize <= 0 || pixelSize > 256) {
        std::fprintf(stderr, "%s: pixel size %s is out of range\n", kTool, operands[1].c_str());
        return 2;
    }
    std::string characters;
    if (operands.size() == 5) {
        characters = operands[4];
    } else {
        for (char c = ' '; c <= '~'; ++c) {
            characters += c;
        }
    }
    Font font;
    // Nothing has been written up to here, so a font that cannot be rendered leaves no new files.
    // render has already printed the reason.
    if (!render(operands[0].c_str(), pixelSize, decodeUtf8(characters), font)) {
        return 1;
    }
    const std::string dir = operands[2];
    const std::string name = operands[3];
    const std::string imageName = name + ".png";
    std::vector<uint8_t> png;
    if (!tools::encodePng(kPageWidth, font.pageHeight, pagePixels(font), png)) {
        std::fprintf(stderr, "%s: PNG encoding failed\n", kTool);
        return 1;
    }
    // The image goes first, and a failure stops the chain, so neither descriptor is written when
    // the page it names could not be.
    const bool ok = tools::writeFile(dir + "/" + imageName, std::string(png.begin(), png.end()), kTool) &&
                    tools::writeFile(dir + "/" + name + ".fnt", textDescriptor(font, imageName), kTool) &&
                    tools::writeFile(dir + "/" + name + "-binary.fnt", binaryDescriptor(font, imageName), kTool);
    return ok ? 0 : 1;
}
