#pragma once

#include "engine/foundation/Ref.h"
#include "game/app/base/FrameInstance.h"

class NumericParentalGateScene;

// Settings that a remote configuration could give, held here as local
// defaults; one instance for the process.
class ServerSettings : public engine::Ref {
public:
    // Builds the default parental gate; the screens register it at start-up.
    using ParentalGateBuilder = NumericParentalGateScene* (*)();

    // The one instance, made on the first call.
    static ServerSettings* getInstance();

    ~ServerSettings() override;

    // A new autoreleased default gate; null when no builder is registered or
    // the gate cannot be made.
    virtual NumericParentalGateScene* buildDefaultParentalGate();
    virtual bool init();
    // The device is a tablet: its profile (chosen at launch) is of the pad idiom.
    virtual bool isTablet();

    static void setParentalGateBuilder(ParentalGateBuilder builder);

protected:
    ServerSettings() = default;
    template <class T> friend T* createRetained();
};
