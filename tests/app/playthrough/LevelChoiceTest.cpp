// Which levels a play-through run plays: --from is a place in the sequence,
// --count counts the levels played (those of the --type when one is given,
// those with tips when only they are asked for), and --replay names one
// level by its code whatever else is asked.

#include "app/playthrough/LevelChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace levelchoicetest {

using playthrough::LevelChoice;

// Two bridges, a balance and the first fire before the second fire, as the
// catalogue runs; the first of each kind opens with tips.
const std::vector<playthrough::ListedLevel> kSequence = {{"B1", "BRIDGE", true},      {"B2", "BRIDGE"},
                                                         {"W1", "BALANCING", true},   {"F1", "FIRE_WATER", true},
                                                         {"B3", "BRIDGE"},            {"F2", "FIRE_WATER"}};

LevelChoice choice(int from, int count, const std::string& type, const std::string& replay = "", bool tips = false) {
    LevelChoice c;
    c.from = from;
    c.count = count;
    c.type = type;
    c.replay = replay;
    c.tipsOnly = tips;
    return c;
}

TEST(LevelChoiceTest, CountsTheLevelsPlayedFromTheGivenPlaceAfterTheTypeIsApplied) {
    struct Case {
        const char* what;
        LevelChoice choice;
        std::vector<size_t> places;
    } cases[] = {
        {"everything", LevelChoice(), {0, 1, 2, 3, 4, 5}},
        {"a run of places", choice(2, 3, ""), {1, 2, 3}},
        {"the first two fires, later than the count", choice(1, 2, "FIRE_WATER"), {3, 5}},
        {"one fire from the first's place on", choice(4, 1, "FIRE_WATER"), {3}},
        {"fires after the first", choice(5, 2, "FIRE_WATER"), {5}},
        {"bridges from the second on", choice(2, 2, "BRIDGE"), {1, 4}},
        {"a count past the end", choice(3, 100, "BRIDGE"), {4}},
        {"no level of the type", choice(1, 2, "LOCK"), {}},
        {"a start past the end", choice(7, 1, ""), {}},
        {"a replay, whatever else", choice(5, 1, "BRIDGE", "W1"), {2}},
        {"a replay of no level", choice(1, 1, "", "Z9"), {}},
        {"the levels with tips", choice(1, 100, "", "", true), {0, 2, 3}},
        {"two with tips from the second place on", choice(2, 2, "", "", true), {2, 3}},
        {"the bridges with tips", choice(1, 100, "BRIDGE", "", true), {0}},
        {"a replay of a level without tips", choice(1, 100, "", "B2", true), {1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(playthrough::chooseLevels(kSequence, c.choice), c.places) << c.what;
    }
}

} // namespace levelchoicetest
