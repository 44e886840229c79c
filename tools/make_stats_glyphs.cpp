// Draws the glyph image of the director's statistics labels from a TrueType
// font and writes it as a PNG file and as a C++ source holding its bytes.
//
//   make_stats_glyphs FONT.ttf OUT.png OUT.cpp
//
// The image is 999 x 54 pixels, 8-bit RGBA: one row of 83 cells of 12 x 32
// pixels, cell k showing the character '.' + k in white, the glyph coverage
// as alpha. Everything else is transparent.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 999;
constexpr int kHeight = 54;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
constexpr int kFirstChar = '.';
constexpr int kCellCount = kWidth / kCellWidth;
// A monospaced face at 20 pixels advances about 12 pixels per character.
constexpr int kPixelSize = 20;
// Rows from the top of a cell down to the baseline.
constexpr int kBaseline = 24;

struct Canvas {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4, 0);

    void cover(int x, int y, uint8_t alpha) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha == 0) {
            return;
        }
        uint8_t* pixel = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
        pixel[0] = pixel[1] = pixel[2] = 255;
        if (alpha > pixel[3]) {
            pixel[3] = alpha;
        }
    }
};

bool drawGlyphs(const char* fontPath, Canvas& canvas) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "make_stats_glyphs: FreeType cannot start\n");
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::fprintf(stderr, "make_stats_glyphs: cannot open font %s\n", fontPath);
        FT_Done_FreeType(library);
        return false;
    }
    bool ok = FT_Set_Pixel_Sizes(face, 0, kPixelSize) == 0;
    for (int k = 0; ok && k < kCellCount; ++k) {
        const unsigned long code = static_cast<unsigned long>(kFirstChar + k);
        // Codes past '~' have no visible glyph: their cells stay empty.
        if (code > '~') {
            continue;
        }
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "make_stats_glyphs: no glyph for code %lu\n", code);
            ok = false;
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            continue;
        }
        const int advance = static_cast<int>(slot->advance.x >> 6);
        const int left = k * kCellWidth + (kCellWidth - advance) / 2 + slot->bitmap_left;
        const int top = kBaseline - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = left + static_cast<int>(column);
                // Keep every glyph inside its own cell.
                if (x < k * kCellWidth || x >= (k + 1) * kCellWidth) {
                    continue;
                }
                const int y = top + static_cast<int>(row);
                if (y >= kCellHeight) {
                    continue;
                }
                canvas.cover(x, y, line[column]);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

bool encodePng(const Canvas& canvas, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) {
        rows[y] = const_cast<png_bytep>(&canvas.rgba[static_cast<size_t>(y) * kWidth * 4]);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeFile(const char* path, const std::string& bytes) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "make_stats_glyphs: cannot write %s\n", path);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

std::string sourceFor(const std::vector<uint8_t>& png) {
    std::string text = "// Generated by make_stats_glyphs when the engine is built. Do not edit.\n"
                       "#include \"engine/director/DirectorStatsImage.h\"\n\n"
                       "namespace engine {\n\n"
                       "const unsigned char kDirectorStatsPng[] = {";
    char number[8];
    for (size_t i = 0; i < png.size(); ++i) {
        text += (i % 16 == 0) ? "\n    " : " ";
        std::snprintf(number, sizeof(number), "%u,", static_cast<unsigned>(png[i]));
        text += number;
    }
    text += "\n};\n\nconst std::size_t kDirectorStatsPngSize = sizeof(kDirectorStatsPng);\n\n"
            "} // namespace engine\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_stats_glyphs FONT.ttf OUT.png OUT.cpp\n");
        return 2;
    }
    Canvas canvas;
    if (!drawGlyphs(argv[1], canvas)) {
        return 1;
    }
    std::vector<uint8_t> png;
    if (!encodePng(canvas, png)) {
        std::fprintf(stderr, "make_stats_glyphs: PNG encoding failed\n");
        return 1;
    }
    if (!writeFile(argv[2], std::string(png.begin(), png.end())) || !writeFile(argv[3], sourceFor(png))) {
        return 1;
    }
    return 0;
}
