#pragma once

// Helpers of the image tests: a switch for the GPU capabilities the decoders
// ask about, and quick access to decoded bytes.

#include "engine/foundation/Configuration.h"
#include "engine/platform/Image.h"

#include <cstdint>
#include <vector>

namespace imagetest {

// Sets the capability flags of the configuration singleton as a GPU probe
// would. The flags are reached through member pointers formed in this
// subclass, on the real singleton; no object of this type is ever made.
class Capabilities : public engine::Configuration {
public:
    static void setPVRTC(bool on) {
        engine::Configuration::getInstance()->*(&Capabilities::_supportsPVRTC) = on;
    }
    static void setATITC(bool on) {
        engine::Configuration::getInstance()->*(&Capabilities::_supportsATITC) = on;
    }
    static void setNPOT(bool on) {
        engine::Configuration::getInstance()->*(&Capabilities::_supportsNPOT) = on;
    }
    static void setBGRA8888(bool on) {
        engine::Configuration::getInstance()->*(&Capabilities::_supportsBGRA8888) = on;
    }
    static void setETC1(bool on) {
        engine::Configuration::getInstance()->*(&Capabilities::_supportsETC1) = on;
    }
    static void setS3TC(bool on) {
        engine::Configuration::getInstance()->*(&Capabilities::_supportsS3TC) = on;
    }
    // Back to a fresh, unprobed configuration.
    static void reset() { engine::Configuration::destroyInstance(); }
};

// An image that releases itself.
struct ImageHolder {
    engine::Image* image = new engine::Image();
    ImageHolder() = default;
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;
    ~ImageHolder() { image->release(); }
    engine::Image* operator->() const { return image; }
    bool decode(const std::vector<uint8_t>& bytes) {
        return image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()));
    }
    std::vector<uint8_t> bytes() const {
        const uint8_t* d = image->getData();
        return d ? std::vector<uint8_t>(d, d + image->getDataLen()) : std::vector<uint8_t>();
    }
    std::vector<uint8_t> level(int i) const {
        const auto& m = image->getMipmaps()[i];
        return std::vector<uint8_t>(m.address, m.address + m.len);
    }
};

} // namespace imagetest
