/*
 * Turns frame time into changes of a node's position, rotation, scale, opacity or colour. A create
 * call stores the duration and goal; startWithTarget then resets the clock and snapshots the
 * node's current values, and step computes a fraction that update blends between start and goal.
 * Start must therefore come before the first step, and a restart takes a new snapshot. Moves and
 * jumps also re-read the node on each update to keep outside movement, while the other changes are
 * computed from the snapshot alone. Absolute goals have no reverse, whereas relative ones build an
 * opposite action.
 */
#include "engine/actions/ActionInterval.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/ScriptSupport.h"
#include "engine/scene/Node.h"

#include <cmath>
#include <new>

namespace engine {

namespace {

// Allocates (through make, which can reach the protected constructor),
// initialises and autoreleases; null (and nothing leaked) when either fails.
template <class Make, class Init> auto makeAction(Make&& make, Init&& init) -> decltype(make()) {
    // The lambdas passed in are written inside member functions, which is what gives them access
    // to protected constructors and initialisers.
    auto* action = make();
    if (action == nullptr) {
        return nullptr;
    }
    if (!init(action)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

// The integer part of a blended channel, kept to what a byte can hold (eased
// fractions can overshoot both ends).
uint8_t channelAt(uint8_t from, uint8_t to, float t) {
    // Floats let the difference go negative and the result leave the byte range before it is
    // checked. From 200 to 50 at 0.5 this gives 125; from 0 to 255 at 0.5 it gives 127.5, cut to
    // 127.
    const float value =
        std::trunc(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t);
    // Written as a negated comparison so that NaN also ends up as 0; converting NaN or an
    // out-of-range float to an integer is undefined.
    if (!(value >= 0.0f)) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    return static_cast<uint8_t>(value);
}

// Brings a start angle into (-360, 360) and returns the short way from it
// to the destination: a difference beyond half a turn is corrected once.
float shortestDifference(float& start, float destination) {
    // The reduced angle is written back to the caller, which must interpolate from it and not from
    // the node's raw angle. A start of 725 becomes 5 and -725 becomes -5.
    start = start > 0.0f ? std::fmod(start, 360.0f) : std::fmod(start, -360.0f);
    float diff = destination - start;
    // From 350 to 10 the difference is -340, corrected to 20, so the turn ends at 370, the same
    // heading as 10. At most one correction applies. The destination is not reduced, so 0 to 800
    // still leaves 440.
    if (diff > 180.0f) {
        diff -= 360.0f;
    }
    if (diff < -180.0f) {
        diff += 360.0f;
    }
    return diff;
}

} // namespace

// ---- ActionInterval ----

bool ActionInterval::initWithDuration(float d) {
    // No value is rejected and the result is true in every case, which is why the subclass
    // initialisers ignore it.
    _duration = d;
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
    return true;
}

bool ActionInterval::isDone() const {
    return _done;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
}

bool ActionInterval::sendUpdateEventToScript(Action* action, float* t) {
    // False tells step to go on and call update itself.
    if (_scriptType == kScriptTypeTracked) {
        return ScriptEngineManager::sendActionEventToScript(action, 0, t);
    }
    return false;
}

void ActionInterval::step(float dt) {
    // Dropping the first dt makes the animation begin at its start state even after a long frame.
    // With duration 1 and a dt of 0.25, the steps show 0, 0.25, 0.5, 0.75 and 1, so the action
    // ends on the fifth.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }

    float fraction = _elapsed / _duration;
    // A zero duration gives 0/0, which is NaN, on the first step. It has to be caught by name
    // because comparisons with NaN are false.
    if (std::isnan(fraction) || fraction > 1.0f) {
        fraction = 1.0f;
    }
    // Catches negative fractions, as from a negative dt. With a negative duration the first step
    // also shows 0, and the action is then done because 0 is already past the duration.
    if (!(fraction > 0.0f)) {
        fraction = 0.0f;
    }

    if (sendUpdateEventToScript(this, &fraction)) {
        return;
    }
    update(fraction);
    // Compares the raw clock, not the clamped fraction, and does so after update, so isDone is
    // still false while the last update runs.
    _done = _elapsed >= _duration;
}

// ---- ExtraAction ----

ExtraAction* ExtraAction::create() {
    return makeAction([] { return new (std::nothrow) ExtraAction(); }, [](ExtraAction*) { return true; });
}

// There is no state to copy, so a fresh instance serves as both clone and reverse.
ExtraAction* ExtraAction::clone() const {
    return create();
}

ExtraAction* ExtraAction::reverse() const {
    return create();
}

void ExtraAction::step(float dt) {
    (void)dt;
}

void ExtraAction::update(float time) {
    (void)time;
}

// ---- DelayTime ----

DelayTime* DelayTime::create(float d) {
    return makeAction([] { return new (std::nothrow) DelayTime(); },
                      [d](DelayTime* a) { return a->initWithDuration(d); });
}

DelayTime* DelayTime::clone() const {
    return create(_duration);
}

DelayTime* DelayTime::reverse() const {
    return create(_duration);
}

// The waiting is done by the clock in step, so there is nothing to apply here.
void DelayTime::update(float time) {
    (void)time;
}

// ---- MoveBy / MoveTo ----

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    return makeAction([] { return new (std::nothrow) MoveBy(); },
                      [&](MoveBy* a) { return a->initWithDuration(duration, deltaPosition); });
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const {
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const {
    return create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        // Both start equal, so the first update finds no outside movement unless something moves
        // the node in between.
        _previousPosition = _startPosition = target->getPosition3D();
    }
}

void MoveBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    const Vec3 current = _target->getPosition3D();
    // Shifts the start by whatever moved the node since the last update. With start 0 and delta
    // 100, the node is put at 25 for t = 0.25; if the game then pushes it to 35, the start becomes
    // 10 and t = 0.5 gives 60.
    _startPosition = _startPosition + (current - _previousPosition);
    const Vec3 newPosition = _startPosition + _positionDelta * t;
    _target->setPosition3D(newPosition);
    // Keeps the position that was requested, so the next update counts any departure from it as
    // outside movement.
    _previousPosition = newPosition;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    // The 2-D form has a goal of z = 0, so a node at another depth is moved there too.
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    return makeAction([] { return new (std::nothrow) MoveTo(); },
                      [&](MoveTo* a) { return a->initWithDuration(duration, position); });
}

bool MoveTo::initWithDuration(float duration, const Vec3& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const {
    return create(_duration, _endPosition);
}

MoveTo* MoveTo::reverse() const {
    return nullptr;
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (target) {
        // Worked out at each start, so a restarted move heads for the same place from wherever the
        // node is now. Movement added by others while it runs shifts the end point by the same
        // amount.
        _positionDelta = _endPosition - target->getPosition3D();
    }
}

// ---- JumpBy / JumpTo ----

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        _previousPos = _startPosition = target->getPosition();
    }
}

void JumpBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // Progress within the current jump, from 0 up to but not including 1. It is 0 again at t = 1,
    // which puts the node back on the ground at the end.
    const float frac = std::fmod(static_cast<float>(_jumps) * t, 1.0f);
    // The arc 4 * height * frac * (1 - frac) is 0 at take-off and landing and equals height
    // halfway. With 2 jumps of height 50, t = 0.25 gives frac 0.5 and a rise of 50, added to the
    // straight climb along the delta.
    const float y = _delta.y * t + (1.0f - frac) * (frac * (_height * 4.0f));
    const float x = _delta.x * t;

    const Vec2 current = _target->getPosition();
    // Carries outside movement along as MoveBy does, but in x and y only.
    _startPosition = _startPosition + (current - _previousPos);
    const Vec2 newPosition = _startPosition + Vec2(x, y);
    _target->setPosition(newPosition);
    _previousPos = newPosition;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return makeAction([] { return new (std::nothrow) JumpTo(); },
                      [&](JumpTo* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    // Zero is accepted: frac then stays 0 and the node travels in a straight line.
    if (jumps < 0) {
        log("JumpTo::initWithDuration error:Number of jumps must be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpTo* JumpTo::clone() const {
    return create(_duration, _endPosition, _height, _jumps);
}

JumpTo* JumpTo::reverse() const {
    return nullptr;
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    if (target) {
        // Relies on the start position the base call has just read, so that call must come first.
        _delta = _endPosition - _startPosition;
    }
}

// ---- RotateTo ----

RotateTo* RotateTo::create(float duration, float dstAngle) {
    return makeAction([] { return new (std::nothrow) RotateTo(); },
                      [&](RotateTo* a) { return a->initWithDuration(duration, dstAngle, dstAngle); });
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY) {
    ActionInterval::initWithDuration(duration);
    _dstAngle = Vec2(dstAngleX, dstAngleY);
    return true;
}

RotateTo* RotateTo::clone() const {
    // Goes round create, which takes a single angle, so that separate x and y destinations survive
    // the copy.
    return makeAction(
        [] { return new (std::nothrow) RotateTo(); },
        [this](RotateTo* a) { return a->initWithDuration(_duration, _dstAngle.x, _dstAngle.y); });
}

RotateTo* RotateTo::reverse() const {
    return nullptr;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
        // Also reduces the stored start angle, so the start must be read from the node before this
        // and used only after it.
        _diffAngle.x = shortestDifference(_startAngle.x, _dstAngle.x);
        _diffAngle.y = shortestDifference(_startAngle.y, _dstAngle.y);
    }
}

void RotateTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // When both axes share start and difference, one rotation call covers them; otherwise each
    // skew axis is set separately. With start 350 and difference 20, t = 0.5 gives 360.
    if (_startAngle.x == _startAngle.y && _diffAngle.x == _diffAngle.y) {
        _target->setRotation(_startAngle.x + _diffAngle.x * t);
    } else {
        _target->setRotationSkewX(_startAngle.x + _diffAngle.x * t);
        _target->setRotationSkewY(_startAngle.y + _diffAngle.y * t);
    }
}

// ---- RotateBy ----

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    return makeAction([] { return new (std::nothrow) RotateBy(); },
                      [&](RotateBy* a) { return a->initWithDuration(duration, deltaAngleX, deltaAngleY); });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    return makeAction([] { return new (std::nothrow) RotateBy(); },
                      [&](RotateBy* a) { return a->initWithDuration(duration, deltaAngle3D); });
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY) {
    ActionInterval::initWithDuration(duration);
    _deltaAngle.x = deltaAngleX;
    _deltaAngle.y = deltaAngleY;
    // The overload used here decides the mode, and start, update, clone and reverse all branch on
    // this flag.
    _is3D = false;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D) {
    ActionInterval::initWithDuration(duration);
    _deltaAngle = deltaAngle3D;
    _is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const {
    // Must pick the create overload of the same mode, since that is what sets the flag in the
    // copy.
    if (_is3D) {
        return create(_duration, _deltaAngle);
    }
    return create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    if (_is3D) {
        return create(_duration, -_deltaAngle);
    }
    // Negating the turn undoes it from wherever the node is when the reverse starts, so no start
    // angle has to be kept.
    return create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        // The 2-D mode leaves z out here and in update.
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
}

void RotateBy::update(float t) {
    if (_target == nullptr) {
        return;
    }
    if (_is3D) {
        _target->setRotation3D(Vec3(_startAngle.x + _deltaAngle.x * t, _startAngle.y + _deltaAngle.y * t,
                                    _startAngle.z + _deltaAngle.z * t));
    } else if (_startAngle.x == _startAngle.y && _deltaAngle.x == _deltaAngle.y) {
        _target->setRotation(_startAngle.x + _deltaAngle.x * t);
    } else {
        _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * t);
        _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * t);
    }
}

// ---- ScaleTo / ScaleBy ----

ScaleTo* ScaleTo::create(float duration, float s) {
    return create(duration, s, s, s);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    // Leaving out the z factor means a goal of 1, not the node's current z scale.
    return create(duration, sx, sy, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
    return makeAction([] { return new (std::nothrow) ScaleTo(); },
                      [&](ScaleTo* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const {
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleTo* ScaleTo::reverse() const {
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Storing differences lets update serve both scale classes, since ScaleBy only has to replace
    // these three values.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

ScaleBy* ScaleBy::create(float duration, float s) {
    return create(duration, s, s, s);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    return makeAction([] { return new (std::nothrow) ScaleBy(); },
                      [&](ScaleBy* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

ScaleBy* ScaleBy::clone() const {
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const {
    // Reciprocal factors undo the scaling: a node at 3 scaled by 2 reaches 6, and 6 times 0.5 is 3
    // again.
    return create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // Replaces the deltas from the base start, which treated the factors as final scales. With
    // start 3 and factor 2 the base gives -1; this gives 3, so the node ends at 6.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

// ---- FadeTo / FadeIn / FadeOut ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return makeAction([] { return new (std::nothrow) FadeTo(); },
                      [&](FadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const {
    return create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const {
    return nullptr;
}

void FadeTo::takeStartOpacity(Node* target) {
    if (target) {
        _fromOpacity = target->getOpacity();
        _hasStartOpacity = true;
    }
}

uint8_t FadeTo::opacityToReturnTo(const Node* reverseTarget, uint8_t fallback) const {
    // The flag is needed because 0 is a valid start opacity and cannot stand for "not started".
    if (_hasStartOpacity) {
        return _fromOpacity;
    }
    // Started before its source: nothing to return to, so stay where the node is.
    return reverseTarget ? reverseTarget->getOpacity() : fallback;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    takeStartOpacity(target);
}

void FadeTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // The blend is clamped, so an ease that overshoots holds at 0 or 255 instead of wrapping
    // round.
    _target->setOpacity(channelAt(_fromOpacity, _toOpacity, t));
}

FadeIn* FadeIn::create(float d) {
    return makeAction([] { return new (std::nothrow) FadeIn(); },
                      [d](FadeIn* a) { return a->initWithDuration(d, 255); });
}

FadeIn::~FadeIn() {
    // Balances the retain in setReverseAction.
    if (_reverseAction) {
        _reverseAction->release();
    }
}

void FadeIn::setReverseAction(FadeTo* source) {
    // The new source is retained before the old one is released, so passing the source already
    // held cannot destroy it.
    if (source) {
        source->retain();
    }
    if (_reverseAction) {
        _reverseAction->release();
    }
    _reverseAction = source;
}

FadeIn* FadeIn::clone() const {
    // The source is not passed on, so a clone of a reversed fade-out fades to 255.
    return create(_duration);
}

FadeTo* FadeIn::reverse() const {
    FadeOut* action = FadeOut::create(_duration);
    if (action) {
        // The cast is needed because holding the source changes its reference count. Only the
        // reverse refers to its source, so the two do not keep each other alive.
        action->setReverseAction(const_cast<FadeIn*>(this));
    }
    return action;
}

void FadeIn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The goal is chosen at start because the source may not have run when the reverse was made.
    // If the fade-out began at 180, this fades back to 180; without a source the goal is 255.
    _toOpacity = _reverseAction ? _reverseAction->opacityToReturnTo(target, 255) : 255;
    takeStartOpacity(target);
}

FadeOut* FadeOut::create(float d) {
    return makeAction([] { return new (std::nothrow) FadeOut(); },
                      [d](FadeOut* a) { return a->initWithDuration(d, 0); });
}

FadeOut::~FadeOut() {
    if (_reverseAction) {
        _reverseAction->release();
    }
}

void FadeOut::setReverseAction(FadeTo* source) {
    // Same order as in FadeIn: retain first, so that setting the same source again is harmless.
    if (source) {
        source->retain();
    }
    if (_reverseAction) {
        _reverseAction->release();
    }
    _reverseAction = source;
}

FadeOut* FadeOut::clone() const {
    // As with FadeIn, the copy has no source and so fades to 0.
    return create(_duration);
}

FadeTo* FadeOut::reverse() const {
    FadeIn* action = FadeIn::create(_duration);
    if (action) {
        action->setReverseAction(const_cast<FadeOut*>(this));
    }
    return action;
}

void FadeOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Mirrors FadeIn: the reverse of a fade-in that began at 60 ends at 60, while a plain fade-out
    // ends at 0.
    _toOpacity = _reverseAction ? _reverseAction->opacityToReturnTo(target, 0) : 0;
    takeStartOpacity(target);
}

// ---- TintTo ----

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return makeAction([] { return new (std::nothrow) TintTo(); },
                      [&](TintTo* a) { return a->initWithDuration(duration, red, green, blue); });
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const {
    return create(_duration, _to.r, _to.g, _to.b);
}

TintTo* TintTo::reverse() const {
    return nullptr;
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        // The start colour is read anew at each start, so a restarted tint blends from the colour
        // the node has by then.
        _from = target->getColor();
    }
}

void TintTo::update(float t) {
    if (_target == nullptr) {
        return;
    }
    // The channels are blended and clamped independently. From red 200 to 50 and blue 0 to 100, t
    // = 0.5 gives red 125 and blue 50.
    _target->setColor(
        Color3B(channelAt(_from.r, _to.r, t), channelAt(_from.g, _to.g, t), channelAt(_from.b, _to.b, t)));
}

} // namespace engine
