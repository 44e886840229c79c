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
    const char* name = "move";
    switch (phase) {
    case Phase::Down:
        name = "down";
        _view->handleTouchesBegin(1, &id, &x, &y);
        break;
    case Phase::Move: _view->handleTouchesMove(1, &id, &x, &y); break;
    case Phase::Up:
        name = "up";
        _view->handleTouchesEnd(1, &id, &x, &y);
        _liftFrame = _frame;
        break;
    }
    _down = phase != Phase::Up;
    _where = point;
    char line[96];
    std::snprintf(line, sizeof line, "%ld %s %.2f %.2f", _frame, name, static_cast<double>(x), static_cast<double>(y));
    _log.emplace_back(line);
}

} // namespace playthrough
