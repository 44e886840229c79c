#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/foundation/Vector.h"

#include <cstdint>

namespace engine {

// Two actions one after the other. Longer sequences are nested pairs:
// a, b, c, d becomes ((a, b), c), d. The first action always ends with an
// update of exactly 1 and a stop before the second one starts, even when one
// frame jumps over its whole duration.
class Sequence : public ActionInterval {
public:
    // Null when either action is null (logged).
    static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);
    // The actions up to a null pointer; null when the first is null. A single
    // action is paired with an empty ExtraAction.
    static Sequence* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    // As above from a vector; null for an empty one.
    static Sequence* create(const Vector<FiniteTimeAction*>& arrayOfActions);

    ~Sequence() override;

    Sequence* clone() const override;
    Sequence* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;
    bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    // Share of the duration taken by the first action.
    float _split = 0.0f;
    // Which action the previous update drove: -1 none, 0 the first, 1 the second.
    int32_t _last = -1;
};

// Two actions at the same time; the shorter one is padded with a delay, so
// both run for the spawn's whole duration.
class Spawn : public ActionInterval {
public:
    // Null when either action is null (logged).
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);
    // The actions up to a null pointer, as nested pairs; null when the first is null.
    static Spawn* create(FiniteTimeAction* action1, ...) __attribute__((sentinel));
    static Spawn* create(const Vector<FiniteTimeAction*>& arrayOfActions);

    ~Spawn() override;

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;
    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// One action a given number of times. An inner action of no duration runs all
// its repetitions on the repeat's first update.
class Repeat : public ActionInterval {
public:
    // Null when the action is null.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    ~Repeat() override;

    Repeat* clone() const override;
    Repeat* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Repeat() = default;
    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    uint32_t _times = 0;
    // Repetitions completed.
    uint32_t _total = 0;
    // Completion fraction at which the running repetition ends.
    float _nextDt = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

// Restarts one interval action endlessly, carrying the time that overshot a
// cycle into the next one (at most one cycle's worth). Never done. It works
// through step, so inside a sequence, spawn, repeat or ease it does nothing.
class RepeatForever : public ActionInterval {
public:
    // Null when the action is null (logged).
    static RepeatForever* create(ActionInterval* action);

    ~RepeatForever() override;

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    RepeatForever() = default;
    bool initWithAction(ActionInterval* action);

    ActionInterval* _innerAction = nullptr;
};

// Runs an action on a node other than the one it is filed under.
class TargetedAction : public ActionInterval {
public:
    // Null when the action is null (logged).
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    ~TargetedAction() override;

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    // Stops the inner action only; this action keeps its own target.
    void stop() override;
    void update(float t) override;

protected:
    TargetedAction() = default;
    bool initWithTarget(Node* target, FiniteTimeAction* action);

    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
};

} // namespace engine
