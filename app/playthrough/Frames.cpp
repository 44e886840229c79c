#include "app/playthrough/Frames.h"

#include "app/playthrough/Finger.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/shell/GLView.h"

#include <thread>

namespace playthrough {

Frames::Frames(engine::Director* director, Finger& finger, bool paced)
    : _director(director), _finger(finger), _paced(paced), _next(std::chrono::steady_clock::now()) {}

void Frames::step() {
    if (_stopped) return;
    if (_paced) {
        // Sixty a second on the wall clock; the game itself only sees the fixed step.
        _next += std::chrono::microseconds(16667);
        const auto now = std::chrono::steady_clock::now();
        if (_next > now) {
            std::this_thread::sleep_until(_next);
        } else {
            _next = now;
        }
    }
    // An undrawn frame runs the whole frame on a hidden scene: the updates,
    // the actions, the physics and the scene switches as in any frame, with
    // nothing sent to GL. The scene is shown again before the next touches.
    engine::Scene* scene = _director->getRunningScene();
    const bool hide = !_drawing && !_drawNext && scene && scene->isVisible();
    if (hide) {
        scene->retain();
        scene->setVisible(false);
    }
    _drawNext = false;
    _director->mainLoop(kFrameSeconds);
    if (hide) {
        scene->setVisible(true);
        scene->release();
    }
    ++_count;
    _finger.setFrame(_count);
    if (_afterFrame) _afterFrame();
    engine::GLView* view = _director->getOpenGLView();
    if (_paced && (!view || view->windowShouldClose())) _stopped = true;
}

void Frames::steps(int count) {
    for (int i = 0; i < count && !_stopped; ++i) step();
}

bool Frames::until(const std::function<bool()>& done, long limit) {
    for (long i = 0; i < limit; ++i) {
        if (done()) return true;
        if (_stopped) return false;
        step();
    }
    return done();
}

} // namespace playthrough
