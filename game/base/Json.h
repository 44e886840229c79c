#pragma once

#include "engine/foundation/NestingLimit.h"

#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The game's own small JSON library: the voice-over durations, the level tips,
// the share texts and the learner list shared with the maker's other apps.
namespace json {

enum class kind : int { invalid = 0, string = 1, number = 2, object = 3, array = 4, boolean = 5, null = 6 };

struct value;

// Members of an object; the iteration order is the map's own, not the source's.
using object = std::unordered_map<std::string, value>;
// Items of an array, in source order.
using array = std::vector<value>;

// A JSON value. Scalars keep their source text (numbers are never converted);
// objects and arrays are shared between copies of the value.
struct value {
    value() = default;
    // A scalar of the given kind with its text.
    value(kind k, std::string text) : type(k), text(std::move(text)) {}
    explicit value(std::shared_ptr<object> members) : type(kind::object), members(std::move(members)) {}
    explicit value(std::shared_ptr<array> items) : type(kind::array), items(std::move(items)) {}

    kind type = kind::invalid;
    // The decoded characters of a string, or a number, boolean or null as written.
    std::string text;
    // Set when type is object.
    std::shared_ptr<object> members;
    // Set when type is array.
    std::shared_ptr<array> items;
};

// Base of every reading error. offset is where the reader stood in the parsed
// text, in characters from its start; -1 until parse fills it in.
class exception : public std::exception {
public:
    int offset = -1;
};

class brace_expected : public exception {};
class bracket_expected : public exception {};
class colon_expected : public exception {};
class string_expected : public exception {};
class quote_expected : public exception {};
class hex_character_expected : public exception {};
class invalid_unicode_character : public exception {};
class utf16_surrogate_expected : public exception {};
class boolean_expected : public exception {};
class keyword_expected : public exception {};
class invalid_number : public exception {};
// A scalar's text was asked of an object or an array.
class invalid_type_cast : public exception {};
// A member was asked of an object that has no such key.
class invalid_index : public exception {};
// Arrays and objects nest deeper than MAX_DEPTH: the text is refused rather
// than let it exhaust the stack (the learner list comes from other programs).
class nesting_too_deep : public exception {};

// How many arrays and objects may enclose one another: the engine's one
// nesting limit.
constexpr int MAX_DEPTH = engine::kMaxNesting;

// Reads one value from [begin, end); whatever follows it is not examined.
// Throws a subclass of json::exception with its offset set; nesting_too_deep
// also logs the engine's refusal line, naming the text by source.
value parse(const char* begin, const char* end, const std::string& source = std::string());

// The compact text of a value, without any whitespace.
std::string serialize(const value& v);

// The text with the writer's escapes, without surrounding quotes.
std::string escapeString(const std::string& text);

// A new shared object copied from the map.
std::shared_ptr<object> makeObject(const object& map);

} // namespace json
