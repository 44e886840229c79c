// Where each level's pieces stand in its map (layoutOf), the checks that
// they start clear of the player and stand in sight on every device
// (objectsClearOfStart, piecesInSight), and the map written from the layout
// (buildMap). The table's reading and its checks are in LevelCatalog.cpp.

#include "tools/levels/CatalogObjects.h"
#include "tools/levels/LevelCatalog.h"
#include "tools/levels/LevelSight.h"

#include "game/levels/board/LevelLimits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <utility>

namespace levelcatalog {

using tilemapwriter::Map;
using tilemapwriter::Object;
using tilemapwriter::ObjectGroup;
using tilemapwriter::placedObject;

std::string mapFileName(const Row& row) {
    std::string name = row.code;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return name + ".tmx";
}

int solutionSplit(const std::string& solution) {
    const size_t slash = solution.find('/');
    if (slash == std::string::npos) return 0;
    int sum = 0;
    std::stringstream terms(solution.substr(0, slash));
    for (std::string term; std::getline(terms, term, '+');) {
        if (!term.empty() && term[0] == 'f') term = term.substr(1);
        const size_t cut = term.find('-', 1);
        const int whole = std::atoi(term.substr(0, cut).c_str());
        sum += cut == std::string::npos ? whole : whole - std::atoi(term.substr(cut + 1).c_str());
    }
    return sum;
}

namespace {

using levelsight::Box;

// The ground's row by kind (see Layout): a bridge's leaves two rows of
// earth, so that a row of blocks floats over a gap below the controls even
// in a phone's window, 9.6 tiles high; a fire level's stands five tiles
// up, the player above the pump and a fire's bat, which hangs under its
// logs, above the launch button.
constexpr int kBridgeGroundRow = 10;
constexpr int kFireGroundRow = 7;
// A balancing level's ground stands high enough for the pans to hang in
// its ravine, the beam at full swing. Past the beam it steps down, where
// it must, to as high as a phone's window holds the finish sign above it.
constexpr int kHighestBalanceGround = 7;
constexpr int kLowestBalanceGround = 6;
constexpr int kHighestFinishGround = 6;
// Where the first gap's left post stands, and how far before it the player
// starts: close enough to stop there at once, the view unmoved.
constexpr int kBridgeFirstGap = 5;
constexpr double kBridgeStartBefore = 2.75;
// A fire level's player starts clear of the water tank and above the pump,
// close enough to the first fire to stop there at once; the fire's bat
// stays clear of the pump.
constexpr int kFireFirstGap = 6;
constexpr double kFireStartBefore = 2.8;
// A balancing level's player starts close enough to the beam to stop at
// once, whichever way the beam has turned, and far enough for the raised
// end of the beam to stay clear of it; its head clear of the pause button.
constexpr int kBeamFirstGap = 5;
constexpr double kBeamStartBefore = 2.8;
constexpr int kBeamPastIcons = 2;
// Blocks float in a row over their gap, the foot of their logs this far
// above the ground (over the gap's bat), this far apart.
constexpr double kBlocksAboveGround = 2.4;
constexpr double kBlockSpacing = 0.2;
// A row of blocks above another stands this much higher: the logs above
// clear the numbers of the bats below.
constexpr double kBlockTierLift = 2.6;
// A drag tip's hand hangs below its fingertip: carrying a block down into
// the gap from this far right of the gap's middle or more, it passes beside
// the number the gap's bat shows.
constexpr double kBesideTheNumber = 3.4;
// The first block's bat reaches back to this far before the gap's left
// post, clear of the player stopped there.
constexpr double kBlocksBeforeGap = 0.6;
// The resting floor's top: a tenth of the map's height. Loose weights lie
// on it, two tiles apart, right of the beam.
constexpr double kFloorTop = kMapRows / 10.0;
constexpr double kWeightSpacing = 2.0;
// The room kept between a piece and the window's edge.
constexpr double kEdgeRoom = 0.25;

// The player's middle over a start object whose left edge is at `start` pixels.
double playerMiddle(int start) { return start / static_cast<double>(kTile) + 1.0; }

bool sways(const Gap& gap) {
    return gap.ctype == "HORIZONTAL_MOVING_FIRE" || gap.ctype == "HORIZONTAL_ADDITION_MOVING_FIRE";
}

// How far a swaying fire swings either way: a quarter of its gap.
double swing(const Gap& gap) { return sways(gap) ? gap.widthTiles / 4.0 : 0.0; }

int fireParts(const Gap& gap) {
    size_t parts = 1;
    for (const auto& fire : gap.fires) parts = std::max(parts, fire.size());
    return static_cast<int>(parts);
}

// How far a gap's pieces reach back before its left post: a later gap's
// lie beyond every window while the player stands at the gap before.
double groupReach(const Row& row, size_t i) {
    const Gap& gap = row.gaps[i];
    double left = row.inputs[i].empty() ? 0.0 : -kBlocksBeforeGap;
    if (gap.ctype == "SIMPLE") left = std::min(left, levelsight::simpleGapAt(0, 0, gap.widthTiles).left);
    if (gap.ctype == "MOVING_TRIANGLE") left = std::min(left, levelsight::triangleGapAt(0, 0, gap.widthTiles, 1).left);
    if (isFireType(gap.ctype)) left = std::min(left, levelsight::fireAt(0, 0, gap.widthTiles, fireParts(gap), sways(gap)).left);
    return -left;
}

// The blocks of a gap in a row over it, the first of the row's texts (the
// block a drag tip carries into the gap) at the row's right end: three
// tiles and more past the gap's middle where the window reaches that far,
// so that the hand carrying it down into the gap passes beside the gap's
// number, not over it. `left` and `reach` are how far left and right every
// window reaches where the player stops (and the row's left end stays this
// side of the player's feet). What that row cannot hold goes into a row
// above it, as far up as a pad's window has room under its controls.
struct PlacedBlock {
    double middle = 0;
    int tier = 0;
};

std::vector<PlacedBlock> blockRows(const std::vector<std::string>& texts, double leftPost, int gapWidth,
                                   double left, double reach) {
    std::vector<Box> boxes;
    std::vector<PlacedBlock> placed;
    std::vector<double> used;
    for (const std::string& text : texts) {
        boxes.push_back(levelsight::blockAt(0, 0, objectWidth(text)));
        // The first tier with room for it (a block too long for any stays in the first).
        PlacedBlock block;
        while (block.tier < static_cast<int>(used.size()) &&
               used[block.tier] + kBlockSpacing + boxes.back().width() > reach - left) {
            ++block.tier;
        }
        if (block.tier == static_cast<int>(used.size())) used.push_back(-kBlockSpacing);
        used[block.tier] += kBlockSpacing + boxes.back().width();
        placed.push_back(block);
    }
    if (boxes.empty()) return placed;
    // The first row ends at its right end; the rows above start at its left.
    const double wanted = leftPost + gapWidth / 2.0 + kBesideTheNumber + boxes.front().right;
    std::vector<double> edges(used.size(), left);
    edges[0] = std::max(left + used[0], std::min(wanted, reach));
    for (size_t k = 0; k < placed.size(); ++k) {
        double& edge = edges[placed[k].tier];
        if (placed[k].tier == 0) {
            placed[k].middle = edge - boxes[k].right;
            edge -= boxes[k].width() + kBlockSpacing;
        } else {
            placed[k].middle = edge - boxes[k].left;
            edge += boxes[k].width() + kBlockSpacing;
        }
    }
    return placed;
}

// What hangs under each end of a beam at that step of its solution (0 the
// start, -1 balanced): its weights, not balloons, and the sum written for it.
std::pair<levelsight::Pan, levelsight::Pan> pansAt(const Gap& gap, const std::string& solution, int step) {
    const std::vector<std::array<std::vector<int>, 2>> steps = beamSteps(gap, solution);
    const auto& sides = step < 0 ? steps.back() : steps[static_cast<size_t>(step)];
    const auto pan = [](const std::vector<int>& values) {
        return levelsight::Pan{static_cast<int>(std::count_if(values.begin(), values.end(), [](int v) { return v > 0; })),
                               sumText(values)};
    };
    return {pan(sides[0]), pan(sides[1])};
}

// The ground a balance of that width needs for its deepest chain to hang
// in the window: at the start, the beam swung either way; once balanced,
// the beam level.
int neededBalanceGround(const Row& row, const Gap& gap, int width) {
    const std::string solution = row.solution.empty() ? "" : row.solution[0];
    const auto [startLeft, startRight] = pansAt(gap, solution, 0);
    const auto [solvedLeft, solvedRight] = pansAt(gap, solution, -1);
    const int atStart = std::max(startLeft.weights, startRight.weights);
    const int solved = std::max(solvedLeft.weights, solvedRight.weights);
    const double swing = width / 2.0 * std::sin(levelsight::kBeamSwing * 3.14159265358979 / 180.0);
    const double depth = std::max(levelsight::hangingDepth(atStart) + swing, levelsight::hangingDepth(solved));
    return static_cast<int>(std::ceil(depth + kEdgeRoom - levelsight::kBeamAboveGround));
}

int balanceGround(const Row& row, const Gap& gap) {
    return std::clamp(neededBalanceGround(row, gap, gap.widthTiles), kLowestBalanceGround, kHighestBalanceGround);
}

// The player's touch area at the start, in map pixels from the left.
int startReachLeft(const Layout& layout) { return layout.start - kTouchMargin; }
int startReachRight(const Row& row, const Layout& layout) {
    const int width = row.kind == Kind::FireWater ? kFireWaterPlayerWidth : kPlayerWidth;
    return layout.start + width + kTouchMargin;
}

} // namespace

bool objectsClearOfStart(const Row& row, const Layout& layout, std::string* error) {
    // The area reaches a thirtieth of a phone's window (9.6 tiles high)
    // below the player's feet; an object wholly below that is clear of it.
    const int areaBottom = layout.ground() * kTile - static_cast<int>(std::ceil(9.6 / 30.0 * kTile));
    for (size_t i = 0; i < layout.inputAt.size() && i < row.inputs.size(); ++i) {
        for (size_t k = 0; k < layout.inputAt[i].size() && k < row.inputs[i].size(); ++k) {
            const int half = objectWidth(row.inputs[i][k]) * kTile / 2;
            const int centre = layout.inputAt[i][k];
            const int top = i < layout.inputHeight.size() && k < layout.inputHeight[i].size()
                                ? layout.inputHeight[i][k] + (isBlockText(row.inputs[i][k]) ? kTile : 3 * kTile / 2) / 2
                                : 1 << 20;
            if (top < areaBottom) continue;
            if (centre + half > startReachLeft(layout) && centre - half < startReachRight(row, layout)) {
                *error = fail(row, "the loose object \"" + row.inputs[i][k] +
                                       "\" stands within the player's touch area at the start, where a grab "
                                       "on it goes to the player");
                return false;
            }
        }
    }
    return true;
}

std::vector<Stop> stopsOf(const Row& row, const Layout& layout) {
    std::vector<Stop> stops;
    const double start = playerMiddle(layout.start);
    for (size_t i = 0; i < layout.gapFrom.size(); ++i) {
        // A swaying fire stops the player as it swings nearest.
        const double stopAt = layout.gapFrom[i] - swing(row.gaps[i]) -
                              (row.kind == Kind::Balancing ? kBeamStartBefore : levelsight::kStopDistance);
        // Short of where it would stop, the player stands still; the view
        // moves only with a player walking beyond a fifth of the window.
        if (i == 0 && stopAt <= start) {
            stops.push_back({start, false});
        } else {
            stops.push_back({stopAt, i > 0 || stopAt > levelsight::narrowestWidth() / 5});
        }
    }
    return stops;
}

double viewLeftAt(const Row& row, const Layout& layout, size_t gap, double screenWidth, double mapWidth) {
    levelsight::Screen screen;
    screen.width = screenWidth;
    const std::vector<Stop> stops = stopsOf(row, layout);
    double left = 0.0;
    for (size_t k = 0; k <= gap && k < stops.size(); ++k) {
        // Never back: the walk moves the view on only past where it was.
        if (stops[k].walked) left = std::max(left, levelsight::walkViewLeft(screen, stops[k].player, mapWidth));
        left = levelsight::viewLeftAtGap(screen, left, layout.gapFrom[k], layout.gapFrom[k] + row.gaps[k].widthTiles,
                                         mapWidth);
    }
    return left;
}

namespace {

// Before the map has a width: one no view reaches.
constexpr double kNoMapEnd = 1e9;

// The windows of every screen where the player stands at gap `i`: the
// furthest any reaches right, and what all of them show.
double widestRight(const Row& row, const Layout& layout, size_t i) {
    double edge = 0;
    for (const levelsight::Screen& screen : levelsight::screens()) {
        edge = std::max(edge, viewLeftAt(row, layout, i, screen.width, kNoMapEnd) + screen.width);
    }
    return edge;
}

Box sharedView(const Row& row, const Layout& layout, size_t i) {
    Box shared{-1e9, 0, 1e9, 1e9};
    for (const levelsight::Screen& screen : levelsight::screens()) {
        const double left = viewLeftAt(row, layout, i, screen.width, kNoMapEnd);
        shared.left = std::max(shared.left, left);
        shared.right = std::min(shared.right, left + screen.width);
        shared.top = std::min(shared.top, screen.height);
    }
    return shared;
}

} // namespace

Layout layoutOf(const Row& row) {
    Layout layout;
    std::vector<Stop> stops;
    if (row.kind == Kind::Bridge) {
        layout.groundRow = kBridgeGroundRow;
        layout.finishGroundRow = kBridgeGroundRow;
        layout.start = static_cast<int>(std::lround((kBridgeFirstGap - kBridgeStartBefore - 1.0) * kTile));
    } else if (row.kind == Kind::FireWater) {
        layout.groundRow = kFireGroundRow;
        layout.finishGroundRow = kFireGroundRow;
        const Gap& first = row.gaps.front();
        layout.start = static_cast<int>(std::lround((kFireFirstGap + std::ceil(swing(first)) - swing(first) -
                                                     kFireStartBefore - 1.0) * kTile));
    } else {
        layout.groundRow = kMapRows - balanceGround(row, row.gaps.front());
        layout.finishGroundRow = std::max(layout.groundRow, kMapRows - kHighestFinishGround);
        // Nothing the panel counts acts here (balloon power throws water
        // in a fire level): its icons would only stand over the beam's
        // swing and the finish sign.
        layout.powerUpPanelHidden = row.slice == 0 && row.join == 0 && row.pickups.empty();
    }
    const int ground = layout.ground();
    int from = row.kind == Kind::Bridge      ? kBridgeFirstGap
               : row.kind == Kind::FireWater ? kFireFirstGap + static_cast<int>(std::ceil(swing(row.gaps.front())))
                                             : kBeamFirstGap;
    // Under the power-up icons, a beam's raised end would reach them: it
    // stands between them.
    if (row.kind == Kind::Balancing && !layout.powerUpPanelHidden) from += kBeamPastIcons;
    if (row.kind == Kind::Balancing) layout.start = static_cast<int>(std::lround((from - kBeamStartBefore - 1.0) * kTile));
    for (size_t i = 0; i < row.gaps.size(); ++i) {
        const Gap& gap = row.gaps[i];
        if (i > 0) {
            // Beyond every window while the player stands at the gap before.
            const int after = layout.gapFrom.back() + row.gaps[i - 1].widthTiles + 4 +
                              (i - 1 < row.pickups.size() ? 2 : 0);
            from = std::max(after, static_cast<int>(std::ceil(widestRight(row, layout, i - 1) + groupReach(row, i) +
                                                              kEdgeRoom)));
        }
        layout.gapFrom.push_back(from);
        const int width = gap.widthTiles;
        if (i < row.pickups.size()) layout.pickupAt.push_back(from + width + 2);
        // The gap's line: on the ground; a swaying fire a tile up, its bat
        // clear of the launch button; a beam's half a tile up, its middle
        // at the ground.
        double line = ground;
        if (sways(gap)) line += 1.0;
        if (gap.ctype == "BEAM_BALANCE") line += 0.5 + levelsight::kBeamAboveGround;
        // (the posts stand a block's height below the line, the gap's
        // middle half a tile above them)
        layout.gapLine.push_back(static_cast<int>(std::lround(line * kTile)));

        std::vector<int> at, height;
        if (row.kind == Kind::Bridge) {
            // What every window shows where the player stops at the gap.
            const Box shown = sharedView(row, layout, i);
            const double left = std::max(from - kBlocksBeforeGap, shown.left + kEdgeRoom);
            const double reach = shown.right - kEdgeRoom;
            for (const PlacedBlock& block : blockRows(row.inputs[i], from, gap.widthTiles, left, reach)) {
                at.push_back(static_cast<int>(std::lround(block.middle * kTile)));
                height.push_back(static_cast<int>(
                    std::lround((ground + kBlocksAboveGround + block.tier * kBlockTierLift + 0.5) * kTile)));
            }
        } else {
            // Weights and balloons on the resting floor (balloons rise
            // from there): right of the beam as far as the narrowest window
            // reaches, then left of it, under the player, clear of the pans.
            // Balloons take the places right of the beam first, and never go
            // left of it: one there would rise to the window's ceiling by
            // the player's head (on a phone the ceiling is at its height),
            // and the player takes every touch that falls on him. A balloon
            // that finds no place right starts over the first balloon there,
            // a place higher (two tiles, more than a balloon is high) and half
            // a tile further left, and floats under it below the ceiling: so
            // it stays the leftmost loose balloon, as it was when it lay left
            // of the beam, the one a drag hint takes.
            double right = from + width + 2.0, left = from - 1.55;
            double firstBalloon = -1.0;
            int stacked = 0;
            const double reach = levelsight::narrowestWidth() - kEdgeRoom - levelsight::kWeightSide / 2;
            const std::vector<std::string>& inputs = row.inputs[i];
            std::vector<size_t> order(inputs.size());
            for (size_t k = 0; k < order.size(); ++k) order[k] = k;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                int va = 0, vb = 0;
                objectValue(inputs[a], &va);
                objectValue(inputs[b], &vb);
                return (va < 0) > (vb < 0);
            });
            at.assign(inputs.size(), 0);
            height.assign(inputs.size(), 0);
            for (size_t k : order) {
                int value = 0;
                objectValue(inputs[k], &value);
                double middle = right;
                double lift = 0.0;
                if (right <= reach) {
                    if (value < 0 && firstBalloon < 0.0) firstBalloon = right;
                    right += kWeightSpacing;
                } else if (value < 0 && firstBalloon >= 0.0) {
                    middle = firstBalloon - 0.5;
                    lift = ++stacked * kWeightSpacing;
                } else {
                    middle = left;
                    left -= kWeightSpacing;
                }
                at[k] = static_cast<int>(std::lround(middle * kTile));
                height[k] = static_cast<int>(std::lround((kFloorTop + levelsight::kWeightSide / 2 + lift) * kTile));
            }
        }
        layout.inputAt.push_back(at);
        layout.inputHeight.push_back(height);
    }
    for (size_t i = row.gaps.size(); i < row.pickups.size(); ++i) {
        layout.pickupAt.push_back((layout.pickupAt.empty() ? layout.gapFrom.back() : layout.pickupAt.back()) + 2);
    }
    const int lastRight = layout.gapFrom.back() + row.gaps.back().widthTiles;
    if (row.kind == Kind::Balancing && lastRight + 3 + 1.5 <= levelsight::narrowestWidth() - kEdgeRoom) {
        // In every window with the beam, just past it.
        layout.finish = lastRight + 3;
    } else {
        // Beyond every window while the player stands at the last gap.
        const double reached = widestRight(row, layout, row.gaps.size() - 1);
        layout.finish = std::max(lastRight + 4, static_cast<int>(std::ceil(reached + 1.5 + kEdgeRoom)));
        if (!layout.pickupAt.empty()) layout.finish = std::max(layout.finish, layout.pickupAt.back() + 3);
    }
    // The map ends just past the finish sign: at the win the view stops
    // there, the sign in its right part, clear of the power-up icons.
    layout.width = std::max(layout.finish + 2, static_cast<int>(std::ceil(levelsight::widestWidth())) + 1);
    // The map holds each object's rectangle as written (the game takes its
    // corner as the object's middle, the game's check the rectangle).
    for (size_t i = 0; i < layout.inputAt.size(); ++i) {
        for (size_t k = 0; k < layout.inputAt[i].size(); ++k) {
            const int right = layout.inputAt[i][k] + objectWidth(row.inputs[i][k]) * kTile;
            layout.width = std::max(layout.width, (right + kTile - 1) / kTile);
        }
    }
    return layout;
}

namespace {

// A piece the checks look at: its box in the level (tiles), whether the
// child needs it at the moment, whether a window may let it pass because
// it cannot hold it.
struct SightPiece {
    SightPiece(std::string pieceName, const Box& pieceBox, bool neededNow = false)
        : name(std::move(pieceName)), box(pieceBox), needed(neededNow) {}

    std::string name;
    Box box;
    bool needed = false;
    bool tooLarge = false;
    bool upperRow = false;
    // Not needed where its gap is played, only kept from lying across the
    // window's edge at the other stops.
    bool decoration = false;
    // Laid out to fit the window (a beam, whose width is chosen so): no
    // room it lacks excuses it.
    bool sizedToFit = false;
    // What it draws, where that is less than its box (a turned beam).
    std::vector<Box> parts;

    bool meets(const Box& other) const {
        if (parts.empty()) return box.meets(other);
        return std::any_of(parts.begin(), parts.end(), [&other](const Box& part) { return part.meets(other); });
    }
};

std::string tiles(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string where(const Box& box) {
    return "(" + tiles(box.left) + ".." + tiles(box.right) + " x " + tiles(box.bottom) + ".." + tiles(box.top) + ")";
}

// The pieces of each gap: the gap, and its blocks or weights.
std::vector<std::vector<SightPiece>> gapPieces(const Row& row, const Layout& layout) {
    const double ground = layout.ground();
    std::vector<std::vector<SightPiece>> groups;
    for (size_t i = 0; i < row.gaps.size(); ++i) {
        const Gap& gap = row.gaps[i];
        const double left = layout.gapFrom[i];
        const double line = layout.gapLine[i] / static_cast<double>(kTile);
        std::vector<SightPiece> group;
        if (gap.ctype == "SIMPLE") {
            group.push_back({"the gap", levelsight::simpleGapAt(left, ground, gap.widthTiles)});
            group.push_back({"the gap's number", levelsight::gapNumberAt(left + gap.widthTiles / 2.0, ground)});
        } else if (gap.ctype == "MOVING_TRIANGLE") {
            // The child needs the gap from post to post (a part's number
            // stands over its middle, half a tile or more from the posts);
            // the bats' wings over a short part may reach further, and are
            // only kept from lying across the window's edge.
            group.push_back({"the gap", {left - levelsight::kGapViewRoom, ground - 1.5,
                                         left + gap.widthTiles + levelsight::kGapViewRoom, ground + 2.35}});
            SightPiece wings{"the gap's bats",
                             levelsight::triangleGapAt(left, ground, gap.widthTiles, gap.leftDistance)};
            wings.decoration = true;
            group.push_back(wings);
            // The triangle and the two parts' numbers, where the split starts
            // and where the solution puts it: the child takes the triangle
            // there and fills each part.
            for (int split : {gap.leftDistance, solutionSplit(row.solution.size() > i ? row.solution[i] : "")}) {
                if (split <= 0 || split >= gap.widthTiles) continue;
                const std::string at = " at " + std::to_string(split);
                group.push_back({"the triangle" + at, levelsight::triangleAt(left + split, ground)});
                group.push_back({"the left part's number" + at, levelsight::gapNumberAt(left + split / 2.0, ground)});
                group.push_back({"the right part's number" + at,
                                 levelsight::gapNumberAt(left + (split + gap.widthTiles) / 2.0, ground)});
            }
        } else if (isFireType(gap.ctype)) {
            const int parts = fireParts(gap);
            SightPiece fire{"the fire", levelsight::fireAt(left, line, gap.widthTiles, parts, sways(gap))};
            // The dome over a row of fires is one and a half times its gap
            // wide and 1.2 times high, the fire's bat hangs under the logs:
            // over four tiles high, no window holds it between the launch
            // button and the controls at the top, nor clear of the player
            // stopped before it.
            fire.tooLarge = parts > 1 && 1.2 * gap.widthTiles > 4.0;
            group.push_back(fire);
        }
        for (size_t k = 0; k < layout.inputAt[i].size(); ++k) {
            int value = 0;
            objectValue(row.inputs[i][k], &value);
            const double middle = layout.inputAt[i][k] / static_cast<double>(kTile);
            const double height = layout.inputHeight[i][k] / static_cast<double>(kTile);
            if (isBlockText(row.inputs[i][k])) {
                SightPiece block{"the block " + row.inputs[i][k],
                                 levelsight::blockAt(middle, height - 0.5, objectWidth(row.inputs[i][k]))};
                // In a row over the first: the material of one gap is more than
                // a row of the narrowest window holds past the player.
                block.upperRow = height - 0.5 > layout.ground() + kBlocksAboveGround + 0.5;
                group.push_back(block);
            } else if (value > 0) {
                group.push_back({"the weight " + row.inputs[i][k],
                                 levelsight::weightAt(middle, height - levelsight::kWeightSide / 2)});
            }
            // A balloon rises to the ceiling; where it floats there depends
            // on the window and is not modelled.
        }
        groups.push_back(group);
    }
    return groups;
}

// The beam's pieces at that turn with those weights on its chains.
std::vector<SightPiece> beamPieces(const Layout& layout, const Gap& gap, double degrees, const levelsight::Pan& left,
                                   const levelsight::Pan& right) {
    const double pivot = layout.gapLine[0] / static_cast<double>(kTile) - 0.5;
    const levelsight::Beam beam =
        levelsight::beamAt(layout.gapFrom[0] + gap.widthTiles / 2.0, pivot, gap.widthTiles, degrees, left, right);
    const auto piece = [](const char* name, const std::vector<Box>& parts) {
        SightPiece whole{name, parts.front(), true};
        for (const Box& part : parts) whole.box = whole.box.joined(part);
        whole.parts = parts;
        return whole;
    };
    return {piece("the beam", {beam.beam}), piece("the beam's fence", {beam.fence}),
            piece("the sums on the beam", beam.sums), piece("the left pan", beam.leftPan),
            piece("the right pan", beam.rightPan)};
}

} // namespace

bool piecesInSight(const Row& row, const Layout& layout, std::string* error) {
    const double ground = layout.ground();
    const std::vector<Stop> stops = stopsOf(row, layout);
    std::vector<std::vector<SightPiece>> groups = gapPieces(row, layout);
    const SightPiece sign{"the finish sign", levelsight::finishSignAt(layout.finish, layout.finishGround()), false};
    levelsight::Controls controls;
    controls.powerUpPanel = !layout.powerUpPanelHidden;
    controls.blockFactory = row.kind == Kind::Bridge && !row.blockSizes.empty();
    controls.fireAndWater = row.kind == Kind::FireWater;

    for (const levelsight::Screen& screen : levelsight::screens()) {
        const auto viewAt = [&](double left) { return Box{left, 0, left + screen.width, screen.height}; };
        const auto refuse = [&](const std::string& piece, const std::string& what, const std::string& moment) {
            *error = fail(row, piece + " " + what + " on a " + screen.name + " " + moment);
            return false;
        };
        // A piece the child needs: in the window, clear of the player and
        // of the controls.
        const auto inSight = [&](const SightPiece& piece, const Box& view, const Box* player, const std::string& moment) {
            if (piece.tooLarge) return true;
            if (!piece.box.within(view)) {
                // A gap wider than the window runs out of it (the view
                // centres it, its numbers are pieces of their own); a block
                // longer than the window reaches past the player, too.
                const bool gap = piece.name == "the gap" || piece.name == "the fire";
                const double room =
                    gap ? view.width() : view.right - std::max(view.left, player ? player->right : view.left);
                if (!piece.sizedToFit && (piece.box.width() > room || piece.box.height() > view.height())) return true;
                return refuse(piece.name, "lies outside the window " + where(piece.box.shifted(-view.left, 0)), moment);
            }
            // The sums' texts turn with the beam: the box of a long one,
            // turned, reaches back past the player's feet, its letters not.
            if (player && piece.name != "the sums on the beam" && piece.meets(*player)) {
                return refuse(piece.name, "lies under the player", moment);
            }
            for (const auto& [name, control] : levelsight::controlBoxes(screen, controls)) {
                if (piece.meets(control.shifted(view.left, 0))) {
                    return refuse(piece.name, "lies under " + name + " " + where(piece.box.shifted(-view.left, 0)),
                                  moment);
                }
            }
            return true;
        };
        // Any other piece: wholly in the window or wholly out of it.
        const auto notCut = [&](const SightPiece& piece, const Box& view, const std::string& moment) {
            if (piece.box.meets(view) && !piece.box.within(view)) {
                return refuse(piece.name, "lies across the window's edge", moment);
            }
            return true;
        };

        for (size_t i = 0; i < stops.size(); ++i) {
            const std::string moment = "where the player stops at gap " + std::to_string(i + 1);
            const Box view = viewAt(viewLeftAt(row, layout, i, screen.width, layout.width));
            const Box player = levelsight::playerAt(stops[i].player, ground);
            // The material of a gap lies in a row, as much as the narrowest
            // window holds past the player, the rest in a row over it: a block
            // longer than the window reaches there, or a row over the first
            // in a phone's window (it rises above what it shows under the
            // controls), the window lets pass.
            for (SightPiece piece : groups[i]) {
                if (piece.decoration) continue;
                piece.needed = true;
                if (piece.name.compare(0, 9, "the block") == 0 &&
                    (piece.box.width() > view.right - std::max(view.left, player.right) - 0.2 ||
                     (piece.upperRow && screen.phone))) {
                    piece.tooLarge = true;
                }
                if (!inSight(piece, view, &player, moment)) return false;
            }
            if (row.gaps[i].ctype == "BEAM_BALANCE") {
                // Through its whole swing with the weights it starts with,
                // and level with those that balance it.
                const Gap& gap = row.gaps[i];
                const auto [left, right] = pansAt(gap, row.solution[i], 0);
                const auto [solvedLeft, solvedRight] = pansAt(gap, row.solution[i], -1);
                const struct {
                    double degrees;
                    levelsight::Pan left, right;
                    const char* moment;
                } turns[] = {{-levelsight::kBeamSwing, left, right, "with the beam turned to the left"},
                             {levelsight::kBeamSwing, left, right, "with the beam turned to the right"},
                             {0.0, solvedLeft, solvedRight, "with the beam balanced"}};
                // Three weights under a chain hang deeper than the highest
                // ground that leaves the player in a phone's window allows,
                // even from the narrowest beam. The fence, a quarter of the
                // beam's width high, rises out of a phone's window on a beam
                // as wide as its sums need, swung full; the window lets it.
                const bool deep = neededBalanceGround(row, gap, kBeamWidth) > kHighestBalanceGround;
                for (const auto& turn : turns) {
                    for (SightPiece piece : beamPieces(layout, gap, turn.degrees, turn.left, turn.right)) {
                        const bool pan = piece.name == "the left pan" || piece.name == "the right pan";
                        piece.tooLarge = (deep && pan) || (screen.phone && piece.name == "the beam's fence");
                        piece.sizedToFit = true;
                        if (!inSight(piece, view, &player, turn.moment)) return false;
                    }
                }
            }
            for (size_t j = i + 1; j < groups.size(); ++j) {
                for (const SightPiece& piece : groups[j]) {
                    if (!notCut(piece, view, moment)) return false;
                }
            }
            if (!notCut(sign, view, moment)) return false;
        }
        // At the win the player stands where it touched the finish line;
        // the view never scrolled back on the way.
        const double lastStop =
            stops.empty() ? 0.0 : viewLeftAt(row, layout, stops.size() - 1, screen.width, layout.width);
        const double walked = levelsight::walkViewLeft(screen, layout.finish - 3.0, layout.width);
        const Box view = viewAt(std::max(lastStop, walked));
        SightPiece needed = sign;
        needed.needed = true;
        if (!inSight(needed, view, nullptr, "at the win")) return false;
    }
    return true;
}

namespace {

// Tiles of the tileset, by gid.
constexpr uint32_t kGrass = 1, kEarth = 2, kGrassLeftEnd = 3, kGrassRightEnd = 4, kFlower = 5, kStone = 6;

bool isHole(const Row& row, const Layout& layout, int x) {
    for (size_t i = 0; i < row.gaps.size(); ++i) {
        const std::string& ctype = row.gaps[i].ctype;
        if (isFireType(ctype)) continue;
        if (x >= layout.gapFrom[i] && x < layout.gapFrom[i] + row.gaps[i].widthTiles) return true;
    }
    return false;
}

std::string joinTexts(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : ",") + text;
    return joined;
}

} // namespace

Map buildMap(const Row& row) {
    const Layout layout = layoutOf(row);
    Map map;
    map.width = layout.width;
    map.height = kMapRows;
    map.tileWidth = kTile;
    map.tileHeight = kTile;
    tilemapwriter::Tileset tileset;
    tileset.name = "ground";
    tileset.tileWidth = kTile;
    tileset.tileHeight = kTile;
    tileset.image = kTilesetImage;
    tileset.imageWidth = kTile * kTilesetColumns;
    tileset.imageHeight = kTile;
    map.tilesets.push_back(tileset);

    tilemapwriter::Layer ground;
    ground.name = "ground";
    ground.width = layout.width;
    ground.height = kMapRows;
    ground.gids.assign(static_cast<size_t>(layout.width) * kMapRows, 0);
    tilemapwriter::Layer decoration = ground;
    decoration.name = "decoration";
    const int groundTop = layout.groundRow * kTile;
    const int mapHeight = kMapRows * kTile;
    // The ground steps down, where it does, at the last gap's right post.
    const int stepAt = layout.gapFrom.back() + row.gaps.back().widthTiles;
    const auto groundRowAt = [&](int x) { return x < stepAt ? layout.groundRow : layout.finishGroundRow; };
    for (int x = 0; x < layout.width; ++x) {
        if (isHole(row, layout, x)) continue;
        const int groundRow = groundRowAt(x);
        const bool holeLeft = x > 0 && isHole(row, layout, x - 1);
        const bool holeRight = x + 1 < layout.width && isHole(row, layout, x + 1);
        ground.gids[static_cast<size_t>(groundRow) * layout.width + x] =
            holeLeft ? kGrassLeftEnd : holeRight ? kGrassRightEnd : kGrass;
        for (int y = groundRow + 1; y < kMapRows; ++y) ground.gids[static_cast<size_t>(y) * layout.width + x] = kEarth;
        // A flower or a stone here and there on the grass, the same each build.
        const uint32_t h = static_cast<uint32_t>(x) * 2654435761U;
        if (!holeLeft && !holeRight && (h >> 28) % 5 == 0) {
            decoration.gids[static_cast<size_t>(groundRow - 1) * layout.width + x] = (h >> 24) % 2 ? kFlower : kStone;
        }
    }
    map.layers = {ground, decoration};

    Plan plan;
    std::string ignored;
    planSolution(row, &plan, &ignored);
    int largest = 15;
    for (const Gap& gap : row.gaps) largest = std::max(largest, gap.distance);
    for (int size : row.blockSizes) largest = std::max(largest, size);

    ObjectGroup settings;
    settings.name = "mapProperties";
    if (!row.blockSizes.empty()) {
        std::string sizes;
        for (int size : row.blockSizes) sizes += (sizes.empty() ? "" : ",") + std::to_string(size);
        settings.properties.emplace_back("blockSize", sizes);
    }
    settings.properties.emplace_back("maxBlockSize", std::to_string(largest));
    settings.properties.emplace_back("slicePower", std::to_string(row.slice));
    settings.properties.emplace_back("joinPower", std::to_string(row.join));
    settings.properties.emplace_back("balloonPower", std::to_string(row.balloon));
    settings.properties.emplace_back("minimumSteps", std::to_string(row.par));
    if (!row.onboarding.empty()) settings.properties.emplace_back("onboarding", row.onboarding);
    if (row.blockSizes.empty()) settings.properties.emplace_back("blockFactoryNotShown", "true");
    settings.properties.emplace_back("hideLockScreen", row.lockScreen ? "false" : "true");
    if (row.kind == Kind::FireWater) settings.properties.emplace_back("maximumFactoryCapacity", std::to_string(row.water));
    if (layout.powerUpPanelHidden) settings.properties.emplace_back("powerUpPanelNotShown", "true");
    map.groups.push_back(settings);

    ObjectGroup level;
    level.name = "levelObjects";
    // The player stands with its feet on the ground from the start: it
    // weighs nothing until it walks, and stops before a gap as it will
    // when it walks there.
    level.objects.push_back(
        placedObject("startPosition", "", layout.start, groundTop - 2 * kTile + kTile / 2, kTile, 2 * kTile));
    level.objects.push_back(
        placedObject("finishPosition", "", layout.finish * kTile, layout.finishGroundRow * kTile - 2 * kTile, kTile,
                     2 * kTile));
    map.groups.push_back(level);

    ObjectGroup collision;
    collision.name = "collision";
    int from = 0;
    for (int x = 0; x <= layout.width; ++x) {
        const bool solid = x < layout.width && !isHole(row, layout, x);
        if (solid) continue;
        if (x > from) {
            const int groundRow = groundRowAt(from);
            collision.objects.push_back(placedObject("ground", "", from * kTile, groundRow * kTile, (x - from) * kTile,
                                                     (kMapRows - groundRow) * kTile));
        }
        from = x + 1;
    }
    map.groups.push_back(collision);

    ObjectGroup connectors;
    connectors.name = "connectors";
    for (size_t i = 0; i < row.gaps.size(); ++i) {
        const Gap& gap = row.gaps[i];
        tilemapwriter::Attributes properties = {{"ctype", gap.ctype}};
        if (gap.ctype == "SIMPLE" || gap.ctype == "MOVING_TRIANGLE") {
            properties.emplace_back("distance", std::to_string(gap.distance));
            if (gap.ctype == "MOVING_TRIANGLE") properties.emplace_back("left_distance", std::to_string(gap.leftDistance));
        } else if (gap.ctype == "BEAM_BALANCE") {
            if (!gap.left.empty()) properties.emplace_back("left_weight", joinTexts(gap.left));
            if (!gap.right.empty()) properties.emplace_back("right_weight", joinTexts(gap.right));
            if (!gap.test.empty()) properties.emplace_back("test_weight", joinTexts(gap.test));
            if (!gap.question.empty()) {
                properties.emplace_back("question", gap.question);
                properties.emplace_back("answer", std::to_string(gap.answer));
            }
            if (!gap.prompt.empty()) properties.emplace_back("prompt", gap.prompt);
        } else {
            properties.emplace_back("intensity", gap.intensity);
        }
        Object line = placedObject("", "", layout.gapFrom[i] * kTile, mapHeight - layout.gapLine[i], 0, 0, properties);
        line.polyline = "0,0 " + std::to_string(gap.widthTiles * kTile) + ",0";
        connectors.objects.push_back(line);
    }
    map.groups.push_back(connectors);

    ObjectGroup inputs;
    inputs.name = "userInputObjects";
    for (size_t i = 0; i < row.inputs.size(); ++i) {
        for (size_t k = 0; k < row.inputs[i].size(); ++k) {
            const std::string& text = row.inputs[i][k];
            int value = 0;
            objectValue(text, &value);
            const int width = objectWidth(text);
            // The game takes an object's lower left corner as its middle.
            const int y = mapHeight - layout.inputHeight[i][k] - kTile;
            inputs.objects.push_back(placedObject("", isBlockText(text) ? "block" : "weight", layout.inputAt[i][k], y,
                                                  width * kTile, kTile, {{"value", std::to_string(value)}}));
        }
    }
    map.groups.push_back(inputs);

    ObjectGroup powers;
    powers.name = "powerUps";
    for (size_t i = 0; i < row.pickups.size(); ++i) {
        powers.objects.push_back(
            placedObject("", row.pickups[i], layout.pickupAt[i] * kTile, groundTop - 2 * kTile, kTile, kTile));
    }
    map.groups.push_back(powers);
    return map;
}
} // namespace levelcatalog
