#pragma once

#include "game/base/Json.h"

namespace json_test {

// Same kind, same scalar text, and the same members or items, compared by
// content (an object's order is the map's own and may differ between copies).
inline bool sameValue(const json::value& a, const json::value& b) {
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
    case json::kind::object: {
        const json::object empty;
        const json::object& left = a.members ? *a.members : empty;
        const json::object& right = b.members ? *b.members : empty;
        if (left.size() != right.size()) {
            return false;
        }
        for (const auto& member : left) {
            const auto other = right.find(member.first);
            if (other == right.end() || !sameValue(member.second, other->second)) {
                return false;
            }
        }
        return true;
    }
    case json::kind::array: {
        const json::array empty;
        const json::array& left = a.items ? *a.items : empty;
        const json::array& right = b.items ? *b.items : empty;
        if (left.size() != right.size()) {
            return false;
        }
        for (size_t i = 0; i < left.size(); ++i) {
            if (!sameValue(left[i], right[i])) {
                return false;
            }
        }
        return true;
    }
    default:
        return a.text == b.text;
    }
}

} // namespace json_test
