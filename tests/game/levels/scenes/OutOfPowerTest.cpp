// Whether the fires ahead can still be put out and a beam still balanced
// with what the child has: the decisions of the level's check for a level
// that can no longer be won, on values.

#include "game/levels/scenes/OutOfPower.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one row's water supply. The two defaults let a row leave out water already drawn, so most
// rows state just what the dispenser holds, the size of a pump and the throws left.
WaterStock waterOf(int water, int unit, int throws, int atNozzle = 0, int flying = 0) {
    WaterStock stock;
    // A negative amount means that the water isn't counted: the row with -1 expects a fire of ten
    // to go out with two throws.
    stock.water = water;
    // The most one pump draws; the last pump gives what remains, so 6 with a unit of 5 comes out
    // as 5 and then 1.
    stock.unit = unit;
    stock.throws = throws;
    // Water here needs no throw from the count: 15 at the nozzle with 0 throws still puts out a
    // fire of ten.
    stock.atNozzle = atNozzle;
    stock.flying = flying;
    return stock;
}

// Turns a verdict into words, so that a failed row prints a readable phrase on both sides instead
// of an enum's raw value.
std::string textOf(FireVerdict verdict) {
    switch (verdict) {
    case FireVerdict::CanBePutOut: return "can be put out";
    case FireVerdict::NotEnoughWater: return "not enough water";
    case FireVerdict::NoThrowsLeft: return "no throws left";
    }
    return "?";
}

TEST(OutOfPower, FiresAheadArePutOutWithTheWaterAndThrowsLeftOrTheLevelSaysWhichIsShort) {
    // Ten needs 6 units, not 10, because a rest below 5 goes out by itself: 10 - 6 leaves 4, while
    // 10 - 5 leaves 5 still burning. The false flag marks a fire that doesn't go out unaided; with
    // true, a fire of 3 needs no water at all.
    const FireAhead ten{10, false};
    const FireAhead five{5, false};
    const struct {
        std::vector<FireAhead> fires;
        WaterStock stock;
        FireVerdict verdict;
        const char* why;
    } cases[] = {
        {{ten}, waterOf(15, 5, 2), FireVerdict::CanBePutOut, "two pumps of five, a rest of 0"},
        {{ten}, waterOf(5, 5, 2), FireVerdict::NotEnoughWater, "5 leaves 5 burning"},
        {{ten}, waterOf(6, 5, 2), FireVerdict::CanBePutOut, "the dispenser's last pump gives 1: 4 go out by themselves"},
        {{ten}, waterOf(15, 5, 0), FireVerdict::NoThrowsLeft, "no throw to pump or throw with"},
        {{ten}, waterOf(0, 5, 1, 15), FireVerdict::CanBePutOut, "the spent dispenser's water hangs at the nozzle"},
        {{ten}, waterOf(0, 5, 0, 15), FireVerdict::CanBePutOut, "the nozzle throws what hangs there"},
        {{ten}, waterOf(0, 5, 1, 5), FireVerdict::NotEnoughWater, "the ball at the nozzle is too small"},
        {{ten}, waterOf(0, 5, 0, 0, 10), FireVerdict::CanBePutOut, "water on its way"},
        {{FireAhead{3, true}}, waterOf(0, 5, 0), FireVerdict::CanBePutOut, "a rest of 3 goes out by itself"},
        {{FireAhead{3, false}}, waterOf(1, 5, 1), FireVerdict::CanBePutOut, "a fire of 3 takes any water"},
        {{FireAhead{15, false}}, waterOf(10, 5, 4), FireVerdict::NotEnoughWater, "a row of 15 takes a ball of 11"},
        // The water is shared: whole pumps for the first fire, the rest for the next.
        {{ten, five}, waterOf(10, 5, 3), FireVerdict::NotEnoughWater, "the first fire takes both pumps"},
        {{ten, five}, waterOf(11, 5, 3), FireVerdict::CanBePutOut, "a last pump of 1 for the second"},
        {{ten, five}, waterOf(20, 5, 1), FireVerdict::NoThrowsLeft, "one throw for two fires"},
        {{ten}, waterOf(10, 0, 2), FireVerdict::NotEnoughWater, "no pump"},
        {{ten}, waterOf(-1, 5, 2), FireVerdict::CanBePutOut, "no dispenser counts the water"},
        {{}, waterOf(0, 5, 0), FireVerdict::CanBePutOut, "no fire left"},
    };
    for (const auto& c : cases) {
        // A failed row doesn't stop the loop, and its reason is what tells it from the others in
        // the output.
        EXPECT_EQ(textOf(firesCanBePutOut(c.fires, c.stock)), textOf(c.verdict)) << c.why;
    }
}

BalanceChain chainOf(int side, int fixed, int room = 4, float lever = 0.0f) {
    BalanceChain chain;
    chain.side = side;
    // A lever of 0 stands for "not given" and becomes the side itself, -1, 0 or 1. An explicit
    // lever carries its own sign: -0.5 with 4 hung gives -2, which evens out 2 on the right at
    // lever 1.
    chain.lever = lever != 0.0f ? lever : static_cast<float>(side);
    chain.fixed = fixed;
    chain.room = room;
    return chain;
}

TEST(OutOfPower, ABeamBalancesWhenWhatCanBeHungEvensItsSides) {
    const struct {
        std::vector<BalanceChain> chains;
        std::vector<int> weights;
        // True can also mean undecided. Fifteen weights of 7 can't close the gap between 3 and 1,
        // as no multiple of 7 is 2, yet that row expects true because there are too many
        // combinations to try.
        bool balances;
        const char* why;
    } cases[] = {
        {{chainOf(-1, 3), chainOf(1, 1)}, {2}, true, "the 2 on the right"},
        {{chainOf(-1, 3), chainOf(1, 1)}, {}, false, "nothing left to hang"},
        {{chainOf(-1, 3), chainOf(1, 1)}, {4, 5}, false, "no way of hanging a 4 and a 5 makes 2"},
        // A weight hung on the wrong side is lifted off again: it counts as free.
        {{chainOf(-1, 3), chainOf(1, 1)}, {2, 1}, true, "the 2 back on the right"},
        // A frozen one stays where it hangs.
        {{chainOf(-1, 5), chainOf(1, 1)}, {}, false, "frozen on the wrong side"},
        {{chainOf(-1, 8), chainOf(1, 10)}, {-2}, true, "a balloon lifts the right"},
        {{chainOf(-1, 3), chainOf(1, 1, 0)}, {2}, false, "the right chain is full"},
        {{chainOf(-1, 0), chainOf(1, 0)}, {}, false, "empty chains never balance"},
        {{chainOf(-1, 4, 4, -0.5f), chainOf(1, 2)}, {}, true, "a shorter lever"},
        {{chainOf(0, 5), chainOf(-1, 2), chainOf(1, 2)}, {}, true, "a chain at the middle turns nothing"},
        {{chainOf(-1, 3), chainOf(1, 1)}, std::vector<int>(15, 7), true, "too many to try: not ended on a guess"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(beamCanBalance(c.chains, c.weights), c.balances) << c.why;
    }
}

} // namespace
