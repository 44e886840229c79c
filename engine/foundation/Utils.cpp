/*
 * Small independent helpers: rounding up to a power of two, number parsing with a limited
 * fraction, a replaceable millisecond clock, language code lookup and a shared random generator.
 * The clock and the generator keep their state in function-local statics, created on first use and
 * shared by later callers.
 */
#include "engine/foundation/Utils.h"

#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <utility>

namespace engine {

// Copies the highest set bit of x - 1 into every lower bit, then adds one. For 5: 4 (100) becomes
// 7 (111), giving 8. Subtracting first keeps exact powers unchanged: 8 becomes 7 and returns to 8.
int nextPowerOfTwo(int x) {
    if (x <= 0) return 0;
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

namespace utils {

double atof(const char* text) {
    if (!text) return 0.0;

    constexpr size_t kBufferSize = 256;
    char buf[kBufferSize];
    // Copy at most 255 characters so the buffer is always terminated.
    size_t len = strnlen(text, kBufferSize - 1);
    memcpy(buf, text, len);
    buf[len] = '\0';

    char* dot = strchr(buf, '.');
    if (!dot) return strtod(buf, nullptr);

    size_t i = static_cast<size_t>(dot - buf);
    // With the point this close to the end of the buffer there may be no room for seven digits, so
    // the copied text is parsed as it stands.
    if (i + 8 >= kBufferSize) return strtod(buf, nullptr);

    // Keep the point and at most seven digits after it, then carry on with
    // whatever exponent the text has, so "1.23456789e5" reads as 1.2345678e5.
    size_t end = i + 1;
    while (end < len && end < i + 8 && buf[end] >= '0' && buf[end] <= '9') ++end;
    // Steps over the surplus digits, which are dropped without rounding, to find a possible
    // exponent.
    size_t skip = end;
    while (skip < len && buf[skip] >= '0' && buf[skip] <= '9') ++skip;

    char work[kBufferSize];
    memcpy(work, buf, end);
    size_t out = end;
    if (skip < len && (buf[skip] == 'e' || buf[skip] == 'E')) {
        size_t rest = len - skip;
        memcpy(work + out, buf + skip, rest);
        out += rest;
    }
    work[out] = '\0';
    return strtod(work, nullptr);
}

namespace {

// Returns a reference so that the setter and the clock work on the same stored function.
std::function<int64_t()>& timeSource() {
    static std::function<int64_t()> source;
    return source;
}

} // namespace

int64_t getTimeInMilliseconds() {
    if (const auto& source = timeSource()) {
        return source();
    }
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Widening before the multiplication keeps the product in 64 bits even where tv_sec is
    // narrower.
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

void setTimeInMillisecondsSource(std::function<int64_t()> source) {
    timeSource() = std::move(source);
}

LanguageType getLanguageTypeByISO2(const char* code) {
    if (!code) return LanguageType::ENGLISH;
    static const struct {
        const char* iso;
        LanguageType type;
    } kTable[] = {
        {"zh", LanguageType::CHINESE},    {"ja", LanguageType::JAPANESE},  {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},    {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},      {"ru", LanguageType::RUSSIAN},   {"hu", LanguageType::HUNGARIAN},
        {"pt", LanguageType::PORTUGUESE}, {"ko", LanguageType::KOREAN},    {"ar", LanguageType::ARABIC},
        {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},    {"tr", LanguageType::TURKISH},
        {"uk", LanguageType::UKRAINIAN},  {"ro", LanguageType::ROMANIAN},  {"bg", LanguageType::BULGARIAN},
        {"be", LanguageType::BELARUSIAN},
    };
    for (const auto& entry : kTable) {
        // The match is case-sensitive, so "ZH" falls through to ENGLISH. A one-letter code
        // mismatches at its terminator, so nothing past it is read.
        if (strncmp(code, entry.iso, 2) == 0) return entry.type;
    }
    return LanguageType::ENGLISH;
}

} // namespace utils

// Callers should keep the reference: a copied engine would repeat the numbers that the shared one
// goes on to produce.
std::mt19937& RandomHelper::getEngine() {
    static std::random_device device("/dev/urandom");
    static std::mt19937 generator(device());
    return generator;
}

} // namespace engine
