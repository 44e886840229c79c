#pragma once

// The event handlers a character carries. No handler exists yet, so every
// collection stays empty; the container is here so that characters can carry
// handlers once some are written.
// Depends on: the object model (engine/foundation).

#include "engine/foundation/Ref.h"

#include <typeinfo>

namespace engine {
class __Array;
}

// Something that reacts to a character's two kinds of event.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void onFirstEvent(engine::Ref* first, engine::Ref* second) = 0;
    virtual void onSecondEvent(engine::Ref* first, engine::Ref* second) = 0;
};

// A handler that tells which event types it accepts.
class BaseEventHandler : public engine::Ref, public EventHandler {
public:
    virtual bool acceptsType(int type) const = 0;
};

class EventHandlerCollection : public engine::Ref {
public:
    // Empty, autoreleased; null when it cannot be made.
    static EventHandlerCollection* create();
    ~EventHandlerCollection() override;

    // A new collection of the handlers that accept the type, in order.
    virtual EventHandlerCollection* filterByType(int type);
    // The first event operation of every handler, in order.
    virtual void notifyFirst(engine::Ref* first, engine::Ref* second);
    // Appends the handler, retained.
    virtual void addEventHandler(BaseEventHandler* handler);
    virtual int getCount() const;
    // The second event operation of every handler, in order.
    virtual void notifySecond(engine::Ref* first, engine::Ref* second);
    // The first handler when `type` is the type of a pointer to EventHandler;
    // null otherwise or when there is none.
    virtual EventHandler* getHandler(const std::type_info& type) const;
    virtual bool init();

protected:
    EventHandlerCollection() = default;

private:
    // Calls `visit` on each handler from the first, stopping at a null one.
    template <class Visit> void forEachHandler(Visit visit) const;

    engine::__Array* _handlers = nullptr;
};
