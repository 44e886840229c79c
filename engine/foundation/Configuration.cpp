#include "engine/foundation/Configuration.h"

namespace engine {

namespace {
Configuration* s_sharedConfiguration = nullptr;
}

Configuration::Configuration()
    : _maxTextureSize(0), _supportsPVRTC(false), _supportsETC1(false), _supportsS3TC(false),
      _supportsATITC(false), _supportsNPOT(false), _supportsBGRA8888(false) {}

Configuration::~Configuration() = default;

Configuration* Configuration::getInstance() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new Configuration();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    if (s_sharedConfiguration) {
        s_sharedConfiguration->release();
        s_sharedConfiguration = nullptr;
    }
}

} // namespace engine
