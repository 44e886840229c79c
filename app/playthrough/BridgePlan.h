#pragma once

// How a child makes the blocks a bridge gap needs out of what the level
// offers: the free blocks in sight, the factories' block sizes, the glue and
// the scissors left. Works on values only, so that the player can plan from
// what it reads off the live level and then make the first move with the
// finger; after each move the plan is made anew from the level as it then is.

#include <vector>

namespace playthrough {

// What the level offers for bridges now.
struct BridgeStock {
    std::vector<int> loose;     // the free blocks' values, in the player's order
    std::vector<int> factories; // the block factories' sizes
    int joins = 0;
    int slices = 0;
    int maxBlock = 0;           // the largest block a join may make
};

// One block that goes into a fill.
struct FillTerm {
    enum class Kind {
        Loose,   // a free block as it is
        Factory, // a block tapped from the factory of that size
        Cut,     // a free block cut down to `value` (its other piece stays free)
    };
    Kind kind = Kind::Loose;
    int loose = -1; // the free block (index into BridgeStock::loose), Loose and Cut
    int value = 0;  // the value the term gives
};

// The blocks that, joined, make one gap's block; steps as the board counts
// them (a tap, a cut and a join are a step each).
struct Fill {
    std::vector<FillTerm> terms;
    int steps = 0;
};

// The cheapest fill of `value` from the stock, leaving out the free blocks
// marked in `taken`; false when the stock cannot make it.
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
// value (`leftFilled`, `rightFilled`), and then the split stays. False when
// no split can be filled.
bool planTriangle(const BridgeStock& stock, int total, int currentLeft, bool leftFilled, bool rightFilled,
                  TrianglePlan* plan);

} // namespace playthrough
