/*
 * Reads members and array items from parsed JSON without failing on absent or mistyped data.
 * Lookups go through two local functions that answer with a shared null value instead of an error,
 * so calls can be chained; the typed getters then check the type they need and mostly fall back to
 * the caller's default.
 */
#include "engine/editor/JsonValueHelper.h"

#include <rapidjson/document.h>

#include <cmath>
#include <limits>

namespace editor {

namespace {

// Static, so the reference handed out stays valid after the call.
const rapidjson::Value& nullValue() {
    static const rapidjson::Value value;
    return value;
}

// The member, or null when missing.
const rapidjson::Value& present(const rapidjson::Value& v, const char* key) {
    // FindMember may only be called on an object, so other values are turned away first. A member
    // explicitly set to null looks the same to callers as a missing one.
    if (!key || !v.IsObject()) {
        return nullValue();
    }
    auto member = v.FindMember(key);
    return member == v.MemberEnd() ? nullValue() : member->value;
}

const rapidjson::Value& element(const rapidjson::Value& array, int index) {
    // The sign is tested before the index is converted to the unsigned SizeType.
    if (!array.IsArray() || index < 0 || rapidjson::SizeType(index) >= array.Size()) {
        return nullValue();
    }
    return array[rapidjson::SizeType(index)];
}

} // namespace

JsonValueHelper* JsonValueHelper::getInstance() {
    static JsonValueHelper helper;
    return &helper;
}

const rapidjson::Value& JsonValueHelper::getMember(const rapidjson::Value& v, const char* key) const {
    return present(v, key);
}

const rapidjson::Value& JsonValueHelper::getArrayItemOfMember(const rapidjson::Value& v, const char* key,
                                                              int index) const {
    return element(present(v, key), index);
}

// Does not check that the item is an object; a lookup on any other item simply yields null.
const rapidjson::Value& JsonValueHelper::getDictionaryFromArray(const rapidjson::Value& v, const char* key,
                                                                int index) const {
    return getArrayItemOfMember(v, key, index);
}

const rapidjson::Value& JsonValueHelper::getArrayItem(const rapidjson::Value& array, int index) const {
    return element(array, index);
}

// Cuts 3.9 to 3 and -3.9 to -3, and holds 3000000000 at 2147483647. A number written as text, such
// as "5", gives def.
int JsonValueHelper::getIntValue(const rapidjson::Value& v, const char* key, int def) const {
    const rapidjson::Value& member = present(v, key);
    if (member.IsInt()) {
        return member.GetInt();
    }
    if (member.IsNumber()) {
        // The editor writes integers here; other numbers are cut toward zero
        // and held inside int's range rather than overflowing.
        double d = member.GetDouble();
        // NaN fails both range comparisons below and would reach the cast, which is undefined for
        // it.
        if (std::isnan(d)) {
            return def;
        }
        // The limits are compared as doubles before the cast, since casting an out-of-range double
        // to int is undefined.
        if (d >= double(std::numeric_limits<int>::max())) {
            return std::numeric_limits<int>::max();
        }
        if (d <= double(std::numeric_limits<int>::min())) {
            return std::numeric_limits<int>::min();
        }
        return int(d);
    }
    return def;
}

float JsonValueHelper::getFloatValue(const rapidjson::Value& v, const char* key, float def) const {
    const rapidjson::Value& member = present(v, key);
    return member.IsNumber() ? float(member.GetDouble()) : def;
}

// The default covers a missing or null member only. Anything else but true reads as false, so the
// number 1 gives false even when def is true.
bool JsonValueHelper::getBoolValue(const rapidjson::Value& v, const char* key, bool def) const {
    const rapidjson::Value& member = present(v, key);
    if (member.IsNull()) {
        return def;
    }
    return member.IsTrue();
}

// The text belongs to the JSON value, so the pointer lasts only as long as that value is alive and
// unchanged. def may be null, which lets a caller tell a missing string from an empty one.
const char* JsonValueHelper::getStringValue(const rapidjson::Value& v, const char* key, const char* def) const {
    const rapidjson::Value& member = present(v, key);
    return member.IsString() ? member.GetString() : def;
}

// An empty array counts 0; def is for a member that is missing or no array.
int JsonValueHelper::getArrayCount(const rapidjson::Value& v, const char* key, int def) const {
    const rapidjson::Value& member = present(v, key);
    return member.IsArray() ? int(member.Size()) : def;
}

float JsonValueHelper::getFloatValueFromArray(const rapidjson::Value& v, const char* key, int index,
                                              float def) const {
    const rapidjson::Value& item = getArrayItemOfMember(v, key, index);
    return item.IsNumber() ? float(item.GetDouble()) : def;
}

const char* JsonValueHelper::getStringValueFromArray(const rapidjson::Value& v, const char* key, int index,
                                                     const char* def) const {
    const rapidjson::Value& item = getArrayItemOfMember(v, key, index);
    return item.IsString() ? item.GetString() : def;
}

bool JsonValueHelper::isValid(const rapidjson::Value& v) const {
    return !v.IsNull();
}

// True for a member whose value is null, whereas isValid on the result of getMember is false for
// it.
bool JsonValueHelper::hasMember(const rapidjson::Value& v, const char* key) const {
    return key && v.IsObject() && v.HasMember(key);
}

bool JsonValueHelper::hasArrayItem(const rapidjson::Value& v, int index) const {
    return v.IsArray() && index >= 0 && rapidjson::SizeType(index) < v.Size();
}

} // namespace editor
