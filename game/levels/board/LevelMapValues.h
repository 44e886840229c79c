#pragma once

// Depends on: the engine's values and tile-map object groups. How the level
// reads the values of its map's objects: the builders that make the level's
// pieces and the check that refuses a map before they run (LevelMapCheck)
// read through these, so that what is checked is what is built.

#include "engine/foundation/Value.h"
#include "engine/math/Vec2.h"
#include "engine/tilemap/TMXObjectGroup.h"

#include <string>
#include <vector>

namespace levelmap {

inline const engine::Value* find(const engine::ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// A number of the map (0 when absent); a text that is no number reads as 0,
// "nan" and "inf" as themselves.
inline float number(const engine::ValueMap& map, const char* key) {
    const engine::Value* value = find(map, key);
    return value ? value->asFloat() : 0.0f;
}

// A whole number of the map (0 when absent).
inline int wholeNumber(const engine::ValueMap& map, const char* key) {
    const engine::Value* value = find(map, key);
    return value ? value->asInt() : 0;
}

inline std::string text(const engine::ValueMap& map, const char* key) {
    const engine::Value* value = find(map, key);
    return value ? value->asString() : std::string();
}

// The objects of a group as maps (entries of other kinds skipped).
template <class Visit> void forEachObject(engine::TMXObjectGroup* group, Visit visit) {
    if (!group) return;
    for (const engine::Value& entry : group->getObjects()) {
        if (entry.getType() == engine::Value::Type::MAP) visit(entry.asValueMap());
    }
}

// The (x, y) pairs of a point list ("points", "polylinePoints").
inline std::vector<engine::Vec2> pointsOf(const engine::ValueMap& object, const char* key) {
    std::vector<engine::Vec2> points;
    const engine::Value* list = find(object, key);
    if (!list || list->getType() != engine::Value::Type::VECTOR) return points;
    for (const engine::Value& entry : list->asValueVector()) {
        if (entry.getType() != engine::Value::Type::MAP) continue;
        const engine::ValueMap& point = entry.asValueMap();
        points.emplace_back(number(point, "x"), number(point, "y"));
    }
    return points;
}

} // namespace levelmap
