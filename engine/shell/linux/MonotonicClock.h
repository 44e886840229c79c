#pragma once

namespace engine {

// The clock the frame driver paces frames by: seconds on a clock that never
// goes backwards, and a way to wait until a given time on it.
class MonotonicClock {
public:
    virtual ~MonotonicClock();

    // Seconds since an arbitrary fixed point.
    virtual double now() = 0;
    // Returns at or after `deadline`, or earlier when interrupted; callers
    // read now() again and wait once more if needed.
    virtual void sleepUntil(double deadline) = 0;
};

// The system's monotonic clock (CLOCK_MONOTONIC), sleeping with absolute
// deadlines so that sleeps never add up drift.
class SystemMonotonicClock : public MonotonicClock {
public:
    double now() override;
    void sleepUntil(double deadline) override;
};

// A clock that only moves when it is waited on: sleeping until a deadline
// jumps straight to it. Runs without a screen use it, so every frame steps
// exactly one frame interval however long it took to draw.
class FixedStepClock : public MonotonicClock {
public:
    explicit FixedStepClock(double start = 0.0) : _now(start) {}

    double now() override { return _now; }
    void sleepUntil(double deadline) override;

private:
    double _now;
};

} // namespace engine
