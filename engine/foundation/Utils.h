#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace engine {

class Node;
class Sprite;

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

// Wall-clock milliseconds since the epoch.
int64_t getTimeInMilliseconds();

// Maps the first two letters of a language code ("zh-Hans", "pt-BR") to the
// engine's enumeration; anything unknown is ENGLISH.
LanguageType getLanguageTypeByISO2(const char* code);

// Every node that node.enumerateChildren(name) visits, in visiting order
// (plain pointers, not retained).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// A new autoreleased sprite showing the image encoded in base64Text. The
// texture is kept in the director's texture cache under key: a later call with
// the same key reuses it without decoding its text. Null when the text does
// not decode to an image.
Sprite* createSpriteFromBase64Cached(const char* base64Text, const char* key);

// A new autoreleased sprite showing the image encoded in base64Text, drawn
// with nearest-neighbour filtering and not cached. Null when the text does
// not decode to an image.
Sprite* createSpriteFromBase64(const char* base64Text);

} // namespace utils

// The process-wide random engine, seeded once from the system random device.
class RandomHelper {
public:
    static std::mt19937& getEngine();
};

} // namespace engine
