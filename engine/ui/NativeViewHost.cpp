/*
 * Keeps a node tree that belongs to no scene and draws it from a listener on the director's
 * after-visit event. The tree, its renderer and the listener are made lazily when a view is added,
 * and a director reset or a changed renderer drops them together. Callers place views by
 * converting their frames with the static scale helpers, which read the GL view afresh at each
 * call.
 */
#include "engine/ui/NativeViewHost.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/renderer/ResetHooks.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/renderer/EngineServices.h"
#include "engine/shell/GLView.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/scene/DirectorEvents.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace engine {
namespace ui {

namespace {

// Before the text caches go: the tree holds labels.
constexpr int kResetOrderNativeViews = 5;

} // namespace

NativeViewHost::NativeViewHost() = default;

// Defined here because the header only forward declares CustomCommand, and destroying the
// unique_ptr needs the complete type.
NativeViewHost::~NativeViewHost() = default;

NativeViewHost* NativeViewHost::getInstance() {
    static NativeViewHost host;
    // The static initialiser registers the reset hook once, on the first call; later calls just
    // return the host.
    static const bool hooked = addDirectorResetHook(kResetOrderNativeViews, &NativeViewHost::dropTree);
    (void)hooked;
    return &host;
}

void NativeViewHost::dropTree() {
    NativeViewHost* host = getInstance();
    if (host->_root) {
        // The tree was entered by hand in root(), so it has to be exited by hand before its
        // children and the retained reference go.
        host->_root->onExit();
        host->_root->removeAllChildren();
        host->_root->release();
        host->_root = nullptr;
    }
    // The listener went with the director's dispatcher.
    host->_drawListener = nullptr;
    host->_renderer = nullptr;
    host->_keyboardShift = 0.0f;
}

Node* NativeViewHost::root() {
    const EngineServices& engine = services();
    // A renderer other than the remembered one means the tree and its listener belong to a
    // director that is gone, so both are made anew.
    if (_root && _renderer == engine.renderer) {
        return _root;
    }
    if (_root) {
        dropTree();
    }
    _renderer = engine.renderer;
    // The command outlives tree resets, and since it is a member its address stays valid while the
    // renderer holds it in its queue.
    if (!_viewportCommand) {
        _viewportCommand = std::make_unique<CustomCommand>();
        _viewportCommand->drawCallback = [] {
            const experimental::Viewport& viewport = Camera::getDefaultViewport();
            glViewport(static_cast<GLint>(viewport._left), static_cast<GLint>(viewport._bottom),
                       static_cast<GLsizei>(viewport._width), static_cast<GLsizei>(viewport._height));
        };
    }
    _root = Node::create();
    // This reference is the host's own, as no parent keeps the tree alive; dropTree releases it.
    _root->retain();
    // No scene runs this node, so the enter calls are made here; children added later then join a
    // running parent.
    _root->onEnter();
    _root->onEnterTransitionDidFinish();
    _drawListener = engine.eventDispatcher->addCustomEventListener(kDirectorEventAfterVisit, [this](EventCustom*) {
        Renderer* renderer = _renderer;
        if (_root && renderer && _root->getChildrenCount() > 0) {
            // The cameras leave the viewport they found, which need not be the frame's.
            _viewportCommand->init(0.0f);
            // Queued ahead of the tree's own commands, so that the viewport is set before they
            // draw. An empty tree queues nothing.
            renderer->addCommand(_viewportCommand.get());
            _root->visit(renderer, Mat4::IDENTITY, 0);
        }
    });
    return _root;
}

void NativeViewHost::addSubview(Node* view) {
    if (!view) {
        return;
    }
    Node* tree = root();
    if (view->getParent() == tree) {
        return;
    }
    if (view->getParent()) {
        view->removeFromParentAndCleanup(false);
    }
    tree->addChild(view);
}

void NativeViewHost::removeSubview(Node* view) {
    // Tests _root directly instead of calling root(), so a removal never builds a tree.
    if (view && _root && view->getParent() == _root) {
        _root->removeChild(view, false);
    }
}

bool NativeViewHost::hasSubview(const Node* view) const {
    return view && _root && view->getParent() == _root;
}

float NativeViewHost::contentScaleFactor() {
    GLView* view = services().glView;
    return view ? view->getContentScaleFactor() : 1.0f;
}

float NativeViewHost::unitsPerDevicePoint() {
    GLView* view = services().glView;
    const float pixelsPerUnit = view ? view->getScaleY() : 0.0f;
    // With a device content scale of 2 and a view scale of 4, one device point is 2 / 4 = 0.5
    // design units.
    return pixelsPerUnit > 0.0f ? DeviceProfile::current().contentScale / pixelsPerUnit : 1.0f;
}

Rect NativeViewHost::frameToScene(const Rect& frame) {
    const EngineServices& engine = services();
    GLView* view = engine.glView;
    if (!view || view->getScaleX() <= 0.0f || view->getScaleY() <= 0.0f) {
        return frame;
    }
    const float c = view->getContentScaleFactor();
    const float sx = view->getScaleX();
    const float sy = view->getScaleY();
    const Size screen = view->getFrameSize();
    const Size win = engine.winSize;
    // Points become pixels, are measured from the screen centre, then scaled to design units
    // around the window centre. With c = 2, scales of 4, an 800x600 screen and a 200x150 window,
    // the frame (10, 20, 100, 50) gives left 5, top 140 and size 50x25, so the result is (5, 115,
    // 50, 25).
    const float left = (frame.origin.x * c - screen.width / 2.0f) / sx + win.width / 2.0f;
    const float top = (screen.height / 2.0f - frame.origin.y * c) / sy + win.height / 2.0f;
    const float width = frame.size.width * c / sx;
    const float height = frame.size.height * c / sy;
    return Rect(left, top - height, width, height);
}

void NativeViewHost::doAnimationWhenKeyboardMove(float duration, float distance) {
    (void)duration;
    GLView* view = services().glView;
    const float sy = view ? view->getScaleY() : 1.0f;
    // Negative distances count as 0. A distance of 100 with a vertical scale of 4 and a content
    // scale factor of 2 is kept as 200.
    _keyboardShift = std::max(distance, 0.0f) * sy / contentScaleFactor();
}

} // namespace ui
} // namespace engine
