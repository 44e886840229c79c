#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/math/Vec2.h"

#include <functional>

// Jitters its target around where it stands by random offsets up to a
// strength on each axis, optionally fading the jitter out, and takes the last
// offset off again when it stops, so the node ends where it would have been.
class EngActionShake : public engine::ActionInterval {
public:
    // shakes: how many jitters over the whole action; 0 jitters every frame.
    static EngActionShake* create(float duration, engine::Vec2 strength, bool dampening, int shakes);

    // Replaces where jitters come from (values as the C library's rand gives
    // them, 0 to 2^31 - 1); an empty function goes back to rand.
    static void setJitterSource(std::function<int()> source);

    bool initWithDuration(engine::Vec2 strength, bool dampening, int shakes, float duration);

    EngActionShake* clone() const override;
    // A shake played backwards is another shake.
    EngActionShake* reverse() const override;
    void startWithTarget(engine::Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    EngActionShake() = default;

    engine::Vec2 _strength;
    bool _dampening = false;
    // Normalised time between jitters; 0 for every frame.
    float _shakeStep = 0.0f;
    float _nextShakeTime = 0.0f;
    engine::Vec2 _currentStrength;
    // The offset now applied to the target.
    engine::Vec2 _lastOffset;
};
