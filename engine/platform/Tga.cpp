/*
 * Decodes a TGA file held in memory into a malloc'ed record of pixels. tgaLoadBuffer drives the
 * steps: read the header, refuse unsupported types and sizes, allocate, copy or expand the pixels,
 * then reverse the rows if the header asks for it. The steps share the tImageTGA record, and its
 * status carries the outcome. The header has to be read first, since the later steps compute their
 * sizes from the record's width, height and depth.
 */
#include "engine/platform/Tga.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// The low byte comes first whatever the host's byte order: 0x34, 0x12 gives 0x1234.
uint16_t readLE16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Where the pixels start: after the header, the image-ID field and the colour
// map (whose entries are skipped, since colour-mapped images are not read).
size_t pixelOffset(const unsigned char* buffer) {
    // The first header byte is the length of the image ID. With a 10-byte ID and a map of 256
    // entries of 24 bits, the pixels start at 18 + 10 + 768 = 796.
    size_t offset = static_cast<size_t>(TGA_HEADER_SIZE) + buffer[0];
    if (buffer[1] != 0) {
        const size_t entries = readLE16(buffer + 5);
        // Entry sizes round up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
        const size_t entryBytes = (static_cast<size_t>(buffer[7]) + 7) / 8;
        offset += entries * entryBytes;
    }
    return offset;
}

size_t bytesPerPixel(const tImageTGA* info) {
    return info->pixelDepth / 8;
}

size_t imageBytes(const tImageTGA* info) {
    return static_cast<size_t>(info->width) * info->height * bytesPerPixel(info);
}

// TGA stores true colour as B, G, R(, A); the image wants R, G, B(, A).
inline void swapRedBlue(unsigned char* pixel, size_t bpp) {
    if (bpp >= 3) {
        const unsigned char t = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = t;
    }
}

// Expands packets pixel by pixel. A header byte of 0x82 sets pending to 2 and repeats one stored
// pixel 3 times; 0x02 reads 3 separate pixels. Packets may run across row ends, and one longer
// than the image is cut off at the last pixel. Data that ends early returns false.
bool loadRunLength(const unsigned char* buffer, size_t size, tImageTGA* info) {
    const size_t bpp = bytesPerPixel(info);
    const size_t total = static_cast<size_t>(info->width) * info->height;
    size_t pos = pixelOffset(buffer);
    unsigned char pixel[4] = {0, 0, 0, 0};
    unsigned pending = 0;
    bool repeat = false;

    auto readPixel = [&]() {
        // Testing pos first keeps size - pos from wrapping around.
        if (pos > size || size - pos < bpp) return false;
        std::memcpy(pixel, buffer + pos, bpp);
        swapRedBlue(pixel, bpp);
        pos += bpp;
        return true;
    };

    unsigned char* out = info->imageData;
    for (size_t i = 0; i < total; ++i, out += bpp) {
        if (pending > 0) {
            --pending;
            if (!repeat && !readPixel()) return false;
        } else {
            if (pos >= size) return false;
            const unsigned header = buffer[pos++];
            repeat = (header & 0x80) != 0;
            pending = repeat ? header - 128 : header;
            if (!readPixel()) return false;
        }
        std::memcpy(out, pixel, bpp);
    }
    return true;
}

} // namespace

bool tgaLoadHeader(unsigned char* buffer, unsigned long bufSize, tImageTGA* info) {
    if (bufSize < static_cast<unsigned long>(TGA_HEADER_SIZE)) {
        info->status = TGA_ERROR_MEMORY;
        return false;
    }
    info->type = buffer[2];
    info->width = readLE16(buffer + 12);
    info->height = readLE16(buffer + 14);
    info->pixelDepth = buffer[16];
    // Bit 5 of the descriptor byte says that the top row is stored first.
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    return true;
}

bool tgaLoadImageData(unsigned char* buffer, unsigned long bufSize, tImageTGA* info) {
    const size_t offset = pixelOffset(buffer);
    const size_t bytes = imageBytes(info);
    if (offset > bufSize || bufSize - offset < bytes) {
        info->status = TGA_ERROR_READING_FILE;
        return false;
    }
    std::memcpy(info->imageData, buffer + offset, bytes);
    const size_t bpp = bytesPerPixel(info);
    if (bpp >= 3) {
        for (size_t i = 0; i < bytes; i += bpp)
            swapRedBlue(info->imageData + i, bpp);
    }
    return true;
}

void tgaFlipImage(tImageTGA* info) {
    const size_t rowBytes = static_cast<size_t>(info->width) * bytesPerPixel(info);
    // malloc(0) may return null, which would look like a lack of memory, so at least one byte is
    // asked for.
    unsigned char* row = static_cast<unsigned char*>(std::malloc(rowBytes ? rowBytes : 1));
    if (!row) {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    // Half the height is enough, as each step swaps two rows: of 5 rows, 0 and 4, then 1 and 3
    // trade places and row 2 stays.
    for (size_t y = 0; y < static_cast<size_t>(info->height) / 2; ++y) {
        unsigned char* top = info->imageData + y * rowBytes;
        unsigned char* bottom = info->imageData + (info->height - 1 - y) * rowBytes;
        std::memcpy(row, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row, rowBytes);
    }
    std::free(row);
    info->flipped = 0;
}

tImageTGA* tgaLoadBuffer(unsigned char* buffer, long size) {
    if (!buffer) return nullptr;
    // Zeroed memory means status starts as TGA_OK with no pixels, so each failing path has to set
    // a status.
    tImageTGA* info = static_cast<tImageTGA*>(std::calloc(1, sizeof(tImageTGA)));
    if (!info) return nullptr;

    // A negative size counts as zero and fails the header check instead of turning into a huge
    // unsigned length.
    const unsigned long length = size > 0 ? static_cast<unsigned long>(size) : 0;
    if (!tgaLoadHeader(buffer, length, info)) return info;

    if (info->type == 1) {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    const unsigned depth = info->pixelDepth;
    // Checked before allocating: the side limit keeps the image within 16384 * 16384 * 4 bytes,
    // and a depth of at most 32 bits fits the 4-byte pixel buffer of the run-length reader.
    if (info->width == 0 || info->height == 0 || info->width > TGA_MAX_SIDE || info->height > TGA_MAX_SIDE ||
        (depth != 8 && depth != 16 && depth != 24 && depth != 32) || pixelOffset(buffer) > length) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }

    info->imageData = static_cast<unsigned char*>(std::malloc(imageBytes(info)));
    if (!info->imageData) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }

    bool loaded;
    if (info->type == 10) {
        loaded = loadRunLength(buffer, length, info);
        if (!loaded) info->status = TGA_ERROR_READING_FILE;
    } else {
        loaded = tgaLoadImageData(buffer, length, info);
    }
    if (loaded) {
        // Set before the flip, which replaces it when it finds no memory; the check below then
        // drops the pixels.
        info->status = TGA_OK;
        if (info->flipped) tgaFlipImage(info);
    }
    if (info->status != TGA_OK) {
        std::free(info->imageData);
        info->imageData = nullptr;
    }
    return info;
}

} // namespace engine
