#pragma once

#include "engine/foundation/Ref.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class __Array;

// A member function of a Ref subclass taking one object pointer.
using SEL_CallFuncO = void (Ref::*)(Ref*);

// Turns &Class::method into a SEL_CallFuncO.
#define ENG_CALLFUNCO_SELECTOR(_SELECTOR) static_cast<engine::SEL_CallFuncO>(&_SELECTOR)

// One registration with the notification centre. Neither the target nor the
// sender is retained.
class NotificationObserver : public Ref {
public:
    NotificationObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender);
    ~NotificationObserver() override;

    // Calls the selector on the target with object, or with the stored sender
    // when object is null. Nothing when there is no target.
    void performSelector(Ref* object);

    Ref* getTarget() const { return _target; }
    SEL_CallFuncO getSelector() const { return _selector; }
    const std::string& getName() const { return _name; }
    Ref* getSender() const { return _sender; }
    int getHandler() const { return _handler; }
    void setHandler(int handler) { _handler = handler; }

private:
    Ref* _target;
    SEL_CallFuncO _selector;
    std::string _name;
    Ref* _sender;
    int _handler;
};

// Process-wide, name-keyed broadcast on the main thread. A post calls every
// matching registration at once, in registration order; registrations added
// during a post wait for the next one, and registrations removed during a post
// are still reached by it.
class __NotificationCenter : public Ref {
public:
    // The one centre, made on first use and kept for the life of the process.
    static __NotificationCenter* getInstance();

    __NotificationCenter();
    ~__NotificationCenter() override;

    __NotificationCenter(const __NotificationCenter&) = delete;
    __NotificationCenter& operator=(const __NotificationCenter&) = delete;

    // Registers selector on target for name, limited to sender when it is not
    // null. A registration with the same target, name and sender is kept as it is.
    void addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender);
    // Removes the first registration of target for name, whatever its sender.
    void removeObserver(Ref* target, const std::string& name);
    // Removes every registration of target; returns how many there were.
    int removeAllObservers(Ref* target);

    // Calls the registrations for name whose sender is sender or any (a null
    // sender reaches every registration of the name).
    void postNotification(const std::string& name, Ref* sender);
    void postNotification(const std::string& name);

    int getScriptHandler() const { return _scriptHandler; }

private:
    bool observerExisted(Ref* target, const std::string& name, Ref* sender);

    __Array* _observers;
    int _scriptHandler;
    // The registrations each post walks, one list per nesting level of posts,
    // kept between posts so that a post allocates nothing once warmed up.
    std::vector<std::vector<NotificationObserver*>> _postSnapshots;
    size_t _postDepth = 0;
};

} // namespace engine
