#pragma once

// Which of the catalogue's levels a run plays: the level a replay names, or
// the levels of one type (any type when none is given, only those with tips
// when asked) from a place in the sequence on, as many as asked for.

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace playthrough {

struct LevelChoice {
    int from = 1;          // the first place in the sequence that may be played (1-based)
    int count = INT_MAX;   // how many levels to play, counted among those of the type
    std::string type;      // only levels of this type ("FIRE_WATER"); any when empty
    std::string replay;    // the code of the one level to replay; when set the rest is not looked at
    bool tipsOnly = false; // only the levels whose map names a tips file (counted among those)
};

// A level of the catalogue as the choice sees it.
struct ListedLevel {
    std::string code;
    std::string type;
    bool tips = false; // its map names a tips file
};

// The places (0-based) in `inSequence` of the levels chosen, in sequence order.
std::vector<size_t> chooseLevels(const std::vector<ListedLevel>& inSequence, const LevelChoice& choice);

} // namespace playthrough
