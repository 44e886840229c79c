#pragma once

#include <cstdint>

namespace engine {

// Reader of TGA images (types 2 true colour, 3 grayscale and 10 run-length
// true colour), used for data that matches no other image format.

enum {
    TGA_OK = 0,
    TGA_ERROR_READING_FILE = 2,    // the data is shorter than the image it declares, or malformed
    TGA_ERROR_INDEXED_COLOR = 3,   // colour-mapped images are not read
    TGA_ERROR_MEMORY = 4,          // no memory, or the data is shorter than the header
    TGA_ERROR_COMPRESSED_FILE = 5, // any other image type
};

// Bytes in the fixed TGA header.
constexpr long TGA_HEADER_SIZE = 18;
// Largest width or height accepted.
constexpr int TGA_MAX_SIDE = 16384;

struct tImageTGA {
    int status;
    uint8_t type;
    uint8_t pixelDepth; // bits per pixel: 8, 16, 24 or 32
    uint16_t width;
    uint16_t height;
    unsigned char* imageData; // malloc'ed; rows bottom-up unless flipped, 24/32-bit pixels as R, G, B(, A)
    int flipped;              // rows were stored top-down and still need reversing
};

// Reads a TGA image from memory. Returns a malloc'ed record (free it with
// free(); its imageData too unless ownership was taken), or null only for a
// null buffer. The record's status says whether imageData holds the pixels.
tImageTGA* tgaLoadBuffer(unsigned char* buffer, long size);

// The steps of tgaLoadBuffer. The header reader fills type, size, depth and
// the flip flag and sets status on failure; the image-data reader copies the
// pixels of an uncompressed image; the flip reverses the rows in place.
bool tgaLoadHeader(unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
bool tgaLoadImageData(unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
void tgaFlipImage(tImageTGA* info);

} // namespace engine
