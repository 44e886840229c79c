/*
 * Delivers named notifications by calling member functions directly on the poster's stack. Adding,
 * removing and posting share one array of registrations, and a post copies it whole before
 * filtering by name and sender. Targets and senders are held as bare pointers, so a target has to
 * stay alive as long as its registration can be called, which includes the rest of a post already
 * running. Nested posts are told apart by a depth counter that picks their list.
 */
#include "engine/foundation/NotificationCenter.h"

#include "engine/foundation/__Array.h"

namespace engine {

// ---- NotificationObserver ----

NotificationObserver::NotificationObserver(Ref* target, SEL_CallFuncO selector, const std::string& name,
                                           Ref* sender)
    : _target(target), _selector(selector), _name(name), _sender(sender), _handler(0) {}

NotificationObserver::~NotificationObserver() = default;

void NotificationObserver::performSelector(Ref* object) {
    if (!_target || !_selector) {
        return;
    }
    (_target->*_selector)(object ? object : _sender);
}

// ---- __NotificationCenter ----

__NotificationCenter* __NotificationCenter::getInstance() {
    // The static is a pointer, so no destructor runs at process exit and late users still find the
    // centre.
    static __NotificationCenter* instance = new __NotificationCenter();
    return instance;
}

__NotificationCenter::__NotificationCenter() : _observers(new __Array(3)), _scriptHandler(0) {}

__NotificationCenter::~__NotificationCenter() {
    _observers->release();
}

bool __NotificationCenter::observerExisted(Ref* target, const std::string& name, Ref* sender) {
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        if (!observer) {
            break;
        }
        // The selector is not compared: adding the same target, name and sender with another
        // selector leaves the first selector in force.
        if (observer->getTarget() == target && observer->getName() == name &&
            observer->getSender() == sender) {
            return true;
        }
    }
    return false;
}

void __NotificationCenter::addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name,
                                       Ref* sender) {
    if (observerExisted(target, name, sender)) {
        return;
    }
    auto* observer = new NotificationObserver(target, selector, name, sender);
    observer->autorelease();
    _observers->addObject(observer);
}

void __NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        if (!observer) {
            break;
        }
        if (observer->getTarget() == target && observer->getName() == name) {
            _observers->removeObjectAtIndex(i, true);
            // Stopping here keeps the shifted indices from mattering; a target registered for one
            // name under two senders needs two calls.
            return;
        }
    }
}

int __NotificationCenter::removeAllObservers(Ref* target) {
    __Array* toRemove = __Array::create();
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        // Matches are collected first, because removing during the walk would shift later entries
        // under the index.
        if (observer && observer->getTarget() == target) {
            toRemove->addObject(observer);
        }
    }
    _observers->removeObjectsInArray(toRemove);
    return static_cast<int>(toRemove->count());
}

void __NotificationCenter::postNotification(const std::string& name, Ref* sender) {
    // The post walks a copy: registrations added meanwhile wait for the next
    // post, and those removed meanwhile stay alive (retained here) until it
    // ends. A post from inside a post takes the next level's list.
    if (_postSnapshots.size() <= _postDepth) {
        _postSnapshots.resize(_postDepth + 1);
    }
    std::vector<NotificationObserver*> snapshot;
    // Taken out into a local, since a nested post may resize the outer vector and move its lists
    // while this one is being walked.
    snapshot.swap(_postSnapshots[_postDepth]);
    snapshot.clear();
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        auto* observer = static_cast<NotificationObserver*>(_observers->getObjectAtIndex(i));
        if (!observer) {
            break;
        }
        observer->retain();
        snapshot.push_back(observer);
    }
    ++_postDepth;

    for (NotificationObserver* observer : snapshot) {
        if (observer->getName() != name) {
            continue;
        }
        // With registrations for sender A and for null, a post from B reaches only the second,
        // while a post from null reaches both.
        if (observer->getSender() == sender || !sender || !observer->getSender()) {
            if (observer->getHandler() == 0) {
                observer->performSelector(sender);
            }
        }
    }

    // Brings the index back to this post's own level, which the swap below relies on.
    --_postDepth;
    for (NotificationObserver* observer : snapshot) {
        observer->release();
    }
    snapshot.clear();
    // Back in its place (a nested post may have grown the outer list), so
    // the next post at this level reuses its storage.
    _postSnapshots[_postDepth].swap(snapshot);
}

void __NotificationCenter::postNotification(const std::string& name) {
    postNotification(name, nullptr);
}

} // namespace engine
