#pragma once

#include "engine/events/IMEDelegate.h"

#include <cstddef>

namespace engine {

// Connects the system keyboard to the engine's text-entry objects: keeps the
// registered delegates (most recently registered first) and the one attached
// to the keyboard. Delegates register and unregister themselves; the
// dispatcher does not own them. Main thread only.
class IMEDispatcher {
public:
    // The process-wide dispatcher, made on first use and destroyed at exit.
    static IMEDispatcher* getInstance();

    ~IMEDispatcher();

    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

    // Typed text for the attached delegate; nothing for null or empty text.
    void dispatchInsertText(const char* text, size_t len);
    // Backspace for the attached delegate.
    void dispatchDeleteBackward();

    // Keyboard notifications for every registered delegate, attached or not.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    // Registration: null and already registered delegates are ignored.
    void addDelegate(IMEDelegate* delegate);
    // Attaches a registered delegate once the attached one (if any) agrees to
    // leave and the new one agrees to come. True when it is attached.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    // Detaches the attached delegate when it agrees. True when detached.
    bool detachDelegateWithIME(IMEDelegate* delegate);
    // Unregisters; an attached delegate is detached without didDetachWithIME.
    void removeDelegate(IMEDelegate* delegate);

private:
    IMEDispatcher();

    class Impl;
    Impl* _impl;
};

} // namespace engine
