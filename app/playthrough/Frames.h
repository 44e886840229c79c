#pragma once

// The fixed-step clock of a play-through: every frame advances the game by
// exactly 1/60 s, whatever the wall clock says, so a level's touches and
// physics are the same on every run. A replay paces the frames at 60 a second
// in a window; a headless run goes as fast as it can.

#include <chrono>
#include <functional>

namespace engine {
class Director;
}

namespace playthrough {

class Finger;

class Frames {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    Frames(engine::Director* director, Finger& finger, bool paced);

    // One frame of the game; drawn only when drawing is on.
    void step();
    // Whether frames are drawn: a replay draws them all, a headless run only
    // the frames a check looks at (the game's logic does not hang on drawing).
    void setDrawing(bool drawing) { _drawing = drawing; }
    // The next frame is drawn, whatever the setting.
    void drawNext() { _drawNext = true; }
    void steps(int count);
    // Frames until `done` holds (checked before each frame), at most `limit`;
    // true when it held.
    bool until(const std::function<bool()>& done, long limit);

    long count() const { return _count; }
    // Runs after every frame (the replay's finger marker).
    void setAfterFrame(std::function<void()> after) { _afterFrame = std::move(after); }
    // The window was closed (a replay stops there).
    bool stopped() const { return _stopped; }

private:
    engine::Director* _director;
    Finger& _finger;
    bool _paced;
    long _count = 0;
    bool _stopped = false;
    bool _drawing = true;
    bool _drawNext = false;
    std::function<void()> _afterFrame;
    std::chrono::steady_clock::time_point _next;
};

} // namespace playthrough
