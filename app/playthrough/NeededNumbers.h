#pragma once

// The numbers a child needs for the moves now possible, read off the live
// game, and what the game's nodes are called in the sight check's reports
// (SightCheck.h).
//
// On a level: the next open gap's numbers while the bird waits before it
// (the bat over a gap, the moving triangle's two bats, the fire's bat, the
// beam's totals and what hangs on it); each free piece's number while it can
// be taken (in the window, not frozen); the ball hanging at the nozzle; the
// numbers of the factories the child can tap; the power-up counters. A piece joined or cut is a free
// piece at the next look. On a lock screen: its question, its sum line, its
// count-down, its puzzle's numbers (the triangle's bats, the beam's totals),
// the plates while the beam is balanced, and once the pad shows its keys
// and the answer field.
//
// Depends on: the game's levels (board, objects, connectors, hud, lock
// screens), its characters (the bats, the tips' hand, the bird) and the
// screen base.

#include "app/playthrough/SightCheck.h"

#include <string>
#include <vector>

class BaseLevel;

namespace engine {
class Node;
class Scene;
} // namespace engine

namespace playthrough {

std::vector<Number> neededNumbers(BaseLevel* level, engine::Scene* scene);

// What a node is, for a report: "the tip's hand", "the bird", "the glue
// counter", "the bat of the block's 20", "the block's 7" (a number itself).
std::string nameOfNode(engine::Node* node);

// A tip's mask, which dims the level beneath what the tip shows.
bool dimsTheLevel(engine::Node* node);

// The hand a tip moves about: it passes over numbers while the child looks.
bool isTipHand(engine::Node* node);

} // namespace playthrough
