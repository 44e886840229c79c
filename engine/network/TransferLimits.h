#pragma once

#include <chrono>
#include <cstdint>

namespace engine {
namespace network {

// How long and how slowly a transfer may run before it fails. The defaults
// suit real networks; a caller (or a test) may tighten them.
struct TransferLimits {
    // The speed floor: a transfer that receives fewer bytes than this many a
    // second over a whole window fails. Zero turns the floor off.
    uint32_t minBytesPerSecond = 32;
    std::chrono::milliseconds speedWindow{30000};
    // From the start of a transfer to its last byte. Zero: the request's own
    // time-out times kDeadlineFactor.
    std::chrono::milliseconds deadline{0};

    static constexpr int kDeadlineFactor = 40;
};

} // namespace network
} // namespace engine
