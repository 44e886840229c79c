/*
 * Feeds tables of text to the JSON reader and writer and compares the results. Input goes through
 * read(), which gives json::parse() a begin and an end pointer, and the outcome is judged by kind
 * and text, or by exception type and byte offset. Writer tests serialize a value and mostly read
 * the output again, so each half is also checked against the other. The last test fixes what
 * copies of a value share and what makeObject() separates.
 */
#include "game/base/Json.h"
#include "tests/support/DeepNesting.h"
#include "tests/support/JsonValueEqual.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

using json::kind;

// The end comes from size(), not from a terminating zero, so text holding zero bytes reaches the
// parser whole.
json::value read(const std::string& text) { return json::parse(text.data(), text.data() + text.size()); }

// A scalar's text, or the written form of an object or array.
std::string shown(const json::value& v) {
    // Containers are compared through the writer, so their expected text is the compact form: "[
    // ]" is expected as "[]".
    return v.type == kind::object || v.type == kind::array ? json::serialize(v) : v.text;
}

struct ReadCase {
    const char* what;
    std::string input;
    kind type;
    // A std::string rather than a char pointer, because one row expects a zero byte in the middle
    // of three bytes.
    std::string text;
};

// One value is read from the front and the rest is ignored, so "0123" gives the number 0 and
// "truex" gives true. Input without a value is no error but a number with empty text. An unknown
// escape keeps its backslash and drops its letter: a\qb reads as a\b. For the surrogate pair D83D
// DE00 the code point is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes in
// UTF-8.
TEST(JsonReader, ReadsEachKindKeepingScalarsAsWritten) {
    const ReadCase cases[] = {
        {"string", "\"abc\"", kind::string, "abc"},
        {"number as written", "  -0.5E-3  ", kind::number, "-0.5E-3"},
        {"integer", "42", kind::number, "42"},
        {"leading zero stops the number", "0123", kind::number, "0"},
        {"true", "true", kind::boolean, "true"},
        {"false", "false", kind::boolean, "false"},
        {"null", "null", kind::null, "null"},
        {"empty text is a number", "", kind::number, ""},
        {"whitespace only is a number", " \t\r\n", kind::number, ""},
        {"lone minus is a number", "-", kind::number, "-"},
        {"text after the value ignored", "[1,2] word", kind::array, "[1,2]"},
        {"text after a keyword ignored", "truex", kind::boolean, "true"},
        {"any C whitespace", "\v\f\r\n\t [\v1\f]", kind::array, "[1]"},
        {"empty array", "[ ]", kind::array, "[]"},
        {"empty object", "{ }", kind::object, "{}"},
        {"first duplicate key wins", "{\"a\":1,\"a\":2}", kind::object, "{\"a\":1}"},
        {"short escapes", R"("\"\\\/\b\f\n\r\t")", kind::string, "\"\\/\b\f\n\r\t"},
        {"unknown escape keeps the backslash", R"("a\qb")", kind::string, "a\\b"},
        {"escape of one byte", R"("\u0041")", kind::string, "A"},
        {"escape of two bytes", R"("\u00e9")", kind::string, "\xc3\xa9"},
        {"escape of three bytes", R"("\u6771")", kind::string, "\xe6\x9d\xb1"},
        {"surrogate pair", R"("\uD83D\uDE00")", kind::string, "\xf0\x9f\x98\x80"},
        {"last surrogate pair", R"("\udbff\udfff")", kind::string, "\xf4\x8f\xbf\xbf"},
        {"escaped zero inside the text", R"("a\u0000b")", kind::string, std::string("a\0b", 3)},
        {"raw control bytes copied", "\"\t\x01\x1f\"", kind::string, "\t\x01\x1f"},
        {"multi-byte and invalid bytes copied", "\"\xc3\xa9\xff\"", kind::string, "\xc3\xa9\xff"},
    };
    for (const ReadCase& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same expectation
        // lines.
        SCOPED_TRACE(c.what);
        const json::value v = read(c.input);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(shown(v), c.text);
    }
}

struct ErrorCase {
    const char* what;
    std::string input;
    // A reference, because type_info cannot be copied; the object that typeid yields lasts for the
    // whole program.
    const std::type_info& error;
    int offset;
};

// Offsets count bytes from the start of the text. Junk after a member or item is reported one past
// its first byte: in {"a":1 x} the x stands at 7 and the offset is 8. A missing colon is reported
// at the byte found instead: in {"a" 1} the 1 stands at 5. A wrong second surrogate is reported
// after both escapes, at 13, but a missing one right after the first escape, at 7.
TEST(JsonReader, RefusesWithTheErrorOfItsKindAndWhereItStood) {
    const ErrorCase cases[] = {
        {"object member followed by junk", "{\"a\":1 x}", typeid(json::brace_expected), 8},
        {"object never closed", "{\"a\":1", typeid(json::brace_expected), 6},
        {"array item followed by junk", "[true false]", typeid(json::bracket_expected), 7},
        {"array never closed", "[1", typeid(json::bracket_expected), 2},
        {"key without colon", "{\"a\" 1}", typeid(json::colon_expected), 5},
        {"comma before closing brace", "{\"a\":1,}", typeid(json::string_expected), 7},
        {"key not a string", "{1:2}", typeid(json::string_expected), 1},
        {"open brace alone", "{", typeid(json::string_expected), 1},
        {"string never closed", "\"abc", typeid(json::quote_expected), 4},
        {"raw line feed in a string", "\"a\nb\"", typeid(json::quote_expected), 2},
        {"text ends after a backslash", "\"\\", typeid(json::quote_expected), 2},
        {"two-digit escape at the end", "\"\\u12", typeid(json::hex_character_expected), 5},
        {"escape with a non-hex digit", "\"\\u12G4\"", typeid(json::invalid_unicode_character), 5},
        {"low surrogate alone", "\"\\uDE00\"", typeid(json::invalid_unicode_character), 7},
        {"high surrogate then a plain escape", "\"\\uD83D\\u0041\"", typeid(json::invalid_unicode_character), 13},
        {"high surrogate then the quote", "\"\\uD83D\"", typeid(json::utf16_surrogate_expected), 7},
        {"high surrogate at the end", "\"\\uD83D", typeid(json::utf16_surrogate_expected), 7},
        {"high surrogate then another escape", "\"\\uD83D\\n\"", typeid(json::utf16_surrogate_expected), 7},
        {"tru", "tru", typeid(json::boolean_expected), 3},
        {"fals", "[fals]", typeid(json::boolean_expected), 5},
        {"nul", "nul", typeid(json::keyword_expected), 3},
        {"abc", "abc", typeid(json::invalid_number), 0},
        {"comma before closing bracket", "[1,]", typeid(json::invalid_number), 3},
        {"ends with its decimal point", "[1.]", typeid(json::invalid_number), 3},
        {"ends with its exponent letter", "[1e]", typeid(json::invalid_number), 3},
        {"exponent sign without digits", "[1.5e+]", typeid(json::invalid_number), 6},
        {"minus followed by a letter", "[-a]", typeid(json::invalid_number), 2},
        {"plus sign", "[+1]", typeid(json::invalid_number), 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read(c.input);
            // Reached only when nothing was thrown; without it, wrongly accepted input would pass
            // the test unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const json::exception& e) {
            // The catch takes the base class by reference, so typeid gives the class actually
            // thrown. This demands the exact class, where a catch of the expected type would also
            // accept one derived from it.
            EXPECT_EQ(typeid(e), c.error) << typeid(e).name();
            EXPECT_EQ(e.offset, c.offset);
        }
    }
}

// Tries both sides of the limit for arrays and for objects: MAX_DEPTH levels must be read and
// written back unchanged, and one level more must be refused.
TEST(JsonReader, NestingDeeperThanTheLimitIsRefusedAtTheOpeningBracket) {
    const int limit = json::MAX_DEPTH;
    // Repeats the opening and closing parts depth times around the inner text: "[", "1", "]" with
    // depth 2 gives [[1]].
    const auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += open;
        }
        text += inner;
        for (int i = 0; i < depth; ++i) {
            text += close;
        }
        return text;
    };
    const struct {
        const char* what;
        std::string open;
        // The innermost value is a scalar, so the number of containers equals the depth passed to
        // nested().
        std::string inner;
        std::string close;
    } shapes[] = {
        {"arrays", "[", "1", "]"},
        {"objects", "{\"k\":", "1", "}"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const json::value deepest = read(nested(shape.open, shape.inner, shape.close, limit));
        EXPECT_EQ(json::serialize(deepest), nested(shape.open, shape.inner, shape.close, limit));
        try {
            read(nested(shape.open, shape.inner, shape.close, limit + 1));
            ADD_FAILURE() << "accepted";
        } catch (const json::nesting_too_deep& e) {
            // The first bracket over the limit stands after limit openings, so its offset is their
            // number times their length. For objects an opening {"k": has 5 bytes, which gives 5 *
            // limit.
            EXPECT_EQ(e.offset, static_cast<int>(shape.open.size()) * limit);
        }
    }
    // Far deeper input fails the same way instead of exhausting the stack,
    // with the refusal line naming the text.
    const std::string deep = deepnesting::nested(deepnesting::kMillion, "[", "", "]");
    const std::string logged = deepnesting::logOf([&] {
        // The exception is caught inside the lambda, so it does not unwind through logOf() and the
        // logged text is still returned. The third argument is the name that the refusal line must
        // carry.
        EXPECT_THROW(json::parse(deep.data(), deep.data() + deep.size(), "deep.json"),
                     json::nesting_too_deep);
    });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "game JSON", "deep.json"));
}

TEST(JsonReader, NeverReadsPastTheEndOfTheRange) {
    // The range stops before the closing quote and bracket that follow in memory.
    const std::string text = "[\"abc\"]";
    try {
        // Four bytes cover only ["ab, so a reader that ran on would find the closing quote and
        // accept the array. The expected offset, 4, is the end of the range itself.
        json::parse(text.data(), text.data() + 4);
        ADD_FAILURE() << "accepted";
    } catch (const json::quote_expected& e) {
        EXPECT_EQ(e.offset, 4);
    }
    // An empty range whose pointer stands on a quote: looking at that byte would make the result a
    // string instead of a number with empty text.
    const json::value number = json::parse(text.data() + 1, text.data() + 1);
    EXPECT_EQ(number.type, kind::number);
    EXPECT_EQ(number.text, "");
}

TEST(JsonWriter, WritesCompactTextThatReadsBackEqual) {
    const struct {
        std::string input;
        std::string written;
    } cases[] = {
        {" { \"k\" : [ 1 , \"say \\\"hi\\\"\" ] } ", "{\"k\":[1,\"say \\\"hi\\\"\"]}"},
        {"[ -0.5E-3 , 1e+2 , 0 ]", "[-0.5E-3,1e+2,0]"},
        {"[true, false, null, \"\", [], {}]", "[true,false,null,\"\",[],{}]"},
        {"\"\\u00e9\\uD83D\\uDE00\\/\"", "\"\xc3\xa9\xf0\x9f\x98\x80/\""},
        {"\"a\\qb\"", "\"a\\\\b\""},
        {"\"\\u0000\\u001F\\u007f\"", "\"\\u0000\\u001f\x7f\""},
        {"{\"a\\nb\": {\"c\": [[], [\"\\t\"]]}}", "{\"a\\nb\":{\"c\":[[],[\"\\t\"]]}}"},
        {"", ""},
        {"-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const json::value first = read(c.input);
        const std::string written = json::serialize(first);
        EXPECT_EQ(written, c.written);
        // Reading the output must give the same tree, also for the odd inputs: a\qb is held as
        // a\b, written with a doubled backslash and read as a\b again.
        EXPECT_TRUE(json_test::sameValue(read(written), first));
    }
}

TEST(JsonWriter, RoundTripsAnObjectOfManyMembers) {
    std::string text = "{";
    for (int i = 0; i < 200; ++i) {
        text += (i ? "," : "") + std::string("\"key") + std::to_string(i) + "\":[" + std::to_string(i) +
                ",\"v\\u00e9" + std::to_string(i) + "\"]";
    }
    text += "}";
    const json::value first = read(text);
    // The keys all differ, so a smaller count would mean that members were lost or merged.
    ASSERT_EQ(first.members->size(), 200u);
    // Trees are compared rather than text, so no order of members in the output is fixed here.
    EXPECT_TRUE(json_test::sameValue(read(json::serialize(first)), first));
}

TEST(JsonWriter, EscapesEveryControlByteSoTheOutputIsJson) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"\"\\", "\\\"\\\\"},
        {std::string("\0", 1), "\\u0000"},
        {"\x01\x0b\x0e\x1f", "\\u0001\\u000b\\u000e\\u001f"},
        {"/ \x7f \xc3\xa9 \xff", "/ \x7f \xc3\xa9 \xff"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::escapeString(c.text), c.escaped);
    }
    for (int byte = 0; byte < 0x20; ++byte) {
        const std::string raw(1, static_cast<char>(byte));
        // Built directly instead of parsed, so the writer meets the raw byte. The loop shows that
        // each byte below 0x20 survives the round trip; the table above checks how escapes are
        // spelled.
        const json::value v(kind::string, raw);
        EXPECT_EQ(read(json::serialize(v)).text, raw) << byte;
    }
}

// Covers values the reader does not produce, such as a boolean whose text is neither true nor
// false, and containers whose pointer is null.
TEST(JsonWriter, WritesValuesBuiltByCallers) {
    json::object map;
    // The writer goes by the text of a boolean, so "yes" comes out as false and is not copied into
    // the output.
    map.emplace("flag", json::value(kind::boolean, "yes"));
    auto items = std::make_shared<json::array>();
    items->push_back(json::value(kind::number, "7"));
    // A value that was never set writes nothing, but its comma stays, hence [7,,null].
    items->push_back(json::value());
    items->push_back(json::value(kind::null, "null"));
    const struct {
        const char* what;
        json::value value;
        std::string written;
    } cases[] = {
        {"boolean other than true", json::value(json::makeObject(map)), "{\"flag\":false}"},
        {"invalid writes nothing", json::value(items), "[7,,null]"},
        {"object without members", json::value(std::shared_ptr<json::object>()), "{}"},
        {"array without items", json::value(std::shared_ptr<json::array>()), "[]"},
        {"never set", json::value(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(json::serialize(c.value), c.written);
    }
}

TEST(JsonValue, CopiesShareTheirContainerAndMakeObjectCopiesTheMap) {
    const json::value original = read("{\"a\":[1]}");
    json::value copy = original;
    // Changes original too, although it is const: the constness covers the pointer to the members,
    // not the map or the array behind it.
    copy.members->at("a").items->push_back(json::value(kind::number, "2"));
    EXPECT_EQ(json::serialize(original), "{\"a\":[1,2]}");

    // Erasing from this object must leave the original's member in place, because makeObject() was
    // given the map itself and not the shared pointer.
    const json::value separate(json::makeObject(*original.members));
    separate.members->erase("a");
    EXPECT_EQ(original.members->count("a"), 1u);
    // The two owners are original and copy; separate holds a map of its own and adds no owner.
    EXPECT_EQ(original.members.use_count(), 2);
}

} // namespace
