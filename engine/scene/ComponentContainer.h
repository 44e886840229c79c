#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class Node;

// The components of one node, by name. Each component held is retained once
// and has the container's owner as its owner. Walks over the components run
// on a retained copy of the set, so a component may add or remove
// components (itself included) from its callbacks. Owned by its node, which
// creates it on its first addComponent. Main thread only.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Forgets the entries without releasing them: the owner removes its
    // components before deleting the container.
    ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    // The component held under the name, or null.
    Component* get(const std::string& name) const;
    // Holds the component under its current name, sets its owner and calls
    // its onAdd. False, with nothing changed, when the name is taken; false
    // with a log line for a null component or one that already has an owner.
    bool add(Component* component);
    // onRemove, owner cleared, released; false when the name is not held.
    bool remove(const std::string& name);
    // By the component's current name.
    bool remove(Component* component);
    // Removes every component and stops the owner's per-frame update.
    void removeAll();
    // Each component's update; the owner is kept alive through the walk.
    void visit(float delta);
    void onEnter();
    void onExit();
    bool isEmpty() const { return _components.empty(); }

private:
    // Calls fn on each component held when the walk starts and still held
    // by this owner when its turn comes.
    template <class Fn> void forEachComponent(Fn fn);
    void detach(Component* component);

    std::unordered_map<std::string, Component*> _components;
    Node* _owner = nullptr;
    // The copy the outermost walk uses; kept so walks allocate nothing once
    // it has grown. Nested walks take a copy of their own.
    std::vector<Component*> _walk;
    bool _walking = false;
};

} // namespace engine
