#pragma once

// The child's finger: touches enter the GL view in view pixels, as the mouse
// gives them to the window, and every touch is written to the touch log with
// the frame it happened on. The marker of a replay follows the finger.
//
// A finger touches only the window: a touch outside the view's pixels never
// reaches the game. The first such touch is kept (leftWindow) for the player
// to fail the move that needed it; a finger that slides out while down loses
// the screen there, as on a device (the touch is cancelled where it left).

#include "engine/math/Vec2.h"

#include <string>
#include <vector>

namespace engine {
class GLView;
}

namespace playthrough {

class Finger {
public:
    explicit Finger(engine::GLView* view) : _view(view) {}

    // Design points (origin bottom left), as the scene lays things out.
    void down(const engine::Vec2& point);
    void move(const engine::Vec2& point);
    void up(const engine::Vec2& point);

    // The frame number written with the next touches.
    void setFrame(long frame) { _frame = frame; }
    bool isDown() const { return _down; }
    // Where the finger last touched, in design points.
    const engine::Vec2& where() const { return _where; }
    // Where the finger last lifted, in view pixels (y down), as the touch
    // log writes it.
    const engine::Vec2& liftedAt() const { return _liftedAt; }
    // Where the finger last came down, in view pixels (y down).
    const engine::Vec2& touchedAt() const { return _touchedAt; }
    // Frames since the finger last lifted (for the marker's fade).
    long framesSinceLift() const { return _down ? 0 : _frame - _liftFrame; }

    // A touch was asked for outside the window since the last clearOutside:
    // the first such, in view pixels (y down).
    bool leftWindow() const { return _leftWindow; }
    const engine::Vec2& outsideAt() const { return _outsideAt; }
    void clearOutside() { _leftWindow = false; }

    // One line per touch: "FRAME down|move|up X Y", view pixels to 0.01;
    // "FRAME outside X Y" for one the window refused, "FRAME cancel X Y"
    // where a finger down left it.
    const std::vector<std::string>& log() const { return _log; }
    void clearLog() { _log.clear(); }
    // A line of the driver's own, kept with the touches (the level played).
    void note(const std::string& text) { _log.push_back("# " + text); }

private:
    enum class Phase { Down, Move, Up };
    void send(Phase phase, const engine::Vec2& point);

    engine::GLView* _view;
    long _frame = 0;
    long _liftFrame = 0;
    bool _down = false;
    // Down on the screen: false once the finger slid out of the window.
    bool _touching = false;
    float _lastX = 0.0f;
    float _lastY = 0.0f;
    bool _leftWindow = false;
    engine::Vec2 _outsideAt;
    engine::Vec2 _where;
    engine::Vec2 _liftedAt;
    engine::Vec2 _touchedAt;
    std::vector<std::string> _log;
};

} // namespace playthrough
