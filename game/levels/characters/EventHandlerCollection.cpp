/*
 * Keeps handlers in one retained array and passes events to them in the order they were added.
 * filterByType returns a separate collection holding the same handler objects, so a caller can
 * narrow by type and then notify only the result.
 */
#include "game/levels/characters/EventHandlerCollection.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/__Array.h"

EventHandlerCollection* EventHandlerCollection::create() {
    return engine::autoreleasedIfInitialised(new EventHandlerCollection(),
                                             [](EventHandlerCollection* c) { return c->init(); });
}

EventHandlerCollection::~EventHandlerCollection() {
    if (_handlers) _handlers->release();
}

bool EventHandlerCollection::init() {
    if (_handlers) _handlers->release();
    _handlers = engine::__Array::create();
    // The created array is autoreleased, so this retain is what keeps it; the destructor gives it
    // back. Calling init again starts over with an empty array.
    if (_handlers) _handlers->retain();
    return _handlers != nullptr;
}

template <class Visit> void EventHandlerCollection::forEachHandler(Visit visit) const {
    if (!_handlers) return;
    // The count is read again on each pass, so a handler added during a visit is reached in the
    // same walk.
    for (ssize_t i = 0; i < _handlers->count(); ++i) {
        auto* handler = static_cast<BaseEventHandler*>(_handlers->getObjectAtIndex(i));
        if (!handler) return;
        visit(handler);
    }
}

EventHandlerCollection* EventHandlerCollection::filterByType(int type) {
    EventHandlerCollection* filtered = create();
    if (!filtered) return nullptr;
    forEachHandler([filtered, type](BaseEventHandler* handler) {
        if (handler->acceptsType(type)) filtered->addEventHandler(handler);
    });
    return filtered;
}

void EventHandlerCollection::notifyFirst(engine::Ref* first, engine::Ref* second) {
    forEachHandler([first, second](BaseEventHandler* handler) { handler->onFirstEvent(first, second); });
}

void EventHandlerCollection::notifySecond(engine::Ref* first, engine::Ref* second) {
    forEachHandler([first, second](BaseEventHandler* handler) { handler->onSecondEvent(first, second); });
}

void EventHandlerCollection::addEventHandler(BaseEventHandler* handler) {
    if (_handlers && handler) _handlers->addObject(handler);
}

int EventHandlerCollection::getCount() const { return _handlers ? static_cast<int>(_handlers->count()) : 0; }

EventHandler* EventHandlerCollection::getHandler(const std::type_info& type) const {
    // The type asked for must be the pointer type: typeid(EventHandler) gives null. The cast below
    // goes through BaseEventHandler because EventHandler is its second base, which lies at a
    // different address from the stored Ref.
    if (type != typeid(EventHandler*) || !_handlers || _handlers->count() == 0) return nullptr;
    return static_cast<BaseEventHandler*>(_handlers->getObjectAtIndex(0));
}
