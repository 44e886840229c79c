#pragma once

#include <cstddef>
#include <cstdint>

// Position, in 8-byte words, of the PVRTC word at grid column xPos and row
// yPos of a grid xSize words wide and ySize words high: the low bits of the
// two coordinates are interleaved (y in the even bits, x in the odd bits) up
// to the smaller size, and the remaining bits of the coordinate along the
// larger size go above them.
uint64_t pvrtc_twiddle(uint32_t ySize, uint32_t xSize, uint32_t yPos, uint32_t xPos);

// Decodes a PVRTC level (2 bits per pixel when do2bit is non-zero, else 4)
// into width x height RGBA8888 pixels, rows packed top to bottom. `out` must
// hold width x height x 4 bytes.
//
// At most `dataLen` bytes are read from `data`; words beyond it count as
// all-zero words (transparent black). The format only exists for sizes that
// are powers of two: any other width or height gives an all-zero image.
void pvrtc_decode(const void* data, int width, int height, uint8_t* out, int do2bit, size_t dataLen);
