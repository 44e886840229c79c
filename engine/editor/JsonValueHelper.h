#pragma once

// Typed member reads over parsed JSON values, with defaults: the readers of
// the editor's older JSON export ask for one typed member in one call.
// Depends on nothing of ours; the values are RapidJSON's, declared here so
// that this header stays free of the library (the .cpp includes it).

#include <cstddef>

namespace rapidjson {
class CrtAllocator;
template <typename BaseAllocator> class MemoryPoolAllocator;
template <typename CharType> struct UTF8;
template <typename Encoding, typename Allocator> class GenericValue;
typedef GenericValue<UTF8<char>, MemoryPoolAllocator<CrtAllocator>> Value;
} // namespace rapidjson

namespace editor {

// Stateless: any thread may use it. "Missing" below means the value is not
// an object, has no member of that name, or the member is null. Wrong types
// read as the default, and no read asserts on outside data: an index past an
// array's end reads as a null value.
class JsonValueHelper {
public:
    static JsonValueHelper* getInstance();

    const rapidjson::Value& getMember(const rapidjson::Value& v, const char* key) const;
    const rapidjson::Value& getArrayItemOfMember(const rapidjson::Value& v, const char* key, int index) const;
    const rapidjson::Value& getDictionaryFromArray(const rapidjson::Value& v, const char* key, int index) const;
    const rapidjson::Value& getArrayItem(const rapidjson::Value& array, int index) const;

    int getIntValue(const rapidjson::Value& v, const char* key, int def = 0) const;
    float getFloatValue(const rapidjson::Value& v, const char* key, float def = 0.0f) const;
    bool getBoolValue(const rapidjson::Value& v, const char* key, bool def = false) const;
    const char* getStringValue(const rapidjson::Value& v, const char* key, const char* def = nullptr) const;
    int getArrayCount(const rapidjson::Value& v, const char* key, int def = 0) const;
    float getFloatValueFromArray(const rapidjson::Value& v, const char* key, int index, float def = 0.0f) const;
    const char* getStringValueFromArray(const rapidjson::Value& v, const char* key, int index,
                                        const char* def = nullptr) const;

    bool isValid(const rapidjson::Value& v) const;
    bool hasMember(const rapidjson::Value& v, const char* key) const;
    bool hasArrayItem(const rapidjson::Value& v, int index) const;

private:
    JsonValueHelper() = default;
};

// The helper, for the readers' one-line reads. Declared once here: a copy
// in each reader's file would clash when a unity batch joins two of them.
inline JsonValueHelper& json() {
    return *JsonValueHelper::getInstance();
}

} // namespace editor
