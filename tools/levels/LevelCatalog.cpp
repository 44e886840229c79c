/*
 * Turns the text table of levels into rows, replays each row's written solution to prove it works,
 * and lists the levels as SQL. parseTable handles the syntax and fills the rows; checkTable then
 * holds them against the game's limits, the solution, the par and the layout. planSolution plays
 * the gaps in order with one shared pool of loose objects and counts the actions in a Plan, from
 * which the par follows. Checks stop at the first failure, returning false with a message. The
 * later steps rely on what parseTable settled, such as one input list per gap.
 */
#include "tools/levels/LevelCatalog.h"

#include "tools/levels/CatalogObjects.h"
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

namespace {

// Empty parts are kept, in the middle as well as at the end, so callers can refuse them; only an
// empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    // This return also guards the call of back() below, which is undefined on an empty string.
    if (text.empty()) return parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    // getline yields nothing after a final separator. Without this line the fill "4+" would read
    // as plain "4"; with it the second term is empty and planFill refuses it.
    if (text.back() == by) parts.emplace_back();
    return parts;
}

// A whole decimal number, sign allowed; false for anything else.
bool parseInt(const std::string& text, int* value) {
    // Seven characters hold at most 9999999, so std::stoi below can neither overflow an int nor
    // throw.
    if (text.empty() || text.size() > 7) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    // A lone "-" has no digits. A leading "+" is refused too, by the digit test.
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j) {
        // The cast matters: std::isdigit is undefined for a negative char, which bytes outside
        // ASCII can be.
        if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
    }
    *value = std::stoi(text);
    return true;
}

// An empty list counts as a failure, so an optional list has to be tested for emptiness before the
// call. After a failure the values read before the bad part are still in the vector.
bool parseInts(const std::string& text, char by, std::vector<int>* values) {
    values->clear();
    for (const std::string& part : split(text, by)) {
        int v = 0;
        if (!parseInt(part, &v)) return false;
        values->push_back(v);
    }
    return !values->empty();
}

// The fields of a line: blank-separated, a field's value may be quoted.
bool fieldsOf(const std::string& line, std::vector<std::string>* fields) {
    // Quotes are dropped and may open in the middle of a field: question="3 + ?" comes out as the
    // single field question=3 + ?, blanks included.
    fields->clear();
    std::string field;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // Marks a field as begun even if nothing stands between the quotes, so "" gives an
            // empty field instead of vanishing.
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (any) fields->push_back(field);
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last field has no blank after it to push it. A quote still open at the end of the line
    // makes the whole line bad.
    if (any) fields->push_back(field);
    return !quoted;
}

// The tips names a row may use; checkTable refuses others, so a new tips file has to be entered
// here before a row can name it.
const std::vector<std::string>& tipsFiles() {
    static const std::vector<std::string> names = {"first-bridge", "join-blocks",   "scissors",     "glue",
                                                   "first-balance", "friendly-numbers", "heavier-side", "first-fire",
                                                   "fire-row"};
    return names;
}

// The first letter chooses the kind and the rest holds its numbers: "S7" is a gap of 7, "T12/5"
// one of 12 with a left distance of 5. Each kind also sets its width in tiles. On false the gap
// may be half filled, and parseTable then gives up the table.
bool parseGap(const std::string& spec, Gap* gap) {
    if (spec.empty()) return false;
    const char type = spec[0];
    const std::string rest = spec.substr(1);
    std::vector<int> values;
    switch (type) {
    case 'S':
        gap->ctype = "SIMPLE";
        if (!parseInt(rest, &gap->distance) || gap->distance < 1) return false;
        gap->widthTiles = gap->distance;
        return true;
    case 'T': {
        gap->ctype = "MOVING_TRIANGLE";
        const std::vector<std::string> parts = split(rest, '/');
        if (parts.size() != 2 || !parseInt(parts[0], &gap->distance) || !parseInt(parts[1], &gap->leftDistance))
            return false;
        gap->widthTiles = gap->distance;
        // The left distance lies strictly inside the gap, so both sides keep at least one unit.
        return gap->leftDistance > 0 && gap->leftDistance < gap->distance;
    }
    case 'F':
    case 'M':
    case 'H':
        gap->ctype = type == 'F' ? "FIRE" : type == 'M' ? "MULTIPLE_FIRE" : "HORIZONTAL_MOVING_FIRE";
        if (!parseInts(rest, ',', &values)) return false;
        if (type == 'F' && values.size() != 1) return false;
        gap->intensity = rest;
        if (type == 'H') {
            // Here each number is a fire of its own, while below all the numbers are parts of one
            // fire: "H5,8" gives {5},{8} and "M5,8" gives {5,8}. planFires weighs the pumps per
            // fire, so this grouping decides which solutions pass.
            for (int v : values) gap->fires.push_back({v});
        } else {
            gap->fires.push_back(values);
        }
        // A row of fires takes one tile per fire and one more: "M5,8,3" is 4 tiles wide.
        gap->widthTiles = type == 'F' ? 2 : type == 'M' ? 1 + static_cast<int>(values.size()) : 3;
        return std::all_of(values.begin(), values.end(), [](int v) { return v > 0; });
    case 'A':
        gap->ctype = "HORIZONTAL_ADDITION_MOVING_FIRE";
        gap->intensity = rest;
        // Commas part the fires and plus signs the parts of one fire's sum: "A3+4,5" gives
        // {3,4},{5}.
        for (const std::string& entry : split(rest, ',')) {
            if (!parseInts(entry, '+', &values)) return false;
            if (!std::all_of(values.begin(), values.end(), [](int v) { return v > 0; })) return false;
            gap->fires.push_back(values);
        }
        gap->widthTiles = 5;
        return !gap->fires.empty();
    case 'B':
        gap->ctype = "BEAM_BALANCE";
        gap->widthTiles = kBeamWidth;
        // A beam takes nothing after its letter; parseTable fills in its weights from the row's
        // own fields and may widen it afterwards.
        return rest.empty();
    default:
        return false;
    }
}

// Takes a loose object of that value out of the pool.
bool take(std::multiset<int>& pool, int value) {
    auto found = pool.find(value);
    if (found == pool.end()) return false;
    // Erasing through the iterator removes one object. Erasing by value would remove every object
    // of that value from the multiset.
    pool.erase(found);
    return true;
}

// A bridge gap's fill: terms joined with "+", each a loose block "N", a
// factory's block "fN" or a loose block cut "N-M" (its piece M stays loose).
bool planFill(const Row& row, const std::string& expression, std::multiset<int>& pool, Plan* plan, int* total,
              std::string* error) {
    // Terms are played from left to right against the pool, so a later term can use the piece an
    // earlier cut left. With a single loose 7, "7-3+3" takes the 7, puts back 3 and counts 4, then
    // takes the 3: total 7, one cut, one join.
    const std::vector<std::string> terms = split(expression, '+');
    if (terms.empty()) {
        *error = fail(row, "an empty solution");
        return false;
    }
    *total = 0;
    for (const std::string& term : terms) {
        int value = 0;
        // A factory's block does not come out of the pool, so the same size may be used again and
        // again; each use costs a tap.
        if (!term.empty() && term[0] == 'f') {
            if (!parseInt(term.substr(1), &value) ||
                std::find(row.blockSizes.begin(), row.blockSizes.end(), value) == row.blockSizes.end()) {
                *error = fail(row, "no factory makes \"" + term + "\"");
                return false;
            }
            ++plan->taps;
        } else if (term.find('-', 1) != std::string::npos) {
            // The search starts at the second character, so a minus sign in front is read as part
            // of a number and not as a cut.
            const size_t at = term.find('-', 1);
            int whole = 0, piece = 0;
            // The piece must be smaller than the block, which leaves at least 1 on each side of
            // the cut. take stands last, so a cut refused for its numbers leaves the pool
            // unchanged.
            if (!parseInt(term.substr(0, at), &whole) || !parseInt(term.substr(at + 1), &piece) || piece <= 0 ||
                piece >= whole || !take(pool, whole)) {
                *error = fail(row, "the cut \"" + term + "\" needs a loose block it does not have");
                return false;
            }
            pool.insert(piece);
            value = whole - piece;
            ++plan->cuts;
        } else {
            if (!parseInt(term, &value) || !take(pool, value)) {
                *error = fail(row, "no loose block \"" + term + "\" is left");
                return false;
            }
        }
        *total += value;
    }
    // A chain of n blocks needs n - 1 joins. A triangle gap calls this once per side, so no join
    // is counted between its two sides.
    plan->joins += static_cast<int>(terms.size()) - 1;
    return true;
}

// Texts without a value add nothing. The marks for blocks and frozen weights do not change what a
// weight counts.
int sumOf(const std::vector<std::string>& texts) {
    int sum = 0;
    for (const std::string& text : texts) {
        int v = 0;
        if (objectValue(text, &v)) sum += v;
    }
    return sum;
}

// Plays the steps on copies of the two sides, so the gap keeps its starting weights. A step is a
// sign, a side and a weight: "+r3" hangs 3 on the right, "-l4" lifts 4 from the left, "+l-1" hangs
// -1 on the left.
bool planBalance(const Row& row, const Gap& gap, const std::string& solution, std::multiset<int>& pool, Plan* plan,
                 std::string* error) {
    std::vector<std::string> sides[2] = {gap.left, gap.right};
    // Weights that hang there from the start count as hangs as well, and so raise the steps and
    // the par.
    plan->hangs += static_cast<int>(gap.left.size() + gap.right.size());
    for (const std::string& op : split(solution, ',')) {
        // The length is tested first, which makes the looks at op[0] and op[1] valid and leaves at
        // least one character for the weight.
        if (op.size() < 3 || (op[0] != '+' && op[0] != '-') || (op[1] != 'l' && op[1] != 'r')) {
            *error = fail(row, "a balance step \"" + op + "\" is neither +l, +r, -l nor -r");
            return false;
        }
        int value = 0;
        if (!parseInt(op.substr(2), &value) || value == 0) {
            *error = fail(row, "a balance step \"" + op + "\" names no weight");
            return false;
        }
        std::vector<std::string>& side = sides[op[1] == 'l' ? 0 : 1];
        if (op[0] == '+') {
            if (!take(pool, value)) {
                *error = fail(row, "no loose weight " + std::to_string(value) + " to hang");
                return false;
            }
            side.push_back(std::to_string(value));
            ++plan->hangs;
            // A weight below zero is counted as a balloon in addition to its hang.
            if (value < 0) ++plan->balloons;
        } else {
            // A frozen weight never matches, so it cannot be lifted even when its value is the one
            // asked for: with "#4" and "4" on a side, "-l4" takes the second.
            auto found = std::find_if(side.begin(), side.end(), [value](const std::string& text) {
                int v = 0;
                return !isFrozenText(text) && objectValue(text, &v) && v == value;
            });
            if (found == side.end()) {
                *error = fail(row, "no loose weight " + std::to_string(value) + " hangs there to lift");
                return false;
            }
            side.erase(found);
            // A lifted weight is loose again and can be hung by a later step, or in a later gap of
            // the row.
            pool.insert(value);
            ++plan->lifts;
        }
    }
    // Only the end of the steps has to balance; the beam may tilt either way in between.
    if (sumOf(sides[0]) != sumOf(sides[1])) {
        *error = fail(row, "the beam does not balance: " + std::to_string(sumOf(sides[0])) + " against " +
                               std::to_string(sumOf(sides[1])));
        return false;
    }
    // A beam without a question passes; one with a question needs the "?" that stands for the
    // answer.
    if (!gap.question.empty() && gap.question.find('?') == std::string::npos) {
        *error = fail(row, "the lock screen's question has no \"?\"");
        return false;
    }
    return true;
}

// What is left of a fire after a water goes out by itself a second later
// when it is this much or less, and a row's shield lets through only water
// that leaves no more: so one pump fewer than a fire is meant to take must
// leave more than this, or the fire goes out without the sum the level
// teaches. (The game's fire connectors hold the same number; the
// play-through's short plays show the two agree.)
constexpr int kRestThatGoesOut = 4;

// How the messages name a fire of a gap.
std::string fireName(const Gap& gap, const std::vector<int>& parts) {
    const bool swaying = gap.ctype == "HORIZONTAL_MOVING_FIRE" || gap.ctype == "HORIZONTAL_ADDITION_MOVING_FIRE";
    std::string numbers;
    for (int part : parts) numbers += (numbers.empty() ? "" : swaying ? "+" : ",") + std::to_string(part);
    if (parts.size() > 1) return (swaying ? "the swaying row of fires " : "the row of fires ") + numbers;
    return (swaying ? "the swaying fire " : "the fire ") + numbers;
}

// A fire's pumps, one count per fire part: each pump makes the pump's size
// of water; enough to put the part out, and not one pump more. Each fire (a
// row counts as one: its water runs on from part to part) takes all its
// pumps: fewer leave more than the rest that goes out by itself.
bool planFires(const Row& row, const Gap& gap, const std::string& solution, Plan* plan, std::string* error) {
    // The parts of all fires are laid end to end, and the solution's pump counts follow that same
    // order: for {3,4},{5} it needs three counts.
    std::vector<int> parts;
    for (const auto& fire : gap.fires) parts.insert(parts.end(), fire.begin(), fire.end());
    std::vector<int> pumps;
    if (!parseInts(solution, ',', &pumps) || pumps.size() != parts.size()) {
        *error = fail(row, "the fire's solution needs one pump count per fire");
        return false;
    }
    // The plan reckons with the first size alone, even when the row lists several.
    const int size = row.blockSizes.empty() ? 0 : row.blockSizes[0];
    if (size <= 0) {
        *error = fail(row, "a fire level without a pump size");
        return false;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        // The count must be the smallest that covers the part. With pumps of 5 and a part of 12, 3
        // is right (15 covers it, 10 does not); 2 is too few, and 4 is refused because 3 already
        // do.
        if (pumps[i] < 1 || pumps[i] * size < parts[i] || (pumps[i] - 1) * size >= parts[i]) {
            *error = fail(row, std::to_string(pumps[i]) + " pumps of " + std::to_string(size) + " do not put out " +
                                   std::to_string(parts[i]) + " exactly");
            return false;
        }
        plan->pumps += pumps[i];
        plan->water += pumps[i] * size;
    }
    // Walks the pump counts in step with the fires, which works because the parts above were laid
    // out in the same order and the sizes were compared.
    size_t next = 0;
    for (const auto& fire : gap.fires) {
        long long intensity = 0, given = 0;
        for (int part : fire) {
            intensity += part;
            given += pumps[next++];
        }
        // In long long: parts and pumps are each within the game's limits,
        // their products and sums need not be within int.
        const long long fewest =
            std::max(1LL, (intensity - kRestThatGoesOut + size - 1) / static_cast<long long>(size));
        // The fewest pumps are the fire less the rest, divided by the size and rounded up, but at
        // least 1. With pumps of 5, a fire of 12 gives (12 - 4 + 4) / 5 = 2, so the 3 that cover
        // it are refused; a fire of 15 gives 3 and passes, as 2 pumps would leave 5.
        if (given > fewest) {
            *error = fail(row, fireName(gap, fire) + " goes out with " + std::to_string(fewest) + " pump" +
                                   (fewest == 1 ? "" : "s") + " of " + std::to_string(size) +
                                   " (a rest of 1 to " + std::to_string(kRestThatGoesOut) +
                                   " goes out by itself), fewer than the solution's " + std::to_string(given));
            return false;
        }
    }
    return true;
}

// Whether the row's level stays within what the game opens (the limits it
// shares with the game); false with what goes beyond them.
bool withinGameLimits(const Row& row, std::string* why) {
    using namespace levellimits;
    // The three helpers write the message themselves and return false, so the callers below only
    // pass the result on. This one takes the size without the sign, since weights may be negative.
    auto value = [&](long long v, const std::string& what) {
        if (std::llabs(v) <= kMaxValue) return true;
        *why = what + " " + std::to_string(v) + " is beyond the game's " + std::to_string(kMaxValue);
        return false;
    };
    // Only the upper end is tested, because parseTable has already refused negative counts.
    auto count = [&](int v, const char* what) {
        if (v <= kMaxCount) return true;
        *why = std::string(what) + " " + std::to_string(v) + " is beyond the game's " +
               std::to_string(kMaxCount);
        return false;
    };
    auto list = [&](size_t n, const char* what) {
        if (n <= static_cast<size_t>(kMaxListEntries)) return true;
        *why = std::string(what) + " lists " + std::to_string(n) + ", beyond the game's " +
               std::to_string(kMaxListEntries);
        return false;
    };
    // The tests run in this order and stop at the first failure, so the message names a single
    // limit.
    if (!count(row.slice, "slice") || !count(row.join, "join") || !count(row.balloon, "balloon") ||
        !count(row.par, "par") || !value(row.water, "water") || !list(row.blockSizes.size(), "blocks")) {
        return false;
    }
    for (int size : row.blockSizes) {
        if (!value(size, "a block size")) return false;
    }
    for (const Gap& gap : row.gaps) {
        if (!value(gap.distance, "a gap") || !value(gap.answer, "an answer") ||
            !list(gap.fires.size(), "a fire row")) {
            return false;
        }
        for (const auto& fire : gap.fires) {
            if (!list(fire.size(), "a fire's sum")) return false;
            for (int part : fire) {
                if (!value(part, "a fire")) return false;
            }
        }
        for (const auto* weights : {&gap.left, &gap.right, &gap.test}) {
            if (!list(weights->size(), "a beam side")) return false;
            for (const std::string& text : *weights) {
                int v = 0;
                if (objectValue(text, &v) && !value(v, "a weight")) return false;
            }
        }
    }
    for (const auto& inputs : row.inputs) {
        for (const std::string& text : inputs) {
            int v = 0;
            if (objectValue(text, &v) && !value(v, "a loose object")) return false;
        }
    }
    // The work of its pieces a frame, weighed as the game weighs them.
    auto pieceWork = [](const std::string& text, int weight) {
        int v = 0;
        // A block's work depends on its value; any other object costs the flat weight the caller
        // gives.
        return isBlockText(text) && objectValue(text, &v) ? workOfBlock(v) : weight;
    };
    long work = 0;
    for (const auto& inputs : row.inputs) {
        for (const std::string& text : inputs)
            work += pieceWork(text, kWorkOfWeight);
    }
    for (const Gap& gap : row.gaps) {
        if (gap.widthTiles > kMaxGapTiles) {
            *why = "a gap " + std::to_string(gap.widthTiles) + " tiles wide is beyond the game's " +
                   std::to_string(kMaxGapTiles);
            return false;
        }
        // A gap of fires is its fires (each the parts of its sum); any other
        // kind is the gap itself and the weights listed on it.
        if (gap.fires.empty()) work += kWorkOfGap;
        for (const auto& fire : gap.fires)
            work += kWorkOfFire * static_cast<long>(fire.size());
        // The test weights are part of the sum, along with those hanging on the beam.
        for (const auto* weights : {&gap.left, &gap.right, &gap.test}) {
            for (const std::string& text : *weights)
                work += pieceWork(text, kWorkOfBeamWeight);
        }
    }
    if (work > kMaxWork) {
        *why = "its pieces come to " + std::to_string(work) + " of work a frame, beyond the game's " +
               std::to_string(kMaxWork);
        return false;
    }
    // The map is built last, when the row's values, lists, work and gap widths are known to be
    // within bounds; moved further up, it would be built from numbers nobody had limited.
    const Map map = buildMap(row);
    if (map.width > kMaxMapColumns || map.height > kMaxMapRows) {
        *why = "its map of " + std::to_string(map.width) + " x " + std::to_string(map.height) +
               " tiles is beyond the game's " + std::to_string(kMaxMapColumns) + " x " +
               std::to_string(kMaxMapRows);
        return false;
    }
    if (map.layers.size() > static_cast<size_t>(kMaxTileLayers) ||
        map.tilesets.size() > static_cast<size_t>(kMaxTilesets)) {
        *why = "its map has " + std::to_string(map.layers.size()) + " tile layers and " +
               std::to_string(map.tilesets.size()) + " tilesets, beyond the game's " +
               std::to_string(kMaxTileLayers) + " and " + std::to_string(kMaxTilesets);
        return false;
    }
    size_t objects = 0;
    long points = 0;
    for (const ObjectGroup& group : map.groups) {
        objects += group.objects.size();
        for (const Object& object : group.objects) {
            // An object may carry either line, both or none. An empty text counts no points, and a
            // text with two spaces counts three.
            for (const std::string* line : {&object.polyline, &object.polygon}) {
                // The game makes a point of each piece between spaces.
                const long count = line->empty() ? 0 : 1 + std::count(line->begin(), line->end(), ' ');
                points += count;
                // Each line has its own limit, tested at once; the total over the whole map is
                // tested after the loops.
                if (count > kMaxPoints) {
                    *why = "a line of its map has " + std::to_string(count) + " points, beyond the game's " +
                           std::to_string(kMaxPoints);
                    return false;
                }
            }
        }
    }
    if (objects > static_cast<size_t>(kMaxObjects) || points > kMaxMapPoints) {
        *why = "its map has " + std::to_string(objects) + " objects and " + std::to_string(points) +
               " points, beyond the game's " + std::to_string(kMaxObjects) + " and " +
               std::to_string(kMaxMapPoints);
        return false;
    }
    return true;
}

} // namespace

// The names must match those parseGap writes. planSolution uses this to decide which kind of level
// a gap may stand in, so a new fire kind has to be added in both places.
bool isFireType(const std::string& ctype) {
    return ctype == "FIRE" || ctype == "MULTIPLE_FIRE" || ctype == "HORIZONTAL_MOVING_FIRE" ||
           ctype == "HORIZONTAL_ADDITION_MOVING_FIRE";
}

// The value of an object text ("b7" 7, "#4" 4, "-1" -1); false when none.
bool objectValue(const std::string& text, int* value) {
    // The marks are dropped wherever they stand, so "b7" and "#7" both leave "7". Whether an
    // object is a block or frozen has to be asked of the text itself.
    std::string digits;
    for (char c : text) {
        if (c != 'b' && c != '#') digits += c;
    }
    // Zero is refused, though it has been stored by then, so callers go by the result and not by
    // the value.
    return parseInt(digits, value) && *value != 0;
}

bool isBlockText(const std::string& text) { return text.find('b') != std::string::npos; }

bool isFrozenText(const std::string& text) { return text.find('#') != std::string::npos; }

// The width in tiles an object lies on the ground.
int objectWidth(const std::string& text) {
    int v = 0;
    // Weights are one tile wide whatever their value, and so is a text without a value.
    if (!isBlockText(text) || !objectValue(text, &v)) return 1;
    // A block lies one tile per unit, "b7" on 7 tiles; above 100 it is a stack of ten-rods and so
    // ten wide.
    return v > 100 ? 10 : v;
}

// The row needs its line and code before this is called, which is why parseTable words its very
// first error by hand.
std::string fail(const Row& row, const std::string& why) {
    return "line " + std::to_string(row.line) + " (" + row.code + "): " + why;
}

// A beam's two sides, the values hanging on each chain in the order they
// were hung, at the start and after each step of its solution.
std::vector<std::array<std::vector<int>, 2>> beamSteps(const Gap& gap, const std::string& solution) {
    // Returns the start and then one entry per readable step: a 4 on the left with "+r3,+r1" gives
    // 4 against nothing, 4 against 3, and 4 against 3 and 1.
    std::array<std::vector<int>, 2> sides;
    for (int side = 0; side < 2; ++side) {
        for (const std::string& text : side == 0 ? gap.left : gap.right) {
            int v = 0;
            if (objectValue(text, &v)) sides[side].push_back(v);
        }
    }
    std::vector<std::array<std::vector<int>, 2>> steps = {sides};
    for (const std::string& op : split(solution, ',')) {
        int v = 0;
        // parseTable calls this before planSolution has judged the steps, so an unreadable one is
        // passed over here and reported there.
        if (op.size() < 3 || !parseInt(op.substr(2), &v)) continue;
        std::vector<int>& side = sides[op[1] == 'l' ? 0 : 1];
        if (op[0] == '+') {
            side.push_back(v);
        } else if (auto found = std::find(side.begin(), side.end(), v); found != side.end()) {
            // The frozen marks are gone by now, so the first equal value is taken. The side's sum
            // is the same whichever of them goes.
            side.erase(found);
        }
        steps.push_back(sides);
    }
    return steps;
}

// The sum the beam writes under a side: "4 + 2", "10 - 1"; five values or
// more as their total.
std::string sumText(const std::vector<int>& values) {
    if (values.empty()) return "";
    // The 0LL makes the whole addition run in long long, as std::accumulate adds in the type of
    // its start value.
    if (values.size() >= 5) return std::to_string(std::accumulate(values.begin(), values.end(), 0LL));
    std::string text = std::to_string(values[0]);
    for (size_t i = 1; i < values.size(); ++i) {
        // The sign of a later value becomes the operator, hence std::abs: 10 and -1 give "10 - 1".
        // Only the first value is written with its own sign.
        text += (values[i] < 0 ? " - " : " + ") + std::to_string(std::abs(values[i]));
    }
    return text;
}

// These are the same words parseTable accepts for a row's kind, and levelsSql writes them into the
// type column.
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Bridge: return "BRIDGE";
    case Kind::Balancing: return "BALANCING";
    case Kind::FireWater: return "FIRE_WATER";
    }
    return "";
}

// The order here is the order of play, and checkTable also takes the list as the set of valid
// grades.
const std::vector<std::string>& gradeOrder() {
    static const std::vector<std::string> grades = {"KG", "1", "2", "3", "4", "5"};
    return grades;
}

// One line makes one row. The first bad line ends the reading, and the rows before it stay in the
// vector, so the result counts only when this returns true.
bool parseTable(const std::string& text, std::vector<Row>* rows, std::string* error) {
    rows->clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments are counted too, so the numbers in the messages match the lines
        // of the text.
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        // A "#" opens a comment only as the first character after blanks; further on it marks a
        // frozen weight, as in left=#4.
        if (first == std::string::npos || line[first] == '#') continue;
        // Text with Windows line ends leaves a carriage return that would stick to the last field.
        // The line cannot be empty here, so back() is valid.
        if (line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        Row row;
        row.line = number;
        if (!fieldsOf(line, &fields) || fields.size() < 4) {
            *error = "line " + std::to_string(number) + ": a row needs a code, grade, skill and kind";
            return false;
        }
        row.code = fields[0];
        row.grade = fields[1];
        row.skill = fields[2];
        const std::string& kind = fields[3];
        if (kind == "BRIDGE") {
            row.kind = Kind::Bridge;
        } else if (kind == "BALANCING") {
            row.kind = Kind::Balancing;
        } else if (kind == "FIRE_WATER") {
            row.kind = Kind::FireWater;
        } else {
            *error = fail(row, "unknown kind \"" + kind + "\"");
            return false;
        }
        for (const std::string& c : {row.code, row.skill}) {
            if (c.empty() || !std::all_of(c.begin(), c.end(), [](char ch) {
                    return std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)) ||
                           ch == '-' || ch == '_';
                })) {
                *error = fail(row, "codes are upper-case letters, digits, - and _");
                return false;
            }
        }
        std::map<std::string, std::string> values;
        for (size_t i = 4; i < fields.size(); ++i) {
            // The first "=" parts key and value, so a value may hold more of them: question="2 + ?
            // = 5" keeps its own.
            const size_t eq = fields[i].find('=');
            if (eq == std::string::npos || eq == 0) {
                *error = fail(row, "\"" + fields[i] + "\" is not key=value");
                return false;
            }
            // A key given twice keeps its last value.
            values[fields[i].substr(0, eq)] = fields[i].substr(eq + 1);
        }
        // An absent key counts as success and leaves the field at the value Row starts with.
        auto intField = [&](const char* key, int* out) {
            auto found = values.find(key);
            if (found == values.end()) return true;
            if (!parseInt(found->second, out) || *out < 0) {
                *error = fail(row, std::string("\"") + key + "\" is not a count");
                return false;
            }
            return true;
        };
        if (!intField("slice", &row.slice) || !intField("join", &row.join) || !intField("balloon", &row.balloon) ||
            !intField("water", &row.water) || !intField("par", &row.par)) {
            return false;
        }
        // Looking up a missing key in the map yields an empty text, which splits into no parts. A
        // row without gaps= therefore ends in the error below, and the other optional fields
        // simply stay empty.
        for (const std::string& spec : split(values["gaps"], ';')) {
            Gap gap;
            if (!parseGap(spec, &gap)) {
                *error = fail(row, "a bad gap \"" + spec + "\"");
                return false;
            }
            row.gaps.push_back(gap);
        }
        if (row.gaps.empty()) {
            *error = fail(row, "a level without gaps");
            return false;
        }
        for (Gap& gap : row.gaps) {
            if (gap.ctype != "BEAM_BALANCE") continue;
            // The beam fields belong to the row, so every beam in it gets the same weights,
            // question and prompt.
            gap.left = split(values["left"], ',');
            gap.right = split(values["right"], ',');
            gap.test = split(values["test"], ',');
            gap.question = values["question"];
            gap.prompt = values["prompt"];
            // The lock screen after the win shows this beam, its test
            // weights falling a tenth of the window apart under it, clear
            // of its pans only so wide.
            if (!gap.question.empty()) gap.widthTiles = kLockBeamWidth;
            // The answer is read only beside a question; without one, answer= is not looked at.
            if (!gap.question.empty() && !parseInt(values["answer"], &gap.answer)) {
                *error = fail(row, "a question without a whole answer");
                return false;
            }
            for (const auto* list : {&gap.left, &gap.right, &gap.test}) {
                for (const std::string& each : *list) {
                    int v = 0;
                    if (!objectValue(each, &v)) {
                        *error = fail(row, "a bad weight \"" + each + "\"");
                        return false;
                    }
                }
            }
        }
        const std::vector<std::string> perGap = split(values["inputs"], '|');
        // Fewer lists than gaps are fine: the lists go to the gaps from the first on, and the
        // remaining gaps get none.
        if (perGap.size() > row.gaps.size()) {
            *error = fail(row, "more input lists than gaps");
            return false;
        }
        // Gives each gap a list, if need be an empty one; planSolution indexes the lists by gap
        // without testing.
        row.inputs.resize(row.gaps.size());
        for (size_t i = 0; i < perGap.size(); ++i) {
            row.inputs[i] = split(perGap[i], ',');
            for (const std::string& each : row.inputs[i]) {
                int v = 0;
                // A loose object must be movable, so the frozen mark is refused here, though it is
                // allowed on a beam. Negative values pass.
                if (!objectValue(each, &v) || isFrozenText(each)) {
                    *error = fail(row, "a bad loose object \"" + each + "\"");
                    return false;
                }
            }
        }
        row.pickups = split(values["pickups"], ',');
        for (const std::string& pickup : row.pickups) {
            if (pickup != "slicePower" && pickup != "joinPower" && pickup != "balloonPower") {
                *error = fail(row, "an unknown power-up \"" + pickup + "\"");
                return false;
            }
        }
        // The empty case is tested first because parseInts treats an empty list as an error.
        if (!values["blocks"].empty() && !parseInts(values["blocks"], ',', &row.blockSizes)) {
            *error = fail(row, "bad block sizes");
            return false;
        }
        // The number of parts is not compared with the gaps until planSolution, so the loop below
        // stops at the shorter of the two.
        row.solution = split(values["solve"], '|');
        // A beam wide enough for its sums to stand apart, from the start
        // until it balances, as far as a phone's window holds it.
        for (size_t i = 0; i < row.gaps.size() && i < row.solution.size(); ++i) {
            Gap& gap = row.gaps[i];
            if (gap.ctype != "BEAM_BALANCE") continue;
            for (const auto& sides : beamSteps(gap, row.solution[i])) {
                const int needed = levelsight::beamWidthFor(sumText(sides[0]), sumText(sides[1]));
                // The width only ever grows, up to the cap: from 3, a need of 5 gives 5 and a need
                // of 8 gives 6, while a lock screen's beam stays at 6.
                gap.widthTiles = std::max(gap.widthTiles, std::min(needed, kWidestBeam));
            }
        }
        row.teaches = values["teaches"];
        row.onboarding = values["tips"];
        // Any value other than exactly "yes" means no lock screen.
        row.lockScreen = values["lock"] == "yes";
        rows->push_back(row);
    }
    return true;
}

// Plays the whole row, gap by gap, and leaves the counts in the plan, which starts from zero. They
// are complete only on true; after a failure they stand as they were at that point.
bool planSolution(const Row& row, Plan* plan, std::string* error) {
    *plan = Plan();
    // Has to come before the loop, which reads one solution part per gap by index.
    if (row.solution.size() != row.gaps.size()) {
        *error = fail(row, "the solution needs one part per gap");
        return false;
    }
    // The pool lives across the gaps: blocks left over or cut off at one gap can be used at the
    // next, but a gap cannot use what only a later one brings.
    std::multiset<int> pool;
    for (size_t i = 0; i < row.gaps.size(); ++i) {
        const Gap& gap = row.gaps[i];
        const bool fire = isFireType(gap.ctype);
        // Both comparisons work in both directions: fires stand only in fire levels and beams only
        // in balancing levels. Simple and triangle gaps are thereby left to bridge levels.
        if ((row.kind == Kind::FireWater) != fire ||
            (row.kind == Kind::Balancing) != (gap.ctype == "BEAM_BALANCE")) {
            *error = fail(row, "a " + gap.ctype + " gap in a " + kindName(row.kind) + " level");
            return false;
        }
        for (const std::string& text : row.inputs[i]) {
            int v = 0;
            // The result can be ignored because parseTable has refused every loose object without
            // a value.
            objectValue(text, &v);
            pool.insert(v);
        }
        const std::string& solution = row.solution[i];
        if (gap.ctype == "SIMPLE") {
            int total = 0;
            if (!planFill(row, solution, pool, plan, &total, error)) return false;
            if (total != gap.distance) {
                *error = fail(row, "the fill makes " + std::to_string(total) + ", the gap is " +
                                       std::to_string(gap.distance));
                return false;
            }
        } else if (gap.ctype == "MOVING_TRIANGLE") {
            const std::vector<std::string> sides = split(solution, '/');
            int left = 0, right = 0;
            if (sides.size() != 2) {
                *error = fail(row, "a triangle gap's solution is LEFT/RIGHT");
                return false;
            }
            // The left side is filled first, so a piece cut off there may serve on the right, but
            // not the other way round.
            if (!planFill(row, sides[0], pool, plan, &left, error) ||
                !planFill(row, sides[1], pool, plan, &right, error)) {
                return false;
            }
            // Any split that adds up will do as long as neither side is empty: "5/7" and "4/8"
            // both fill a gap of 12.
            if (left + right != gap.distance || left < 1 || right < 1) {
                *error = fail(row, "the two sides make " + std::to_string(left) + " + " + std::to_string(right) +
                                       ", the gap is " + std::to_string(gap.distance));
                return false;
            }
        } else if (gap.ctype == "BEAM_BALANCE") {
            if (!planBalance(row, gap, solution, pool, plan, error)) return false;
        } else if (!planFires(row, gap, solution, plan, error)) {
            return false;
        }
    }
    // Balloons and water are left out of the steps; a balloon is already counted among the hangs.
    plan->steps = plan->joins + plan->cuts + plan->taps + plan->pumps + plan->hangs + plan->lifts;
    // The tools are given for the whole level, so they are compared after the loop, when the joins
    // and cuts of all gaps are summed.
    if (plan->joins > row.join || plan->cuts > row.slice) {
        *error = fail(row, "the solution needs " + std::to_string(plan->joins) + " glue and " +
                               std::to_string(plan->cuts) + " scissors");
        return false;
    }
    // Each pump counts as one throw, and the water is the sum of pumps times size over all gaps.
    if (plan->pumps > row.balloon || plan->water > row.water) {
        *error = fail(row, "the solution needs " + std::to_string(plan->pumps) + " throws and " +
                               std::to_string(plan->water) + " water");
        return false;
    }
    return true;
}

// Finds the smallest par that still gives three stars for this many steps. For 5 steps a par of 4
// fails, as 4 * 1.3 cut to a whole number is 5 and 5 is not below 5; a par of 5 gives 6 and is
// returned.
int parForSteps(int steps) {
    // The result screen's three-star test, in its own 32-bit arithmetic.
    auto threeStars = [steps](int par) {
        // Stay with float and the cut towards zero: in double a product close to a whole number
        // could land on its other side and shift the par by one.
        const float p = static_cast<float>(par);
        const int one = static_cast<int>(p * 1.75f);
        const int two = static_cast<int>(p * 1.5f);
        const int three = static_cast<int>(p * 1.3f);
        return steps <= one && steps < two && steps < three;
    };
    // The search ends because the limits grow with par. Even 0 steps give a par of 1, since 0 is
    // not below 0.
    int par = 0;
    while (!threeStars(par)) ++par;
    return par;
}

// Expects rows from parseTable and stops at the first fault. The order matters: the limits come
// first, so the plan and the layout work with values the game accepts.
bool checkTable(const std::vector<Row>& rows, std::string* error) {
    std::set<std::string> codes;
    for (const Row& row : rows) {
        if (std::find(gradeOrder().begin(), gradeOrder().end(), row.grade) == gradeOrder().end()) {
            *error = fail(row, "unknown grade \"" + row.grade + "\"");
            return false;
        }
        // One character more than the grade is compared, the hyphen, so grade "1" takes "1-A" but
        // not "12-A". A code shorter than that simply compares unequal.
        if (row.code.compare(0, row.grade.size() + 1, row.grade + "-") != 0) {
            *error = fail(row, "the code does not begin with its grade");
            return false;
        }
        // The set spans all rows, and insert reports false in second when the code was already
        // there.
        if (!codes.insert(row.code).second) {
            *error = fail(row, "the code is used twice");
            return false;
        }
        if (!row.onboarding.empty() &&
            std::find(tipsFiles().begin(), tipsFiles().end(), row.onboarding) == tipsFiles().end()) {
            *error = fail(row, "no tips file \"" + row.onboarding + "\"");
            return false;
        }
        std::string beyond;
        if (!withinGameLimits(row, &beyond)) {
            *error = fail(row, beyond);
            return false;
        }
        // The game stands every block (or weight) factory on one spot near
        // the top right corner: the last one covers the others, so a child
        // can only ever tap that one. A pump row's sizes are pumps side by side.
        if (row.kind != Kind::FireWater && row.blockSizes.size() > 1) {
            *error = fail(row, "more than one factory size: the factories stand on one spot and only the last "
                               "can be tapped");
            return false;
        }
        // A block is held between walls at the screen's edges: one of two
        // screens or longer lies with its middle at the edge or beyond,
        // where the level no longer counts it as material, and gives up.
        for (const Gap& gap : row.gaps) {
            // Triangle gaps are exempt: they are filled from two sides, not by one block of the
            // full length.
            if (gap.ctype == "SIMPLE" && gap.distance >= 2 * kScreenTiles) {
                *error = fail(row, "a gap of " + std::to_string(gap.distance) +
                                       " takes a block too long for the screen to hold in sight");
                return false;
            }
        }
        Plan plan;
        if (!planSolution(row, &plan, error)) return false;
        // The par must match exactly, not merely suffice, so any change to a solution that alters
        // its steps needs a new par in the row; the message gives the number.
        if (row.par != parForSteps(plan.steps)) {
            *error = fail(row, "par " + std::to_string(row.par) + " for " + std::to_string(plan.steps) +
                                   " steps; it should be " + std::to_string(parForSteps(plan.steps)));
            return false;
        }
        // The lock screen's puzzle is the map's last moving triangle; the
        // triangle stays a unit from each post, so only a gap longer than
        // ten has a split with a multiple of ten on one side.
        const Gap* lockPuzzle = nullptr;
        for (const Gap& gap : row.gaps) {
            if (gap.ctype == "MOVING_TRIANGLE") lockPuzzle = &gap;
        }
        if (row.lockScreen && lockPuzzle && lockPuzzle->distance <= 10) {
            *error = fail(row, "the lock screen's triangle of " + std::to_string(lockPuzzle->distance) +
                                   " has no split with a multiple of ten on one side");
            return false;
        }
        // A block as long as a window is never seen whole.
        for (const auto& inputs : row.inputs) {
            for (const std::string& text : inputs) {
                // Blocks over 100 count as only ten wide in objectWidth, so their value is looked
                // at separately further down.
                if (objectWidth(text) >= kScreenTiles) {
                    *error = fail(row, "a gap's material lies off the screen where the player stops");
                    return false;
                }
            }
        }
        // A block over 100 stands as a stack of ten-rods, eleven rows or
        // more, its bat on top: taller than every window under its controls,
        // it can neither show its number nor keep off the gaps and the
        // numbers under it.
        std::vector<int> blockValues = row.kind == Kind::Bridge ? row.blockSizes : std::vector<int>();
        // Loose blocks are added for every kind of level, while factory sizes count only for a
        // bridge, where they are blocks. Weights without the block mark are skipped.
        for (const auto& inputs : row.inputs) {
            for (const std::string& text : inputs) {
                int v = 0;
                if (isBlockText(text) && objectValue(text, &v)) blockValues.push_back(v);
            }
        }
        for (int v : blockValues) {
            if (v > kLargestLogBlock) {
                *error = fail(row, "a block of " + std::to_string(v) +
                                       " stands as a stack of ten-rods taller than every window");
                return false;
            }
        }
        // The layout is worked out once and shared by both checks, which write their own messages.
        const Layout layout = layoutOf(row);
        if (!objectsClearOfStart(row, layout, error) || !piecesInSight(row, layout, error)) return false;
    }
    return true;
}

// Rows of one grade keep the order of the table. A row whose grade is not in the list would be
// dropped, so the rows should have passed checkTable.
std::vector<Row> inPlayOrder(const std::vector<Row>& rows) {
    std::vector<Row> ordered;
    for (const std::string& grade : gradeOrder()) {
        for (const Row& row : rows) {
            if (row.grade == grade) ordered.push_back(row);
        }
    }
    return ordered;
}

// Needs at least one row, as the closing semicolon is written with the last one.
std::string levelsSql(const std::vector<Row>& rows) {
    const std::vector<Row> ordered = inPlayOrder(rows);
    std::string sql = "insert into Levels (entityId, name, code, type, jsonFile, sequence) values\n";
    for (size_t i = 0; i < ordered.size(); ++i) {
        // The position in play order, from 1, serves as id, name and sequence alike. A row added
        // to an early grade therefore renumbers all the levels after it.
        const std::string n = std::to_string(i + 1);
        // Codes hold only letters, digits, - and _ (parseTable), so they
        // need no quoting of their own.
        sql += "  (" + n + ", 'Level " + n + "', '" + ordered[i].code + "', '" + kindName(ordered[i].kind) + "', '" +
               mapFileName(ordered[i]) + "', " + n + ")" + (i + 1 < ordered.size() ? ",\n" : ";\n");
    }
    return sql;
}

} // namespace levelcatalog
