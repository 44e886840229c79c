#pragma once

// Depends on nothing: values only.
//
// How a child makes the blocks a bridge gap needs out of what the level
// offers: the free blocks within reach, the factories' block sizes, the glue
// and the scissors left. Two questions are asked of it:
//   - whether the gap can still be filled at all (canMakeAll,
//     canFillTriangle): every way is tried, and where the model is unsure it
//     answers yes. The level's check for a level that can no longer be won
//     (the level kinds, through Connector::canBeCompletedWith) ends a level
//     only on its no, so it must never say no to a level that can be won.
//   - the cheapest way to fill it (planFill, planTriangle): the fewest taps,
//     cuts and joins. The play-through tool plans each move with it from
//     what it reads off the live level.
// It sits with the connector base, the lowest row that asks it.

#include <vector>

namespace bridgeplan {

// What the level offers for bridges now.
struct BridgeStock {
    std::vector<int> loose;     // the free blocks' values, in the caller's order
    std::vector<int> factories; // the sizes of the factories that can still deliver
    int joins = 0;
    int slices = 0;
    int maxBlock = 0;           // the largest block a join may make
};

// One block that goes into a fill.
struct FillTerm {
    enum class Kind {
        Loose,   // a free block as it is
        Factory, // a block tapped from the factory of that size
        Cut,     // a block cut down to `value` (its other piece stays free)
    };
    Kind kind = Kind::Loose;
    int loose = -1; // the free block (index into BridgeStock::loose), Loose and Cut; -1 for a factory's
    int value = 0;  // the value the term gives
    int from = 0;   // a cut: the value of the block it is cut from
};

// The blocks that, joined, make one gap's block; steps as the board counts
// them (a tap, a cut and a join are a step each).
struct Fill {
    std::vector<FillTerm> terms;
    int steps = 0;
};

// --- can it still be done? ------------------------------------------------

// Whether the stock can make one block of each value, all of them at once
// (the two sides of a split). Tries every way: free blocks used once each,
// factory blocks as many as wanted, cuts of free or factory blocks of any
// size, as many joins as there is glue for (a joined block no larger than
// maxBlock). A value of 0 or less is never made.
bool canMakeAll(const BridgeStock& stock, const std::vector<int>& values);

// Whether a moving triangle's gap of `total`, split at `left`, can still be
// filled: with neither side filled, at some split the triangle can reach (1
// to total - 1) both sides of which can be made at once; with one side
// filled, the other at the split it is locked at.
bool canFillTriangle(const BridgeStock& stock, int total, int left, bool leftFilled, bool rightFilled);

// --- the cheapest way -----------------------------------------------------

// The cheapest fill of `value` from the stock, leaving out the free blocks
// marked in `taken`; false when the stock cannot make it. Cuts only free
// blocks of 100 or less (a big block is cut in its row of ones: the player
// leaves it whole).
bool planFill(const BridgeStock& stock, int value, const std::vector<bool>& taken, Fill* fill);

// A moving triangle's split and the fills of both sides.
struct TrianglePlan {
    int left = 0;
    Fill leftFill;
    Fill rightFill;
    int steps = 0;
};

// The split of `total` the child aims at: the fewest steps for both sides
// together, a multiple of ten on one side when one can be had at that cost,
// then the one nearest to `currentLeft`. Sides already filled keep their
// value (`leftFilled`, `rightFilled`), and then the split stays; so does a
// split the triangle is locked at (`splitFixed`). False when no split can
// be filled.
bool planTriangle(const BridgeStock& stock, int total, int currentLeft, bool leftFilled, bool rightFilled,
                  TrianglePlan* plan, bool splitFixed = false);

} // namespace bridgeplan
