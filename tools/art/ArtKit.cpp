/*
 * Turns palette-coloured SVG drawings into straight RGBA pictures and moves such pictures to and
 * from PNG and JPEG files. A drawing passes from readTextFile through resolveDrawing, which fills
 * in parameters and colours, to renderSvg, which rasterises it with librsvg and cairo;
 * renderDrawingFile runs that chain with a palette loaded beforehand by readPalette. readImage and
 * writeImage pick the codec from the extension, and both writers go through writeFile, which makes
 * the folders and swaps in a finished file. No state is kept between calls: results go out through
 * pointers, and a function that takes an error string fills it before returning false.
 */
#include "tools/art/ArtKit.h"

#include <librsvg/rsvg.h>
#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

namespace artkit {

namespace {

// Palette names and the "@name" scan in resolveDrawing share this test, so a name that the palette
// accepts can also be read back in full from a drawing. The cast matters because isalnum is
// undefined for negative char values.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// Accepts exactly '#' and six hex digits; the short CSS form "#abc" is refused. readPalette relies
// on this when it splits the digits into three bytes.
bool isHex(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return false;
    for (size_t i = 1; i < s.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

// What a drawing may not hold: literal colours and anything that is not a
// flat fill.
const char* const kRefused[] = {"fill=\"#", "stroke=\"#", "fill:#", "stroke:#", "rgb(", "rgba(", "Gradient",
                                "<image", "<pattern", "<filter", "hsl("};

} // namespace

// Binary mode keeps the bytes and line ends as they are on disk. An empty file counts as a success
// and gives an empty text.
bool readTextFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

// Makes each prefix that ends before a slash, then the whole path: "a/b/c" tries "a", "a/b" and
// "a/b/c". The search starts at index 1, so the leading slash of an absolute path yields no empty
// prefix. A folder that exists already is no failure, which lets writeFile call this before each
// write.
bool makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

bool readPalette(const std::string& path, Palette* palette, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    palette->clear();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream fields(line);
        std::string name, hex, extra;
        // Blank lines and comment lines are skipped after the line number has been raised, so the
        // numbers in the error messages still match the file.
        if (!(fields >> name) || name[0] == '#') continue;
        double opacity = 1.0;
        const bool hasOpacity = [&] {
            fields >> hex;
            return static_cast<bool>(fields >> opacity);
        }();
        if (!isHex(hex) || (hasOpacity && !(opacity > 0.0 && opacity <= 1.0)) || (fields >> extra) ||
            !std::all_of(name.begin(), name.end(), isNameChar)) {
            *error = path + ":" + std::to_string(number) + ": expected \"name #rrggbb [opacity]\"";
            return false;
        }
        if (palette->count(name)) {
            *error = path + ":" + std::to_string(number) + ": colour " + name + " given twice";
            return false;
        }
        std::string value = hex;
        if (hasOpacity) {
            // The opacity has to travel inside the colour value, because a drawing names a colour
            // with a single "@name". For example "#ff8000 0.5" gives 255, 128 and 0 from the three
            // shifts and is stored as "rgba(255, 128, 0, 0.5)".
            const unsigned long rgb = std::strtoul(hex.c_str() + 1, nullptr, 16);
            char css[64];
            std::snprintf(css, sizeof css, "rgba(%lu, %lu, %lu, %.3g)", (rgb >> 16) & 255, (rgb >> 8) & 255,
                          rgb & 255, opacity);
            value = css;
        }
        (*palette)[name] = value;
    }
    if (palette->empty()) {
        *error = path + " names no colour";
        return false;
    }
    return true;
}

// Works in two passes over the text. With tone = skin, "@{{tone}}" first becomes "@skin" and then
// the palette's value, so a parameter may supply a colour name or a part of one. Parameter values
// are appended without being scanned for "{{" again, so they cannot nest. The caller's string is
// cleared just before the second pass and may be left half filled when a colour is unknown.
bool resolveDrawing(const std::string& svg, const Palette& palette, const std::map<std::string, std::string>& params,
                    std::string* resolved, std::string* error) {
    std::string text;
    text.reserve(svg.size());
    for (size_t i = 0; i < svg.size();) {
        if (svg.compare(i, 2, "{{") == 0) {
            const size_t end = svg.find("}}", i + 2);
            if (end == std::string::npos) {
                *error = "unclosed {{ in the drawing";
                return false;
            }
            const std::string key = svg.substr(i + 2, end - i - 2);
            const auto found = params.find(key);
            if (found == params.end()) {
                *error = "the drawing asks for the parameter " + key + ", which was not given";
                return false;
            }
            text += found->second;
            i = end + 2;
        } else {
            text += svg[i++];
        }
    }
    // This check has to stand between the two passes. After the parameters it also catches a
    // literal colour that came in through one of them; after the colours it would refuse the
    // palette's own values, since those are written as "#rrggbb" or "rgba(".
    for (const char* refused : kRefused) {
        if (text.find(refused) != std::string::npos) {
            *error = std::string("the drawing holds \"") + refused + "\": colours come from the palette, fills are flat";
            return false;
        }
    }
    resolved->clear();
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '@') {
            size_t end = i + 1;
            while (end < text.size() && isNameChar(text[end])) ++end;
            // The scan takes the longest run of name characters: "@skin-dark" looks up "skin-dark"
            // even if "skin" is in the palette too. An '@' followed by no name character is an
            // error wherever it stands in the drawing.
            const std::string name = text.substr(i + 1, end - i - 1);
            const auto found = name.empty() ? palette.end() : palette.find(name);
            if (found == palette.end()) {
                *error = "the colour @" + name + " is not in the palette";
                return false;
            }
            *resolved += found->second;
            i = end;
        } else {
            *resolved += text[i++];
        }
    }
    return true;
}

// The librsvg handle and the cairo surface are owned here, and each return path releases whichever
// of them exists by then. A new early return must do the same.
bool renderSvg(const std::string& svg, double scale, Image* image, std::string* error) {
    GError* gerror = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
    if (!handle) {
        *error = std::string("not a drawing: ") + (gerror ? gerror->message : "unknown error");
        if (gerror) g_error_free(gerror);
        return false;
    }
    gdouble width = 0.0, height = 0.0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || width <= 0.0 || height <= 0.0) {
        g_object_unref(handle);
        *error = "the drawing has no width and height";
        return false;
    }
    // Taking off 1e-6 before rounding up absorbs floating-point noise. A width of 100 at scale 1.1
    // comes out as 110.00000000000001 and would otherwise give 111 pixels, with an empty last
    // column. A true fraction still rounds up: 33 at 0.5 is 16.5 and gives 17.
    const int w = static_cast<int>(std::ceil(width * scale - 1e-6));
    const int h = static_cast<int>(std::ceil(height * scale - 1e-6));
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        g_object_unref(handle);
        *error = "the drawing is too large";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // The viewport keeps the unrounded size, so the drawing is not stretched to the pixel grid. In
    // the 16.5 example the last of the 17 columns is half covered.
    const RsvgRectangle viewport = {0.0, 0.0, width * scale, height * scale};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn) {
        *error = std::string("cannot draw: ") + (gerror ? gerror->message : "unknown error");
        if (gerror) g_error_free(gerror);
        cairo_surface_destroy(surface);
        return false;
    }
    // Cairo asks for a flush before the pixels are read directly, so that pending drawing has
    // reached the memory.
    cairo_surface_flush(surface);
    image->width = w;
    image->height = h;
    image->rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        // ARGB32 holds a pixel as one 32-bit number in the machine's byte order, alpha in the top
        // byte, so it is read as a number and shifted rather than taken byte by byte. The stride
        // may be larger than w * 4, hence the step by stride for each row.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t argb = row[x];
            const uint32_t a = argb >> 24;
            uint8_t* p = image->pixel(x, y);
            // Skipping alpha 0 avoids a division by zero, and assign has already made that pixel
            // transparent black. Otherwise adding a / 2 rounds to the nearest value: alpha 128
            // with a stored red of 64 gives (64 * 255 + 64) / 128 = 128.
            if (a == 0) continue;
            // Cairo keeps colours premultiplied; PNG wants them straight.
            p[0] = static_cast<uint8_t>((((argb >> 16) & 255) * 255 + a / 2) / a);
            p[1] = static_cast<uint8_t>((((argb >> 8) & 255) * 255 + a / 2) / a);
            p[2] = static_cast<uint8_t>(((argb & 255) * 255 + a / 2) / a);
            p[3] = static_cast<uint8_t>(a);
        }
    }
    cairo_surface_destroy(surface);
    return true;
}

bool readPng(const std::string& path, Image* image, std::string* error) {
    png_image png;
    // libpng's simplified reader expects a zeroed structure with the version set before the first
    // call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = "cannot read " + path + ": " + png.message;
        return false;
    }
    // The size is checked before any pixel memory is reserved. The reader is already open at this
    // point, so leaving here has to free it.
    if (png.width == 0 || png.height == 0 || png.width > 8192 || png.height > 8192) {
        png_image_free(&png);
        *error = path + " has an unsupported size";
        return false;
    }
    // Asking for this format makes libpng convert grey, palette and 16-bit files to 8-bit RGBA,
    // the one layout Image has. The buffer size below is computed from it, so it must be set
    // first.
    png.format = PNG_FORMAT_RGBA;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
        *error = "cannot decode " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

namespace {

// Writes through `encode` into a file beside the path, then renames it, so
// that an interrupted build leaves no half file.
bool writeFile(const std::string& path, std::string* error, const std::function<bool(FILE*)>& encode) {
    // A path without a slash lies in the current folder and needs none made.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && !makeFolders(path.substr(0, slash))) {
        *error = "cannot make the folder of " + path;
        return false;
    }
    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system and replaces an older file in one step.
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = "cannot write " + path;
        return false;
    }
    const bool encoded = encode(file);
    // The order of these tests matters. fclose runs first, whether or not encoding worked, because
    // buffered data may fail to reach the disk only at that point. The rename comes last, so it
    // happens only for a file that was encoded and closed without error; in the other cases the
    // old target stays untouched.
    if (std::fclose(file) != 0 || !encoded || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool writePng(const std::string& path, const Image& image, std::string* error) {
    return writeFile(path, error, [&image](FILE* file) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        bool written = false;
        // libpng reports an error by jumping back to this setjmp, which then returns non-zero and
        // skips the block. Control falls through to the destroy call, which frees the structures
        // on both paths.
        if (info && setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, file);
            // The kit is rebuilt often and shipped rarely: fast compression.
            png_set_compression_level(png, 1);
            png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                         8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixel(0, y));
            png_write_end(png, nullptr);
            // Set after the last libpng call that can jump, so an error at any earlier step leaves
            // it false and writeFile drops the temporary file.
            written = true;
        }
        png_destroy_write_struct(&png, &info);
        return written;
    });
}

bool writeJpeg(const std::string& path, const Image& image, std::string* error) {
    return writeFile(path, error, [&image](FILE* file) {
        jpeg_compress_struct jpeg;
        jpeg_error_mgr errors;
        jpeg.err = jpeg_std_error(&errors);
        jpeg_create_compress(&jpeg);
        jpeg_stdio_dest(&jpeg, file);
        jpeg.image_width = static_cast<JDIMENSION>(image.width);
        jpeg.image_height = static_cast<JDIMENSION>(image.height);
        jpeg.input_components = 3;
        jpeg.in_color_space = JCS_RGB;
        jpeg_set_defaults(&jpeg);
        jpeg_set_quality(&jpeg, 90, TRUE);
        jpeg_start_compress(&jpeg, TRUE);
        std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.pixel(x, y);
                // Laid on white: JPEG keeps no transparency.
                for (int c = 0; c < 3; ++c) {
                    // Adding 127 rounds the division by 255. A channel of 100 at alpha 128 gives
                    // (12800 + 32385 + 127) / 255 = 177, and alpha 0 gives 255 whatever the
                    // colour.
                    row[x * 3 + c] = static_cast<uint8_t>((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
                }
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&jpeg, rows, 1);
        }
        // libjpeg expects image_height rows before this call, so the loop above must hand over
        // each one.
        jpeg_finish_compress(&jpeg);
        jpeg_destroy_compress(&jpeg);
        return true;
    });
}

namespace {

// The comparison is case-sensitive, and a name with another extension or none counts as PNG in
// both readImage and writeImage.
bool isJpegName(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot);
    return extension == ".jpg" || extension == ".jpeg";
}

bool readJpeg(const std::string& path, Image* image, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    jpeg_decompress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&jpeg);
    jpeg_stdio_src(&jpeg, file);
    jpeg_read_header(&jpeg, TRUE);
    jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress(&jpeg);
    // The output sizes are valid once decompression has started. The test for three components
    // protects the row buffer below, which holds three bytes for each pixel.
    const bool sized = jpeg.output_width > 0 && jpeg.output_width <= 8192 && jpeg.output_height > 0 &&
                       jpeg.output_height <= 8192 && jpeg.output_components == 3;
    if (sized) {
        image->width = static_cast<int>(jpeg.output_width);
        image->height = static_cast<int>(jpeg.output_height);
        // Filling with 255 makes the picture opaque in advance; the copy below overwrites the
        // three colour bytes and leaves alpha alone.
        image->rgba.assign(static_cast<size_t>(image->width) * image->height * 4, 255);
        std::vector<uint8_t> row(static_cast<size_t>(image->width) * 3);
        while (jpeg.output_scanline < jpeg.output_height) {
            const int y = static_cast<int>(jpeg.output_scanline);
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&jpeg, rows, 1);
            for (int x = 0; x < image->width; ++x) std::copy_n(&row[x * 3], 3, image->pixel(x, y));
        }
        jpeg_finish_decompress(&jpeg);
    }
    // Destroying also ends a decompression that was started but not finished, as happens when the
    // size is refused.
    jpeg_destroy_decompress(&jpeg);
    std::fclose(file);
    if (!sized) *error = path + " has an unsupported size";
    return sized;
}

} // namespace

bool readImage(const std::string& path, Image* image, std::string* error) {
    return isJpegName(path) ? readJpeg(path, image, error) : readPng(path, image, error);
}

bool writeImage(const std::string& path, const Image& image, std::string* error) {
    return isJpegName(path) ? writeJpeg(path, image, error) : writePng(path, image, error);
}

// An error from resolving or rendering does not know which file it concerns, so the path is put in
// front of it here.
bool renderDrawingFile(const std::string& path, const Palette& palette,
                       const std::map<std::string, std::string>& params, double scale, Image* image,
                       std::string* error) {
    std::string svg, resolved;
    if (!readTextFile(path, &svg)) {
        *error = "cannot read " + path;
        return false;
    }
    if (!resolveDrawing(svg, palette, params, &resolved, error) || !renderSvg(resolved, scale, image, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

} // namespace artkit
