#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__String.h"

#include <cstdint>

// The game's random choices, drawn from the system's cryptographic-quality
// generator. Keeps no state: one autoreleased instance per frame.
class ZorvantaRandom : public engine::Ref {
public:
    // The current instance, made when there is none; valid until the end of the frame.
    static ZorvantaRandom* getInstance();

    ~ZorvantaRandom() override;

    // n characters, each one of "a"-"z", "A"-"Z", "0"-"9"; empty for n <= 0.
    engine::__String* randomString(int n);
    // randomString(36).
    engine::__String* randomId();
    // One raw 32-bit draw.
    uint32_t random();

private:
    ZorvantaRandom() = default;
};
