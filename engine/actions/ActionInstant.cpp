/*
 * Runs actions that finish in one step: step passes 1 to update, which raises the done flag, and a
 * new start lowers it again. The call action builds on this by running its stored function from
 * update.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/foundation/ScriptSupport.h"

#include <new>

namespace engine {

namespace {

// The action event that carries an update value to a script engine.
constexpr int kActionUpdateEvent = 0;

} // namespace

// ---- ActionInstant ----

bool ActionInstant::isDone() const {
    return _done;
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float dt) {
    (void)dt;
    float updateValue = 1.0f;
    if (_scriptType == kScriptTypeTracked &&
        ScriptEngineManager::sendActionEventToScript(this, kActionUpdateEvent, &updateValue)) {
        return;
    }
    update(updateValue);
}

void ActionInstant::update(float time) {
    (void)time;
    _done = true;
}

// ---- CallFunc ----

CallFunc* CallFunc::create(const std::function<void()>& func) {
    auto* action = new (std::nothrow) CallFunc();
    if (action == nullptr) {
        return nullptr;
    }
    // Ownership passes to the autorelease pool only after initialisation, so a caller that keeps
    // the action must retain it.
    if (!action->initWithFunction(func)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CallFunc::initWithFunction(const std::function<void()>& func) {
    _function = func;
    return true;
}

CallFunc* CallFunc::clone() const {
    return CallFunc::create(_function);
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

void CallFunc::update(float time) {
    // The done flag goes up first, so the callback already sees isDone return true.
    ActionInstant::update(time);
    execute();
}

void CallFunc::execute() {
    // Calling an empty std::function throws std::bad_function_call, hence the test.
    if (_function) {
        _function();
    }
}

} // namespace engine
