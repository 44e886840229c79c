#pragma once

// The child's finger: touches enter the GL view in view pixels, as the mouse
// gives them to the window, and every touch is written to the touch log with
// the frame it happened on. The marker of a replay follows the finger.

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
    // Frames since the finger last lifted (for the marker's fade).
    long framesSinceLift() const { return _down ? 0 : _frame - _liftFrame; }

    // One line per touch: "FRAME down|move|up X Y", view pixels to 0.01.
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
    engine::Vec2 _where;
    std::vector<std::string> _log;
};

} // namespace playthrough
