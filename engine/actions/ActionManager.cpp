#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/foundation/__Array.h"
#include "engine/scene/Node.h"

#include <uthash.h>

#include <new>

namespace engine {

struct ActionTargetEntry {
    // The actions in the order they were added, each retained; made with room
    // for 4 along with the entry and doubled whenever an append finds it full.
    _engArray* actions;
    Node* target;
    // Position of the action being stepped while update walks this entry.
    int32_t actionIndex;
    // The action whose step is running, else null.
    Action* currentAction;
    // The current action was taken out of the list during its own step; the
    // manager holds one extra reference to it until the step returns.
    bool currentActionSalvaged;
    bool paused;
    // Table links: keyed by the target's address, iterated in creation order.
    UT_hash_handle hh;
};

namespace {

constexpr ssize_t kInitialActionSlots = 4;

Action* actionAt(const ActionTargetEntry* entry, ssize_t index) {
    return static_cast<Action*>(entry->actions->arr[index]);
}

} // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionTargetEntry* ActionManager::findEntry(const Node* target) const {
    ActionTargetEntry* entry = nullptr;
    if (target) {
        HASH_FIND_PTR(_targets, &target, entry);
    }
    return entry;
}

void ActionManager::reserveActionSlot(ActionTargetEntry* entry) {
    if (entry->actions->num == entry->actions->max) {
        eng_array_double_capacity(entry->actions);
    }
}

void ActionManager::deleteTargetEntry(ActionTargetEntry* entry) {
    // Out of the table first: whatever the releases below set off (an action's
    // destructor, a dying node asking to drop its actions) finds no entry.
    HASH_DEL(_targets, entry);
    eng_array_free(entry->actions);
    Node* target = entry->target;
    delete entry;
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        return;
    }
    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr) {
        entry = new (std::nothrow) ActionTargetEntry();
        if (entry == nullptr) {
            return;
        }
        entry->actions = eng_array_new(kInitialActionSlots);
        if (entry->actions == nullptr) {
            delete entry;
            return;
        }
        entry->paused = paused;
        entry->target = target;
        target->retain();
        HASH_ADD_PTR(_targets, target, entry);
    }
    reserveActionSlot(entry);
    eng_array_append_object(entry->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    for (ActionTargetEntry* entry = _targets; entry != nullptr;) {
        auto* next = static_cast<ActionTargetEntry*>(entry->hh.next);
        removeAllActionsFromTarget(entry->target);
        entry = next;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr) {
        return;
    }
    if (entry->currentAction && !entry->currentActionSalvaged &&
        eng_array_contains_object(entry->actions, entry->currentAction)) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    eng_array_remove_all_objects(entry->actions);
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
    if (entry == nullptr) {
        return;
    }
    const ssize_t index = eng_array_get_index_of_object(entry->actions, action);
    if (index != ENG_INVALID_INDEX) {
        removeActionAt(index, entry);
    }
}

void ActionManager::removeActionAt(ssize_t index, ActionTargetEntry* entry) {
    Action* action = actionAt(entry, index);
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    // The list's reference is dropped last, once the bookkeeping is settled:
    // the action's destructor may run arbitrary code.
    eng_array_remove_object_at_index(entry->actions, index, false);
    if (entry->actionIndex >= index) {
        entry->actionIndex--;
    }
    if (entry->actions->num == 0) {
        if (_currentTarget == entry) {
            _currentTargetSalvaged = true;
        } else {
            deleteTargetEntry(entry);
        }
    }
    if (action) {
        action->release();
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr) {
        return;
    }
    for (ssize_t i = 0; i < entry->actions->num; ++i) {
        Action* action = actionAt(entry, i);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAt(i, entry);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr) {
        return;
    }
    ssize_t i = 0;
    while (i < entry->actions->num) {
        Action* action = actionAt(entry, i);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            // Taking out the last action may delete the entry.
            const bool last = entry->actions->num == 1;
            removeActionAt(i, entry);
            if (last) {
                return;
            }
        } else {
            ++i;
        }
    }
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target) {
    if (flags == 0) {
        return;
    }
    ActionTargetEntry* entry = findEntry(target);
    if (entry == nullptr) {
        return;
    }
    ssize_t i = 0;
    while (i < entry->actions->num) {
        Action* action = actionAt(entry, i);
        if ((action->getFlags() & flags) != 0 && action->getOriginalTarget() == target) {
            const bool last = entry->actions->num == 1;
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
        for (ssize_t i = 0; i < entry->actions->num; ++i) {
            Action* action = actionAt(entry, i);
            if (action->getTag() == tag) {
                return action;
            }
        }
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const ActionTargetEntry* entry = findEntry(target);
    return entry ? entry->actions->num : 0;
}

ssize_t ActionManager::getNumberOfRunningActions() const {
    ssize_t count = 0;
    for (const ActionTargetEntry* entry = _targets; entry != nullptr;
         entry = static_cast<const ActionTargetEntry*>(entry->hh.next)) {
        count += entry->actions->num;
    }
    return count;
}

size_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const {
    const ActionTargetEntry* entry = findEntry(target);
    size_t count = 0;
    if (entry) {
        for (ssize_t i = 0; i < entry->actions->num; ++i) {
            if (actionAt(entry, i)->getTag() == tag) {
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
    for (ActionTargetEntry* entry = _targets; entry != nullptr;
         entry = static_cast<ActionTargetEntry*>(entry->hh.next)) {
        if (!entry->paused) {
            entry->paused = true;
            paused.pushBack(entry->target);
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
    for (ActionTargetEntry* entry = _targets; entry != nullptr;) {
        _currentTarget = entry;
        _currentTargetSalvaged = false;

        if (!entry->paused && entry->actions->num > 0) {
            // The length is read again every time: actions added to this entry
            // during the pass are stepped in it too, and removals move the
            // index back so nothing is skipped.
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions->num; entry->actionIndex++) {
                entry->currentAction = actionAt(entry, entry->actionIndex);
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

        // Read only now: the steps may have created or deleted entries.
        auto* next = static_cast<ActionTargetEntry*>(entry->hh.next);
        if (_currentTargetSalvaged && entry->actions->num == 0) {
            deleteTargetEntry(entry);
        } else if (entry->target->getReferenceCount() == 1) {
            // Nobody but this manager holds the node any more.
            deleteTargetEntry(entry);
        }
        entry = next;
    }
    _currentTarget = nullptr;
}

} // namespace engine
