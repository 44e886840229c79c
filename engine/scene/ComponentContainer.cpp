#include "engine/scene/ComponentContainer.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {
    _components.max_load_factor(1.0f);
}

ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const {
    const auto it = _components.find(name);
    return it == _components.end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component) {
    if (!component) {
        log("ComponentContainer::add: a null component is not added");
        return false;
    }
    // Copied: onAdd may rename the component.
    const std::string name = component->getName();
    if (_components.find(name) != _components.end()) {
        return false;
    }
    // A component serves one node; taking it from another would leave that
    // node holding a component that no longer points back at it.
    if (component->getOwner()) {
        log("ComponentContainer::add: component \"%s\" already has an owner and is not added", name.c_str());
        return false;
    }
    _components.emplace(name, component);
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    const auto it = _components.find(name);
    if (it == _components.end()) {
        return false;
    }
    Component* component = it->second;
    _components.erase(it);
    detach(component);
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!component) {
        return false;
    }
    // A renamed component may share its new name with another one held
    // here; that other one is not the one asked for.
    const auto it = _components.find(component->getName());
    if (it == _components.end() || it->second != component) {
        return false;
    }
    const std::string name = it->first;
    return remove(name);
}

void ComponentContainer::detach(Component* component) {
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
}

void ComponentContainer::removeAll() {
    if (_components.empty()) {
        return;
    }
    // The map's references move to this list, so callbacks that add or
    // remove components see a consistent container while it is emptied.
    std::vector<Component*> leaving;
    leaving.reserve(_components.size());
    for (const auto& entry : _components) {
        leaving.push_back(entry.second);
    }
    _components.clear();
    for (Component* component : leaving) {
        detach(component);
    }
    // Components added by those callbacks still want their updates.
    if (_components.empty()) {
        _owner->unscheduleUpdate();
    }
}

template <class Fn> void ComponentContainer::forEachComponent(Fn fn) {
    std::vector<Component*> nested;
    const bool outermost = !_walking;
    std::vector<Component*>& walk = outermost ? _walk : nested;
    walk.clear();
    for (const auto& entry : _components) {
        entry.second->retain();
        walk.push_back(entry.second);
    }
    _walking = true;
    for (Component* component : walk) {
        // Removed by an earlier callback of this walk: skipped.
        if (component->getOwner() == _owner) {
            fn(component);
        }
    }
    for (Component* component : walk) {
        component->release();
    }
    walk.clear();
    if (outermost) {
        _walking = false;
    }
}

void ComponentContainer::visit(float delta) {
    if (_components.empty()) {
        return;
    }
    // An update may drop the owner's last outside reference; the owner, and
    // with it this container, must outlive the walk.
    Node* owner = _owner;
    owner->retain();
    forEachComponent([delta](Component* component) { component->update(delta); });
    owner->release();
}

void ComponentContainer::onEnter() {
    forEachComponent([](Component* component) { component->onEnter(); });
}

void ComponentContainer::onExit() {
    forEachComponent([](Component* component) { component->onExit(); });
}

} // namespace engine
