/*
 * Checks how Value converts between kinds, copies, moves, resets and prints itself. The conversion
 * table puts one stored value through the whole set of accessors, which shows where the kinds
 * follow different rules for overflow, sign and truth. The copy tests compare getDescription
 * texts, because that text covers nested contents as well as the top level. Ownership is a common
 * thread: a value owns its string or container, so copies must not share it and moves must leave
 * the source empty.
 */
#include "engine/foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace engine {

// Builds the kinds that no public constructor makes and looks at the payload
// object identity, which the public interface does not expose.
class ValueTestAccess {
public:
    // reset comes first because it sets the tag by which the accessors choose a payload field.
    // Writing the field alone would leave the value as NONE.
    static Value byte(unsigned char b) {
        Value v;
        v.reset(Value::Type::BYTE);
        v._field.byteVal = b;
        return v;
    }
    static Value unsignedInt(unsigned int u) {
        Value v;
        v.reset(Value::Type::UNSIGNED);
        v._field.unsignedVal = u;
        return v;
    }
    // Follows the payload pointer without looking at the tag, so the caller must pass a value that
    // already holds an INT_KEY_MAP.
    static ValueMapIntKey& intKeyMap(Value& v) { return *v._field.intKeyMapVal; }
    // Gives the address of the held string, by which a test can tell a reused object from a
    // replaced one. It is meaningful only for a STRING value.
    static const std::string* stringObject(const Value& v) { return v._field.strVal; }
};

} // namespace engine

using namespace engine;
using Type = Value::Type;

namespace {

// The reset gives the value an empty integer-keyed map of its own, and the entries are then
// assigned into that map. Without the reset there would be no map to assign through.
Value intKeyMapValue(std::initializer_list<std::pair<const int, Value>> entries) {
    Value v;
    v.reset(Type::INT_KEY_MAP);
    ValueTestAccess::intKeyMap(v) = ValueMapIntKey(entries);
    return v;
}

// One row of the conversion table: a source value and the result expected from each accessor.
struct ConversionCase {
    const char* label;
    Value value;
    unsigned char asByte;
    int asInt;
    unsigned int asUnsigned;
    float asFloat;
    double asDouble;
    bool asBool;
    std::string asString;
};

} // namespace

TEST(ValueConversion, Table) {
    const unsigned int uMax = std::numeric_limits<unsigned int>::max();
    const int iMax = std::numeric_limits<int>::max();
    const int iMin = std::numeric_limits<int>::min();
    // The text for byte 0 is built with an explicit length, because a plain "\0" literal would
    // turn into an empty string. The smallest int is expected as 0x80000000u, the same bits read
    // as unsigned, and as byte 0, since its low eight bits are clear.
    const ConversionCase cases[] = {
        {"none", Value(), 0, 0, 0, 0.0f, 0.0, false, ""},
        {"byte 200", ValueTestAccess::byte(200), 200, 200, 200, 200.0f, 200.0, true, "\xC8"},
        {"byte 0", ValueTestAccess::byte(0), 0, 0, 0, 0.0f, 0.0, false, std::string(1, '\0')},
        {"byte 'A'", ValueTestAccess::byte('A'), 65, 65, 65, 65.0f, 65.0, true, "A"},
        {"int 5", Value(5), 5, 5, 5, 5.0f, 5.0, true, "5"},
        {"int 0", Value(0), 0, 0, 0, 0.0f, 0.0, false, "0"},
        {"int -1", Value(-1), 255, -1, uMax, -1.0f, -1.0, true, "-1"},
        {"int 300", Value(300), 44, 300, 300, 300.0f, 300.0, true, "300"},
        {"int min", Value(iMin), 0, iMin, 0x80000000u, -2147483648.0f, -2147483648.0, true, "-2147483648"},
        {"unsigned max", ValueTestAccess::unsignedInt(uMax), 255, -1, uMax, 4294967296.0f, 4294967295.0, true,
         "4294967295"},
        {"unsigned 258", ValueTestAccess::unsignedInt(258), 2, 258, 258, 258.0f, 258.0, true, "258"},
        {"unsigned 0", ValueTestAccess::unsignedInt(0), 0, 0, 0, 0.0f, 0.0, false, "0"},
        {"float 3.99", Value(3.99f), 3, 3, 3, 3.99f, static_cast<double>(3.99f), true, "3.9900000"},
        {"float 1.5", Value(1.5f), 1, 1, 1, 1.5f, 1.5, true, "1.5000000"},
        {"float -1", Value(-1.0f), 255, -1, 0, -1.0f, -1.0, true, "-1.0000000"},
        {"float -0.5", Value(-0.5f), 0, 0, 0, -0.5f, -0.5, true, "-0.5000000"},
        {"float 0", Value(0.0f), 0, 0, 0, 0.0f, 0.0, false, "0.0000000"},
        {"float 1e20", Value(1e20f), 255, iMax, uMax, 1e20f, static_cast<double>(1e20f), true,
         "100000002004087734272.0000000"},
        {"float -1e20", Value(-1e20f), 0, iMin, 0, -1e20f, static_cast<double>(-1e20f), true,
         "-100000002004087734272.0000000"},
        {"double -3.99", Value(-3.99), 253, -3, 0, -3.99f, -3.99, true, "-3.9900000000000002"},
        {"double 0.1", Value(0.1), 0, 0, 0, 0.1f, 0.1, true, "0.1000000000000000"},
        {"double 0", Value(0.0), 0, 0, 0, 0.0f, 0.0, false, "0.0000000000000000"},
        {"double 5e9", Value(5e9), 255, iMax, uMax, 5e9f, 5e9, true, "5000000000.0000000000000000"},
        {"double 4294967295.7", Value(4294967295.7), 255, iMax, uMax, 4294967296.0f, 4294967295.7, true,
         "4294967295.6999998092651367"},
        {"bool true", Value(true), 1, 1, 1, 1.0f, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0, 0.0f, 0.0, false, "false"},
        {"text 12.5", Value("12.5"), 12, 12, 12, 12.5f, 12.5, true, "12.5"},
        {"text abc", Value("abc"), 0, 0, 0, 0.0f, 0.0, true, "abc"},
        {"text empty", Value(""), 0, 0, 0, 0.0f, 0.0, true, ""},
        {"text 0", Value("0"), 0, 0, 0, 0.0f, 0.0, false, "0"},
        {"text false", Value("false"), 0, 0, 0, 0.0f, 0.0, false, "false"},
        {"text False", Value("False"), 0, 0, 0, 0.0f, 0.0, true, "False"},
        {"text no", Value("no"), 0, 0, 0, 0.0f, 0.0, true, "no"},
        {"text 0.0", Value("0.0"), 0, 0, 0, 0.0f, 0.0, true, "0.0"},
        {"text -1", Value("-1"), 255, -1, uMax, -1.0f, -1.0, true, "-1"},
        {"text 300", Value("300"), 44, 300, 300, 300.0f, 300.0, true, "300"},
        {"text leading blanks", Value("  42abc"), 42, 42, 42, 42.0f, 42.0, true, "  42abc"},
        {"text 2^32", Value("4294967296"), 255, iMax, 0, 4294967296.0f, 4294967296.0, true, "4294967296"},
        {"text huge", Value("99999999999999999999"), 255, iMax, uMax, 1e20f, 1e20, true,
         "99999999999999999999"},
        {"text -huge", Value("-99999999999999999999"), 0, iMin, uMax, -1e20f, -1e20, true,
         "-99999999999999999999"},
        {"text pi", Value("3.14159265358"), 3, 3, 3, 3.1415926f, 3.1415926, true, "3.14159265358"},
        {"vector", Value(ValueVector{Value(1)}), 0, 0, 0, 0.0f, 0.0, false, ""},
        {"map", Value(ValueMap{{"k", Value(1)}}), 0, 0, 0, 0.0f, 0.0, false, ""},
        {"int-key map", intKeyMapValue({{1, Value(1)}}), 0, 0, 0, 0.0f, 0.0, false, ""},
    };
    for (const auto& c : cases) {
        // Attaches the row's label to failures of the checks below, which do not name the row
        // themselves.
        SCOPED_TRACE(c.label);
        // Integers keep their low eight bits: 300 is 256 + 44 and gives 44, and -1 gives 255. The
        // floating rows agree with a conversion to int first: -3.99 becomes -3 and then 253, while
        // 1e20 saturates to the largest int, whose low byte is 255.
        EXPECT_EQ(c.value.asByte(), c.asByte);
        // Floating values lose their fraction toward zero and are clamped to the int range, so 5e9
        // gives the maximum. The text "4294967296" is clamped as well, but an unsigned value
        // wraps: the largest one gives -1.
        EXPECT_EQ(c.value.asInt(), c.asInt);
        // Negative sources differ by kind: int -1 and the text "-1" wrap to the unsigned maximum,
        // while float -1 is clamped to 0. The text "4294967296" wraps to 0, although the same
        // number as a double would be clamped to the maximum.
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
        // The comparison allows a few units in the last place. 4294967295 has no exact float and
        // rounds to 4294967296.
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
        // Widening a float is exact, so the 3.99f row expects that float cast to double, which is
        // not the double 3.99. Text keeps seven fraction digits, so the pi row gives 3.1415926.
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        // A number is true when it is not zero, even if it truncates to 0 as -0.5 does. Text is
        // false for exactly "0" and "false"; the empty string, "False", "no" and "0.0" count as
        // true. Containers are false even when they hold entries.
        EXPECT_EQ(c.value.asBool(), c.asBool);
        // Floats print seven fraction digits and doubles sixteen, enough to show the stored
        // approximation: -3.99 prints as -3.9900000000000002. A byte becomes one raw character, so
        // byte 0 gives a string of length one. Containers give an empty string here and show their
        // contents through getDescription.
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(ValueConversion, NotANumberGivesZeroIntegersAndIsTrue) {
    // Converting NaN to an integer is undefined in C++, and NaN fails both comparisons of a range
    // clamp, so it needs handling of its own to end as 0. It is true as a bool because it is
    // unequal to zero.
    const Value values[] = {Value(std::nanf("")), Value(std::nan(""))};
    for (const Value& v : values) {
        EXPECT_EQ(v.asByte(), 0);
        EXPECT_EQ(v.asInt(), 0);
        EXPECT_EQ(v.asUnsignedInt(), 0u);
        EXPECT_TRUE(std::isnan(v.asFloat()));
        EXPECT_TRUE(std::isnan(v.asDouble()));
        EXPECT_TRUE(v.asBool());
    }
}

TEST(ValueConversion, InfinitiesSaturate) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Value(inf).asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-inf).asInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(Value(inf).asUnsignedInt(), std::numeric_limits<unsigned int>::max());
    // The cast selects the double constructor, so this line covers the DOUBLE kind where the lines
    // above cover FLOAT.
    EXPECT_EQ(Value(-static_cast<double>(inf)).asUnsignedInt(), 0u);
    // 1e300 lies beyond the float range, so narrowing it gives infinity instead of the largest
    // float.
    EXPECT_TRUE(std::isinf(Value(1e300).asFloat()));
}

TEST(ValueConversion, TextStopsAtEmbeddedNul) {
    // The explicit length of 3 keeps the bytes '7', NUL and '9'; without it the string would end
    // at the NUL. Number parsing stops there and reads 7, while asString returns all three bytes.
    const Value v(std::string("7\0"
                              "9",
                              3));
    EXPECT_EQ(v.asInt(), 7);
    EXPECT_EQ(v.asString().size(), 3u);
    EXPECT_TRUE(v.asBool());
}

TEST(ValueConstruction, KindsOfEachConstructor) {
    struct Case {
        const char* label;
        Value value;
        Type type;
    };
    const std::string text = "x";
    // The literal "x" depends on a constructor that takes a character pointer. Without one, the
    // built-in conversion from pointer to bool would beat the conversion to std::string and give a
    // BOOLEAN.
    const Case cases[] = {
        {"default", Value(), Type::NONE},
        {"int", Value(1), Type::INTEGER},
        {"char promotes to int", Value('a'), Type::INTEGER},
        {"float", Value(1.0f), Type::FLOAT},
        {"double", Value(1.0), Type::DOUBLE},
        {"bool", Value(false), Type::BOOLEAN},
        {"text literal", Value("x"), Type::STRING},
        {"std::string", Value(text), Type::STRING},
        {"vector", Value(ValueVector{}), Type::VECTOR},
        {"map", Value(ValueMap{}), Type::MAP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.getType(), c.type) << c.label;
    }
}

TEST(ValueConstruction, NullTextPointerGivesEmptyString) {
    const char* none = nullptr;
    Value v(none);
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "");
    // asString cannot tell an empty string object from a missing one, so the payload pointer is
    // checked as well.
    ASSERT_NE(ValueTestAccess::stringObject(v), nullptr);
}

TEST(ValueConstruction, MapCopyKeepsLoadFactorAndIsDeep) {
    ValueMap source;
    source.max_load_factor(0.5f);
    source["a"] = Value(ValueVector{Value(1)});
    Value v(source);
    EXPECT_FLOAT_EQ(v.asValueMap().max_load_factor(), 0.5f);
    // Grows the vector nested in the source after the copy was made. The copy must still see one
    // element, which shows that the inner vector was cloned too.
    source["a"].asValueVector().push_back(Value(2));
    EXPECT_EQ(v.asValueMap().at("a").asValueVector().size(), 1u);
}

TEST(ValueConstruction, MapRvalueIsMovedIn) {
    ValueMap source{{"k", Value("long enough text to live on the heap, not inline")}};
    Value v(std::move(source));
    ASSERT_EQ(v.getType(), Type::MAP);
    EXPECT_EQ(v.asValueMap().at("k").asString(), "long enough text to live on the heap, not inline");
}

TEST(ValueConstruction, StaticNullsAreEmpty) {
    EXPECT_EQ(Value::Null.getType(), Type::NONE);
    EXPECT_EQ(Value::Null.asString(), "");
    // These objects are shared: asValueMap on a const value of another kind returns ValueMapNull
    // itself, so an entry in it would appear in such reads.
    EXPECT_TRUE(ValueVectorNull.empty());
    EXPECT_TRUE(ValueMapNull.empty());
    EXPECT_TRUE(ValueMapIntKeyNull.empty());
}

TEST(ValueCopy, CopiesAreDeep) {
    Value original(ValueMap{{"list", Value(ValueVector{Value(1), Value("a")})}});
    Value copy(original);
    // Changes the copy two levels down as well as at the top. If the list were shared, the
    // original's list would have three elements instead of two.
    copy.asValueMap()["list"].asValueVector().push_back(Value(2));
    copy.asValueMap()["new"] = Value(true);
    EXPECT_EQ(original.asValueMap().size(), 1u);
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 3u);

    Value intKeys = intKeyMapValue({{7, Value("seven")}});
    Value intKeysCopy = intKeys;
    ValueTestAccess::intKeyMap(intKeysCopy)[8] = Value(8);
    EXPECT_EQ(ValueTestAccess::intKeyMap(intKeys).size(), 1u);
    EXPECT_EQ(ValueTestAccess::intKeyMap(intKeysCopy).at(7).asString(), "seven");
}

TEST(ValueCopy, EveryKindSurvivesCopyAndMove) {
    // Each sample goes through copy construction, copy assignment, move construction and move
    // assignment. The results are chained: copied is the source of the move construction, and
    // moved is the source of the move assignment. Both assignment targets start with contents of
    // their own, which the assignment has to replace.
    const Value samples[] = {
        Value(),
        ValueTestAccess::byte(9),
        Value(-7),
        ValueTestAccess::unsignedInt(4000000000u),
        Value(2.25f),
        Value(-0.125),
        Value(true),
        Value("text"),
        Value(ValueVector{Value(1), Value("b")}),
        Value(ValueMap{{"k", Value(2.5)}}),
        intKeyMapValue({{3, Value("c")}}),
    };
    for (const Value& sample : samples) {
        SCOPED_TRACE(static_cast<int>(sample.getType()));
        Value copied(sample);
        EXPECT_EQ(copied.getType(), sample.getType());
        EXPECT_EQ(copied.getDescription(), sample.getDescription());

        Value assigned("previous text");
        assigned = sample;
        EXPECT_EQ(assigned.getType(), sample.getType());
        EXPECT_EQ(assigned.getDescription(), sample.getDescription());

        Value moved(std::move(copied));
        EXPECT_EQ(moved.getDescription(), sample.getDescription());
        // Reading the source after the move is deliberate. It must be left as NONE, so that the
        // payload has one owner and is not freed twice.
        EXPECT_EQ(copied.getType(), Type::NONE);

        Value moveAssigned(ValueVector{Value(1)});
        moveAssigned = std::move(moved);
        EXPECT_EQ(moveAssigned.getDescription(), sample.getDescription());
        EXPECT_EQ(moved.getType(), Type::NONE);
        EXPECT_EQ(moved.asString(), "");
    }
}

TEST(ValueCopy, StringOntoStringKeepsTargetStringObject) {
    Value target("old");
    // Taken before the assignment, so that the check below can show that the text was written into
    // the string object already held. The source's own object must differ, since sharing it would
    // give one string two owners.
    const std::string* object = ValueTestAccess::stringObject(target);
    const Value source("new text");
    target = source;
    EXPECT_EQ(ValueTestAccess::stringObject(target), object);
    EXPECT_EQ(target.asString(), "new text");
    EXPECT_NE(ValueTestAccess::stringObject(source), object);
}

TEST(ValueCopy, ContainerOntoSameKindKeepsTargetContainer) {
    Value target(ValueMap{{"old", Value(1)}});
    // This reference stays valid because assigning a map to a map writes into the container
    // already held. If the assignment replaced the container, held would dangle and the checks
    // below would read freed memory.
    ValueMap& held = target.asValueMap();
    const Value source(ValueMap{{"new", Value(2)}});
    target = source;
    EXPECT_EQ(&target.asValueMap(), &held);
    EXPECT_EQ(held.count("new"), 1u);
    EXPECT_EQ(held.count("old"), 0u);
    EXPECT_EQ(source.asValueMap().size(), 1u);
}

TEST(ValueCopy, SelfAssignmentChangesNothing) {
    Value v(ValueVector{Value("a"), Value(2)});
    const std::string before = v.getDescription();
    // Gives the same object a second name. An assignment that cleared the target before reading
    // the source would lose the contents, for the copy form and the move form alike.
    Value& alias = v;
    v = alias;
    EXPECT_EQ(v.getDescription(), before);
    v = std::move(alias);
    EXPECT_EQ(v.getDescription(), before);
}

TEST(ValueCopy, AssigningAnElementOfItselfIsSafe) {
    Value v(ValueVector{Value(ValueMap{{"k", Value("inner")}}), Value(3)});
    // The source lives inside the vector that the assignment discards. Its contents have to be
    // secured before the old vector is destroyed, or they would be read after being freed.
    v = v.asValueVector()[0];
    ASSERT_EQ(v.getType(), Type::MAP);
    EXPECT_EQ(v.asValueMap().at("k").asString(), "inner");

    // Here both sides are vectors, so the route that keeps the target's container is at risk too:
    // overwriting the outer vector destroys the element that is being moved from.
    Value w(ValueVector{Value(ValueVector{Value(1), Value(2)})});
    w = std::move(w.asValueVector()[0]);
    ASSERT_EQ(w.getType(), Type::VECTOR);
    EXPECT_EQ(w.asValueVector().size(), 2u);

    Value m(ValueMap{{"n", Value(42)}});
    m = m.asValueMap()["n"];
    EXPECT_EQ(m.getType(), Type::INTEGER);
    EXPECT_EQ(m.asInt(), 42);
}

TEST(ValueAssign, NumberAssignmentSwitchesToDouble) {
    Value v(ValueMap{{"k", Value(1)}});
    v = 2.5;
    EXPECT_EQ(v.getType(), Type::DOUBLE);
    EXPECT_DOUBLE_EQ(v.asDouble(), 2.5);
    // Plain numbers take the same route: there is no other typed assignment.
    v = 5;
    EXPECT_EQ(v.getType(), Type::DOUBLE);
    EXPECT_EQ(v.asInt(), 5);
    // Wrapping the number in a Value keeps its kind, because assigning a Value takes over the
    // source's tag.
    v = Value(5);
    EXPECT_EQ(v.getType(), Type::INTEGER);
}

TEST(ValueAssign, ResetAndClear) {
    Value v(ValueVector{Value(1)});
    v.reset(Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 1u) << "reset to the same kind keeps the contents";

    struct Case {
        Type type;
        std::string description;
    };
    // The BYTE text is built with an explicit length of 3 because its middle character is NUL.
    // Empty containers still print both brackets, each on its own line.
    const Case cases[] = {
        {Type::NONE, "\n\n"},
        {Type::BYTE, std::string("\n\0\n", 3)},
        {Type::INTEGER, "\n0\n"},
        {Type::UNSIGNED, "\n0\n"},
        {Type::FLOAT, "\n0.0000000\n"},
        {Type::DOUBLE, "\n0.0000000000000000\n"},
        {Type::BOOLEAN, "\nfalse\n"},
        {Type::STRING, "\n\n"},
        {Type::VECTOR, "\n[\n]\n"},
        {Type::MAP, "\n{\n}\n"},
        {Type::INT_KEY_MAP, "\n{\n}\n"},
    };
    for (const auto& c : cases) {
        // Start from some other kind, holding contents that must go.
        Value fresh = c.type == Type::MAP ? Value(ValueVector{Value(1)}) : Value(ValueMap{{"k", Value("v")}});
        fresh.reset(c.type);
        EXPECT_EQ(fresh.getType(), c.type);
        EXPECT_EQ(fresh.getDescription(), c.description) << static_cast<int>(c.type);
    }

    Value m;
    m.reset(Type::MAP);
    // 1.0 is the standard default for unordered containers. A map made by reset starts with it,
    // whereas a value built from a map takes over the source's factor.
    EXPECT_FLOAT_EQ(m.asValueMap().max_load_factor(), 1.0f);

    v.clear();
    EXPECT_EQ(v.getType(), Type::NONE);
    EXPECT_EQ(v.asString(), "");
    // Clearing a value that is already empty must leave it empty.
    v.clear();
    EXPECT_EQ(v.getType(), Type::NONE);
}

TEST(ValueAssign, UnknownTagBehavesAsEmpty) {
    Value v("text");
    // The tag is stored as given although the accessors do not recognise it. They must fall back
    // to zero, false or empty text, and a copy must carry the tag along.
    v.reset(static_cast<Type>(42));
    EXPECT_EQ(static_cast<int>(v.getType()), 42);
    EXPECT_EQ(v.asInt(), 0);
    EXPECT_FALSE(v.asBool());
    EXPECT_EQ(v.asString(), "");
    // One newline, where NONE gives two, so the two states can be told apart by their description.
    EXPECT_EQ(v.getDescription(), "\n");
    Value copy(v);
    EXPECT_EQ(static_cast<int>(copy.getType()), 42);
}

TEST(ValueAccess, WrongKindGivesEmptyContainers) {
    const Value text("not a container");
    EXPECT_TRUE(text.asValueVector().empty());
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_EQ(&text.asValueMap(), &ValueMapNull);

    Value number(3);
    // The non-const accessor has to return something writable even for the wrong kind. What is
    // written there must neither change the number nor show up in a later access.
    number.asValueVector().push_back(Value(1));
    number.asValueMap()["k"] = Value(2);
    EXPECT_EQ(number.getType(), Type::INTEGER);
    EXPECT_EQ(number.asInt(), 3);
    EXPECT_TRUE(number.asValueVector().empty()) << "writes through a wrong-kind access are discarded";
    EXPECT_TRUE(number.asValueMap().empty());
}

TEST(ValueDescription, Layouts) {
    struct Case {
        const char* label;
        Value value;
        std::string expected;
    };
    // Entries sit one tab deeper than the brackets around them. A scalar follows its index or key
    // on the same line, while a nested container starts on the next line. For a map whose k holds
    // a vector with 1, the square brackets are therefore at one tab and "0: 1" is at two.
    const Case cases[] = {
        {"integer", Value(5), "\n5\n"},
        {"none", Value(), "\n\n"},
        {"float", Value(1.5f), "\n1.5000000\n"},
        {"bool", Value(true), "\ntrue\n"},
        {"vector", Value(ValueVector{Value(1), Value("a")}), "\n[\n\t0: 1\n\t1: a\n]\n"},
        {"map with vector", Value(ValueMap{{"k", Value(ValueVector{Value(1)})}}),
         "\n{\n\tk: \n\t[\n\t\t0: 1\n\t]\n}\n"},
        {"int-key map", intKeyMapValue({{-3, Value("x")}}), "\n{\n\t-3: x\n}\n"},
        {"vector, map, vector",
         Value(ValueVector{Value(ValueMap{{"a", Value(ValueVector{Value(2)})}}), Value(ValueVector{})}),
         "\n[\n\t0: \n\t{\n\t\ta: \n\t\t[\n\t\t\t0: 2\n\t\t]\n\t}\n\t1: \n\t[\n\t]\n]\n"},
        {"empty vector", Value(ValueVector{}), "\n[\n]\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.getDescription(), c.expected) << c.label;
    }
}

TEST(ValueDescription, MapEntriesFollowIterationOrder) {
    const Value v(ValueMap{{"a", Value(1)}, {"b", Value(2)}, {"c", Value(3)}});
    // The expected text is built by walking the same map, because an unordered map promises no
    // particular order. A fixed a, b, c text could fail with another hash or bucket count.
    std::string expected = "\n{\n";
    for (const auto& entry : v.asValueMap()) {
        expected += "\t" + entry.first + ": " + entry.second.asString() + "\n";
    }
    expected += "}\n";
    EXPECT_EQ(v.getDescription(), expected);
}
