// How the play-through makes a bridge gap's block from what the level
// offers: the fewest taps, cuts and joins; nothing it does not have; a
// moving triangle's split that both sides can be made for, a multiple of
// ten when that costs nothing more.

#include "app/playthrough/BridgePlan.h"

#include <gtest/gtest.h>

#include <string>

namespace bridgeplantest {

using playthrough::BridgeStock;
using playthrough::Fill;
using playthrough::FillTerm;
using playthrough::TrianglePlan;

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
        ASSERT_TRUE(playthrough::planFill(c.stock, c.value, {}, &fill)) << c.fill;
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
        EXPECT_FALSE(playthrough::planFill(c.stock, c.value, {}, &fill)) << c.why;
    }
}

TEST(BridgePlan, BlocksTakenForOneSideAreNotUsedAgain) {
    const BridgeStock stock = stockOf({4, 4}, {}, 0, 0);
    Fill fill;
    ASSERT_TRUE(playthrough::planFill(stock, 4, {true, false}, &fill));
    ASSERT_EQ(fill.terms.size(), 1u);
    EXPECT_EQ(fill.terms[0].loose, 1);
    EXPECT_FALSE(playthrough::planFill(stock, 4, {true, true}, &fill));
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
        ASSERT_TRUE(playthrough::planTriangle(c.stock, c.total, c.current, false, false, &plan)) << c.total;
        EXPECT_EQ(plan.left, c.left) << c.total;
        EXPECT_EQ(textOf(c.stock, plan.leftFill), c.leftFill) << c.total;
        EXPECT_EQ(textOf(c.stock, plan.rightFill), c.rightFill) << c.total;
        EXPECT_EQ(plan.steps, c.steps) << c.total;
    }
}

TEST(BridgePlan, AFilledSideKeepsTheSplit) {
    TrianglePlan plan;
    ASSERT_TRUE(playthrough::planTriangle(stockOf({7}, {}, 0, 0), 20, 13, true, false, &plan));
    EXPECT_EQ(plan.left, 13);
    EXPECT_TRUE(plan.leftFill.terms.empty());
    ASSERT_EQ(plan.rightFill.terms.size(), 1u);
    EXPECT_EQ(plan.rightFill.terms[0].value, 7);
    EXPECT_FALSE(playthrough::planTriangle(stockOf({6}, {}, 0, 0), 20, 13, true, false, &plan));
}

} // namespace bridgeplantest
