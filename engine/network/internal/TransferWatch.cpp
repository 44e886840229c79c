#include "engine/network/internal/TransferWatch.h"

namespace engine {
namespace network {
namespace internal {

TransferWatch::TransferWatch(const TransferLimits& limits, long timeoutSeconds, Clock::time_point start)
    : _limits(limits), _windowStart(start) {
    std::chrono::milliseconds deadline = limits.deadline;
    if (deadline.count() <= 0 && timeoutSeconds > 0)
        deadline = std::chrono::seconds(timeoutSeconds) * TransferLimits::kDeadlineFactor;
    if (deadline.count() > 0) _deadline = start + deadline;
}

std::string TransferWatch::check(uint64_t bytesReceived, Clock::time_point now) {
    if (now >= _deadline) return "the transfer did not end within its deadline";
    if (_limits.minBytesPerSecond == 0 || _limits.speedWindow.count() <= 0) return std::string();
    const auto elapsed = now - _windowStart;
    if (elapsed < _limits.speedWindow) return std::string();
    // Measured over the time that really passed, which may be a little more
    // than one window when the owner asks late.
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double received = static_cast<double>(bytesReceived - _bytesAtWindowStart);
    if (received < _limits.minBytesPerSecond * seconds) return "the transfer is too slow";
    _windowStart = now;
    _bytesAtWindowStart = bytesReceived;
    return std::string();
}

} // namespace internal
} // namespace network
} // namespace engine
