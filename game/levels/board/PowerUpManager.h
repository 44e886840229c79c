#pragma once

// Depends on: engine foundation objects and the notification centre.

#include "engine/foundation/Ref.h"

// The counts of the child's tools in one play of a level: scissors (slice),
// glue (join) and balloons. The setters are for loading and post nothing;
// every increment and every decrement that changes a count posts
// "power_up_count_updated" once.
class PowerUpManager : public engine::Ref {
public:
    static PowerUpManager* create();

    virtual bool init() { return true; }

    virtual int getSliceCount() { return _sliceCount; }
    virtual void setSliceCount(int count) { _sliceCount = count; }
    virtual int getJoinCount() { return _joinCount; }
    virtual void setJoinCount(int count) { _joinCount = count; }
    virtual int getBalloonCount() { return _balloonCount; }
    virtual void setBalloonCount(int count) { _balloonCount = count; }

    void incrementSliceCount();
    void incrementJoinCount();
    void incrementBalloonCount();
    // Never below 0: at 0 nothing changes and nothing is posted.
    void decrementSliceCount();
    void decrementJoinCount();
    void decrementBalloonCount();

    bool hasSlicePower() const { return _sliceCount > 0; }
    bool hasJoinPower() const { return _joinCount > 0; }
    bool hasBalloonPower() const { return _balloonCount > 0; }

    // Kept word for word: the power-up panel and the voice counter observe it.
    static constexpr const char* kCountUpdated = "power_up_count_updated";

protected:
    PowerUpManager() = default;
    template <class T> friend T* createAutoreleased();

private:
    static void increment(int& count);
    static void decrement(int& count);

    int _sliceCount = 0;
    int _joinCount = 0;
    int _balloonCount = 0;
};
