/*
 * Builds actions out of other actions by retaining them as children and turning the progress of
 * the whole into progress for the children. Progress arrives in update as a fraction, 0 at the
 * start and 1 at the end; only the endless repeat works on time through step instead. Children
 * have to be started before they are updated, so the sequence and the counted repeat remember
 * which child or repetition is running. A fraction is offered to sendUpdateEventToScript first,
 * and the child's own update runs only when that returns false.
 */
#include "engine/actions/ActionComposite.h"

#include "engine/actions/ActionInstant.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Node.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <new>

namespace engine {

namespace {

// Allocates (through make, which can reach the protected constructor),
// initialises and autoreleases; null (and nothing leaked) when either fails.
template <class Make, class Init> auto makeAction(Make&& make, Init&& init) -> decltype(make()) {
    auto* action = make();
    if (action == nullptr) {
        return nullptr;
    }
    // A failed init can delete the object directly because it has not been handed out or
    // autoreleased yet.
    if (!init(action)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

// Goes by the class and not by the duration, so an interval action of length zero does not count
// as instant.
bool isInstant(const FiniteTimeAction* action) {
    return dynamic_cast<const ActionInstant*>(action) != nullptr;
}

// Folds a null-ended list into nested pairs from the left; one action is
// paired with an empty one.
template <class Pair, class MakePair>
Pair* foldVariableList(FiniteTimeAction* first, va_list args, MakePair&& makePair) {
    if (first == nullptr) {
        return nullptr;
    }
    FiniteTimeAction* result = first;
    bool single = true;
    // The list has to end in a null pointer, which is what stops the loop. If one pairing fails,
    // result becomes null, the next pairing is refused because of it, and the whole fold ends in
    // null.
    while (FiniteTimeAction* next = va_arg(args, FiniteTimeAction*)) {
        result = makePair(result, next);
        single = false;
    }
    if (single) {
        return makePair(first, ExtraAction::create());
    }
    // At least one pairing has run here, so result is a Pair or null and the downcast holds.
    return static_cast<Pair*>(result);
}

// The same fold over a vector; null for an empty one.
template <class Pair, class MakePair>
Pair* foldVector(const Vector<FiniteTimeAction*>& actions, MakePair&& makePair) {
    const ssize_t count = actions.size();
    if (count == 0) {
        return nullptr;
    }
    if (count == 1) {
        return makePair(actions.at(0), ExtraAction::create());
    }
    FiniteTimeAction* result = actions.at(0);
    // Stops one short because the return makes the last pairing, which has the right type without
    // a cast. For a, b, c the loop runs once for (a, b).
    for (ssize_t i = 1; i < count - 1; ++i) {
        result = makePair(result, actions.at(i));
    }
    return makePair(result, actions.at(count - 1));
}

void releaseIfSet(Ref* object) {
    if (object) {
        object->release();
    }
}

} // namespace

// ---- Sequence ----

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo) {
    return makeAction([] { return new (std::nothrow) Sequence(); },
                      [&](Sequence* s) { return s->initWithTwoActions(actionOne, actionTwo); });
}

Sequence* Sequence::create(FiniteTimeAction* action1, ...) {
    va_list params;
    va_start(params, action1);
    Sequence* sequence = foldVariableList<Sequence>(action1, params, createWithTwoActions);
    va_end(params);
    return sequence;
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& arrayOfActions) {
    return foldVector<Sequence>(arrayOfActions, createWithTwoActions);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo) {
    if (actionOne == nullptr || actionTwo == nullptr) {
        log("Sequence::initWithTwoActions error: action is nullptr!!");
        return false;
    }
    initWithDuration(actionOne->getDuration() + actionTwo->getDuration());
    actionOne->retain();
    actionTwo->retain();
    _actions[0] = actionOne;
    _actions[1] = actionTwo;
    return true;
}

Sequence::~Sequence() {
    releaseIfSet(_actions[0]);
    releaseIfSet(_actions[1]);
}

Sequence* Sequence::clone() const {
    if (_actions[0] == nullptr || _actions[1] == nullptr) {
        return nullptr;
    }
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const {
    if (_actions[0] == nullptr || _actions[1] == nullptr) {
        return nullptr;
    }
    // Playing backwards swaps the order as well as reversing each part: move then fade becomes
    // reversed fade, then reversed move.
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

bool Sequence::isDone() const {
    // An instant second action may still be waiting for its update.
    if (_actions[1] && isInstant(_actions[1])) {
        return _done && _actions[1]->isDone();
    }
    return _done;
}

void Sequence::startWithTarget(Node* target) {
    if (target == nullptr) {
        log("Sequence::startWithTarget error: target is nullptr!");
        return;
    }
    if (_actions[0] == nullptr || _actions[1] == nullptr) {
        log("Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
        return;
    }
    // Fixes where the second action takes over: 2 of 5 seconds gives 0.4. A first action of
    // practically no length gets 0, which sends the first update straight to the second branch of
    // update.
    if (_duration > FLT_EPSILON) {
        const float first = _actions[0]->getDuration();
        _split = first > FLT_EPSILON ? first / _duration : 0.0f;
    }
    ActionInterval::startWithTarget(target);
    // No child is started here. update starts the second action only when its part is reached, so
    // it begins from the state the first one left on the target.
    _last = -1;
}

void Sequence::stop() {
    // Only the child driven last can still be running, because update stops one child before it
    // moves to the other.
    if (_last == 0 || _last == 1) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    int found;
    float newT;

    if (t < _split) {
        found = 0;
        // Rescales to the first child's own range: with a split of 0.4, t = 0.2 gives 0.5. The
        // zero test prevents a division by zero when t is negative and there is no first part.
        newT = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Time went back into the first part.
            float zero = 0.0f;
            // The second child is taken back to its beginning before it is stopped; the first is
            // then started again below. An easing curve that dips can move time back like this.
            if (!sendUpdateEventToScript(_actions[1], &zero)) {
                _actions[1]->update(zero);
            }
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // Rescales the rest: with a split of 0.4, t = 0.7 gives 0.3 / 0.6 = 0.5. At a split of 1
        // the second child has no length, and the fixed 1 avoids 0 / 0.
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // The first update already lies in the second part: run the whole
            // first action now.
            _actions[0]->startWithTarget(_target);
        }
        if (_last == -1 || _last == 0) {
            // The first child has to reach its end before the second starts. With a split of 0.4,
            // a jump from t = 0.3 to 0.7 would otherwise leave it at 0.75.
            float one = 1.0f;
            if (!sendUpdateEventToScript(_actions[0], &one)) {
                _actions[0]->update(one);
            }
            _actions[0]->stop();
        }
    }

    FiniteTimeAction* current = _actions[found];
    // A child that is already done gets no further updates while its part lasts.
    if (found == _last && current->isDone()) {
        return;
    }
    if (found != _last) {
        current->startWithTarget(_target);
    }
    if (!sendUpdateEventToScript(current, &newT)) {
        current->update(newT);
    }
    _last = found;
}

// ---- Spawn ----

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2) {
    return makeAction([] { return new (std::nothrow) Spawn(); },
                      [&](Spawn* s) { return s->initWithTwoActions(action1, action2); });
}

Spawn* Spawn::create(FiniteTimeAction* action1, ...) {
    va_list params;
    va_start(params, action1);
    Spawn* spawn = foldVariableList<Spawn>(action1, params, createWithTwoActions);
    va_end(params);
    return spawn;
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& arrayOfActions) {
    return foldVector<Spawn>(arrayOfActions, createWithTwoActions);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2) {
    if (action1 == nullptr || action2 == nullptr) {
        log("Spawn::initWithTwoActions error: action is nullptr!");
        return false;
    }
    const float d1 = action1->getDuration();
    const float d2 = action2->getDuration();
    FiniteTimeAction* one = action1;
    FiniteTimeAction* two = action2;
    // The shorter action waits out the rest, so both span the spawn.
    if (d1 > d2) {
        // With lengths 3 and 1 the second action is followed by a delay of 2, so its own part ends
        // at a third of the spawn. Equal lengths need no padding.
        two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
    }
    if (one == nullptr || two == nullptr) {
        return false;
    }
    initWithDuration(d1 > d2 ? d1 : d2);
    // A padding sequence comes autoreleased, so this retain is what keeps it alive; it in turn
    // holds the caller's action.
    one->retain();
    two->retain();
    _one = one;
    _two = two;
    return true;
}

Spawn::~Spawn() {
    releaseIfSet(_one);
    releaseIfSet(_two);
}

Spawn* Spawn::clone() const {
    if (_one == nullptr || _two == nullptr) {
        return nullptr;
    }
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const {
    if (_one == nullptr || _two == nullptr) {
        return nullptr;
    }
    // Reversing a padded child moves its delay to the front. A 1 second action in a 3 second spawn
    // then runs in the last second, the mirror of its forward place.
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target) {
    if (target == nullptr) {
        log("Spawn::startWithTarget error: target is nullptr!");
        return;
    }
    if (_one == nullptr || _two == nullptr) {
        log("Spawn::startWithTarget error: _one or _two is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    if (_one) {
        _one->stop();
    }
    if (_two) {
        _two->stop();
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (_one) {
        // Each child gets its own copy of t, so a change made through the pointer for one cannot
        // reach the other.
        float value = t;
        if (!sendUpdateEventToScript(_one, &value)) {
            _one->update(value);
        }
    }
    if (_two) {
        float value = t;
        if (!sendUpdateEventToScript(_two, &value)) {
            _two->update(value);
        }
    }
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    if (action == nullptr) {
        return nullptr;
    }
    return makeAction([] { return new (std::nothrow) Repeat(); },
                      [&](Repeat* r) { return r->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    // Retaining before releasing keeps the action alive when it is the one already held.
    action->retain();
    releaseIfSet(_innerAction);
    _innerAction = action;
    _actionInstant = isInstant(action);
    _total = 0;
    return true;
}

Repeat::~Repeat() {
    releaseIfSet(_innerAction);
}

Repeat* Repeat::clone() const {
    return create(_innerAction->clone(), _times);
}

Repeat* Repeat::reverse() const {
    return create(_innerAction->reverse(), _times);
}

bool Repeat::isDone() const {
    // Counts completed repetitions instead of elapsed time, so the last one must have had its
    // final update. A count of zero is done from the start.
    return _total == _times;
}

namespace {

// Share of the whole repeat that one repetition takes. An inner action of no
// duration takes no share: all its repetitions fall on the first update
// (0/0 would leave a boundary no fraction ever reaches).
float repetitionShare(const FiniteTimeAction* inner, float duration, uint32_t times) {
    const float innerDuration = inner->getDuration();
    if (innerDuration == 0.0f && times > 0) {
        return 0.0f;
    }
    return innerDuration / duration;
}

} // namespace

void Repeat::startWithTarget(Node* target) {
    _total = 0;
    _nextDt = repetitionShare(_innerAction, _duration, _times);
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    const float share = repetitionShare(_innerAction, _duration, _times);

    if (!(t >= _nextDt)) {
        // Still inside the running repetition: the whole part of t * _times is the repetitions
        // behind it, the rest its own progress. With 3 repetitions, t = 0.5 gives 1.5 and so 0.5.
        float value = std::fmod(t * static_cast<float>(_times), 1.0f);
        if (!sendUpdateEventToScript(_innerAction, &value)) {
            _innerAction->update(value);
        }
        return;
    }

    // A long frame can end several repetitions at once: with 4 of them and a first update at t =
    // 0.6, the boundaries 0.25 and 0.5 are both passed. The count test ends the loop when the
    // boundary stays at 0.
    while (t >= _nextDt && _total < _times) {
        float one = 1.0f;
        if (!sendUpdateEventToScript(_innerAction, &one)) {
            _innerAction->update(one);
        }
        _total++;
        // The restart lets the next repetition work from the state this one left. It also happens
        // after the last one, which is why a finished interval action is stopped once more below.
        _innerAction->stop();
        _innerAction->startWithTarget(_target);
        // Multiplied from the count and not added up, so rounding errors do not pile up over many
        // repetitions.
        _nextDt = share * static_cast<float>(_total + 1);
    }

    // The last repetition always gets its final update when the repeat ends.
    if (std::fabs(t - 1.0f) < FLT_EPSILON && _total < _times) {
        float one = 1.0f;
        if (!sendUpdateEventToScript(_innerAction, &one)) {
            _innerAction->update(one);
        }
        _total++;
    }

    if (!_actionInstant) {
        if (_total == _times) {
            _innerAction->stop();
        } else {
            // _nextDt - share is where the running repetition began. With 4 repetitions and t =
            // 0.6 that is 0.5, so the inner action continues at 0.1 * 4 = 0.4 within the same
            // update.
            float value = (t - (_nextDt - share)) * static_cast<float>(_times);
            if (!sendUpdateEventToScript(_innerAction, &value)) {
                _innerAction->update(value);
            }
        }
    }
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return makeAction([] { return new (std::nothrow) RepeatForever(); },
                      [&](RepeatForever* r) { return r->initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        log("RepeatForever::initWithAction error:action is nullptr!");
        return false;
    }
    action->retain();
    releaseIfSet(_innerAction);
    _innerAction = action;
    return true;
}

RepeatForever::~RepeatForever() {
    releaseIfSet(_innerAction);
}

RepeatForever* RepeatForever::clone() const {
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const {
    return create(_innerAction->reverse());
}

bool RepeatForever::isDone() const {
    return false;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    // The inner action keeps its own clock, so dt goes to it unchanged. One without a duration is
    // not restarted when done, which also keeps fmod from dividing by zero.
    _innerAction->step(dt);
    const float duration = _innerAction->getDuration();
    if (_innerAction->isDone() && duration > 0.0f) {
        // Carry the overshoot into the next cycle, but never more than one
        // cycle: cycles a long frame jumps over are not run.
        float surplus = _innerAction->getElapsed() - duration;
        if (surplus > duration) {
            // With a 1 second cycle and 3.25 seconds elapsed, the surplus of 2.25 is cut to 0.25.
            // A surplus of exactly one cycle is passed on whole.
            surplus = std::fmod(surplus, duration);
        }
        _innerAction->startWithTarget(_target);
        _innerAction->step(0.0f);
        _innerAction->step(surplus);
    }
}

// ---- TargetedAction ----

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    return makeAction([] { return new (std::nothrow) TargetedAction(); },
                      [&](TargetedAction* a) { return a->initWithTarget(target, action); });
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
    if (action == nullptr) {
        log("TargetedAction::initWithTarget error: action is nullptr!");
        return false;
    }
    initWithDuration(action->getDuration());
    if (target) {
        // The reference keeps the node alive for as long as this action may still drive it.
        target->retain();
    }
    releaseIfSet(_forcedTarget);
    _forcedTarget = target;
    action->retain();
    releaseIfSet(_action);
    _action = action;
    return true;
}

TargetedAction::~TargetedAction() {
    releaseIfSet(_forcedTarget);
    releaseIfSet(_action);
}

TargetedAction* TargetedAction::clone() const {
    return create(_forcedTarget, _action->clone());
}

TargetedAction* TargetedAction::reverse() const {
    return create(_forcedTarget, _action->reverse());
}

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The wrapper is started on the node it was given, while the inner action gets _forcedTarget
    // and never sees that node.
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() {
    _action->stop();
}

void TargetedAction::update(float t) {
    if (!sendUpdateEventToScript(_action, &t)) {
        _action->update(t);
    }
}

} // namespace engine
