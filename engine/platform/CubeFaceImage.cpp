/*
 * Loads one image and exposes its pixels as 8-bit RGB or RGBA. Pixels already in such a layout are
 * returned in place, while a few other uncompressed formats are expanded into a new RGBA buffer.
 * The image must therefore stay alive while its pixels are in use, and a result that differs from
 * image->getData() is a separate array for the caller to delete[].
 */
#include "engine/platform/CubeFaceImage.h"

#include "engine/platform/FileUtils.h"

#include <cstdint>
#include <new>

namespace engine {

namespace {

using PF = PixelFormat;

// Multiplying by 17 repeats the four bits in both halves of the byte, so 15 becomes 255 and 8
// becomes 136.
inline unsigned char expand4(unsigned v) {
    return static_cast<unsigned char>(v * 17);
}
// The top bits refill the low ones so that full scale is reached: 31 gives 248 | 7 = 255, where a
// shift alone would stop at 248.
inline unsigned char expand5(unsigned v) {
    return static_cast<unsigned char>((v << 3) | (v >> 2));
}
inline unsigned char expand6(unsigned v) {
    return static_cast<unsigned char>((v << 2) | (v >> 4));
}

// Bytes per pixel of the uncompressed formats that are converted to RGBA.
size_t convertibleBytesPerPixel(PF format) {
    switch (format) {
    case PF::BGRA8888:
        return 4;
    case PF::A8:
    case PF::I8:
        return 1;
    case PF::AI88:
    case PF::RGBA4444:
    case PF::RGB5A1:
    case PF::RGB565:
        return 2;
    default:
        // Zero marks a format that is not converted; getCubeFacePixels then returns null.
        return 0;
    }
}

// One pixel of `format` (16-bit formats as native little-endian words) as R, G, B, A.
void toRGBA(PF format, const unsigned char* in, unsigned char* out) {
    // Read only by the 2-byte formats.
    auto word16 = [in]() { return static_cast<unsigned>(in[0] | (in[1] << 8)); };
    unsigned word = 0;
    switch (format) {
    case PF::BGRA8888:
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
        break;
    case PF::A8:
        // There is no colour in this format, so RGB is black and the byte goes to alpha.
        out[0] = out[1] = out[2] = 0, out[3] = in[0];
        break;
    case PF::I8:
        out[0] = out[1] = out[2] = in[0], out[3] = 255;
        break;
    case PF::AI88:
        out[0] = out[1] = out[2] = in[0], out[3] = in[1];
        break;
    case PF::RGBA4444:
        word = word16();
        out[0] = expand4((word >> 12) & 0xF), out[1] = expand4((word >> 8) & 0xF);
        out[2] = expand4((word >> 4) & 0xF), out[3] = expand4(word & 0xF);
        break;
    case PF::RGB5A1:
        word = word16();
        out[0] = expand5((word >> 11) & 0x1F), out[1] = expand5((word >> 6) & 0x1F);
        out[2] = expand5((word >> 1) & 0x1F), out[3] = (word & 1) ? 255 : 0;
        break;
    case PF::RGB565:
        word = word16();
        out[0] = expand5((word >> 11) & 0x1F), out[1] = expand6((word >> 5) & 0x3F);
        out[2] = expand5(word & 0x1F), out[3] = 255;
        break;
    default:
        out[0] = out[1] = out[2] = out[3] = 0;
        break;
    }
}

} // namespace

// On success the caller owns the image and must release it; null means the path was not resolved,
// memory ran out or loading failed.
Image* loadCubeFaceImage(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;

    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    if (!image->initWithImageFile(fullPath)) {
        image->release();
        return nullptr;
    }
    return image;
}

unsigned char* getCubeFacePixels(Image* image, PixelFormat& format) {
    format = PF::NONE;
    if (!image || !image->getData() || image->getWidth() <= 0 || image->getHeight() <= 0) return nullptr;

    // Widened before multiplying, so large dimensions do not overflow int.
    const size_t pixels = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    const size_t available = static_cast<size_t>(image->getDataLen());
    const PF render = image->getRenderFormat();

    // Data shorter than the dimensions require is refused, as reading it would run past the end.
    // AUTO is the value reported for RGBA bytes, here and after conversion.
    if (render == PF::RGBA8888 && available >= pixels * 4) {
        format = PF::AUTO;
        return image->getData();
    }
    if (render == PF::RGB888 && available >= pixels * 3) {
        format = PF::RGB888;
        return image->getData();
    }

    const size_t bytesPerPixel = convertibleBytesPerPixel(render);
    if (bytesPerPixel == 0 || available < pixels * bytesPerPixel) return nullptr;
    unsigned char* rgba = new (std::nothrow) unsigned char[pixels * 4];
    if (!rgba) return nullptr;
    const unsigned char* in = image->getData();
    for (size_t i = 0; i < pixels; ++i)
        toRGBA(render, in + i * bytesPerPixel, rgba + i * 4);
    format = PF::AUTO;
    return rgba;
}

} // namespace engine
