/*
 * Pins down the results of small helpers: number parsing, rounding up to a power of two, language
 * lookup, the millisecond clock and the shared random engine. The table tests print the input of a
 * failing row, so a change in a corner case can be traced to it. The clock tests touch state that
 * outlives one call: a source that has been set stays in force until it is cleared.
 */
#include "engine/foundation/Utils.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

struct AtofCase {
    const char* text;
    double expected;
};

TEST(UtilsAtof, KeepsSevenFractionDigitsAndAppliesExponent) {
    // Fraction digits past the seventh are dropped, not rounded: 3.14159265358 reads as 3.1415926,
    // and 1.23456789e5 keeps 1.2345678 before the exponent makes it 123456.78.
    const AtofCase cases[] = {
        {"3.14159265358", 3.1415926},
        {"1.5e3", 1500.0},
        {"1.23456789e5", 1.2345678e5},
        {"  42abc", 42.0},
        {"", 0.0},
        {"abc", 0.0},
        {"-0.25", -0.25},
        {"7", 7.0},
        {"2.5E-2", 0.025},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(utils::atof(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(utils::atof(nullptr), 0.0);
}

TEST(UtilsAtof, LongTextIsCutSafely) {
    std::string digits(400, '9');
    std::string text = "1." + digits;
    EXPECT_DOUBLE_EQ(utils::atof(text.c_str()), 1.9999999);
    std::string noPoint(300, '1');
    // The first 255 characters are read; the value is huge but finite.
    EXPECT_GT(utils::atof(noPoint.c_str()), 1e250);
}

TEST(UtilsNextPowerOfTwo, Table) {
    // Zero and negative inputs give 0, and a power of two gives itself. 1 << 30 is the largest
    // power of two that a 32-bit int can hold.
    const int in[] = {1, 2, 3, 1023, 1024, 1025, 0, -5, 1 << 30};
    const int out[] = {1, 2, 4, 1024, 1024, 2048, 0, 0, 1 << 30};
    for (size_t i = 0; i < sizeof(in) / sizeof(in[0]); ++i) {
        EXPECT_EQ(nextPowerOfTwo(in[i]), out[i]) << in[i];
    }
}

TEST(UtilsLanguage, ReadsFirstTwoLetters) {
    EXPECT_EQ(utils::getLanguageTypeByISO2("zh-Hans"), LanguageType::CHINESE);
    EXPECT_EQ(utils::getLanguageTypeByISO2("pt-BR"), LanguageType::PORTUGUESE);
    EXPECT_EQ(utils::getLanguageTypeByISO2("en"), LanguageType::ENGLISH);
    EXPECT_EQ(utils::getLanguageTypeByISO2("xx"), LanguageType::ENGLISH);
    EXPECT_EQ(utils::getLanguageTypeByISO2("nb"), LanguageType::NORWEGIAN);
    EXPECT_EQ(utils::getLanguageTypeByISO2("no"), LanguageType::ENGLISH);
    EXPECT_EQ(utils::getLanguageTypeByISO2("be"), LanguageType::BELARUSIAN);
    EXPECT_EQ(utils::getLanguageTypeByISO2(nullptr), LanguageType::ENGLISH);
}

TEST(UtilsTime, MillisecondsAdvance) {
    int64_t a = utils::getTimeInMilliseconds();
    EXPECT_GT(a, 1600000000000LL);
    EXPECT_GE(utils::getTimeInMilliseconds(), a);
}

TEST(UtilsTime, ASetSourceIsReadUntilItIsCleared) {
    int64_t now = 5000;
    utils::setTimeInMillisecondsSource([&now] { return now; });
    EXPECT_EQ(utils::getTimeInMilliseconds(), 5000);
    now = 5017;
    EXPECT_EQ(utils::getTimeInMilliseconds(), 5017);
    // The lambda holds a reference to a local, so the source must be cleared before now goes out
    // of scope.
    utils::setTimeInMillisecondsSource(nullptr);
    EXPECT_GT(utils::getTimeInMilliseconds(), 1600000000000LL);
}

TEST(UtilsRandom, OneSharedEngine) {
    EXPECT_EQ(&RandomHelper::getEngine(), &RandomHelper::getEngine());
}
