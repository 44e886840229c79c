#include "engine/foundation/Value.h"

#include "engine/foundation/Utils.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

namespace engine {

// The const container readers return the vector and map constants by reference on a type mismatch,
// so these need to outlive any such caller.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace {

// Truncates toward zero, clamping to the int range; NaN gives 0.
int saturatingToInt(double d) {
    if (std::isnan(d)) return 0;
    // Casting an out-of-range double to int is undefined, so the limits are tested first.
    // 2147483647.9 passes this test and truncates to INT_MAX.
    if (d >= 2147483648.0) return INT_MAX;
    // The bound lies one below INT_MIN because -2147483648.5 still truncates to a valid int.
    if (d <= -2147483649.0) return INT_MIN;
    return static_cast<int>(d);
}

// Truncates toward zero, clamping to the unsigned range; negatives and NaN give 0.
unsigned int saturatingToUnsigned(double d) {
    // The negated test also catches NaN, for which d > 0.0 is false.
    if (!(d > 0.0)) return 0;
    if (d >= 4294967296.0) return UINT_MAX;
    return static_cast<unsigned int>(d);
}

// Leading decimal integer of the text (atoi style), clamped to the int range
// rather than wrapping when the digits overflow.
int textToInt(const std::string& text) {
    // Parsing stops at the first non-digit, so "12abc" gives 12, and text without leading digits
    // gives 0.
    long n = std::strtol(text.c_str(), nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

// Always writes the given number of decimals: 0.5 with 7 digits becomes "0.5000000".
std::string fixedPoint(double d, int digits) {
    // Data files are written with '.' whatever locale the process runs in.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(digits) << d;
    return out.str();
}

// One throwaway container per type and thread, emptied on each call. Writes made through it are
// lost, and a reference kept from an earlier mismatch on the same thread points to this same
// object.
template <typename Container> Container& scratch() {
    thread_local Container discarded;
    discarded.clear();
    return discarded;
}

} // namespace

Value::Value(int v) : Value() {
    _type = Type::INTEGER;
    _field.intVal = v;
}

Value::Value(float v) : Value() {
    _type = Type::FLOAT;
    _field.floatVal = v;
}

Value::Value(double v) : Value() {
    _type = Type::DOUBLE;
    _field.doubleVal = v;
}

Value::Value(bool v) : Value() {
    _type = Type::BOOLEAN;
    _field.boolVal = v;
}

// Null text becomes an empty STRING, not a NONE value. The tag is set after the allocation, so a
// throwing new never leaves STRING on a Value that owns no string.
Value::Value(const char* v) : Value() {
    _field.strVal = new std::string(v ? v : "");
    _type = Type::STRING;
}

Value::Value(const std::string& v) : Value() {
    _field.strVal = new std::string(v);
    _type = Type::STRING;
}

Value::Value(const ValueVector& v) : Value() {
    _field.vectorVal = new ValueVector(v);
    _type = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value() {
    _field.mapVal = new ValueMap(v);
    _type = Type::MAP;
}

// Takes over the caller's map contents instead of copying each entry.
Value::Value(ValueMap&& v) : Value() {
    _field.mapVal = new ValueMap(std::move(v));
    _type = Type::MAP;
}

// Starts as an empty Value so that the assignment has a valid old state to release.
Value::Value(const Value& other) : Value() {
    *this = other;
}

Value::Value(Value&& other) noexcept : Value() {
    *this = std::move(other);
}

Value::~Value() {
    clear();
}

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    if (holdsContainer()) {
        // `other` may live inside our own container, which the reset below
        // would destroy; copy it out first, then hand the contents over.
        Value detached(other);
        // When the type already matches, reset() keeps the container and the move below replaces
        // its contents. References obtained earlier from asValueMap() or asValueVector() then
        // still refer to a live object.
        reset(detached._type);
        switch (_type) {
        case Type::STRING:
            *_field.strVal = std::move(*detached._field.strVal);
            break;
        case Type::VECTOR:
            *_field.vectorVal = std::move(*detached._field.vectorVal);
            break;
        case Type::MAP:
            *_field.mapVal = std::move(*detached._field.mapVal);
            break;
        case Type::INT_KEY_MAP:
            *_field.intKeyMapVal = std::move(*detached._field.intKeyMapVal);
            break;
        default:
            // Scalars own no memory, so copying the whole field is enough.
            _field = detached._field;
            break;
        }
        return *this;
    }
    // reset() must run first: it frees a payload of another type and allocates the string or
    // container that copyPayloadFrom() then fills.
    reset(other._type);
    copyPayloadFrom(other);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Detach the payload before clearing: `other` may be an element of our own container.
    Field field = other._field;
    Type type = other._type;
    // Emptying the source before clear() matters when it is an element of our container: its
    // destructor would otherwise delete the payload just taken.
    other._field.word = 0;
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

// Any string or container held before is freed by reset(); a Value that is already DOUBLE just
// gets the new number.
Value& Value::operator=(double v) {
    reset(Type::DOUBLE);
    _field.doubleVal = v;
    return *this;
}

// Expects _type to equal other._type already, because it copies the payload without touching the
// tag. Strings and containers are copied in depth, so the two Values share no heap data.
void Value::copyPayloadFrom(const Value& other) {
    switch (other._type) {
    case Type::BYTE:
        _field.byteVal = other._field.byteVal;
        break;
    case Type::BOOLEAN:
        _field.boolVal = other._field.boolVal;
        break;
    case Type::INTEGER:
        _field.intVal = other._field.intVal;
        break;
    case Type::UNSIGNED:
        _field.unsignedVal = other._field.unsignedVal;
        break;
    case Type::FLOAT:
        _field.floatVal = other._field.floatVal;
        break;
    case Type::DOUBLE:
        _field.doubleVal = other._field.doubleVal;
        break;
    case Type::STRING:
        if (!_field.strVal) _field.strVal = new std::string();
        *_field.strVal = *other._field.strVal;
        break;
    case Type::VECTOR:
        if (!_field.vectorVal) _field.vectorVal = new ValueVector();
        *_field.vectorVal = *other._field.vectorVal;
        break;
    case Type::MAP:
        if (!_field.mapVal) _field.mapVal = new ValueMap();
        *_field.mapVal = *other._field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        if (!_field.intKeyMapVal) _field.intKeyMapVal = new ValueMapIntKey();
        *_field.intKeyMapVal = *other._field.intKeyMapVal;
        break;
    default:
        break;
    }
}

// Gives the Value an empty payload of the wanted type. If the type is unchanged the old contents
// stay, so callers must overwrite them.
void Value::reset(Type type) {
    if (_type == type) return;
    clear();
    switch (type) {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        _field.mapVal->max_load_factor(1.0f);
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey();
        _field.intKeyMapVal->max_load_factor(1.0f);
        break;
    default:
        break;
    }
    // Set last: clear() has left NONE, so a failed allocation above leaves a valid empty Value.
    _type = type;
}

// Deleting a container destroys the Values inside it, which call clear() in turn, so a whole tree
// is released from its root.
void Value::clear() {
    switch (_type) {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    // With the field zeroed and the tag at NONE, calling clear() again deletes nothing.
    _field.word = 0;
    _type = Type::NONE;
}

// Wider numbers keep only their low eight bits: 300, 300.7 and "300" all give 44, and -1 gives
// 255.
unsigned char Value::asByte() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return static_cast<unsigned char>(_field.intVal);
    case Type::UNSIGNED:
        return static_cast<unsigned char>(_field.unsignedVal);
    case Type::FLOAT:
        return static_cast<unsigned char>(saturatingToInt(_field.floatVal));
    case Type::DOUBLE:
        return static_cast<unsigned char>(saturatingToInt(_field.doubleVal));
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        return static_cast<unsigned char>(textToInt(*_field.strVal));
    default:
        return 0;
    }
}

int Value::asInt() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::UNSIGNED:
        // Wraps instead of clamping: 4294967295 reads as -1, whereas a DOUBLE of the same size
        // gives INT_MAX.
        return static_cast<int>(_field.unsignedVal);
    case Type::FLOAT:
        return saturatingToInt(_field.floatVal);
    case Type::DOUBLE:
        return saturatingToInt(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        return textToInt(*_field.strVal);
    default:
        return 0;
    }
}

unsigned int Value::asUnsignedInt() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        // A negative INTEGER wraps, so -1 becomes 4294967295, while a FLOAT or DOUBLE of -1 gives
        // 0.
        return static_cast<unsigned int>(_field.intVal);
    case Type::UNSIGNED:
        return _field.unsignedVal;
    case Type::FLOAT:
        return saturatingToUnsigned(_field.floatVal);
    case Type::DOUBLE:
        return saturatingToUnsigned(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1u : 0u;
    case Type::STRING:
        // strtoul's full-width result, kept to its low 32 bits.
        return static_cast<unsigned int>(std::strtoul(_field.strVal->c_str(), nullptr, 10));
    default:
        return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        // Floats hold whole numbers exactly up to 16777216; 16777217 reads back as 16777216.
        return static_cast<float>(_field.intVal);
    case Type::UNSIGNED:
        return static_cast<float>(_field.unsignedVal);
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return static_cast<float>(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0f : 0.0f;
    case Type::STRING:
        // utils::atof cuts the fraction after seven digits, so "0.123456789" is read as 0.1234567.
        return static_cast<float>(utils::atof(_field.strVal->c_str()));
    default:
        return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::UNSIGNED:
        return _field.unsignedVal;
    case Type::FLOAT:
        // Widening keeps the float's rounding: a stored 0.1f reads as about 0.100000001, not 0.1.
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return utils::atof(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::UNSIGNED:
        return _field.unsignedVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        // Just these two exact spellings are false. Empty text, "False" and "0.0" all count as
        // true.
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
    case Type::STRING:
        return *_field.strVal;
    case Type::BYTE:
        // A byte becomes the character with that code, so 65 gives "A" and not "65".
        return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    case Type::UNSIGNED:
        return std::to_string(_field.unsignedVal);
    case Type::FLOAT:
        return fixedPoint(_field.floatVal, 7);
    case Type::DOUBLE:
        return fixedPoint(_field.doubleVal, 16);
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    // NONE and the containers have no text form here; getDescription() prints container contents.
    default:
        return std::string();
    }
}

// A mismatch neither converts this Value nor reports an error: the caller gets the scratch
// container, and what it adds there never reaches this Value.
ValueVector& Value::asValueVector() {
    return _type == Type::VECTOR ? *_field.vectorVal : scratch<ValueVector>();
}

// The read-only form can return the shared constant, since callers cannot modify it.
const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap() {
    return _type == Type::MAP ? *_field.mapVal : scratch<ValueMap>();
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_field.mapVal : ValueMapNull;
}

// The leading newline puts the top-level text on its own line. A vector of 1 and 2 prints a
// bracket line, then "0: 1" and "1: 2" each behind one tab, then the closing bracket.
std::string Value::getDescription() const {
    std::string out = "\n";
    appendDescription(out, 0);
    return out;
}

// Appends to one string through the whole recursion, with depth setting the tabs. Each branch ends
// its output with a newline, so the caller can write the next label directly.
void Value::appendDescription(std::string& out, int depth) const {
    const std::string indent(static_cast<size_t>(depth), '\t');
    const std::string inner(static_cast<size_t>(depth) + 1, '\t');
    switch (_type) {
    case Type::NONE:
    case Type::BYTE:
    case Type::INTEGER:
    case Type::UNSIGNED:
    case Type::FLOAT:
    case Type::DOUBLE:
    case Type::BOOLEAN:
    case Type::STRING:
        out += asString();
        out += '\n';
        break;
    case Type::VECTOR: {
        // A nested container follows a label such as "0: ", so it needs a line break before its
        // bracket; at depth 0 getDescription() has already written one.
        if (depth > 0) out += '\n';
        out += indent + "[\n";
        size_t index = 0;
        for (const Value& element : *_field.vectorVal) {
            out += inner + std::to_string(index++) + ": ";
            element.appendDescription(out, depth + 1);
        }
        out += indent + "]\n";
        break;
    }
    case Type::MAP:
        if (depth > 0) out += '\n';
        out += indent + "{\n";
        // Entries come in the hash map's iteration order, so equal maps may print in different
        // orders.
        for (const auto& entry : *_field.mapVal) {
            out += inner + entry.first + ": ";
            entry.second.appendDescription(out, depth + 1);
        }
        out += indent + "}\n";
        break;
    case Type::INT_KEY_MAP:
        if (depth > 0) out += '\n';
        out += indent + "{\n";
        for (const auto& entry : *_field.intKeyMapVal) {
            // Integer keys are turned into text first; otherwise the layout matches that of MAP.
            out += inner + std::to_string(entry.first) + ": ";
            entry.second.appendDescription(out, depth + 1);
        }
        out += indent + "}\n";
        break;
    }
}

} // namespace engine
