#pragma once

// Depends on: the level object base (the window size it keeps), the movable
// objects (a block's bat) and the characters row (a bat is a character's
// layer); the physics world is only named here and used in the .cpp.
//
// Where the level lays a block that it makes itself (a factory's block, the
// two pieces of a cut, the sum of a join) so that every number stays
// readable: the nearest place to where the block would go at which its bat
// lies in the window, below the controls along its top and the factory's
// pipe, clear of every other number (the other loose objects' bats, a gap's
// bat, and where a triangle the child slides takes a gap's bats), never in
// a gap's place (where it would look placed), and, as far as the window
// has room, its log too, clear of the other pieces (a log unit away
// from one beside it, never end to end with it), of the player and of the
// ground. Where its log must lie over another's, it is drawn beneath every
// loose piece, its middle where a touch still reaches it: the logs the
// child counts stay whole. A block longer than the window, or one for
// which the window has no clear place whole, is held to it by its bat
// alone: its log reaches past the window's sides. Made where the game's
// design puts them (all at the pipe's mouth, the pieces of a cut one over
// the other, the sum where the block it was dropped on lay), they stood
// over each other's numbers, under the controls and above the window.

#include "engine/math/Geometry.h"

namespace engine {
class Node;
}

class Block;

namespace looseroom {

// The box, in the parent's space, of what a loose object draws: its picture
// and, for a block, its bat with the room its wings and bobbing take.
engine::Rect drawnBox(engine::Node* object);

// The window in the level's space (the level's parent holds the window at
// its origin), less the strip the controls take along its top.
engine::Rect openWindow(engine::Node* level, const engine::Size& window, float tile);

// The box, in the parent's space, of what a block's bat draws (its
// wings' beat and its bobbing included) and of the number it carries;
// empty without a bat.
engine::Rect batBox(engine::Node* object);

// Moves the block (already in its level, weightless) to the nearest place
// where it and its bat lie clear; where nowhere in the window is clear, to
// the nearest where its bat lies in the window below the controls all the
// same (as far as the window's foot allows: nothing is laid below it).
void layClear(Block* block);
// The same for a block made out of others or out of a pipe, whose log may
// be longer than a phone's window has room for: where nowhere else is
// clear, its log may reach into the player's touch area (its number not).
void layMadeClear(Block* block);
// The same for a block the map placed, as the level opens: one map serves
// every window, and a phone's, shorter, has its controls over the upper
// row of blocks a pad shows below them. A block that lies clear, or out of
// the window, stays where it is; so does one for which the window has no
// clear place.
void layClearInWindow(Block* block);

} // namespace looseroom
