/*
 * Checks regex_match(), which searches a subject for a pattern, returns a pointer to the match or
 * null, and stores the length through its last argument. Rows of pattern, subject, start and
 * length go through expectMatches(). The rules differ from common regular expressions: a group
 * does not return to a later alternative, and an empty match is reported at the end of the
 * subject.
 */
#include "game/base/PatternMatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
    std::string pattern;
    std::string subject;
    int start; // -1: no match
    int length;
};

void expectMatches(const MatchCase& c) {
    // A value no row expects, so the test fails if the length is left unset. It must become -1
    // when nothing matches.
    int length = 12345;
    const char* found = regex_match(c.pattern.c_str(), c.subject.c_str(), &length);
    // The pointer leads into the subject's own buffer, so the difference is the index where the
    // match starts.
    const int start = found != nullptr ? static_cast<int>(found - c.subject.c_str()) : -1;
    EXPECT_EQ(start, c.start) << "pattern \"" << c.pattern << "\" on \"" << c.subject << '"';
    EXPECT_EQ(length, c.length) << "pattern \"" << c.pattern << "\" on \"" << c.subject << '"';
}

TEST(PatternMatcher, FindsTheLeftmostNonEmptyMatch) {
    const MatchCase cases[] = {
        {"[0-9A-Za-z_]+", "a", 0, 1},
        {"[0-9A-Za-z_]+", " ", -1, -1},
        {"\\d+", "ab12c", 2, 2},
        {"b", "abcb", 1, 1},
        {"bc", "abd", -1, -1},
        {".+", "ab", 0, 2},
        {"\\.", "a.b", 1, 1},
        {"\\*\\\\", "a*\\", 1, 2},
        {"", "", 0, 0},
    };
    for (const MatchCase& c : cases) {
        expectMatches(c);
    }
}

// A capital letter stands for the complement of its class, so each sample byte must match exactly
// one of the two forms.
TEST(PatternMatcher, EscapeClassesAndTheirComplements) {
    const struct {
        char letter;
        std::string in;
        std::string out;
    } classes[] = {
        {'a', "AZaz", "09_ "},   {'d', "0459", "aZ_ "},        {'h', "09AZaz", "_- "}, {'l', "az", "AZ0"},
        {'s', " \t\r\n\v\f", "a0_"}, {'u', "AZ", "az0"}, {'w', "09AZaz_", "- ."}, {'x', "09AFaf", "gG_"},
    };
    for (const auto& c : classes) {
        const std::string lower = std::string("\\") + c.letter;
        // Turns the letter into its capital by its distance from 'a': 'd' gives 'D'.
        const std::string upper = std::string("\\") + static_cast<char>(c.letter - 'a' + 'A');
        for (char byte : c.in) {
            expectMatches({lower, std::string(1, byte), 0, 1});
            expectMatches({upper, std::string(1, byte), -1, -1});
        }
        for (char byte : c.out) {
            expectMatches({lower, std::string(1, byte), -1, -1});
            expectMatches({upper, std::string(1, byte), 0, 1});
        }
        // Neither form takes the terminating zero.
        expectMatches({lower, "", -1, -1});
        expectMatches({upper, "", -1, -1});
    }
}

// A hyphen is literal when escaped or when it stands first or last in the brackets. Dot and
// negated classes need a byte to take, so they fail on an empty subject.
TEST(PatternMatcher, ClassesRangesAndNegation) {
    const MatchCase cases[] = {
        {"[a-c]+", "xxabcdx", 2, 3},
        {"[^a-c]+", "abxyc", 2, 2},
        {"[^a]", "a", -1, -1},
        {"[^a]", "", -1, -1},
        {".", "", -1, -1},
        {"[\\]]", "a]b", 1, 1},
        {"[a\\-z]", "b-", 1, 1},
        {"[-a]", "x-", 1, 1},
        {"[a-]", "x-", 1, 1},
        {"[0-9]+", "v1.25", 1, 1},
    };
    for (const MatchCase& c : cases) {
        expectMatches(c);
    }
}

// Repetition gives back what the rest needs: on aaab, a*ab first takes three a's and returns one.
// A maximum of zero still takes one item, as a{0} shows. In xacabdz the repeated group takes ac,
// ab and d, five bytes from index 1.
TEST(PatternMatcher, RepetitionIsGreedyAndCounted) {
    const MatchCase cases[] = {
        {"a+", "caaat", 1, 3},
        {"a*ab", "aaab", 0, 4},
        {"x?y", "xy", 0, 2},
        {"x?y", "y", 0, 1},
        {"a{2}", "aaaa", 0, 2},
        {"a{3}", "aa", -1, -1},
        {"a{2,}", "aaaa", 0, 4},
        {"a{2,3}", "aaaa", 0, 3},
        {"a{,2}", "aaa", 0, 2},
        {"a{0}", "aa", 0, 1},
        {"a{1}", "aa", 0, 1},
        {"a{,0}", "aa", 0, 1},
        {"a{1,0}", "aa", 0, 1},
        {"ba{2}", "baaa", 0, 3},
        {"(ab){2}", "ababab", 0, 4},
        {"(a(b|c)|d)+", "xacabdz", 1, 5},
    };
    for (const MatchCase& c : cases) {
        expectMatches(c);
    }
}

// Once an alternative has matched, the group keeps it: (cat|ca)t takes cat, finds no t left and
// does not try ca. The order of alternatives therefore decides the result. Outside a group the bar
// is an ordinary character.
TEST(PatternMatcher, GroupsTakeTheFirstAlternativeThatMatches) {
    const MatchCase cases[] = {
        {"(cat|ca)t", "cat", -1, -1},
        {"(ca|cat)t", "cat", 0, 3},
        {"(a|ab)c", "abc", -1, -1},
        {"(cat|dog)s", "hotdogs", 3, 4},
        {"(|x)y", "xy", 1, 1},
        {"a|b", "b|a|b", 2, 3},
    };
    for (const MatchCase& c : cases) {
        expectMatches(c);
    }
}

// An empty match does not stop the search, so x* on abc ends at index 3 with length 0. The dollar
// sign is no end anchor: otherwise a?$ would match empty at the end of b.
TEST(PatternMatcher, AnchorAndEmptyMatchAtTheEnd) {
    const MatchCase cases[] = {
        {"^ab", "abab", 0, 2},
        {"^ab", "cab", -1, -1},
        {"x*", "abc", 3, 0},
        {"", "abc", 3, 0},
        {"^a*", "bbb", 3, 0},
        {"a?$", "b", -1, -1},
    };
    for (const MatchCase& c : cases) {
        expectMatches(c);
    }
}

// A malformed pattern counts as no match instead of raising an error. The longest accepted pattern
// has 256 characters; the 300-byte subject leaves the pattern's length as the only cause of
// refusal.
TEST(PatternMatcher, RefusesPatternsTooLongOrMalformed) {
    const MatchCase cases[] = {
        {std::string(257, 'a'), std::string(300, 'a'), -1, -1},
        {std::string(256, 'a'), std::string(300, 'a'), 0, 256},
        {"(ab", "ab", -1, -1},
        {"ab)", "ab)", -1, -1},
        {"[ab", "ab", -1, -1},
        {"a{2", "aa", -1, -1},
        {"a{x}", "aa", -1, -1},
        {"*a", "a", -1, -1},
        {"a**", "aa", -1, -1},
        {"(*)", "a", -1, -1},
        {"a\\", "a\\", -1, -1},
    };
    for (const MatchCase& c : cases) {
        expectMatches(c);
    }
    EXPECT_EQ(regex_match(nullptr, "a", nullptr), nullptr);
    const char* subject = "xa";
    // The length pointer may be null when the caller wants only the position.
    EXPECT_EQ(regex_match("a", subject, nullptr), subject + 1);
}

} // namespace
