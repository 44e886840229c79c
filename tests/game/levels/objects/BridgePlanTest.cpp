// How a bridge gap's block is made from what the level offers: the fewest
// taps, cuts and joins (the play-through's plan); nothing it does not have;
// a moving triangle's split that both sides can be made for, a multiple of
// ten when that costs nothing more; and whether it can still be made at all
// (the level's check for a level that can no longer be won).

#include "game/levels/objects/BridgePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridgeplantest {

using bridgeplan::BridgeStock;
using bridgeplan::Fill;
using bridgeplan::FillTerm;
using bridgeplan::TrianglePlan;

BridgeStock stockOf(std::vector<int> loose, std::vector<int> factories, int joins, int slices, int maxBlock = 40) {
    BridgeStock stock;
    stock.loose = std::move(loose);
    stock.factories = std::move(factories);
    stock.joins = joins;
    stock.slices = slices;
    stock.maxBlock = maxBlock;
    return stock;
}

// A fill as text, its terms in order: "3" a free block of 3, "f10" a tap of
// the factory of 10, "15-13" a free 15 cut down to 13.
std::string textOf(const BridgeStock& stock, const Fill& fill) {
    std::string text;
    for (const FillTerm& term : fill.terms) {
        if (!text.empty()) text += "+";
        switch (term.kind) {
        case FillTerm::Kind::Loose: text += std::to_string(term.value); break;
        case FillTerm::Kind::Factory: text += "f" + std::to_string(term.value); break;
        case FillTerm::Kind::Cut:
            text += std::to_string(stock.loose[static_cast<size_t>(term.loose)]) + "-" + std::to_string(term.value);
            break;
        }
    }
    return text;
}

TEST(BridgePlan, AGapIsFilledWithTheFewestSteps) {
    const struct {
        BridgeStock stock;
        int value;
        const char* fill;
        int steps;
    } cases[] = {
        {stockOf({3}, {}, 0, 0), 3, "3", 0},
        {stockOf({4, 3}, {}, 1, 0), 7, "4+3", 1},
        {stockOf({10}, {}, 0, 1), 8, "10-8", 1},
        {stockOf({2, 9}, {}, 0, 1), 7, "9-7", 1},
        // A free block is taken before a factory's.
        {stockOf({5}, {10}, 2, 0), 25, "5+f10+f10", 4},
        {stockOf({}, {7}, 3, 0), 28, "f7+f7+f7+f7", 7},
        // A cut of one step beats two taps and a join.
        {stockOf({20}, {5}, 1, 1), 10, "20-10", 1},
        // A block longer than any join may make is laid as it is.
        {stockOf({105}, {}, 1, 0, 100), 105, "105", 0},
    };
    for (const auto& c : cases) {
        Fill fill;
        ASSERT_TRUE(bridgeplan::planFill(c.stock, c.value, {}, &fill)) << c.fill;
        EXPECT_EQ(textOf(c.stock, fill), c.fill);
        EXPECT_EQ(fill.steps, c.steps) << c.fill;
    }
}

TEST(BridgePlan, AGapTheStockCannotMakeHasNoFill) {
    const struct {
        BridgeStock stock;
        int value;
        const char* why;
    } cases[] = {
        {stockOf({3, 2}, {}, 0, 0), 5, "no glue to join"},
        {stockOf({6}, {}, 0, 0), 4, "no scissors to cut"},
        {stockOf({5, 5, 5}, {}, 1, 0), 15, "glue for one join only"},
        {stockOf({9, 8}, {}, 1, 0, 15), 17, "a join may not pass the largest block"},
        {stockOf({}, {4}, 5, 0), 10, "the factory's blocks add up to multiples of 4"},
        {stockOf({110}, {}, 0, 1), 100, "a big block is left whole"},
    };
    for (const auto& c : cases) {
        Fill fill;
        EXPECT_FALSE(bridgeplan::planFill(c.stock, c.value, {}, &fill)) << c.why;
    }
}

TEST(BridgePlan, BlocksTakenForOneSideAreNotUsedAgain) {
    const BridgeStock stock = stockOf({4, 4}, {}, 0, 0);
    Fill fill;
    ASSERT_TRUE(bridgeplan::planFill(stock, 4, {true, false}, &fill));
    ASSERT_EQ(fill.terms.size(), 1u);
    EXPECT_EQ(fill.terms[0].loose, 1);
    EXPECT_FALSE(bridgeplan::planFill(stock, 4, {true, true}, &fill));
}

TEST(BridgePlan, ATriangleIsSplitWhereBothSidesCanBeMadeAFriendlySplitFirst) {
    const struct {
        BridgeStock stock;
        int total;
        int current;
        int left;
        const char* leftFill;
        const char* rightFill;
        int steps;
    } cases[] = {
        // 9/9 at the start: one free 4 of two, glue for one join, tens from the factory.
        {stockOf({4, 4}, {10}, 1, 0), 18, 9, 8, "4+4", "f10", 2},
        {stockOf({6, 4}, {}, 0, 0), 10, 6, 6, "6", "4", 0},
        // Two splits make the same blocks; the one with a ten wins.
        {stockOf({5}, {10}, 0, 0), 15, 8, 10, "f10", "5", 1},
        // Equal in steps and both friendly: the nearer one.
        {stockOf({}, {10}, 0, 0), 20, 13, 10, "f10", "f10", 2},
    };
    for (const auto& c : cases) {
        TrianglePlan plan;
        ASSERT_TRUE(bridgeplan::planTriangle(c.stock, c.total, c.current, false, false, &plan)) << c.total;
        EXPECT_EQ(plan.left, c.left) << c.total;
        EXPECT_EQ(textOf(c.stock, plan.leftFill), c.leftFill) << c.total;
        EXPECT_EQ(textOf(c.stock, plan.rightFill), c.rightFill) << c.total;
        EXPECT_EQ(plan.steps, c.steps) << c.total;
    }
}

// A triangle locked where it stands (a tip locks a friendly split) keeps
// its split: both sides are planned there, even where another split would
// cost fewer steps, and a split the stock cannot fill has no plan.
TEST(BridgePlan, ALockedTriangleKeepsItsSplit) {
    TrianglePlan plan;
    // Free, 11 and 9 would fill 11/9 at once; locked at 10/10 it takes the factory's tens.
    ASSERT_TRUE(bridgeplan::planTriangle(stockOf({11, 9}, {10}, 0, 0), 20, 10, false, false, &plan, true));
    EXPECT_EQ(plan.left, 10);
    EXPECT_EQ(textOf(stockOf({11, 9}, {10}, 0, 0), plan.leftFill), "f10");
    EXPECT_EQ(textOf(stockOf({11, 9}, {10}, 0, 0), plan.rightFill), "f10");
    EXPECT_FALSE(bridgeplan::planTriangle(stockOf({11, 9}, {}, 0, 0), 20, 10, false, false, &plan, true));
    // Free to slide, the triangle goes where the loose blocks fit (the nearer
    // of 9/11 and 11/9, the first on a tie).
    ASSERT_TRUE(bridgeplan::planTriangle(stockOf({11, 9}, {}, 0, 0), 20, 10, false, false, &plan));
    EXPECT_EQ(plan.left, 9);
}

TEST(BridgePlan, AFilledSideKeepsTheSplit) {
    TrianglePlan plan;
    ASSERT_TRUE(bridgeplan::planTriangle(stockOf({7}, {}, 0, 0), 20, 13, true, false, &plan));
    EXPECT_EQ(plan.left, 13);
    EXPECT_TRUE(plan.leftFill.terms.empty());
    ASSERT_EQ(plan.rightFill.terms.size(), 1u);
    EXPECT_EQ(plan.rightFill.terms[0].value, 7);
    EXPECT_FALSE(bridgeplan::planTriangle(stockOf({6}, {}, 0, 0), 20, 13, true, false, &plan));
}


// Whether a gap can still be filled: every way is tried, so the level's
// check never ends a level that can still be won, and says no where
// nothing the child has can make it.
TEST(BridgePlan, WhetherAGapCanStillBeFilledTriesEveryWay) {
    const struct {
        BridgeStock stock;
        std::vector<int> values;
        bool made;
        const char* why;
    } cases[] = {
        {stockOf({5}, {10}, 2, 0, 25), {25}, true, "a free block and two taps, glue for both joins"},
        {stockOf({5}, {10}, 1, 0, 25), {25}, false, "glue for one join of the three blocks"},
        {stockOf({5}, {10}, 2, 0, 20), {25}, false, "a join may not pass the largest block"},
        {stockOf({10}, {}, 0, 1), {7}, true, "a free block cut down"},
        {stockOf({}, {10}, 0, 1), {7}, true, "a factory's block cut down"},
        {stockOf({}, {10}, 0, 0), {7}, false, "no scissors"},
        {stockOf({110}, {}, 0, 1), {100}, true, "a big block is cut too"},
        {stockOf({2, 3, 1}, {}, 1, 0), {6}, false, "two joins needed, glue for one"},
        {stockOf({2, 3, 1}, {}, 2, 0), {6}, true, "all three joined"},
        {stockOf({5, 1}, {}, 1, 0), {6}, true, "the gap's two blocks"},
        // Both sides of a split at once: what one takes the other cannot.
        {stockOf({10}, {}, 0, 1), {6, 4}, true, "one cut makes both sides"},
        {stockOf({6}, {}, 0, 0), {6, 6}, false, "one block for two sides"},
        {stockOf({4, 4}, {10}, 1, 0, 18), {10, 8}, true, "a tap for one side, the glue for the other"},
        {stockOf({14, 4}, {10}, 0, 0, 18), {10, 8}, false, "the glue is spent"},
        {stockOf({3}, {}, 0, 0), {0}, false, "a value of 0 is never made"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bridgeplan::canMakeAll(c.stock, c.values), c.made) << c.why;
    }
}

TEST(BridgePlan, ATriangleCanStillBeFilledAtAnySplitItCanReach) {
    const struct {
        BridgeStock stock;
        int total;
        int left;
        bool leftFilled;
        bool rightFilled;
        bool filled;
        const char* why;
    } cases[] = {
        // The first friendly split: no factory shown, no glue, a 6 and a 4.
        {stockOf({6, 4}, {}, 0, 0), 10, 6, false, false, true, "its two blocks, at its split"},
        {stockOf({3, 7}, {}, 0, 0), 10, 3, false, false, true, "its two blocks"},
        {stockOf({6, 4}, {}, 0, 0), 10, 5, false, false, true, "the triangle slides to 6/4"},
        {stockOf({6, 3}, {}, 0, 0), 10, 6, false, false, false, "no two blocks make 10"},
        // 18 split 9/9, a factory of 10, two free 4s and the glue joined into a 14.
        {stockOf({14, 4}, {10}, 0, 0, 18), 18, 9, false, false, true, "the triangle slides to 14/4"},
        {stockOf({14, 4}, {10}, 0, 0, 18), 18, 10, true, false, false, "the left 10 laid, 8 wanted, no glue"},
        {stockOf({4, 4}, {10}, 1, 0, 18), 18, 10, true, false, true, "the left 10 laid, the two 4s glued"},
        {stockOf({8}, {10}, 0, 0, 18), 18, 14, false, true, false, "the right 4 laid, 14 wanted"},
        {stockOf({}, {10}, 0, 0, 20), 20, 13, false, false, true, "two taps at 10/10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bridgeplan::canFillTriangle(c.stock, c.total, c.left, c.leftFilled, c.rightFilled), c.filled)
            << c.why;
    }
}

} // namespace bridgeplantest
