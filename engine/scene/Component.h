#pragma once

#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class Node;

// A named behaviour attached to a node. The node's component container holds
// it under its name, retains it, and forwards the node's enter, exit and
// per-frame update to it.
class Component : public Ref {
public:
    // A new autoreleased component, or null when init fails.
    static Component* create();

    ~Component() override;

    virtual bool init();

    // Stored and reported; the container updates disabled components too.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    // Set before adding: the container files the component under the name it
    // has then, and looks it up later under the name it has at that time.
    virtual void setName(const std::string& name) { _name = name; }
    virtual void setOwner(Node* owner) { _owner = owner; }

    virtual void update(float delta);
    virtual bool serialize(void* data);
    virtual void onEnter();
    virtual void onExit();
    virtual void onAdd();
    virtual void onRemove();

    bool isEnabled() const { return _enabled; }
    const std::string& getName() const { return _name; }
    // The node the component is attached to (not retained), or null.
    Node* getOwner() const { return _owner; }

protected:
    Component();

    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
};

} // namespace engine
