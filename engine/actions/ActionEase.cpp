/*
 * Changes the pace of an interval action without changing its length. An ease retains one inner
 * action, starts and stops it along with itself, and in update sends the incoming fraction through
 * a curve before the inner action sees it. Cloning and reversing a concrete ease build a new one
 * around the cloned or reversed inner action, and give null when there is none. Initialisation
 * must have succeeded before update is called, because update uses the inner action without a
 * test.
 */
#include "engine/actions/ActionEase.h"

#include "engine/actions/Tween.h"
#include "engine/foundation/Log.h"

#include <new>

namespace engine {

// ---- ActionEase ----

ActionEase::~ActionEase() {
    if (_inner != nullptr) {
        _inner->release();
    }
}

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        return false;
    }
    // The ease lasts as long as the inner action, so both reach their ends together. The action is
    // retained only after this succeeds, so a failure leaves the held one in place.
    if (!initWithDuration(action->getDuration())) {
        return false;
    }
    // Retain comes before release, so passing the action that is already held does not destroy it.
    action->retain();
    if (_inner != nullptr) {
        _inner->release();
    }
    _inner = action;
    return true;
}

ActionEase* ActionEase::clone() const {
    // Without a curve of its own the base has nothing to rebuild, so a concrete ease has to
    // override this to be copied.
    return nullptr;
}

ActionEase* ActionEase::reverse() const {
    return nullptr;
}

void ActionEase::startWithTarget(Node* target) {
    if (target == nullptr || _inner == nullptr) {
        log("ActionEase::startWithTarget error: target or _inner is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    // The inner action is given _target as the base start left it, so the two calls cannot change
    // places.
    _inner->startWithTarget(_target);
}

void ActionEase::stop() {
    if (_inner != nullptr) {
        _inner->stop();
    }
    ActionInterval::stop();
}

void ActionEase::update(float time) {
    // Passes the fraction on unchanged, which is a linear pace. The eases below replace this with
    // their curve.
    _inner->update(time);
}

// ---- Eases that add only a curve ----

// create, clone, reverse and update of an ease whose whole behaviour is the
// curve it applies and the class its reverse belongs to.
#define ENGINE_DEFINE_SIMPLE_EASE(Name, Curve, ReverseName)                                                  \
    Name* Name::create(ActionInterval* action) {                                                             \
        return finishCreate(new (std::nothrow) Name(), action);                                              \
    }                                                                                                        \
    Name* Name::clone() const {                                                                              \
        return _inner != nullptr ? Name::create(_inner->clone()) : nullptr;                                  \
    }                                                                                                        \
    ActionEase* Name::reverse() const {                                                                      \
        return _inner != nullptr ? ReverseName::create(_inner->reverse()) : nullptr;                         \
    }                                                                                                        \
    void Name::update(float time) {                                                                          \
        _inner->update(tweenfunc::Curve(time));                                                              \
    }

// Each row gives the class, its curve and the class of its reverse. Sine, exponential, back and
// bounce swap in and out, because a slow start played backwards is a slow end: the mirror of f(t)
// is 1 - f(1 - t). The quadratic to quintic and circle rows name themselves, so reversing keeps
// their curve. A quadratic ease in squares the fraction, so half the time brings the inner action
// to 0.25. Back curves leave the range 0 to 1 for a while, so the inner action must cope with
// that.
ENGINE_DEFINE_SIMPLE_EASE(EaseSineIn, sineEaseIn, EaseSineOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseSineOut, sineEaseOut, EaseSineIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseSineInOut, sineEaseInOut, EaseSineInOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseQuadraticActionIn, quadEaseIn, EaseQuadraticActionIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseQuadraticActionOut, quadEaseOut, EaseQuadraticActionOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseQuadraticActionInOut, quadEaseInOut, EaseQuadraticActionInOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseCubicActionIn, cubicEaseIn, EaseCubicActionIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseCubicActionOut, cubicEaseOut, EaseCubicActionOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseCubicActionInOut, cubicEaseInOut, EaseCubicActionInOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseQuarticActionIn, quartEaseIn, EaseQuarticActionIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseQuarticActionInOut, quartEaseInOut, EaseQuarticActionInOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseQuinticActionIn, quintEaseIn, EaseQuinticActionIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseQuinticActionOut, quintEaseOut, EaseQuinticActionOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseQuinticActionInOut, quintEaseInOut, EaseQuinticActionInOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseExponentialIn, expoEaseIn, EaseExponentialOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseExponentialOut, expoEaseOut, EaseExponentialIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseExponentialInOut, expoEaseInOut, EaseExponentialInOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseCircleActionIn, circEaseIn, EaseCircleActionIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseCircleActionOut, circEaseOut, EaseCircleActionOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseCircleActionInOut, circEaseInOut, EaseCircleActionInOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseBackIn, backEaseIn, EaseBackOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseBackOut, backEaseOut, EaseBackIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseBackInOut, backEaseInOut, EaseBackInOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseBounceIn, bounceEaseIn, EaseBounceOut)
ENGINE_DEFINE_SIMPLE_EASE(EaseBounceOut, bounceEaseOut, EaseBounceIn)
ENGINE_DEFINE_SIMPLE_EASE(EaseBounceInOut, bounceEaseInOut, EaseBounceInOut)

#undef ENGINE_DEFINE_SIMPLE_EASE

// ---- Elastic eases ----

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) {
        return false;
    }
    // Stored only once the base has accepted the action, so a failed call leaves the period as it
    // was.
    _period = period;
    return true;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return finishCreate(new (std::nothrow) EaseElasticIn(), action, period);
}

EaseElasticIn* EaseElasticIn::clone() const {
    return _inner != nullptr ? EaseElasticIn::create(_inner->clone(), _period) : nullptr;
}

ActionEase* EaseElasticIn::reverse() const {
    // Swaps to the out curve with the same period, so the swing that opens the forward run closes
    // the reversed one.
    return _inner != nullptr ? EaseElasticOut::create(_inner->reverse(), _period) : nullptr;
}

void EaseElasticIn::update(float time) {
    // An elastic curve swings around its end value, so the inner action can receive fractions
    // outside 0 to 1. A smaller period packs in more swings.
    _inner->update(tweenfunc::elasticEaseIn(time, _period));
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return finishCreate(new (std::nothrow) EaseElasticOut(), action, period);
}

EaseElasticOut* EaseElasticOut::clone() const {
    return _inner != nullptr ? EaseElasticOut::create(_inner->clone(), _period) : nullptr;
}

ActionEase* EaseElasticOut::reverse() const {
    return _inner != nullptr ? EaseElasticIn::create(_inner->reverse(), _period) : nullptr;
}

void EaseElasticOut::update(float time) {
    _inner->update(tweenfunc::elasticEaseOut(time, _period));
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    return finishCreate(new (std::nothrow) EaseElasticInOut(), action, period);
}

EaseElasticInOut* EaseElasticInOut::clone() const {
    return _inner != nullptr ? EaseElasticInOut::create(_inner->clone(), _period) : nullptr;
}

ActionEase* EaseElasticInOut::reverse() const {
    // An in-out curve is symmetrical about its midpoint, so its mirror is the same curve and the
    // class stays.
    return _inner != nullptr ? EaseElasticInOut::create(_inner->reverse(), _period) : nullptr;
}

void EaseElasticInOut::update(float time) {
    _inner->update(tweenfunc::elasticEaseInOut(time, _period));
}

// ---- Bezier ease ----

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    // Creation takes no control values; they are set on the result through setBezierParameters.
    return finishCreate(new (std::nothrow) EaseBezierAction(), action);
}

EaseBezierAction* EaseBezierAction::clone() const {
    if (_inner == nullptr) {
        return nullptr;
    }
    EaseBezierAction* copy = EaseBezierAction::create(_inner->clone());
    if (copy != nullptr) {
        // create knows only the inner action, so the four control values have to be carried over
        // separately.
        copy->setBezierParameters(_p0, _p1, _p2, _p3);
    }
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    if (_inner == nullptr) {
        return nullptr;
    }
    EaseBezierAction* reversed = EaseBezierAction::create(_inner->reverse());
    if (reversed != nullptr) {
        reversed->setBezierParameters(_p3, _p2, _p1, _p0);
    }
    return reversed;
}

void EaseBezierAction::update(float time) {
    // The curve gives _p0 at time 0 and _p3 at time 1, while _p1 and _p2 pull on the path between.
    // With 0, 0, 1, 1 a time of 0.25 gives about 0.156 and 0.5 gives 0.5, a slow start and a slow
    // end.
    _inner->update(tweenfunc::bezierAt(_p0, _p1, _p2, _p3, time));
}

// The values are taken as they are, without clamping, and update reads them afresh, so a change
// during a run shows at the next update.
void EaseBezierAction::setBezierParameters(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

} // namespace engine
