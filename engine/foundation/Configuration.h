#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

// The engine's capability singleton: what the GPU takes (compressed formats,
// sizes). Until the GPU has been probed every capability is off and every
// limit 0.
class Configuration : public Ref {
public:
    // The singleton, created on first use.
    static Configuration* getInstance();
    // Releases the singleton; the next getInstance makes a fresh one.
    static void destroyInstance();

    int getMaxTextureSize() const { return _maxTextureSize; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    // The desktop GL ES drivers this runs on are not relied upon for ETC1 and
    // S3TC: such textures are always decoded in software.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }

    ~Configuration() override;

protected:
    Configuration();

    int _maxTextureSize;
    bool _supportsPVRTC;
    bool _supportsETC1;
    bool _supportsS3TC;
    bool _supportsATITC;
    bool _supportsNPOT;
    bool _supportsBGRA8888;
};

} // namespace engine
