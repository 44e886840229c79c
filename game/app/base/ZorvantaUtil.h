#pragma once

#include "engine/foundation/Ref.h"
#include "game/app/base/FrameInstance.h"

// The utilities that screens and level objects share, one instance for the process.
class ZorvantaUtil : public engine::Ref {
public:
    // The one instance, made on the first call.
    static ZorvantaUtil* getInstance();

    ~ZorvantaUtil() override;

    // The device is a tablet (ServerSettings::isTablet).
    virtual bool isTablet();
    virtual bool init();

protected:
    ZorvantaUtil() = default;
    template <class T> friend T* createRetained();
};
