#pragma once

#include "engine/actions/Action.h"

#include <functional>

namespace engine {

// An action that does its work in a single step and is then done. Each start
// makes it ready to run again.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    // Ignores dt: an instant action always runs to completion, update(1).
    void step(float dt) override;
    void update(float time) override;

protected:
    ActionInstant() = default;

    bool _done = false;
};

// Calls a stored function when it runs: the way a timeline calls back into
// game code. An empty function is accepted and does nothing.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& func);

    // A new call action holding a copy of the function.
    CallFunc* clone() const override;
    // The same as clone: calling back has no direction.
    CallFunc* reverse() const override;
    // Marks the action done, then calls the function. Called again without a
    // start in between, it calls the function again.
    void update(float time) override;

    virtual void execute();

protected:
    CallFunc() = default;
    bool initWithFunction(const std::function<void()>& func);

    std::function<void()> _function;
};

} // namespace engine
