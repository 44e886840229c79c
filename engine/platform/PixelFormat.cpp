/*
 * Holds the table that maps a pixel format to the three GL enumerants an upload needs, its bits
 * per pixel and its compressed and alpha flags. Callers get a reference to one shared constant
 * map, so a look-up copies nothing. Formats decoded in software have no row, so code that looks
 * one up has to handle a miss.
 */
#include "engine/platform/PixelFormat.h"

namespace engine {

namespace {

// GL ES 2 enumerants (plus the BGRA and PVRTC extensions) as numbers, so that
// the table reads the same whatever the GL headers define.
constexpr uint32_t kGL_ALPHA = 0x1906;
constexpr uint32_t kGL_RGB = 0x1907;
constexpr uint32_t kGL_RGBA = 0x1908;
constexpr uint32_t kGL_LUMINANCE = 0x1909;
constexpr uint32_t kGL_LUMINANCE_ALPHA = 0x190A;
constexpr uint32_t kGL_BGRA = 0x80E1;
constexpr uint32_t kGL_UNSIGNED_BYTE = 0x1401;
constexpr uint32_t kGL_UNSIGNED_SHORT_4_4_4_4 = 0x8033;
constexpr uint32_t kGL_UNSIGNED_SHORT_5_5_5_1 = 0x8034;
constexpr uint32_t kGL_UNSIGNED_SHORT_5_6_5 = 0x8363;
constexpr uint32_t kGL_COMPRESSED_RGB_PVRTC_4BPPV1 = 0x8C00;
constexpr uint32_t kGL_COMPRESSED_RGB_PVRTC_2BPPV1 = 0x8C01;
constexpr uint32_t kGL_COMPRESSED_RGBA_PVRTC_4BPPV1 = 0x8C02;
constexpr uint32_t kGL_COMPRESSED_RGBA_PVRTC_2BPPV1 = 0x8C03;
// Fills the format and type fields of the PVRTC rows: compressed data is uploaded by its internal
// format alone, with no component layout or type.
constexpr uint32_t kNoEnum = 0xFFFFFFFF;

using PF = PixelFormat;
using Info = PixelFormatInfo;

} // namespace

// The map is const, so look up with find or at; operator[] would not compile. Bits per pixel can
// be below 8: for PVRTC2 multiply by the pixel count before dividing by 8, as 64 x 64 x 2 / 8
// gives 1024 bytes while 2 / 8 alone gives 0.
const PixelFormatInfoMap& getPixelFormatInfoMap() {
    // Built on first use, so that code running during static initialisation can read it.
    static const PixelFormatInfoMap table = {
        {PF::BGRA8888, Info(kGL_BGRA, kGL_BGRA, kGL_UNSIGNED_BYTE, 32, false, true)},
        {PF::RGBA8888, Info(kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_BYTE, 32, false, true)},
        {PF::RGBA4444, Info(kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_SHORT_4_4_4_4, 16, false, true)},
        {PF::RGB5A1, Info(kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_SHORT_5_5_5_1, 16, false, true)},
        {PF::RGB565, Info(kGL_RGB, kGL_RGB, kGL_UNSIGNED_SHORT_5_6_5, 16, false, false)},
        {PF::RGB888, Info(kGL_RGB, kGL_RGB, kGL_UNSIGNED_BYTE, 24, false, false)},
        {PF::A8, Info(kGL_ALPHA, kGL_ALPHA, kGL_UNSIGNED_BYTE, 8, false, false)},
        {PF::I8, Info(kGL_LUMINANCE, kGL_LUMINANCE, kGL_UNSIGNED_BYTE, 8, false, false)},
        {PF::AI88, Info(kGL_LUMINANCE_ALPHA, kGL_LUMINANCE_ALPHA, kGL_UNSIGNED_BYTE, 16, false, true)},
        {PF::PVRTC2, Info(kGL_COMPRESSED_RGB_PVRTC_2BPPV1, kNoEnum, kNoEnum, 2, true, false)},
        {PF::PVRTC2A, Info(kGL_COMPRESSED_RGBA_PVRTC_2BPPV1, kNoEnum, kNoEnum, 2, true, true)},
        {PF::PVRTC4, Info(kGL_COMPRESSED_RGB_PVRTC_4BPPV1, kNoEnum, kNoEnum, 4, true, false)},
        {PF::PVRTC4A, Info(kGL_COMPRESSED_RGBA_PVRTC_4BPPV1, kNoEnum, kNoEnum, 4, true, true)},
    };
    // The reference refers to the function's static object, so it stays valid after the call
    // returns.
    return table;
}

} // namespace engine
