/*
 * Turns GLFW mouse, text and key events into touches on a GLView, calls to the IMEDispatcher and a
 * back-key event. Mouse positions pass through windowToFrame, which relies on the sizes last given
 * to setFit. The _touching flag ties the mouse methods together: a press sets it, moves are
 * forwarded only while it is set, and a release, a cancel or a missing view clears it.
 */
#include "engine/shell/linux/EngInputMapper.h"

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/IMEDispatcher.h"
#include "engine/shell/GLView.h"

#include <GLFW/glfw3.h>

#include <algorithm>

namespace engine {

void EngInputMapper::setFit(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
    _frameWidth = frameWidth;
    _frameHeight = frameHeight;
    _windowWidth = windowWidth;
    _windowHeight = windowHeight;
}

void EngInputMapper::windowToFrame(double x, double y, float* frameX, float* frameY) const {
    // Besides passing positions through until a fit is set, this keeps the divisions below from
    // dividing by zero.
    if (_frameWidth <= 0 || _frameHeight <= 0 || _windowWidth <= 0 || _windowHeight <= 0) {
        *frameX = static_cast<float>(x);
        *frameY = static_cast<float>(y);
        return;
    }
    // A 960x640 frame in a 1280x720 window has scale min(1.333, 1.125) = 1.125 and is 1080 wide,
    // so offsetX is 100 and x = 640 becomes (640 - 100) / 1.125 = 480, the frame's middle.
    // Positions over the bars are not clamped: x = 10 gives -80.
    const double scale = std::min(static_cast<double>(_windowWidth) / _frameWidth,
                                  static_cast<double>(_windowHeight) / _frameHeight);
    const double offsetX = (_windowWidth - _frameWidth * scale) * 0.5;
    const double offsetY = (_windowHeight - _frameHeight * scale) * 0.5;
    *frameX = static_cast<float>((x - offsetX) / scale);
    *frameY = static_cast<float>((y - offsetY) / scale);
}

// Looked up afresh for each event, so a changed target or director view takes effect at once. Null
// when there is neither.
GLView* EngInputMapper::view() const {
    if (_target) {
        return _target;
    }
    Director* director = Director::getInstanceIfExists();
    return director ? director->getOpenGLView() : nullptr;
}

void EngInputMapper::mouseButton(int button, int action, double x, double y) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) {
        return;
    }
    GLView* glview = view();
    if (!glview) {
        _touching = false;
        return;
    }
    intptr_t id = kMouseTouchId;
    float fx = 0.0f;
    float fy = 0.0f;
    windowToFrame(x, y, &fx, &fy);
    _lastX = fx;
    _lastY = fy;
    // A press during a touch, or a release without one, is ignored, so begins and ends stay
    // paired. A release that follows cancelTouches therefore sends nothing.
    if (action == GLFW_PRESS && !_touching) {
        _touching = true;
        glview->handleTouchesBegin(1, &id, &fx, &fy);
    } else if (action == GLFW_RELEASE && _touching) {
        _touching = false;
        glview->handleTouchesEnd(1, &id, &fx, &fy);
    }
}

void EngInputMapper::cursorMoved(double x, double y) {
    // Stored before the touch test, so the position is known even when no button is down.
    _cursorKnown = true;
    _cursorX = x;
    _cursorY = y;
    if (!_touching) {
        return;
    }
    GLView* glview = view();
    if (!glview) {
        _touching = false;
        return;
    }
    intptr_t id = kMouseTouchId;
    float fx = 0.0f;
    float fy = 0.0f;
    windowToFrame(x, y, &fx, &fy);
    _lastX = fx;
    _lastY = fy;
    // A mouse has no pressure: force and its maximum are 0.
    float force = 0.0f;
    float maxForce = 0.0f;
    glview->handleTouchesMove(1, &id, &fx, &fy, &force, &maxForce);
}

bool EngInputMapper::lastCursorPosition(double* x, double* y) const {
    if (!_cursorKnown) {
        return false;
    }
    *x = _cursorX;
    *y = _cursorY;
    return true;
}

void EngInputMapper::cancelTouches() {
    if (!_touching) {
        return;
    }
    // Cleared before the view is called, so a nested call does nothing, and the touch is over even
    // if there is no view.
    _touching = false;
    if (GLView* glview = view()) {
        intptr_t id = kMouseTouchId;
        // Cancelled where the finger was last seen.
        float fx = _lastX;
        float fy = _lastY;
        glview->handleTouchesCancel(1, &id, &fx, &fy);
    }
}

// Returns the number of bytes written and adds no terminating zero. U+20AC takes the three-byte
// branch and gives E2 82 AC.
int EngInputMapper::encodeUTF8(unsigned int codepoint, char* out) {
    if (codepoint < 0x80) {
        out[0] = static_cast<char>(codepoint);
        return 1;
    }
    if (codepoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codepoint >> 6));
        out[1] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 2;
    }
    // Surrogates lie within the three-byte range, so they have to be turned away before that
    // branch.
    if (codepoint >= 0xD800 && codepoint <= 0xDFFF) {
        return 0;
    }
    if (codepoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codepoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 3;
    }
    if (codepoint <= 0x10FFFF) {
        out[0] = static_cast<char>(0xF0 | (codepoint >> 18));
        out[1] = static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 4;
    }
    return 0;
}

void EngInputMapper::textTyped(unsigned int codepoint) {
    // Control characters come as keys (Backspace, Return), never as text.
    if (codepoint < 0x20 || (codepoint >= 0x7F && codepoint < 0xA0)) {
        return;
    }
    char utf8[4];
    const int length = encodeUTF8(codepoint, utf8);
    // Length 0 means the code point has no UTF-8 form; nothing is sent then.
    if (length > 0) {
        IMEDispatcher::getInstance()->dispatchInsertText(utf8, static_cast<size_t>(length));
    }
}

void EngInputMapper::keyEvent(int key, int action) {
    const bool pressOrRepeat = action == GLFW_PRESS || action == GLFW_REPEAT;
    switch (key) {
    case GLFW_KEY_BACKSPACE:
        if (pressOrRepeat) {
            IMEDispatcher::getInstance()->dispatchDeleteBackward();
        }
        break;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        if (pressOrRepeat) {
            IMEDispatcher::getInstance()->dispatchInsertText("\n", 1);
        }
        break;
    case GLFW_KEY_ESCAPE: {
        // Holding Escape yields one press and one release, unlike Backspace and Return, which act
        // again on each repeat.
        if (action == GLFW_REPEAT) {
            break;
        }
        Director* director = Director::getInstanceIfExists();
        EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
        if (dispatcher) {
            // The event lives on the stack and is gone once dispatchEvent returns.
            EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, action == GLFW_PRESS);
            dispatcher->dispatchEvent(&event);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace engine
