#pragma once

// Depends on: the engine's geometry and nodes.
//
// Where a tip's hand may stand and move so that its fingertip presses on the
// piece the move takes and the hand hides no number the child needs: the
// hand hangs below (or, lying sideways, beside) its fingertip, so pointing
// at a piece's middle it could lie over the piece's own number, and carried
// straight across the board it passed over the numbers between. The search
// is geometry alone, in one node's space: the boxes of the numbers, the box
// the hand takes around its fingertip through its animation, the points of
// the piece, and the window's rectangle that the fingertip must stay in.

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

// What the hand covers about its fingertip, in one node's space with the
// fingertip at the origin: the boxes it takes while it hovers, presses and
// lets go (its narrow finger and its palm below it, as far as the tap and
// drag animations move them), and the ring that grows about the fingertip
// as it presses (the radius of its stroke's middle at its largest, and the
// stroke's width; none where the hand shows no ring).
struct Hand {
    std::vector<engine::Rect> parts;
    float ring = 0.0f;
    float ringStroke = 0.0f;
    // The box around all of the parts.
    engine::Rect box() const;
};

// The hand drawn by `skeleton` (the gesture's skeleton node) in `space`; no
// parts when the skeleton draws no hand.
Hand handAround(engine::Node* skeleton, engine::Node* space);

// The window's rectangle in `space`'s coordinates.
engine::Rect windowIn(engine::Node* space);

// Points of `node`'s picture (its content box, less a tenth of it along
// each edge), in `space`'s coordinates, a grid about `step` apart: where a
// fingertip presses on the piece itself, the log's wood or the weight's
// plate, not on the border its touch area adds around it.
std::vector<engine::Vec2> pointsOn(engine::Node* node, engine::Node* space, float step);

struct Room {
    // The numbers to keep clear of.
    std::vector<engine::Rect> numbers;
    // What the hand covers about its fingertip.
    Hand hand;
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
    // Where the fingertip presses among `onPiece` (points where the piece
    // takes the touch): the clear one nearest `aim`, keeping the room
    // `margin` asks, else with a quarter of it, else touching; where none is
    // clear (the ring it leaves as it presses included), the fingertip on
    // the piece comes before the numbers: of the
    // points in the window, those where the hand hides least of any number
    // (a sliver of its box counting as none), the one nearest `aim`; `aim`
    // itself when there are no points.
    engine::Vec2 placeOn(const std::vector<engine::Vec2>& onPiece, const engine::Vec2& aim) const;
    // The largest share of a number's box the hand hides with its fingertip
    // pressing at `tip` (0 to 1): under its finger and palm, or under the
    // ring's stroke at the radius that covers most of it.
    float hiddenAt(const engine::Vec2& tip) const;
    // Whether the ring, at its largest, comes within `margin` of a number.
    bool ringTouches(const engine::Vec2& tip) const;
    // The clear points nearest to `at` on the grid around it, within three
    // hand widths aside and two heights up or down, nearest first; at most
    // `most` of them.
    std::vector<engine::Vec2> nearestClear(const engine::Vec2& at, size_t most) const;
    // The fingertip's way from beside `from` to beside `to`: its first and
    // last points are clear points near them and each straight leg between
    // two points passes over no number. Empty when no such way is found.
    std::vector<engine::Vec2> way(const engine::Vec2& from, const engine::Vec2& to) const;

private:
    // The largest share of the number's box the ring's stroke covers at any
    // of its sizes.
    float ringShare(const engine::Vec2& tip, const engine::Rect& number) const;
};

} // namespace handroom
