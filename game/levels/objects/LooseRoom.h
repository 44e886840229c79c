#pragma once

// Depends on: the level object base (the window size it keeps), the movable
// objects (a block's bat) and the characters row (a bat is a character's
// layer); the physics world is only named here and used in the .cpp.
//
// Where the level lays a block that it makes itself (a factory's block, the
// two pieces of a cut, the sum of a join) so that every number stays
// readable: the nearest place to where the block would go at which it and
// its bat lie in the window, below the controls along its top, and meet
// neither the other loose objects and their bats, nor the player, nor a
// gap's bat, nor the ground. Made where the game's design puts them (all at
// the pipe's mouth, the pieces of a cut one over the other, the sum where
// the block it was dropped on lay), they stood over each other's numbers
// and under the controls.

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

// Moves the block (already in its level, weightless) to the nearest place
// where it and its bat lie clear; it stays where it is when nowhere in the
// window is clear.
void layClear(Block* block);
// The same for a block made out of others or out of a pipe, whose log may
// be longer than a phone's window has room for: where nowhere else is
// clear, its log may reach into the player's touch area (its number not).
void layMadeClear(Block* block);
// The same for a block the map placed, as the level opens: one map serves
// every window, and a phone's, shorter, has its controls over the upper
// row of blocks a pad shows below them. A block that lies clear, or out of
// the window, stays where it is.
void layClearInWindow(Block* block);

} // namespace looseroom
