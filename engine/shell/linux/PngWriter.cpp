/*
 * Turns raw RGBA pixels into a PNG with libpng, in memory or on to a file. The pixels are checked,
 * passed to libpng as row pointers, and the encoded bytes gather in a local vector through a write
 * callback. The caller's vector changes only once the whole image is encoded.
 */
#include "engine/shell/linux/PngWriter.h"

#include "engine/platform/AtomicFile.h"

#include <png.h>

#include <csetjmp>

namespace engine {

namespace {

// Larger images than this are refused (a screenshot is far smaller).
constexpr int kMaxSide = 16384;

// libpng calls this for each piece of output; the io pointer is the vector given to
// png_set_write_fn.
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A null flush function would make libpng fall back to its stdio flush, which takes the io pointer
// for a FILE.
void flushNothing(png_structp) {}

} // namespace

bool encodePNG(const uint8_t* rgba, size_t size, int width, int height, std::vector<uint8_t>& png) {
    if (!rgba || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // A 2 x 3 image needs 8 * 3 = 24 bytes; a larger buffer is accepted and its tail ignored.
    if (size < rowBytes * static_cast<size_t>(height)) {
        return false;
    }

    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer) {
        return false;
    }
    png_infop info = png_create_info_struct(writer);
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        return false;
    }
    std::vector<uint8_t> out;
    std::vector<png_const_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<size_t>(y)] = rgba + static_cast<size_t>(y) * rowBytes;
    }
    // A libpng error jumps back here. Both vectors are built above, so the jump does not skip
    // their construction or destruction.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return false;
    }
    png_set_write_fn(writer, &out, appendToVector, flushNothing);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    png_write_image(writer, const_cast<png_bytepp>(rows.data()));
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    png.swap(out);
    return true;
}

bool writePNG(const std::string& path, const uint8_t* rgba, size_t size, int width, int height) {
    std::vector<uint8_t> png;
    if (!encodePNG(rgba, size, width, height, png)) {
        return false;
    }
    return writeFileAtomically(path, png.data(), png.size());
}

} // namespace engine
