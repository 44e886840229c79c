#pragma once

#include <cstdint>

namespace engine {

class GLView;

// Turns desktop input into the device's input:
// - the left mouse button is one finger: press, drag and release become a
//   touch that begins, moves and ends, with one platform touch id, in frame
//   pixels with the origin at the top left;
// - typed text goes to the input-method dispatcher as UTF-8, Backspace
//   deletes backward and Return types a line break, as the device keyboard's
//   keys do;
// - Escape is the back key: a keyboard event with key code 6 through the
//   director's event dispatcher, pressed and released.
//
// Window positions (in the window's screen coordinates) are taken into frame
// pixels by the window's fit: the frame is shown scaled to fit the window,
// centred. Key and button codes and actions are GLFW's. Main thread only.
class EngInputMapper {
public:
    // The platform id of the mouse's touch.
    static constexpr intptr_t kMouseTouchId = 1;

    // The view receiving touches: null sends them to the director's view.
    void setTarget(GLView* view) { _target = view; }

    // The frame's size in pixels and the window's size in screen
    // coordinates; until set, window positions are frame pixels.
    void setFit(int frameWidth, int frameHeight, int windowWidth, int windowHeight);
    // A window position in frame pixels.
    void windowToFrame(double x, double y, float* frameX, float* frameY) const;

    // GLFW mouse button callback values, with the cursor position then.
    void mouseButton(int button, int action, double x, double y);
    // Every pointer motion the window reports, touching or not: the last
    // one is where a following press or release happened.
    void cursorMoved(double x, double y);
    // The window position of the last motion reported, in event order;
    // false before the first. A button event carries no position of its
    // own, and asking the window system where the pointer is now gives
    // where it went after every event still queued: on a slow frame, a
    // press read that way began a swipe near its end.
    bool lastCursorPosition(double* x, double* y) const;
    // The window lost the input focus or was hidden: a touch in progress is
    // cancelled.
    void cancelTouches();
    bool isTouching() const { return _touching; }

    // A typed character (a Unicode code point, GLFW's character callback).
    // Control characters and values outside Unicode are ignored.
    void textTyped(unsigned int codepoint);
    // GLFW key callback values.
    void keyEvent(int key, int action);

    // The UTF-8 bytes of a code point; 0 bytes for surrogates and values
    // beyond U+10FFFF. `out` holds at least 4 bytes.
    static int encodeUTF8(unsigned int codepoint, char* out);

private:
    GLView* view() const;

    GLView* _target = nullptr;
    bool _touching = false;
    bool _cursorKnown = false;
    double _cursorX = 0.0;
    double _cursorY = 0.0;
    float _lastX = 0.0f;
    float _lastY = 0.0f;
    int _frameWidth = 0;
    int _frameHeight = 0;
    int _windowWidth = 0;
    int _windowHeight = 0;
};

} // namespace engine
