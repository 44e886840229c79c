#pragma once

#include <cstddef>
#include <cstdint>

// Block format passed to s3tc_decode.
enum S3TCDecodeFlag {
    DXT1 = 1, // 8-byte blocks: colour only, with one-bit transparency
    DXT3 = 3, // 16-byte blocks: 4-bit explicit alpha, then colour
    DXT5 = 5, // 16-byte blocks: interpolated alpha, then colour
};

// Decodes one S3TC level into width x height RGBA8888 pixels (rows packed,
// top to bottom). Byte 0 of each pixel comes from the high five bits of the
// 565 colours, byte 2 from the low five bits.
//
// Blocks are read in rows of (width + 3) / 4; pixels of edge blocks that fall
// outside the image are dropped. At most `encodeDataLen` bytes are read from
// `encodeData`: a block that does not fit entirely gives transparent black
// pixels. An unknown `flag` writes nothing. `decodeData` must hold
// width x height x 4 bytes.
void s3tc_decode(const uint8_t* encodeData, uint8_t* decodeData, int width, int height, int flag,
                 size_t encodeDataLen);
