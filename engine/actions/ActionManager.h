#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <cstdint>
#include <list>
#include <unordered_map>

namespace engine {

class Action;
class Node;

// One node's running actions. The manager holds a reference to the target for
// as long as the entry exists.
struct ActionTargetEntry {
    Vector<Action*> actions;
    Node* target = nullptr;
    int actionIndex = 0;
    Action* currentAction = nullptr;
    bool currentActionSalvaged = false;
    bool paused = false;
};

// Owns the running actions of every node and steps them once per frame.
// Entries are walked in the order they were created.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Starts the action on the target. A new entry takes the paused flag; an
    // existing entry keeps its own.
    virtual void addAction(Action* action, Node* target, bool paused);
    virtual void removeAllActions();
    virtual void removeAllActionsFromTarget(Node* target);
    virtual void removeAction(Action* action);
    virtual void removeActionByTag(int tag, Node* target);
    virtual void removeAllActionsByTag(int tag, Node* target);
    virtual void removeActionsByFlags(unsigned int flags, Node* target);
    virtual Action* getActionByTag(int tag, const Node* target) const;
    virtual ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    virtual ssize_t getNumberOfRunningActions() const;
    virtual size_t getNumberOfRunningActionsInTargetByTag(const Node* target, int tag);
    virtual void pauseTarget(Node* target);
    virtual void resumeTarget(Node* target);
    virtual Vector<Node*> pauseAllRunningActions();
    virtual void resumeTargets(const Vector<Node*>& targetsToResume);
    virtual void update(float dt);

protected:
    using EntryList = std::list<ActionTargetEntry>;

    void removeActionAt(ssize_t index, ActionTargetEntry* entry);
    void deleteTargetEntry(ActionTargetEntry* entry);
    ActionTargetEntry* findEntry(const Node* target) const;

    // Creation order; list nodes stay put while others come and go.
    EntryList _targets;
    std::unordered_map<const Node*, EntryList::iterator> _lookup;
    ActionTargetEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
};

} // namespace engine
