#pragma once

// ETC1 (the GL ES "compressed ETC1 RGB8" format): decoding to RGB pixels and
// the 16-byte PKM file header that carries it.
//
// Data layout: 8-byte blocks of 4 x 4 pixels, stored row by row,
// ((width + 3) / 4) blocks per row and ((height + 3) / 4) block rows.

// Bytes in a PKM header; the blocks follow it.
constexpr int ETC_PKM_HEADER_SIZE = 16;

// Decodes one 8-byte block into 16 RGB triples, row by row (48 bytes).
void etc1_decode_block(const unsigned char* block, unsigned char* pixels);

// Decodes width x height pixels from `in` into rows of `stride` bytes: 3-byte
// R, G, B pixels (pixelSize 3) or 16-bit little-endian RGB565 words
// (pixelSize 2). Blocks that reach past the right or bottom edge are clipped.
// Returns 0, or -1 without writing anything for another pixel size. `in` must
// hold every block of the image: the caller checks its length.
int etc1_decode_image(const unsigned char* in, unsigned char* out, unsigned width, unsigned height,
                      int pixelSize, int stride);

// True when the 16 bytes at `header` are a PKM header of ETC1 data: "PKM 10",
// format 0, and each encoded (block-rounded) size at least the real size and
// less than 4 above it.
bool etc1_pkm_is_valid(const unsigned char* header);

// The image size stored in a PKM header (big-endian 16-bit values).
int etc1_pkm_get_width(const unsigned char* header);
int etc1_pkm_get_height(const unsigned char* header);
