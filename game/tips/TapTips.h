#pragma once

// Depends on: the tip base.
//
// The tap tips: the screen darkened around a factory or the nozzle's launch
// button, the target raised above the darkening and a hand tapping on it
// until the child taps the target.

#include "engine/math/Vec2.h"
#include "game/tips/Tip.h"

namespace engine {
class Node;
}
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

private:
    void show();
    // The hand's fingertip on the part of the target that takes the tap, as
    // near its middle as leaves the numbers about it uncovered (`space`
    // holds the hand).
    void pressOnTheTarget(Gesture* gesture, engine::Node* space);

    int _targetTag = 0;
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

private:
    int _factoryTag;
};

class TapShootButtonTip : public TapTip {
public:
    TapShootButtonTip() = default;
    void start() override;
    void onLaunchButtonTapped(engine::Ref* sender);

    // Kept word for word: the nozzle's launch button posts it.
    static constexpr const char* kTappedOnLaunchButton = "tapped_on_launch_button";
    static constexpr int kLaunchButtonTag = 360;
};
