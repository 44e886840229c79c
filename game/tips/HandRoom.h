#pragma once

// Depends on: the engine's geometry and nodes.
//
// Where a tip's hand may stand and move so that it hides no number the
// child needs: the hand hangs below (or, lying sideways, beside) its
// fingertip, so pointing straight at a piece it lay over the piece's own
// number, and carried straight across the board it passed over the numbers
// between. The search is geometry alone, in one node's space: the boxes of
// the numbers, the box the hand takes around its fingertip through its
// animation, and the window's rectangle that the fingertip must stay in.

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <vector>

namespace engine {
class Node;
}

namespace handroom {

// The boxes, in `space`'s coordinates, of the visible non-empty labels
// under `root`, leaving out `skip` and what it holds.
std::vector<engine::Rect> numbersIn(engine::Node* root, engine::Node* space, const engine::Node* skip);

// The box, in `space`'s coordinates with the fingertip at the origin, that
// the hand drawn by `skeleton` (a child of `node`) takes as its pose shows
// it, reaching a third higher: it rises as it presses and lets go. `tip` is
// where the fingertip stands in `space`. An empty box when nothing is drawn.
engine::Rect handAround(engine::Node* node, engine::Node* skeleton, engine::Node* space, const engine::Vec2& tip);

// The window's rectangle in `space`'s coordinates.
engine::Rect windowIn(engine::Node* space);

struct Room {
    // The numbers to keep clear of.
    std::vector<engine::Rect> numbers;
    // The box the hand takes with its fingertip at the origin.
    engine::Rect hand;
    // Where the fingertip may go.
    engine::Rect window;
    // The grid of the search, and the room kept around each number (a
    // weight swings on its chain while the hand moves).
    float step = 1.0f;
    float margin = 0.0f;

    // Whether the hand with its fingertip at `tip` lies over no number, the
    // fingertip inside the window.
    bool clearAt(const engine::Vec2& tip) const;
    // Whether the hand passes over no number on the straight way between.
    bool clearWay(const engine::Vec2& a, const engine::Vec2& b) const;
    // The clear points nearest to `at` on the grid around it, within three
    // hand widths aside and two heights up or down, nearest first; at most
    // `most` of them.
    std::vector<engine::Vec2> nearestClear(const engine::Vec2& at, size_t most) const;
    // The fingertip's way from beside `from` to beside `to`: its first and
    // last points are clear points near them and each straight leg between
    // two points passes over no number. Empty when no such way is found.
    std::vector<engine::Vec2> way(const engine::Vec2& from, const engine::Vec2& to) const;
};

} // namespace handroom
