#pragma once

#include "engine/foundation/Ref.h"
#include "game/app/base/FrameInstance.h"

// Settings that a remote configuration could give, held here as local
// defaults; one instance for the process.
class ServerSettings : public engine::Ref {
public:
    // The one instance, made on the first call.
    static ServerSettings* getInstance();

    ~ServerSettings() override;

    virtual bool init();
    // The device is a tablet: its profile (chosen at launch) is of the pad idiom.
    virtual bool isTablet();

protected:
    ServerSettings() = default;
    template <class T> friend T* createRetained();
};
