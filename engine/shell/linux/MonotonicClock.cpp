/*
 * Reads and waits on the system's monotonic clock or, for FixedStepClock, simulates waiting by
 * moving a stored time forward.
 */
#include "engine/shell/linux/MonotonicClock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace engine {

MonotonicClock::~MonotonicClock() = default;

double SystemMonotonicClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void SystemMonotonicClock::sleepUntil(double deadline) {
    // Written as a negation so that NaN is rejected too.
    if (!(deadline > 0.0) || !std::isfinite(deadline)) {
        return;
    }
    // A deadline of 2.75 splits into 2 seconds and 750000000 nanoseconds.
    double whole = 0.0;
    const double fraction = std::modf(deadline, &whole);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>(fraction * 1e9);
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_nsec = 999999999L;
    }
    // An interrupted sleep returns early; the caller checks the time again.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

void FixedStepClock::sleepUntil(double deadline) {
    // A deadline in the past changes nothing, so waiting never moves time back.
    if (deadline > _now) {
        _now = deadline;
    }
}

} // namespace engine
