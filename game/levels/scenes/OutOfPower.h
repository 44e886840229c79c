#pragma once

// Depends on nothing: values only. The level kinds (LevelKinds.cpp) read
// them off the live level; bridge gaps are answered by the gaps themselves
// (Connector::canBeCompletedWith, with objects/BridgePlan.h).
//
// Whether what the child still has can finish the fires ahead and the beam
// balance. The level kinds' check every two seconds ends a level on a no, so
// each answer errs towards yes: a level that can still be won is never
// ended, and one that cannot is ended within a few seconds.

#include <vector>

// A fire still to be put out, in the order the player meets them.
struct FireAhead {
    int intensity = 0; // what still burns (a row under a shield: the sum of its fires)
    bool goingOut = false; // a rest of 1 to 4 left by a throw: it goes out by itself a second later
};

// The water the child can still bring to the fires.
struct WaterStock {
    int water = 0;    // left in the dispenser; below 0: no dispenser counts it
    int unit = 0;     // what one pump gives (0: no pump)
    int atNozzle = 0; // the ball hanging at the nozzle, not yet thrown
    int flying = 0;   // water thrown and still on its way
    int throws = 0;   // the balloon power-ups: throws left (a pump also needs one left)
};

enum class FireVerdict {
    CanBePutOut,
    NotEnoughWater, // the water left cannot put out every fire ahead
    NoThrowsLeft,   // the water is there, the throws to bring it are not
};

// Whether the fires ahead can all still be put out, one after another. A
// fire of I > 4 takes I - 4 of water (the rest goes out by itself), one of
// 1 to 4 any water at all; a throw carries what was pumped into one ball,
// in whole pumps (only the dispenser's last pump gives less), and a row
// under a shield lets through only a ball that big, so each fire takes at
// least one throw of its own. Water on its way counts for the first fire,
// the ball at the nozzle too.
FireVerdict firesCanBePutOut(const std::vector<FireAhead>& fires, const WaterStock& stock);

// A chain of a beam balance, as the check sees it.
struct BalanceChain {
    float lever = 0.0f; // its lever arm (-1 at the left end, +1 at the right end)
    int side = 0;       // -1 left of the beam's middle, +1 right of it, 0 on it (it turns nothing)
    int fixed = 0;      // the sum of what hangs on it for good (frozen)
    int room = 0;       // how many more objects it takes
};

// Whether the objects the child can hang (`weights`: the free ones within
// reach and those hung that can be lifted off again) can be hung on the
// chains so that the beam balances: its left and right torques cancel and
// the right one is not 0. Past 14 objects it answers yes without trying.
bool beamCanBalance(const std::vector<BalanceChain>& chains, const std::vector<int>& weights);
