/*
 * Supplies the neutral base behaviour of a component: the event and update hooks do nothing, init
 * and serialize simply report success, and create returns an autoreleased instance, so a subclass
 * overrides only what it needs.
 */
#include "engine/scene/Component.h"

#include <new>

namespace engine {

Component::Component() = default;

Component::~Component() = default;

Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bool Component::init() {
    return true;
}

void Component::update(float delta) {
    (void)delta;
}

bool Component::serialize(void* data) {
    (void)data;
    return true;
}

void Component::onEnter() {}

void Component::onExit() {}

void Component::onAdd() {}

void Component::onRemove() {}

} // namespace engine
