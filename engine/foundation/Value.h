#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// Shared empty containers, handed out where there is nothing to return.
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

// The engine's variant: a scalar, a byte string, or a nested list or
// dictionary of further values. Plain value type; copies are deep.
class Value {
public:
    // The tag values are stable: they are compared and stored by callers.
    enum class Type : int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        UNSIGNED = 3,
        FLOAT = 4,
        DOUBLE = 5,
        BOOLEAN = 6,
        STRING = 7,
        VECTOR = 8,
        MAP = 9,
        INT_KEY_MAP = 10,
    };

    // The absent value.
    static const Value Null;

    constexpr Value() : _field{}, _type(Type::NONE) {}
    Value(int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    Value(const char* v);
    Value(const std::string& v);
    Value(const ValueVector& v);
    Value(const ValueMap& v);
    Value(ValueMap&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(double v);

    // Switches to the given kind with an empty payload (an empty string or
    // container for kinds that own one); nothing when already of that kind.
    void reset(Type type);
    // Frees any owned payload and becomes NONE.
    void clear();

    Type getType() const { return _type; }

    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The held container. On a value of another kind the const forms give
    // the shared empty container and the mutable forms a scratch container
    // whose contents are discarded; test getType() first.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;

    // Multi-line dump of the value, nested containers indented by tabs.
    std::string getDescription() const;

private:
    // Unit tests build the byte, unsigned and integer-key-map kinds, which no constructor makes.
    friend class ValueTestAccess;

    bool holdsContainer() const {
        return _type == Type::VECTOR || _type == Type::MAP || _type == Type::INT_KEY_MAP;
    }
    // Copies other's payload into this value, which already has other's kind.
    void copyPayloadFrom(const Value& other);
    void appendDescription(std::string& out, int depth) const;

    // The whole word comes first so that a value-initialised field is all zero.
    union Field {
        uint64_t word;
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    Field _field;
    Type _type;
};

static_assert(sizeof(Value) == 16, "Value is an 8-byte payload and a 32-bit tag");

} // namespace engine
