#pragma once

#include "engine/events/Event.h"

namespace engine {

// A key press or release.
class EventKeyboard : public Event {
public:
    enum class KeyCode {
        KEY_NONE = 0,
        // Escape on the desktop; the back key of the application shell.
        KEY_BACK = 6,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

protected:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace engine
