#pragma once

// Depends on: the tip base.
//
// The tap tips: the screen darkened around a factory or the nozzle's launch
// button, the target raised above the darkening and a hand tapping on it
// until the child taps the target.
//
// In a fire level the pump's and the throw's hints count from what the level
// holds, looked at as each starts and before each showing: the pump's hand
// shows while the ball at the nozzle holds less than the fire ahead burns
// with and the pump can add to it (a tip whose pump is no longer wanted ends
// at once, unseen); the throw's while there is a ball and a fire to throw it
// at. A throw hint that meets a ball still short, or whose throw leaves the
// fire burning (a ball the shield refuses, too little for a lone fire),
// gives way to a new pump hint and a new throw hint after it: the hand
// leads from what the level holds to the fire put out, whatever was thrown
// before.

#include "engine/math/Vec2.h"
#include "game/tips/Tip.h"

namespace engine {
class Node;
}
class FireConnector;
class Gesture;

// What the two share: the hint around the running scene's child with the
// target tag, and the target lowered back when the tap comes.
class TapTip : public Tip {
protected:
    TapTip() = default;
    // False when the scene has no such child: the tip then waits without a
    // hint until the level exits.
    bool startHint(int targetTag);
    void onTargetTapped(int targetTag);
    // Before each showing: false when the tip has ended instead (its move is
    // no longer the one to make).
    virtual bool stillLeads() { return true; }

    // What a fire level holds for its pump and throw hints.
    struct FireWater {
        bool fireLevel = false;        // the level has a water nozzle
        int ball = 0;                  // the water hanging at the nozzle
        int thrown = 0;                // what the nozzle's last throw carried
        FireConnector* fire = nullptr; // the fire ahead, unless its rest goes
                                       // out by itself
        int asks = 0;                  // what that fire burns with
        bool canPump = false;          // a pump now adds water to the ball
        // The ball holds less than the fire ahead burns with, and a pump can
        // add to it.
        bool wantsAPump() const { return asks > 0 && ball < asks && canPump; }
    };
    FireWater fireWaterNow();

private:
    void show();
    // The hand's fingertip on the part of the target that takes the tap, as
    // near its middle as leaves the numbers about it uncovered (`space`
    // holds the hand).
    void pressOnTheTarget(Gesture* gesture, engine::Node* space);

    int _targetTag = 0;
    // The target stands raised above the tip's mask.
    bool _raised = false;
};

class TapFactoryTip : public TapTip {
public:
    // 6 for the block factory, 26 for the water factory.
    explicit TapFactoryTip(int factoryTag) : _factoryTag(factoryTag) {}
    void start() override;
    void onFactoryTapped(engine::Ref* sender);
    int getFactoryTag() const { return _factoryTag; }

    // Kept word for word: the factories post it, the water factory too.
    static constexpr const char* kTappedOnBlockFactory = "tapped_on_block_factory";

protected:
    bool stillLeads() override;

private:
    // A pump of a fire level that is no longer wanted.
    bool pumpNotWanted();

    int _factoryTag;
};

class TapShootButtonTip : public TapTip {
public:
    TapShootButtonTip() = default;
    void start() override;
    void onLaunchButtonTapped(engine::Ref* sender);
    // The pump hint it gives way to: the tips file's pump tip before it (its
    // object and its place in the file), if any.
    void setPumpHint(const json::value& tip, int sourceIndex);

    // Kept word for word: the nozzle's launch button posts it.
    static constexpr const char* kTappedOnLaunchButton = "tapped_on_launch_button";
    static constexpr int kLaunchButtonTag = 360;

protected:
    bool stillLeads() override;

private:
    // Ends and starts, in its place, a pump hint and a throw hint after it.
    void giveWayToAPump();

    json::value _pumpHint;
    int _pumpHintIndex = -1;
};
