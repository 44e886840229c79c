#pragma once

// Where a child's finger takes a piece. A touch goes to the first level
// object the game's dispatcher asks that claims it: the objects are asked
// topmost first (the order they are drawn, reversed; a higher global z
// first), and an object claims a touch inside its touch area, except one
// that meets only its border (not its picture) where another piece's
// picture lies: that touch is left to the piece drawn under the finger. A
// child puts the finger on what the window shows of the piece, where it
// takes the touch: a piece half under another is taken by its free end, a
// weight half below the window's edge by its part inside.
//
// Design points throughout (origin bottom left), as the scene lays things
// out; the window is the director's visible area.
//
// Depends on: the scene graph, the level objects' touch areas.

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <vector>

namespace engine {
class Node;
}

class LevelObject;

namespace playthrough {

class Grip {
public:
    // The touch order of the level objects under `root` (the running
    // scene), read now: build one again after the scene changed.
    explicit Grip(engine::Node* root);

    // The level object the game hands a touch at the point to (null: none
    // of them takes it).
    LevelObject* takerAt(const engine::Vec2& point) const;

    // A point of the object's picture inside the window, a little in from
    // its edges, where the game hands the touch to the object: its middle
    // when that is such a point, else the one nearest the middle of all
    // such points. False when there is none (the piece lies wholly under
    // others or outside the window).
    bool gripOn(LevelObject* object, engine::Vec2* at) const;
    // Every point of the object's touch area (its picture and the border
    // round it where the game still hands it the touch) that the window
    // shows, a few design points apart: inside the window, a little in
    // from its edges, clear of the buttons drawn over the level (the pause
    // button, the pump), and where the game hands the touch to the object.
    // The moving triangle's gap is touched on its triangle's area. Empty
    // when there is none.
    std::vector<engine::Vec2> touchPoints(LevelObject* object) const;

    // The window, in design points.
    static engine::Rect window();
    // The box the node's picture takes on the screen, in design points.
    static engine::Rect boxOf(engine::Node* node);
    // The share (0 to 1) of the node's picture box that lies in the window.
    static float shareInWindow(engine::Node* node);

private:
    std::vector<engine::Node*> _order; // topmost first
    std::vector<engine::Rect> _buttons; // the buttons' boxes, in design points
};

} // namespace playthrough
