#pragma once

#include <cstddef>
#include <cstdint>

// Block format passed to atitc_decode.
enum ATITCDecodeFlag {
    ATC_RGB = 1,                // 8-byte blocks: colour only
    ATC_EXPLICIT_ALPHA = 3,     // 16-byte blocks: 4-bit explicit alpha, then colour
    ATC_INTERPOLATED_ALPHA = 5, // 16-byte blocks: interpolated alpha, then colour
};

// Decodes one ATC level into width x height RGBA8888 pixels (rows packed, top
// to bottom). Byte 0 of each pixel comes from the low five bits of the
// colours, byte 2 from the high ones.
//
// Blocks are read in rows of (width + 3) / 4; pixels of edge blocks that fall
// outside the image are dropped. At most `encodeDataLen` bytes are read from
// `encodeData`: a block that does not fit entirely gives transparent black
// pixels. An unknown `flag` writes nothing. `decodeData` must hold
// width x height x 4 bytes.
void atitc_decode(const uint8_t* encodeData, uint8_t* decodeData, int width, int height, int flag,
                  size_t encodeDataLen);
