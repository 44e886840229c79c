#pragma once

#include "engine/math/Geometry.h"

#include <cstddef>
#include <string>

namespace engine {

// Keyboard frames handed to the keyboard show and hide notifications.
struct IMEKeyboardNotificationInfo {
    Rect begin;     // keyboard frame before the animation, in design units
    Rect end;       // keyboard frame after the animation, in design units
    float duration; // animation duration in seconds
};

// Receiver of keyboard text. Every object that can take typed text derives
// from this interface; it is registered with the input-method dispatcher from
// its construction to its destruction. At most one registered delegate at a
// time is attached to the keyboard and receives text and deletions; keyboard
// show and hide notifications reach every registered delegate.
class IMEDelegate {
public:
    // Unregisters the delegate (and detaches it, without didDetachWithIME).
    virtual ~IMEDelegate();

    // Asks the dispatcher to attach or detach this delegate.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    // Whether the delegate agrees to be attached; the default refuses.
    virtual bool canAttachWithIME() { return false; }
    // Called once the delegate is attached.
    virtual void didAttachWithIME() {}
    // Whether the delegate agrees to be detached; the default refuses.
    virtual bool canDetachWithIME() { return false; }
    // Called once the delegate is detached.
    virtual void didDetachWithIME() {}

    // Typed UTF-8 text; the bytes are valid only during the call.
    virtual void insertText(const char* text, size_t len) {
        (void)text;
        (void)len;
    }
    virtual void deleteBackward() {}
    virtual void controlKey(int keyCode) { (void)keyCode; }

    // The delegate's text; the default is an empty string.
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) { (void)info; }

protected:
    // Registers the delegate with the dispatcher.
    IMEDelegate();
    // A copy is a delegate of its own and registers itself too.
    IMEDelegate(const IMEDelegate& other);
    IMEDelegate& operator=(const IMEDelegate&) = default;
};

} // namespace engine
