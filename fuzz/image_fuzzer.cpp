// Feeds arbitrary bytes to the image decoder, once as on a GPU without any
// compressed-texture support (everything decoded in software) and once with
// PVRTC, ATC, BGRA8888 and NPOT support (levels kept as they are). Every byte
// of a decoded image is read, so that a buffer shorter than its declared
// length shows up under AddressSanitizer.

#include "engine/foundation/Configuration.h"
#include "engine/platform/CubeFaceImage.h"
#include "engine/platform/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Capabilities : public engine::Configuration {
public:
    static void setAll(bool on) {
        engine::Configuration* config = engine::Configuration::getInstance();
        config->*(&Capabilities::_supportsPVRTC) = on;
        config->*(&Capabilities::_supportsATITC) = on;
        config->*(&Capabilities::_supportsBGRA8888) = on;
        config->*(&Capabilities::_supportsNPOT) = on;
    }
};

volatile unsigned sink;

void touch(const unsigned char* bytes, size_t length) {
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += bytes[i];
    sink = sum;
}

void decodeOnce(const uint8_t* data, size_t size) {
    auto* image = new engine::Image();
    if (image->initWithImageData(data, static_cast<ssize_t>(size))) {
        if (image->getWidth() <= 0 || image->getHeight() <= 0 || !image->getData() ||
            image->getDataLen() <= 0)
            std::abort(); // success must mean pixels
        touch(image->getData(), static_cast<size_t>(image->getDataLen()));
        for (int i = 0; i < image->getNumberOfMipmaps(); ++i) {
            const auto& level = image->getMipmaps()[i];
            touch(level.address, static_cast<size_t>(level.len));
        }
        sink = static_cast<unsigned>(image->getBitPerPixel() + image->hasAlpha() + image->isCompressed());
        engine::PixelFormat format;
        unsigned char* pixels = engine::getCubeFacePixels(image, format);
        if (pixels && pixels != image->getData()) delete[] pixels;
    }
    image->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Capabilities::setAll(false);
    decodeOnce(data, size);
    Capabilities::setAll(true);
    decodeOnce(data, size);
    return 0;
}
