#pragma once

#include "engine/network/TransferLimits.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace engine {
namespace network {
namespace internal {

// Holds one transfer to its limits: the speed floor over each window and the
// overall deadline. The owner counts the bytes and asks at its own pace.
class TransferWatch {
public:
    using Clock = std::chrono::steady_clock;

    TransferWatch() = default;
    // `timeoutSeconds` is the request's time-out, for a deadline left at zero.
    TransferWatch(const TransferLimits& limits, long timeoutSeconds, Clock::time_point start);

    // Empty while the transfer may go on; otherwise why it has to stop.
    std::string check(uint64_t bytesReceived, Clock::time_point now);

private:
    TransferLimits _limits;
    Clock::time_point _deadline = Clock::time_point::max();
    Clock::time_point _windowStart;
    uint64_t _bytesAtWindowStart = 0;
};

} // namespace internal
} // namespace network
} // namespace engine
