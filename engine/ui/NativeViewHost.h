#pragma once

#include "engine/math/Geometry.h"

#include <memory>

namespace engine {

class CustomCommand;
class Renderer;
class EventListenerCustom;
class Node;

namespace ui {

// Where the desktop build puts the views that a phone lays over its GL view
// (text controls while editing, web page panels): one node tree drawn after
// the running scene, every frame, in design units. Frames are given as a
// phone's platform view takes them: points of the view with the origin at
// its top left. The tree is dropped when the director resets. Main thread only.
class NativeViewHost {
public:
    static NativeViewHost* getInstance();

    // Adds the view (retained) to the tree; already there, nothing changes.
    void addSubview(Node* view);
    // Takes the view out of the tree; a view not there is ignored.
    void removeSubview(Node* view);
    bool hasSubview(const Node* view) const;
    // The tree as it stands (null until a view is first added), for what
    // reads back the window as drawn.
    Node* getTree() const { return _root; }

    // A frame in view points (origin top left) as a rectangle of the scene
    // (design units, origin bottom left), through the GL view's scales and
    // content scale factor; unchanged without a GL view.
    static Rect frameToScene(const Rect& frame);
    // Points to pixels of the GL view (1 without one).
    static float contentScaleFactor();
    // Design units per point of the device the window stands for (a phone's
    // 1/163 inch, a pad's 1/132): a phone's own views size their words and
    // margins in these, whatever the game's design resolution (1 without a
    // GL view).
    static float unitsPerDevicePoint();

    // How far the view would move up for a keyboard, in points; there is no
    // on-screen keyboard here, so nothing moves, but the request is kept.
    void doAnimationWhenKeyboardMove(float duration, float distance);
    float getKeyboardShift() const { return _keyboardShift; }

private:
    NativeViewHost();
    ~NativeViewHost();

    // The tree and the drawing listener, on the current director.
    Node* root();
    static void dropTree();

    Node* _root = nullptr;
    // The published renderer the tree draws with: a new one means a new director.
    Renderer* _renderer = nullptr;
    EventListenerCustom* _drawListener = nullptr;
    float _keyboardShift = 0.0f;
    std::unique_ptr<CustomCommand> _viewportCommand;
};

} // namespace ui
} // namespace engine
