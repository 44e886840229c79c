#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionTargetEntry* ActionManager::findEntry(const Node* target) const {
    auto it = _lookup.find(target);
    return it == _lookup.end() ? nullptr : &*it->second;
}

void ActionManager::deleteTargetEntry(ActionTargetEntry* entry) {
    entry->actions.clear();
    Node* target = entry->target;
    auto it = _lookup.find(target);
    if (it != _lookup.end()) {
        _targets.erase(it->second);
        _lookup.erase(it);
    }
    // Last: releasing the target may destroy it, and a dying node asks this
    // manager to drop its actions, which must then find no entry.
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        return;
    }
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) {
        _targets.emplace_back();
        auto it = std::prev(_targets.end());
        it->target = target;
        it->paused = paused;
        target->retain();
        _lookup.emplace(target, it);
        entry = &*it;
        entry->actions.reserve(4);
    }
    entry->actions.pushBack(action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    for (auto it = _targets.begin(); it != _targets.end();) {
        auto next = std::next(it);
        removeAllActionsFromTarget(it->target);
        it = next;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (target == nullptr) {
        return;
    }
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) {
        return;
    }
    if (entry->actions.contains(entry->currentAction) && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    while (!entry->actions.empty()) {
        entry->actions.popBack();
    }
    if (_currentTarget == entry) {
        _currentTargetSalvaged = true;
    } else {
        deleteTargetEntry(entry);
    }
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    ActionTargetEntry* entry = findEntry(action->getOriginalTarget());
    if (entry) {
        const ssize_t index = entry->actions.getIndex(action);
        if (index != -1) {
            removeActionAt(index, entry);
        }
    }
}

void ActionManager::removeActionAt(ssize_t index, ActionTargetEntry* entry) {
    Action* action = entry->actions.at(index);
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    entry->actions.erase(index);
    if (entry->actionIndex >= index) {
        entry->actionIndex--;
    }
    if (entry->actions.empty()) {
        if (_currentTarget == entry) {
            _currentTargetSalvaged = true;
        } else {
            deleteTargetEntry(entry);
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (target == nullptr) {
        return;
    }
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) {
        return;
    }
    for (ssize_t i = 0; i < entry->actions.size(); ++i) {
        Action* action = entry->actions.at(i);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAt(i, entry);
            break;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (target == nullptr) {
        return;
    }
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) {
        return;
    }
    ssize_t i = 0;
    while (i < entry->actions.size()) {
        Action* action = entry->actions.at(i);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            const bool last = entry->actions.size() == 1;
            removeActionAt(i, entry);
            // Removing the last action may have deleted the entry.
            if (last) {
                return;
            }
        } else {
            ++i;
        }
    }
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target) {
    if (flags == 0 || target == nullptr) {
        return;
    }
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) {
        return;
    }
    ssize_t i = 0;
    while (i < entry->actions.size()) {
        Action* action = entry->actions.at(i);
        if ((action->getFlags() & flags) != 0 && action->getOriginalTarget() == target) {
            const bool last = entry->actions.size() == 1;
            removeActionAt(i, entry);
            if (last) {
                return;
            }
        } else {
            ++i;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const ActionTargetEntry* entry = findEntry(target);
    if (entry) {
        for (Action* action : entry->actions) {
            if (action->getTag() == tag) {
                return action;
            }
        }
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const ActionTargetEntry* entry = findEntry(target);
    return entry ? entry->actions.size() : 0;
}

ssize_t ActionManager::getNumberOfRunningActions() const {
    ssize_t count = 0;
    for (const ActionTargetEntry& entry : _targets) {
        count += entry.actions.size();
    }
    return count;
}

size_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) {
    const ActionTargetEntry* entry = findEntry(target);
    size_t count = 0;
    if (entry) {
        for (Action* action : entry->actions) {
            if (action->getTag() == tag) {
                ++count;
            }
        }
    }
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    if (ActionTargetEntry* entry = findEntry(target)) {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (ActionTargetEntry* entry = findEntry(target)) {
        entry->paused = false;
    }
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    for (ActionTargetEntry& entry : _targets) {
        if (!entry.paused) {
            entry.paused = true;
            paused.pushBack(entry.target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume) {
    for (Node* node : targetsToResume) {
        resumeTarget(node);
    }
}

void ActionManager::update(float dt) {
    auto it = _targets.begin();
    while (it != _targets.end()) {
        ActionTargetEntry* entry = &*it;
        _currentTarget = entry;
        _currentTargetSalvaged = false;

        if (!entry->paused && !entry->actions.empty()) {
            // The length is read again every time: actions added to this
            // entry during the pass are stepped in it too.
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions.size(); entry->actionIndex++) {
                entry->currentAction = entry->actions.at(entry->actionIndex);
                if (entry->currentAction == nullptr) {
                    continue;
                }
                entry->currentActionSalvaged = false;
                entry->currentAction->step(dt);

                if (entry->currentActionSalvaged) {
                    // Removed during its own step: drop the reference the removal kept.
                    entry->currentAction->release();
                } else if (entry->currentAction->isDone()) {
                    entry->currentAction->stop();
                    Action* action = entry->currentAction;
                    entry->currentAction = nullptr;
                    removeAction(action);
                }
                entry->currentAction = nullptr;
            }
        }

        auto next = std::next(it);
        if (_currentTargetSalvaged && entry->actions.empty()) {
            deleteTargetEntry(entry);
        } else if (entry->target->getReferenceCount() == 1) {
            // Only this manager still holds the node.
            deleteTargetEntry(entry);
        }
        it = next;
    }
    _currentTarget = nullptr;
}

} // namespace engine
