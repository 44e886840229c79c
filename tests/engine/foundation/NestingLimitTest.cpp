/*
 * Tests the limit on nesting depth at two points: scans over raw JSON or XML text, and a counter
 * for code that descends level by level. The scan tables place input at kMaxNesting and one past
 * it, then add text whose brackets or tags must not count. Further tests check that a refused text
 * logs a single line and that NestingLevel restores its counter.
 */
#include "engine/foundation/NestingLimit.h"

#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using deepnesting::nested;

namespace {

struct ScanCase {
    const char* name;
    std::string text;
    bool within;
};

// Lets both tables share one row type; xml picks the scanner.
bool scans(bool xml, const std::string& text) {
    return xml ? xmlNestingWithin(text.data(), text.size()) : jsonNestingWithin(text.data(), text.size());
}

} // namespace

TEST(NestingLimit, JsonScanCountsBracketsOutsideStrings) {
    // Each "{\"a\":[" opens two levels, so kMaxNesting / 2 + 1 repeats pass the limit whether it
    // is odd or even. Stray closers must not push the depth below zero, or 100 of them would hide
    // the excess that follows. The string cases prove something while kMaxNesting is at most 500,
    // since counting their brackets would give 501 levels.
    const ScanCase cases[] = {
        {"at the limit", nested(kMaxNesting, "[", "1", "]"), true},
        {"one past it", nested(kMaxNesting + 1, "[", "1", "]"), false},
        {"objects and arrays alike", nested(kMaxNesting / 2 + 1, "{\"a\":[", "1", "]}"), false},
        {"brackets in strings", "[\"" + std::string(500, '[') + "\"]", true},
        {"an escaped quote keeps the string open", "[\"\\\"" + std::string(500, '{') + "\"]", true},
        {"stray closers do not buy depth", std::string(100, ']') + nested(kMaxNesting + 1, "[", "", "]"),
         false},
        {"a million deep", nested(deepnesting::kMillion, "[", "", "]"), false},
        {"empty", "", true},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(scans(false, c.text), c.within) << c.name;
    }
    // Null text counts as within the limit even with a length of 10, so the pointer must be tested
    // before reading.
    EXPECT_TRUE(jsonNestingWithin(nullptr, 10));
}

TEST(NestingLimit, XmlScanCountsElementsOutsideMarkupThatHoldsNone) {
    // Refused when bare but accepted inside a comment or CDATA, so the wrapper alone makes the
    // difference.
    const std::string past = nested(kMaxNesting + 1, "<a>", "", "</a>");
    // An empty element inside kMaxNesting open ones is one level too many. Under kMaxNesting - 1
    // parents, each sibling reaches the limit and closes before the next opens.
    const ScanCase cases[] = {
        {"at the limit", nested(kMaxNesting, "<a x='1'>", "text", "</a>"), true},
        {"one past it", past, false},
        {"an empty element is a level", nested(kMaxNesting, "<a>", "<b/>", "</a>"), false},
        {"siblings are no deeper", nested(kMaxNesting - 1, "<a>", "<b/><c></c><d/>", "</a>"), true},
        {"comments", "<r><!--" + past + "--></r>", true},
        {"CDATA", "<r><![CDATA[" + past + "]]></r>", true},
        {"declaration and instruction", "<?xml version=\"1.0\"?><!DOCTYPE r><r><?p <a><a> ?></r>", true},
        {"quoted attribute values", nested(kMaxNesting, "<a v=\"/>\" w='>'>", "", "</a>"), true},
        {"a million deep", nested(deepnesting::kMillion, "<dict>", "", "</dict>"), false},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(scans(true, c.text), c.within) << c.name;
    }
}

TEST(NestingLimit, RefusalsLogOneLineNamingReaderFileAndLimit) {
    EXPECT_EQ(nestingRefusal("armature data", "hero/Hero.json"),
              "armature data \"hero/Hero.json\": nested deeper than " + std::to_string(kMaxNesting) +
                  " levels; refused");
    // Without a file name the quoted part is left out and the colon follows the reader directly.
    EXPECT_EQ(nestingRefusal("XML", ""), "XML: " + nestingReason());

    const std::string deep = nested(kMaxNesting + 1, "{\"a\":", "1", "}");
    // Both calls run under one capture: matching exactly one line also proves that the accepted
    // u.json logged nothing.
    std::string logged = deepnesting::logOf([&] {
        EXPECT_FALSE(jsonNestingAllowed("timeline", "t.json", deep.data(), deep.size()));
        EXPECT_TRUE(jsonNestingAllowed("timeline", "u.json", "{}", 2));
    });
    EXPECT_EQ(logged, nestingRefusal("timeline", "t.json") + "\n");

    const std::string deepXml = nested(kMaxNesting + 1, "<a>", "", "</a>");
    logged = deepnesting::logOf(
        [&] { EXPECT_FALSE(xmlNestingAllowed("project file", "", deepXml.data(), deepXml.size())); });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "project file"));
}

TEST(NestingLimit, LevelsCountWhileTheyLive) {
    // The levels share this counter by reference. Starting one below the limit, inner brings it to
    // kMaxNesting, which is still allowed, and deeper to kMaxNesting + 1, which is too deep yet
    // still counted.
    int depth = kMaxNesting - 1;
    {
        // The level must be a named object: an unnamed temporary would end with its statement and
        // count back down at once.
        const NestingLevel inner(depth);
        EXPECT_FALSE(inner.tooDeep());
        const NestingLevel deeper(depth);
        EXPECT_TRUE(deeper.tooDeep());
        EXPECT_EQ(depth, kMaxNesting + 1);
    }
    EXPECT_EQ(depth, kMaxNesting - 1);
}
