#pragma once

// Depends on: LevelCatalog.h. What the catalogue's two halves share about a
// row's texts: the table's reading and checks (LevelCatalog.cpp) and the
// layout, sight check and map of each level (LevelLayout.cpp).

#include "tools/levels/LevelCatalog.h"

#include <array>
#include <string>
#include <vector>

namespace levelcatalog {

// A balance's beam, in tiles: narrow, so that a swing of its ends stays
// short; wider where the sums written under it need the room (see
// beamSteps) or where a lock screen shows it.
constexpr int kBeamWidth = 3;
constexpr int kLockBeamWidth = 6;
// Wider, swung full, its lower end's pan of two weights leaves a phone's
// window; the sums of longer numbers then crowd each other.
constexpr int kWidestBeam = 6;

// A gap kind whose pieces are fires.
bool isFireType(const std::string& ctype);
// The value of an object text ("b7" 7, "#4" 4, "-1" -1); false when none.
bool objectValue(const std::string& text, int* value);
// An object text of a block ("b7"), of a frozen object ("#4").
bool isBlockText(const std::string& text);
bool isFrozenText(const std::string& text);
// The width in tiles an object lies on the ground.
int objectWidth(const std::string& text);
// A refusal naming the row's line and code.
std::string fail(const Row& row, const std::string& why);
// The weights on a beam's two sides after each step of a solution.
std::vector<std::array<std::vector<int>, 2>> beamSteps(const Gap& gap, const std::string& solution);
// A pan's sum as written under it.
std::string sumText(const std::vector<int>& values);

} // namespace levelcatalog
