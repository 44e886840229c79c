#include "app/playthrough/Finger.h"

#include "engine/director/Director.h"
#include "engine/shell/GLView.h"

#include <cstdio>

namespace playthrough {

void Finger::down(const engine::Vec2& point) { send(Phase::Down, point); }
void Finger::move(const engine::Vec2& point) { send(Phase::Move, point); }
void Finger::up(const engine::Vec2& point) { send(Phase::Up, point); }

void Finger::send(Phase phase, const engine::Vec2& point) {
    // Design points to the view's pixels, y down, as the window reports the mouse.
    const engine::Rect& port = _view->getViewPortRect();
    const float designHeight = _view->getDesignResolutionSize().height;
    float x = point.x * _view->getScaleX() + port.origin.x;
    float y = (designHeight - point.y) * _view->getScaleY() + port.origin.y;
    intptr_t id = 0;
    char line[96];
    auto write = [&](const char* name, float px, float py) {
        std::snprintf(line, sizeof line, "%ld %s %.2f %.2f", _frame, name, static_cast<double>(px),
                      static_cast<double>(py));
        _log.emplace_back(line);
    };
    // The view's pixels: a finger cannot touch past them.
    const engine::Size& frame = _view->getFrameSize();
    const bool inWindow = x >= 0.0f && y >= 0.0f && x < frame.width && y < frame.height;
    if (!inWindow) {
        if (!_leftWindow) {
            _leftWindow = true;
            _outsideAt = engine::Vec2(x, y);
        }
        write("outside", x, y);
        if (_touching) {
            // Slid off the screen: the touch ends where it left the window.
            float lastX = _lastX;
            float lastY = _lastY;
            _view->handleTouchesCancel(1, &id, &lastX, &lastY);
            write("cancel", lastX, lastY);
            _touching = false;
        }
    } else {
        switch (phase) {
        case Phase::Down:
            _view->handleTouchesBegin(1, &id, &x, &y);
            _touching = true;
            write("down", x, y);
            break;
        case Phase::Move:
            // A finger that left the window does not come back without lifting.
            if (!_touching) break;
            _view->handleTouchesMove(1, &id, &x, &y);
            write("move", x, y);
            break;
        case Phase::Up:
            if (!_touching) break;
            _view->handleTouchesEnd(1, &id, &x, &y);
            _touching = false;
            write("up", x, y);
            break;
        }
        _lastX = x;
        _lastY = y;
    }
    if (phase == Phase::Down) _touchedAt = engine::Vec2(x, y);
    if (phase == Phase::Up) {
        _liftFrame = _frame;
        _liftedAt = engine::Vec2(x, y);
    }
    _down = phase != Phase::Up;
    _where = point;
}

} // namespace playthrough
