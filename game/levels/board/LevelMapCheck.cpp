#include "game/levels/board/LevelMapCheck.h"

#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/LevelLimits.h"
#include "game/levels/board/LevelMapValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace levelmapcheck {

using namespace levellimits;

std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The pieces of a comma-separated list, as the game splits it.
std::vector<std::string> listOf(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

// A list entry's whole number as the game reads one (ZorvantaUtil::
// parseInteger: its digits in order, negative after a leading minus), here
// without wrapping, so that a run of digits too long for any limit shows.
long long entryNumber(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    long long value = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') value = std::min(value * 10 + (c - '0'), 1LL << 40);
    }
    return first != std::string::npos && text[first] == '-' ? -value : value;
}

// A "blockSize" entry's whole number as the configuration reads it (atoi:
// the leading number), without overflowing.
long long leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = std::min(value * 10 + (text[i] - '0'), 1LL << 40);
    }
    return negative ? -value : value;
}

bool within(long long value, long long lowest, long long highest) {
    return value >= lowest && value <= highest;
}

class Check {
public:
    explicit Check(engine::TMXTiledMap* map) : _map(map), _c(contentScale()) {}

    std::string run() {
        if (!_map) return "there is no map";
        if (!geometry() || !settings()) return _fault;
        for (const char* group :
             {"levelObjects", "collision", "connectors", "userInputObjects", "powerUps"}) {
            if (!placements(group)) return _fault;
        }
        if (!startAndFinish() || !ground() || !gaps() || !holesAndGaps() || !loosePieces() || !work())
            return _fault;
        return std::string();
    }

private:
    // What a shape or a gap spans of the map, in object coordinates (y up).
    struct Extent {
        float left, right, bottom, top;
    };

    bool fail(const std::string& why) {
        _fault = why;
        return false;
    }

    bool geometry() {
        const engine::Size tiles = _map->getMapSize();
        const engine::Size tile = _map->getTileSize();
        if (!(tiles.width >= 1 && tiles.width <= kMaxMapColumns && tiles.height >= 1 &&
              tiles.height <= kMaxMapRows)) {
            return fail("it is " + shown(tiles.width) + " x " + shown(tiles.height) +
                        " tiles (a level is 1 x 1 to " + std::to_string(kMaxMapColumns) + " x " +
                        std::to_string(kMaxMapRows) + ")");
        }
        if (!(tile.width >= 1 && tile.width <= kMaxTilePixels && tile.height >= 1 &&
              tile.height <= kMaxTilePixels)) {
            return fail("its tiles are " + shown(tile.width) + " x " + shown(tile.height) + " pixels (1 to " +
                        std::to_string(kMaxTilePixels) + " each way)");
        }
        const engine::Size drawn = _map->getContentSize();
        if (!(drawn.width > 0.0f && drawn.height > 0.0f))
            return fail("it has no layer of tiles to show (none, or none whose tileset picture can be read)");
        // Object coordinates are the map's pixels over the content scale.
        _width = tiles.width * tile.width / _c;
        _height = tiles.height * tile.height / _c;
        return true;
    }

    bool settings() {
        engine::TMXObjectGroup* group = _map->getObjectGroup("mapProperties");
        if (!group) return true;
        const engine::ValueMap& properties = group->getProperties();
        for (const char* key : {"scale", "cellVsBlockScale"}) {
            if (!levelmap::find(properties, key)) continue;
            const float value = levelmap::number(properties, key);
            if (!(value >= 1.0f / kMaxMapScale && value <= kMaxMapScale)) {
                return fail(quoted(key) + " is " + shown(value) + " (1/" + shown(kMaxMapScale) + " to " +
                            shown(kMaxMapScale) + ")");
            }
        }
        const std::string sizes = levelmap::text(properties, "blockSize");
        if (!sizes.empty()) {
            const std::vector<std::string> entries = listOf(sizes);
            if (entries.size() > static_cast<size_t>(kMaxListEntries)) {
                return fail("\"blockSize\" lists " + std::to_string(entries.size()) + " sizes (at most " +
                            std::to_string(kMaxListEntries) + ")");
            }
            for (const std::string& entry : entries) {
                if (!within(leadingNumber(entry), 1, kMaxValue)) {
                    return fail("\"blockSize\" has the size " + quoted(entry) + " (1 to " +
                                std::to_string(kMaxValue) + ")");
                }
            }
        }
        struct Range {
            const char* key;
            int lowest, highest;
        };
        // A power-up count below 0 leaves that kind out of the level (the
        // panel shows it no icon); a largest block of 0 allows no join.
        for (const Range& range :
             {Range{"maxBlockSize", 0, kMaxValue}, Range{"maximumFactoryCapacity", 1, kMaxValue},
              Range{"slicePower", -kMaxCount, kMaxCount}, Range{"joinPower", -kMaxCount, kMaxCount},
              Range{"balloonPower", -kMaxCount, kMaxCount}, Range{"minimumSteps", 0, kMaxCount}}) {
            if (!levelmap::find(properties, range.key)) continue;
            const int value = levelmap::wholeNumber(properties, range.key);
            if (!within(value, range.lowest, range.highest)) {
                return fail(quoted(range.key) + " is " + std::to_string(value) + " (" +
                            std::to_string(range.lowest) + " to " + std::to_string(range.highest) + ")");
            }
        }
        return true;
    }

    bool inside(float x, float y) const {
        return std::isfinite(x) && std::isfinite(y) && x >= 0.0f && x <= _width && y >= 0.0f && y <= _height;
    }

    std::string where(float x, float y) const {
        return "(" + shown(x) + ", " + shown(y) + "), outside the map of " + shown(_width) + " x " +
               shown(_height);
    }

    // Every object of a group the builders read lies inside the map: its
    // rectangle, and the points of its line or outline.
    bool placements(const char* name) {
        engine::TMXObjectGroup* group = _map->getObjectGroup(name);
        const bool polygonsUnscaled = std::string(name) == "collision";
        bool placed = true;
        levelmap::forEachObject(group, [&](const engine::ValueMap& object) {
            if (!placed) return;
            const float x = levelmap::number(object, "x");
            const float y = levelmap::number(object, "y");
            const float width = levelmap::number(object, "width");
            const float height = levelmap::number(object, "height");
            const std::string what = "an object of " + quoted(name) + " at ";
            if (!inside(x, y)) {
                placed = fail(what + where(x, y));
            } else if (!(width >= 0.0f && height >= 0.0f && inside(x + width, y + height))) {
                placed = fail(what + "(" + shown(x) + ", " + shown(y) + ") is " + shown(width) + " x " +
                              shown(height) + ", reaching outside the map");
            }
            // The builders scale a line's points down by the content scale
            // and a collision polygon's not (see StaticBodyBuilder::build).
            for (const char* key : {"polylinePoints", "points"}) {
                const float c = polygonsUnscaled && std::string(key) == "points" ? 1.0f : _c;
                for (const engine::Vec2& p : levelmap::pointsOf(object, key)) {
                    const float px = x + p.x / c;
                    const float py = y - p.y / c;
                    if (placed && !inside(px, py)) placed = fail("a point of " + what + where(px, py));
                }
            }
        });
        return placed;
    }

    bool startAndFinish() {
        engine::TMXObjectGroup* group = _map->getObjectGroup("levelObjects");
        for (const char* name : {"startPosition", "finishPosition"}) {
            const engine::ValueMap object = group ? group->getObject(name) : engine::ValueMap();
            if (object.empty()) return fail("it has no " + quoted(name) + " in \"levelObjects\"");
            // Where the builders stand the player and the finish line.
            const float x = levelmap::number(object, "x");
            const float y = levelmap::number(object, "y") - levelmap::number(object, "height") * 0.5f;
            if (!inside(x, y)) return fail(quoted(name) + " stands at " + where(x, y));
        }
        return true;
    }

    // Something the player can stand on: a "collision" object that the
    // static body builder makes a shape of. Each shape's extent is kept for
    // the holes below.
    bool ground() {
        levelmap::forEachObject(_map->getObjectGroup("collision"), [&](const engine::ValueMap& object) {
            const std::string type = levelmap::text(object, "type");
            const float x = levelmap::number(object, "x");
            const float y = levelmap::number(object, "y");
            const float width = levelmap::number(object, "width");
            const float height = levelmap::number(object, "height");
            std::vector<engine::Vec2> points;
            float c = _c;
            if (type == "circle") {
                if (width > 0.0f) _ground.push_back({x, x + width, y, y + width});
                return;
            } else if (type == "polyLine") {
                points = levelmap::pointsOf(object, "polylinePoints");
                if (points.size() < 2) return;
            } else if (type == "polygon") {
                points = levelmap::pointsOf(object, "points");
                if (points.size() < 3 || points.size() > 8) return;
                c = 1.0f; // a polygon's points are not scaled (see placements)
            } else {
                if (width > 0.0f && height > 0.0f) _ground.push_back({x, x + width, y, y + height});
                return;
            }
            Extent shape{x + points[0].x / c, x + points[0].x / c, y - points[0].y / c, y - points[0].y / c};
            for (const engine::Vec2& p : points) {
                shape.left = std::min(shape.left, x + p.x / c);
                shape.right = std::max(shape.right, x + p.x / c);
                shape.bottom = std::min(shape.bottom, y - p.y / c);
                shape.top = std::max(shape.top, y - p.y / c);
            }
            _ground.push_back(shape);
        });
        return !_ground.empty() || fail("it has no ground: no shape in \"collision\"");
    }

    // The stretches of the map's width that none of the shapes covers,
    // between the first and the last of them (beyond them the map ends), at
    // least `narrowest` wide.
    static std::vector<Extent> holesBetween(std::vector<Extent> shapes, float narrowest) {
        std::vector<Extent> holes;
        if (shapes.empty()) return holes;
        std::sort(shapes.begin(), shapes.end(), [](const Extent& a, const Extent& b) { return a.left < b.left; });
        float reached = shapes.front().right;
        for (const Extent& shape : shapes) {
            if (shape.left - reached >= narrowest) holes.push_back({reached, shape.left, 0.0f, 0.0f});
            reached = std::max(reached, shape.right);
        }
        return holes;
    }

    // The holes the player meets walking along the ground, at least
    // `narrowest` wide: as holesBetween, but only of the ground the player
    // can walk onto. The walk starts at the height of the ground under the
    // start and follows the ground as it goes: a shape whose underside lies
    // more than `step` above the ground the player is walking on (a ledge
    // overhead) is out of reach and closes no hole under it, while ground
    // lower down (a step down, the far side of a beam) is walked onto.
    std::vector<Extent> holesAlongThePath(float narrowest, float step) const {
        std::vector<Extent> shapes = _ground;
        std::sort(shapes.begin(), shapes.end(), [](const Extent& a, const Extent& b) { return a.left < b.left; });
        std::vector<Extent> holes;
        float height = startHeight();
        bool walking = false;
        float reached = 0.0f;
        for (const Extent& shape : shapes) {
            if (shape.bottom > height + step) continue;
            if (walking && shape.left - reached >= narrowest) holes.push_back({reached, shape.left, 0.0f, 0.0f});
            if (!walking || shape.right > reached) {
                reached = shape.right;
                height = shape.top;
            }
            walking = true;
        }
        return holes;
    }

    // Where the player's walk begins: the top of the highest ground under
    // the start that the start stands above (its object reaches above the
    // ground it stands on); the start's own foot without such ground.
    float startHeight() const {
        const engine::ValueMap start = _map->getObjectGroup("levelObjects")->getObject("startPosition");
        const float x = levelmap::number(start, "x");
        const float bottom = levelmap::number(start, "y");
        const float top = bottom + levelmap::number(start, "height");
        bool found = false;
        float height = bottom;
        for (const Extent& shape : _ground) {
            if (shape.left <= x && shape.right >= x && shape.top <= top && (!found || shape.top > height)) {
                height = shape.top;
                found = true;
            }
        }
        return height;
    }

    // Every hole in the ground has a gap across it, and every gap the child
    // fills with something to walk on (a bridge, a moving triangle, a beam)
    // lies across a hole: otherwise the player falls where nothing can be
    // built, or stops for ever at a gap on solid ground while the hole lies
    // elsewhere. A fire bridges nothing: once out it is gone and the player
    // walks on the ground under it, so a fire needs no hole and closes none.
    //
    // Maps are laid out on their tiles, and the ground tiles show the holes:
    // the level tools put a gap's posts exactly on its hole's edges and the
    // ground's boxes edge to edge. So a hole counts from half a tile wide (a
    // narrower seam between two shapes is no hole the tiles show, and the
    // player, two tiles wide, does not fall through it), and a gap spans a
    // hole when each post stands at most half a tile inside it: nearer to
    // that edge of the hole than to the next tile's.
    //
    // Either way the check errs towards playing the level. A hole is what no
    // shape covers at any height, so a ledge above it hides it; a gap lies
    // over a hole when no ground runs under it at its posts' height, so that
    // a ledge above the gap, a rock at the bottom of the pit or ground
    // stepping down beyond a post leaves it over its hole.
    bool holesAndGaps() {
        const float halfTile = _map->getTileSize().width / _c / 2.0f;
        const float halfTileHigh = _map->getTileSize().height / _c / 2.0f;
        auto spans = [halfTile](const Extent& gap, const Extent& hole) {
            return gap.left <= hole.left + halfTile && gap.right >= hole.right - halfTile;
        };

        std::vector<std::pair<std::string, Extent>> bridges;
        levelmap::forEachObject(_map->getObjectGroup("connectors"), [&](const engine::ValueMap& object) {
            const std::vector<engine::Vec2> points = levelmap::pointsOf(object, "polylinePoints");
            const std::string type = levelmap::text(object, "ctype");
            if (points.size() < 2 || (type != "SIMPLE" && type != "MOVING_TRIANGLE" && type != "BEAM_BALANCE"))
                return;
            // The posts where the connector builder places them, before it
            // lowers both by a block's height.
            const float x = levelmap::number(object, "x");
            const float y = levelmap::number(object, "y");
            const engine::Vec2 one(x + points[0].x / _c, y - points[0].y / _c);
            const engine::Vec2 two(x + points[1].x / _c, y - points[1].y / _c);
            bridges.push_back({type, {std::min(one.x, two.x), std::max(one.x, two.x), std::min(one.y, two.y),
                                      std::max(one.y, two.y)}});
        });

        for (const Extent& hole : holesAlongThePath(halfTile, halfTileHigh)) {
            const bool bridged = std::any_of(bridges.begin(), bridges.end(),
                                             [&](const auto& bridge) { return spans(bridge.second, hole); });
            if (!bridged) {
                return fail("the ground has a hole from " + shown(hole.left) + " to " + shown(hole.right) +
                            " that no gap bridges");
            }
        }
        for (const auto& bridge : bridges) {
            const Extent& gap = bridge.second;
            std::vector<Extent> level;
            for (const Extent& shape : _ground) {
                if (shape.top >= gap.bottom - halfTileHigh && shape.bottom <= gap.top + halfTileHigh)
                    level.push_back(shape);
            }
            // Between its posts: the ground beyond a post may lie lower (the
            // player steps down off a beam), so the hole ends at the post.
            level.push_back({gap.left - halfTile, gap.left, gap.bottom, gap.top});
            level.push_back({gap.right, gap.right + halfTile, gap.bottom, gap.top});
            const std::vector<Extent> holes = holesBetween(level, halfTile);
            const bool overHole = std::any_of(holes.begin(), holes.end(), [&](const Extent& hole) {
                return hole.left >= gap.left && hole.right <= gap.right && spans(gap, hole);
            });
            if (!overHole) {
                return fail("a " + bridge.first + " gap from " + shown(gap.left) + " to " + shown(gap.right) +
                            " does not span a hole in the ground");
            }
        }
        return true;
    }

    // The entries of a list: fires (above 0), or the texts of weights on a
    // beam (either sign: below 0 a balloon; 0 makes nothing).
    bool listOfValues(const std::string& what, const std::string& list, bool fires) {
        const std::vector<std::string> entries = listOf(list);
        if (entries.size() > static_cast<size_t>(kMaxListEntries)) {
            return fail(what + " lists " + std::to_string(entries.size()) + " entries (at most " +
                        std::to_string(kMaxListEntries) + ")");
        }
        for (const std::string& entry : entries) {
            const long long value = entryNumber(entry);
            const long long lowest = fires ? 1 : -kMaxValue;
            if (!within(value, lowest, kMaxValue)) {
                return fail(what + " has " + quoted(entry) + " (" + std::to_string(lowest) + " to " +
                            std::to_string(kMaxValue) + ")");
            }
        }
        return true;
    }

    bool gaps() {
        bool good = true;
        levelmap::forEachObject(_map->getObjectGroup("connectors"), [&](const engine::ValueMap& object) {
            if (!good) return;
            const std::vector<engine::Vec2> points = levelmap::pointsOf(object, "polylinePoints");
            if (points.size() < 2) return; // skipped by the connector builder, with its own log line
            const std::string type = levelmap::text(object, "ctype");
            const std::string what = "a " + type + " gap";
            if (points[0] == points[1]) {
                good = fail(what + " whose two ends are one point");
                return;
            }
            const float tiles = points[0].distance(points[1]) / _map->getTileSize().width;
            if (!(tiles <= static_cast<float>(kMaxGapTiles))) {
                good = fail(what + " " + shown(tiles) + " tiles wide (at most " +
                            std::to_string(kMaxGapTiles) + ")");
                return;
            }
            const int distance = levelmap::wholeNumber(object, "distance");
            // A simple gap of 0 takes any value, one below 0 a balloon's.
            if (type == "SIMPLE" && !within(distance, -kMaxValue, kMaxValue)) {
                good = fail(what + " of " + std::to_string(distance) + " (-" + std::to_string(kMaxValue) +
                            " to " + std::to_string(kMaxValue) + ")");
            } else if (type == "MOVING_TRIANGLE") {
                const int left = levelmap::wholeNumber(object, "left_distance");
                if (!within(distance, 1, kMaxValue) || !within(left, 0, distance)) {
                    good =
                        fail(what + " of " + std::to_string(distance) + " split at " + std::to_string(left) +
                             " (1 to " + std::to_string(kMaxValue) + ", split inside it)");
                }
            } else if (type == "FIRE") {
                const int intensity = levelmap::wholeNumber(object, "intensity");
                if (!within(intensity, 1, kMaxValue)) {
                    good = fail(what + " of " + std::to_string(intensity) + " (1 to " +
                                std::to_string(kMaxValue) + ")");
                }
            } else if (type == "MULTIPLE_FIRE" || type == "HORIZONTAL_MOVING_FIRE") {
                good = listOfValues(what + "'s \"intensity\"", levelmap::text(object, "intensity"), true);
            } else if (type == "HORIZONTAL_ADDITION_MOVING_FIRE") {
                // Each entry a fire: one number, or a sum of them ("2+3").
                const std::vector<std::string> entries = listOf(levelmap::text(object, "intensity"));
                if (entries.size() > static_cast<size_t>(kMaxListEntries)) {
                    good = fail(what + "'s \"intensity\" lists " + std::to_string(entries.size()) +
                                " fires (at most " + std::to_string(kMaxListEntries) + ")");
                }
                for (const std::string& entry : entries) {
                    std::string sum = entry;
                    for (char& ch : sum)
                        ch = ch == '+' ? ',' : ch;
                    if (good) good = listOfValues(what + "'s sum " + quoted(entry), sum, true);
                }
            } else if (type == "BEAM_BALANCE") {
                for (const char* key : {"left_weight", "right_weight", "test_weight"}) {
                    if (good && levelmap::find(object, key)) {
                        good = listOfValues(what + "'s " + quoted(key), levelmap::text(object, key), false);
                    }
                }
                const int answer = levelmap::wholeNumber(object, "answer");
                if (good && levelmap::find(object, "question") && !within(answer, 0, kMaxValue)) {
                    good = fail(what + " whose answer is " + std::to_string(answer) + " (0 to " +
                                std::to_string(kMaxValue) + ")");
                }
            }
        });
        return good;
    }

    // Blocks are 1 or more long; a weight pulls down or, below 0, lifts
    // (a balloon).
    bool loosePieces() {
        bool good = true;
        levelmap::forEachObject(
            _map->getObjectGroup("userInputObjects"), [&](const engine::ValueMap& object) {
                if (!good) return;
                const std::string type = levelmap::text(object, "type");
                const int value = levelmap::wholeNumber(object, "value");
                if (type == "block" && !within(value, 1, kMaxValue)) {
                    good = fail("a block of " + std::to_string(value) + " (1 to " +
                                std::to_string(kMaxValue) + ")");
                } else if (type == "weight" && !within(value, -kMaxValue, kMaxValue)) {
                    good = fail("a weight of " + std::to_string(value) + " (-" + std::to_string(kMaxValue) +
                                " to " + std::to_string(kMaxValue) + ")");
                }
            });
        return good;
    }

    // What the pieces that make bodies and work each frame come to, each
    // weighed as LevelLimits.h says; the lists and values are known to be
    // within their limits by now.
    bool work() {
        long total = 0;
        auto loose = [&](const engine::ValueMap& object) {
            const std::string type = levelmap::text(object, "type");
            if (type == "block") total += workOfBlock(levelmap::wholeNumber(object, "value"));
            if (type == "weight") total += kWorkOfWeight;
        };
        levelmap::forEachObject(_map->getObjectGroup("userInputObjects"), loose);
        levelmap::forEachObject(_map->getObjectGroup("connectors"), [&](const engine::ValueMap& object) {
            const std::string type = levelmap::text(object, "ctype");
            const std::string fires = levelmap::text(object, "intensity");
            if (type == "FIRE") {
                total += kWorkOfFire;
            } else if (type == "MULTIPLE_FIRE" || type == "HORIZONTAL_MOVING_FIRE") {
                total += kWorkOfFire * static_cast<long>(listOf(fires).size());
            } else if (type == "HORIZONTAL_ADDITION_MOVING_FIRE") {
                // A fire of each term of each sum.
                total += kWorkOfFire * static_cast<long>(listOf(fires).size() +
                                                         std::count(fires.begin(), fires.end(), '+'));
            } else {
                total += kWorkOfGap;
            }
            if (type == "BEAM_BALANCE") {
                for (const char* key : {"left_weight", "right_weight", "test_weight"}) {
                    if (!levelmap::find(object, key)) continue;
                    // An entry with a "b" is a block hung on the beam.
                    for (const std::string& entry : listOf(levelmap::text(object, key))) {
                        total += entry.find('b') == std::string::npos ? kWorkOfBeamWeight
                                                                      : workOfBlock(entryNumber(entry));
                    }
                }
            }
        });
        if (total > kMaxWork) {
            return fail("its pieces come to " + std::to_string(total) + " of work a frame (at most " +
                        std::to_string(kMaxWork) + ", weighed as LevelLimits.h says)");
        }
        return true;
    }

    engine::TMXTiledMap* _map;
    float _c;
    std::vector<Extent> _ground;
    float _width = 0.0f;
    float _height = 0.0f;
    std::string _fault;
};

// The element names and attributes of a map's text, read as the XML parser
// will read them, counting as they go what parsing would cost: the fault at
// the first count beyond its limit. Comments and character data are skipped;
// anything else that is no well-formed XML is left to the parser to refuse.
//
// A map's tileset files are read into the map as if written in it, so their
// text is counted with the map's: scan the map's text, then each tileset
// file's (tilesetFile) with the same counts.
class TextScan {
public:
    // The map's own text; the tileset files it names are kept (tilesetSources).
    std::string run(const std::string& text) {
        _file = &text;
        _where = "its text has ";
        _inMap = true;
        return scan();
    }

    // The text of a tileset file the map names, counted with the map's. The
    // file's first tileset is the one its line in the map stands for, counted
    // there; a tileset file named in a tileset file is never read.
    std::string tilesetFile(const std::string& source, const std::string& text) {
        _file = &text;
        _where = "its text with its tileset file " + quoted(source) + " has ";
        _inMap = false;
        _firstTilesetOfFile = true;
        return scan();
    }

    // The "source" of each tileset of the map's text that names a file, in
    // order, as written.
    const std::vector<std::string>& tilesetSources() const { return _sources; }

private:
    std::string scan() {
        const std::string& text = *_file;
        const size_t size = text.size();
        size_t at = 0;
        while (_fault.empty() && (at = text.find('<', at)) != std::string::npos) {
            if (text.compare(at, 4, "<!--") == 0) {
                at = skipPast(at + 4, "-->");
            } else if (text.compare(at, 9, "<![CDATA[") == 0) {
                at = skipPast(at + 9, "]]>");
            } else if (at + 1 < size &&
                       (text[at + 1] == '/' || text[at + 1] == '?' || text[at + 1] == '!')) {
                at += 2;
            } else {
                at = element(at + 1);
            }
        }
        return _fault;
    }

    size_t skipPast(size_t from, const char* end) const {
        const size_t found = _file->find(end, from);
        return found == std::string::npos ? _file->size() : found + std::char_traits<char>::length(end);
    }

    static bool nameCharacter(char c) {
        return !std::isspace(static_cast<unsigned char>(c)) && c != '=' && c != '>' && c != '/' && c != '"' &&
               c != '\'' && c != '<';
    }

    bool named(size_t start, size_t length, const char* name) const {
        return _file->compare(start, length, name) == 0;
    }

    void fail(const std::string& why) {
        if (_fault.empty()) _fault = _where + why;
    }

    // The element whose name starts at `at`; where its start tag ends.
    size_t element(size_t at) {
        const std::string& text = *_file;
        const size_t size = text.size();
        size_t end = at;
        while (end < size && nameCharacter(text[end]))
            ++end;
        if (named(at, end - at, "object") && ++_objects > kMaxObjects) {
            fail("more than " + std::to_string(kMaxObjects) + " objects");
        } else if (named(at, end - at, "layer") && ++_layers > kMaxTileLayers) {
            fail("more than " + std::to_string(kMaxTileLayers) + " tile layers");
        }
        const bool tileset = named(at, end - at, "tileset");
        if (tileset && !std::exchange(_firstTilesetOfFile, false) && ++_tilesets > kMaxTilesets)
            fail("more than " + std::to_string(kMaxTilesets) + " tilesets");
        // Its attributes, up to the tag's end outside their values.
        int attributes = 0;
        size_t name = 0;
        size_t nameLength = 0;
        size_t i = end;
        while (_fault.empty() && i < size && text[i] != '>' && text[i] != '<') {
            const char c = text[i];
            if (c == '"' || c == '\'') {
                const size_t close = text.find(c, i + 1);
                if (close == std::string::npos) return size;
                if (named(name, nameLength, "points")) points(i + 1, close);
                if (tileset && _inMap && named(name, nameLength, "source")) source(i + 1, close);
                nameLength = 0;
                i = close + 1;
            } else if (c == '=') {
                if (++attributes > kMaxAttributes)
                    fail("an element of more than " + std::to_string(kMaxAttributes) + " attributes");
                ++i;
            } else if (nameCharacter(c)) {
                name = i;
                while (i < size && nameCharacter(text[i]))
                    ++i;
                nameLength = i - name;
            } else {
                ++i;
            }
        }
        return i;
    }

    // A point list's value from `from` to `to`: the engine makes a point of
    // each piece between spaces, and a character reference ("&#32;") may be
    // one, so each counts as one.
    void points(size_t from, size_t to) {
        const std::string& text = *_file;
        long count = 1;
        for (size_t i = from; i < to; ++i)
            count += text[i] == ' ' || text[i] == '&';
        _points += count;
        if (count > kMaxPoints) {
            fail("a line or outline of " + std::to_string(count) + " points (at most " +
                 std::to_string(kMaxPoints) + ")");
        } else if (_points > kMaxMapPoints) {
            fail("more than " + std::to_string(kMaxMapPoints) + " points in its lines and outlines");
        }
    }

    // A tileset's "source" from `from` to `to`. The parser reads a
    // character reference or a line end in it as another character, so that
    // the file counted here would not be the file read: such a name is
    // refused (no map of ours needs one).
    void source(size_t from, size_t to) {
        const std::string name = _file->substr(from, to - from);
        if (name.find_first_of("&\r\n") != std::string::npos) {
            fail("a tileset file named with a character reference or a line end (" + quoted(name) + ")");
        } else if (!name.empty()) {
            _sources.push_back(name);
        }
    }

    const std::string* _file = nullptr; // the text being scanned
    std::string _where;
    bool _inMap = true;
    bool _firstTilesetOfFile = false;
    std::vector<std::string> _sources;
    std::string _fault;
    int _objects = 0;
    int _layers = 0;
    int _tilesets = 0;
    long _points = 0;
};

} // namespace levelmapcheck

std::string levelMapTextFault(const std::string& text) {
    return levelmapcheck::TextScan().run(text);
}

std::string levelMapFilesFault(const std::string& path) {
    using levellimits::kMaxMapFileBytes;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    long bytes = files->getFileSize(path);
    if (bytes > kMaxMapFileBytes) {
        return "its file of " + std::to_string(bytes) + " bytes is larger than " + std::to_string(kMaxMapFileBytes);
    }
    levelmapcheck::TextScan scan;
    std::string fault = scan.run(files->getStringFromFile(path));
    // Each tileset file as the reader will find it, as often as the map
    // names it: each naming is a read.
    for (const std::string& source : scan.tilesetSources()) {
        if (!fault.empty()) break;
        const std::string tilesetPath = engine::TMXMapInfo::tilesetFilePath(path, source);
        if (tilesetPath.empty()) continue; // not read
        const long tilesetBytes = files->getFileSize(tilesetPath);
        if (tilesetBytes < 0) continue;
        bytes += tilesetBytes;
        if (bytes > kMaxMapFileBytes) {
            return "with its tileset file " + levelmapcheck::quoted(source) + " of " +
                   std::to_string(tilesetBytes) + " bytes its files come to " + std::to_string(bytes) +
                   " bytes, more than " + std::to_string(kMaxMapFileBytes);
        }
        fault = scan.tilesetFile(source, files->getStringFromFile(tilesetPath));
    }
    return fault;
}

std::string levelMapFault(engine::TMXTiledMap* map) {
    return levelmapcheck::Check(map).run();
}
