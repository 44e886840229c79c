#pragma once

// The milliseconds clock of engine::utils::getTimeInMilliseconds, set by the
// test while the object lives; the wall clock again afterwards.

#include "engine/foundation/Utils.h"

#include <cstdint>

namespace testsupport {

class ManualClock {
public:
    explicit ManualClock(int64_t start = 1000) : _now(start) {
        engine::utils::setTimeInMillisecondsSource([this] { return _now; });
    }
    ~ManualClock() { engine::utils::setTimeInMillisecondsSource(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void set(int64_t now) { _now = now; }
    int64_t now() const { return _now; }

private:
    int64_t _now;
};

} // namespace testsupport
