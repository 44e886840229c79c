#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace engine {

// The engine's language enumeration; values are stored by callers, keep them stable.
enum class LanguageType : int {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
    BELARUSIAN
};

// Smallest power of two >= x for 1 <= x <= 2^30; 0 for x <= 0.
int nextPowerOfTwo(int x);

namespace utils {

// Text to double, keeping at most seven digits after the decimal point
// (so that numbers read from data files match on every platform). An
// exponent after the cut fraction is still applied. Null or unreadable text gives 0.
double atof(const char* text);

// Wall-clock milliseconds since the epoch, unless a source was set.
int64_t getTimeInMilliseconds();

// Makes getTimeInMilliseconds read source (tests step time with it); an
// empty function restores the wall clock. Main thread only.
void setTimeInMillisecondsSource(std::function<int64_t()> source);

// Maps the first two letters of a language code ("zh-Hans", "pt-BR") to the
// engine's enumeration; anything unknown is ENGLISH.
LanguageType getLanguageTypeByISO2(const char* code);

} // namespace utils

// The process-wide random engine, seeded once from the system random device.
class RandomHelper {
public:
    static std::mt19937& getEngine();
};

} // namespace engine
