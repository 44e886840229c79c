#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <cstdint>
#include <sys/types.h>

namespace engine {

class Action;
class Node;

// One node's running actions and the manager's bookkeeping for it.
struct ActionTargetEntry;

// Owns the running actions of every node and steps them once per frame (the
// director schedules update before every other per-frame callback). Entries
// are walked in the order they were created; calls made from inside an
// action's step (adding, removing, pausing) are safe.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Appends the action to the target's list and starts it on the target. A
    // new entry takes the paused flag; an existing entry keeps its own. The
    // same action object added twice is in the list twice.
    virtual void addAction(Action* action, Node* target, bool paused);
    virtual void removeAllActions();
    virtual void removeAllActionsFromTarget(Node* target);
    // Found through the action's original target.
    virtual void removeAction(Action* action);
    // The first action with the tag that was started on this target.
    virtual void removeActionByTag(int tag, Node* target);
    virtual void removeAllActionsByTag(int tag, Node* target);
    // Every action sharing a bit with flags that was started on this target.
    virtual void removeActionsByFlags(unsigned int flags, Node* target);
    // The first action in the target's list with the tag (-1 finds the first untagged one).
    virtual Action* getActionByTag(int tag, const Node* target) const;
    virtual ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    virtual ssize_t getNumberOfRunningActions() const;
    virtual size_t getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const;
    virtual void pauseTarget(Node* target);
    virtual void resumeTarget(Node* target);
    // Pauses every running entry and returns the targets it paused.
    virtual Vector<Node*> pauseAllRunningActions();
    virtual void resumeTargets(const Vector<Node*>& targetsToResume);
    // Steps every action of every entry that is not paused.
    virtual void update(float dt);

protected:
    void removeActionAt(ssize_t index, ActionTargetEntry* entry);
    void deleteTargetEntry(ActionTargetEntry* entry);
    void reserveActionSlot(ActionTargetEntry* entry);
    ActionTargetEntry* findEntry(const Node* target) const;

    // Head of the table; its links give the order of creation.
    ActionTargetEntry* _targets = nullptr;
    ActionTargetEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

} // namespace engine
