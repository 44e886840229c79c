/*
 * Shakes a node by moving it to random offsets around its position while the action runs.
 * startWithTarget resets the run, update swaps the last offset for a new one, and stop takes the
 * last one away. Because only offsets are added and removed, movement from elsewhere is kept.
 */
#include "game/base/EngActionShake.h"

#include "engine/scene/Node.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// An empty function means std::rand. A replacement should give values from 0 to 2147483647;
// 1073741824 becomes 0.5, which means no offset.
std::function<int()>& jitterSource() {
    static std::function<int()> source;
    return source;
}

// A uniform value in [0, 1).
float jitter() {
    const auto& source = jitterSource();
    const int value = source ? source() : std::rand();
    return static_cast<float>(static_cast<double>(value) / 2147483648.0);
}

} // namespace

EngActionShake* EngActionShake::create(float duration, engine::Vec2 strength, bool dampening, int shakes) {
    auto* action = new (std::nothrow) EngActionShake();
    if (action == nullptr) {
        return nullptr;
    }
    if (!action->initWithDuration(strength, dampening, shakes, duration)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

void EngActionShake::setJitterSource(std::function<int()> source) { jitterSource() = std::move(source); }

bool EngActionShake::initWithDuration(engine::Vec2 strength, bool dampening, int shakes, float duration) {
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _strength = strength;
    _dampening = dampening;
    // The share of the duration between shakes: 4 shakes give 0.25. With 0 shakes the step is 0
    // and every update moves the node.
    _shakeStep = shakes != 0 ? 1.0f / static_cast<float>(shakes) : 0.0f;
    return true;
}

EngActionShake* EngActionShake::clone() const {
    // Rounded: 1 / (1 / n) in floats can fall just short of n.
    const int shakes = _shakeStep != 0.0f ? static_cast<int>(std::lround(1.0 / _shakeStep)) : 0;
    return create(_duration, _strength, _dampening, shakes);
}

// Random offsets have no direction to turn round, so a copy serves.
EngActionShake* EngActionShake::reverse() const { return clone(); }

void EngActionShake::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    _currentStrength = _strength;
    // Cleared so that a second run does not subtract an offset left from the first.
    _lastOffset = engine::Vec2::ZERO;
    _nextShakeTime = 0.0f;
}

void EngActionShake::update(float t) {
    if (_shakeStep != 0.0f && t < _nextShakeTime) {
        return;
    }
    // Moves on by one step, not to t: if the first update comes at 0.6 with a step of 0.25, the
    // next time is 0.25 and the following update shakes again.
    _nextShakeTime += _shakeStep;
    if (_dampening) {
        // Fades in a straight line: at t = 0.75 a quarter of the strength is left, and at 1 the
        // offset is zero.
        _currentStrength = _strength * (1.0f - t);
    }
    const float r1 = jitter();
    const float r2 = jitter();
    // Maps each draw to a range around zero: 0.75 gives half the strength, 0.25 minus half.
    const engine::Vec2 offset(_currentStrength.x * (2.0f * r1 - 1.0f), _currentStrength.y * (2.0f * r2 - 1.0f));
    if (_target != nullptr) {
        // At x = 100 with a last offset of 3, a new offset of -2 gives 95.
        _target->setPosition(_target->getPosition() - _lastOffset + offset);
    }
    _lastOffset = offset;
}

void EngActionShake::stop() {
    if (_target != nullptr) {
        // Done before the base class's stop, while the target is still at hand. Without it an
        // undampened shake would leave the node displaced.
        _target->setPosition(_target->getPosition() - _lastOffset);
    }
    _lastOffset = engine::Vec2::ZERO;
    ActionInterval::stop();
}
