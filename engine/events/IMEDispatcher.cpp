/*
 * Routes keyboard input to text-entry objects and decides which of them holds the keyboard.
 * Delegates enter the list from their base constructor and leave it from their destructor, so the
 * list holds plain pointers to live objects. Attaching and detaching first ask the delegates
 * concerned, then change the attached pointer, then notify. Text and deletions go to that one
 * pointer, while keyboard notifications walk the whole list.
 */
#include "engine/events/IMEDispatcher.h"

#include <algorithm>
#include <list>

namespace engine {

// ---------------------------------------------------------------------------
// IMEDelegate

IMEDelegate::IMEDelegate() {
    IMEDispatcher::getInstance()->addDelegate(this);
}

IMEDelegate::IMEDelegate(const IMEDelegate&) {
    IMEDispatcher::getInstance()->addDelegate(this);
}

IMEDelegate::~IMEDelegate() {
    IMEDispatcher::getInstance()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME() {
    return IMEDispatcher::getInstance()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME() {
    return IMEDispatcher::getInstance()->detachDelegateWithIME(this);
}

const std::string& IMEDelegate::getContentText() {
    // Static, so the returned reference stays valid after the call.
    static const std::string empty;
    return empty;
}

// ---------------------------------------------------------------------------
// IMEDispatcher

class IMEDispatcher::Impl {
public:
    using DelegateList = std::list<IMEDelegate*>;

    DelegateList::iterator find(IMEDelegate* delegate) {
        return std::find(delegateList.begin(), delegateList.end(), delegate);
    }
    bool contains(IMEDelegate* delegate) { return find(delegate) != delegateList.end(); }

    // Most recently registered first.
    DelegateList delegateList;
    IMEDelegate* delegateWithIme = nullptr;
};

IMEDispatcher* IMEDispatcher::getInstance() {
    static IMEDispatcher instance;
    return &instance;
}

IMEDispatcher::IMEDispatcher() : _impl(new Impl) {}

IMEDispatcher::~IMEDispatcher() {
    delete _impl;
    _impl = nullptr;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate || !_impl || _impl->contains(delegate)) {
        return;
    }
    // Only the pointer is stored. The call comes from the base constructor, when the derived part
    // does not exist yet, so no override could be reached. Registering A and then B gives the
    // order B, A.
    _impl->delegateList.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    // The dispatcher may already be gone when a static delegate is destroyed at exit.
    if (!delegate || !_impl) {
        return;
    }
    const auto found = _impl->find(delegate);
    if (found == _impl->delegateList.end()) {
        return;
    }
    // Drops the attachment so that later text is not sent to a destroyed object. When this runs
    // from the base destructor the derived part is already gone, and a virtual notification could
    // not reach its override.
    if (_impl->delegateWithIme == delegate) {
        _impl->delegateWithIme = nullptr;
    }
    _impl->delegateList.erase(found);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || !_impl || !_impl->contains(delegate)) {
        return false;
    }
    IMEDelegate* attached = _impl->delegateWithIme;
    if (attached) {
        // Attaching the current delegate again succeeds without asking it or repeating
        // didAttachWithIME.
        if (attached == delegate) {
            return true;
        }
        // The attached delegate is asked first; if it refuses, the new one is not asked. Either
        // refusal leaves the present attachment as it was.
        if (!attached->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        // Cleared before the callback, so code run from didDetachWithIME sees no delegate
        // attached.
        _impl->delegateWithIme = nullptr;
        attached->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    _impl->delegateWithIme = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    // A delegate that is not the attached one gets false and is not asked, so it cannot take the
    // keyboard from another.
    if (!delegate || !_impl || _impl->delegateWithIme != delegate) {
        return false;
    }
    if (!delegate->canDetachWithIME()) {
        return false;
    }
    // Cleared first, so a nested detach of the same delegate from its own callback returns false
    // instead of notifying twice.
    _impl->delegateWithIme = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len) {
    if (!text || len == 0 || !_impl || !_impl->delegateWithIme) {
        return;
    }
    _impl->delegateWithIme->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_impl && _impl->delegateWithIme) {
        _impl->delegateWithIme->deleteBackward();
    }
}

namespace {

// Calls one keyboard notification on every delegate, front to back. Works on
// a snapshot so that a delegate that registers or unregisters delegates from
// inside its notification cannot break the walk; a delegate removed meanwhile
// is skipped.
template <class Notify> void notifyAll(std::list<IMEDelegate*>& delegates, Notify notify) {
    // A delegate registered during the walk is missing from the copy and waits for the next
    // notification: with the list B, A, if B registers C, only B and A are called this time.
    const std::list<IMEDelegate*> snapshot = delegates;
    for (IMEDelegate* delegate : snapshot) {
        // Compares addresses in the live list without dereferencing the pointer, since the
        // delegate may have been destroyed by an earlier notification.
        if (std::find(delegates.begin(), delegates.end(), delegate) != delegates.end()) {
            notify(delegate);
        }
    }
}

} // namespace

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    if (_impl) {
        // The same info object is passed by reference to each delegate in turn, so a change made
        // by one is seen by those after it.
        notifyAll(_impl->delegateList, [&info](IMEDelegate* d) { d->keyboardWillShow(info); });
    }
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    if (_impl) {
        notifyAll(_impl->delegateList, [&info](IMEDelegate* d) { d->keyboardDidShow(info); });
    }
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    if (_impl) {
        notifyAll(_impl->delegateList, [&info](IMEDelegate* d) { d->keyboardWillHide(info); });
    }
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    if (_impl) {
        notifyAll(_impl->delegateList, [&info](IMEDelegate* d) { d->keyboardDidHide(info); });
    }
}

} // namespace engine
