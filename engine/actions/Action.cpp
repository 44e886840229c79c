/*
 * Gives the base action its neutral behaviour: it counts as done at once, changes nothing when
 * stepped or updated, and yields null for a copy or a reverse. Starting records one node as both
 * targets; stopping clears the current target and leaves the original one readable.
 */
#include "engine/actions/Action.h"

#include "engine/foundation/ScriptSupport.h"
#include "engine/foundation/StringUtils.h"

namespace engine {

Action::Action() {
    if (ScriptEngineManager* manager = ScriptEngineManager::getInstance()) {
        if (ScriptEngineProtocol* scriptEngine = manager->getScriptEngine()) {
            _scriptType = scriptEngine->getScriptType();
        }
    }
}

Action::~Action() = default;

std::string Action::getDescription() const {
    return StringUtils::format("<Action | Tag = %d", _tag);
}

Action* Action::clone() const {
    return nullptr;
}

Action* Action::reverse() const {
    return nullptr;
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = _target = target;
}

void Action::stop() {
    _target = nullptr;
}

void Action::step(float dt) {
    (void)dt;
}

void Action::update(float time) {
    (void)time;
}

} // namespace engine
