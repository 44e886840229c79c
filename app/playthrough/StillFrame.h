#pragma once

// Draws the running scene as it stands into the view's frame, without a
// frame of the game: no scheduler tick, no physics step, no swap. So that
// several pictures of one moment can be drawn and compared (the screen, the
// screen with some nodes hidden, some nodes drawn over it), and only the
// parts of them that are needed read back. The next frame of the game
// clears and draws the frame anew, so nothing of these shows.
//
// Depends on: the director (renderer, running scene, matrix stacks) and the
// Linux GL view, whose frame (off screen, or the window's before its swap)
// is read with GL.

#include "app/playthrough/Contrast.h"

#include "engine/math/Geometry.h"

#include <vector>

namespace engine {
class Director;
class Node;
} // namespace engine

namespace playthrough {

class StillFrame {
public:
    explicit StillFrame(engine::Director* director) : _director(director) {}

    // Only this box of the frame is drawn from now on (the rest keeps what
    // it held): drawing what is not read costs the most. Empty: all of it.
    void limitTo(const PixelBox& area) { _area = area; }

    // The running scene as it stands, with the nodes given hidden (shown
    // again after). False without a running scene or a GL view.
    bool drawScene(const std::vector<engine::Node*>& hidden = {});
    // Each node (with what it holds) drawn over what the frame holds, in
    // the order given, where the scene places it.
    void drawOver(const std::vector<engine::Node*>& nodes);
    // A box of the frame (window pixels from the bottom left), cut to the
    // frame; empty when nothing of it lies in the frame or it cannot be read.
    Patch read(const PixelBox& box) const;

    // The frame's size in pixels.
    int width() const;
    int height() const;
    // A design point (the scene's space) as window pixels from the bottom left.
    engine::Vec2 toPixels(const engine::Vec2& point) const;

private:
    // Sets the scissor to the area for one drawing, and back after it.
    class Limit;

    engine::Director* _director;
    PixelBox _area{0, 0, 0, 0};
};

} // namespace playthrough
