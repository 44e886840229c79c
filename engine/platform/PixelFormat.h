#pragma once

#include <cstdint>
#include <map>

namespace engine {

// Layout of texture pixels. The numbers are stored and compared by other
// code: keep them stable.
enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0,
    BGRA8888 = 1, // 4 bytes B, G, R, A
    RGBA8888 = 2, // 4 bytes R, G, B, A
    RGB888 = 3,   // 3 bytes R, G, B
    RGB565 = 4,   // native 16-bit word: R 15-11, G 10-5, B 4-0
    A8 = 5,       // 1 byte alpha
    I8 = 6,       // 1 byte intensity
    AI88 = 7,     // 2 bytes intensity, alpha
    RGBA4444 = 8, // native 16-bit word: R 15-12, G 11-8, B 7-4, A 3-0
    RGB5A1 = 9,   // native 16-bit word: R 15-11, G 10-6, B 5-1, A 0
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
};

// How a pixel format is handed to GL and what it holds.
struct PixelFormatInfo {
    PixelFormatInfo(uint32_t anInternalFormat, uint32_t aFormat, uint32_t aType, int32_t aBpp,
                    bool aCompressed, bool anAlpha)
        : internalFormat(anInternalFormat), format(aFormat), type(aType), bpp(aBpp), compressed(aCompressed),
          alpha(anAlpha) {}

    uint32_t internalFormat; // GL internal format
    uint32_t format;         // GL format (0xFFFFFFFF for compressed formats)
    uint32_t type;           // GL type (0xFFFFFFFF for compressed formats)
    int32_t bpp;             // bits per pixel
    bool compressed;
    bool alpha;
};

using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

// One level of a multi-level (mipmapped or compressed) image.
struct MipmapInfo {
    unsigned char* address = nullptr; // first byte of the level
    int len = 0;                      // bytes in the level
};

// The information of every format GL can take directly: the uncompressed
// formats and PVRTC. ETC, S3TC and ATC have no entry (they are decoded in
// software before upload). Built on first use and never changed; any thread
// may read it.
const PixelFormatInfoMap& getPixelFormatInfoMap();

} // namespace engine
