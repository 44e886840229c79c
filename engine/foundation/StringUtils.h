#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// UTF conversion primitives on raw ranges.
typedef unsigned char UTF8;
typedef uint32_t UTF32;

enum ConversionResult {
    conversionOK = 0,    // everything converted
    sourceExhausted = 1, // input ends inside a character
    targetExhausted = 2, // no room left for the output
    sourceIllegal = 3    // malformed input or code point
};

enum ConversionFlags { strictConversion = 0, lenientConversion = 1 };

// Convert as far as possible, moving both cursors past what was converted.
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);

// Whether the `length` bytes (1 to 4) at `source` form one well-formed UTF-8 sequence.
bool isLegalUTF8(const UTF8* source, int length);

// Number of bytes a sequence with this lead byte announces (1 to 6).
int getNumBytesForUTF8(UTF8 first);

// Number of characters in a NUL-terminated UTF-8 text; 0 when any sequence
// is truncated or malformed.
int getUTF8StringLength(const UTF8* utf8);

namespace StringUtils {

// printf-style formatting into a std::string. A format the C library cannot
// render (an encoding error) gives the empty string.
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Character classes used when breaking text into lines.
bool isUnicodeSpace(char32_t ch);
bool isCJKUnicode(char32_t ch);
bool isUnicodeNonBreaking(char32_t ch);

// Conversions; the output is replaced only when the whole input converts.
bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32);
bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8);

// Number of characters in the text; 0 for empty or malformed text.
int64_t getCharacterCountInUTF8String(const std::string& utf8);

// A text kept as a list of UTF-8 characters, for editing character by character.
class StringUTF8 {
public:
    struct CharUTF8 {
        std::string _char;
    };
    typedef std::vector<CharUTF8> CharUTF8Store;

    StringUTF8() = default;
    explicit StringUTF8(const std::string& newStr);

    // Replaces the content; malformed text leaves it empty.
    void replace(const std::string& newStr);

    std::size_t length() const { return _str.size(); }

    std::string getAsCharSequence() const;
    // `len` characters from `pos`, cut at the end; empty when pos is at or past the end.
    std::string getAsCharSequence(std::size_t pos, std::size_t len) const;

    // Removes the character at pos; false when pos is out of range.
    bool deleteChar(std::size_t pos);

    // Inserts the characters of insertStr before pos (at the end when pos ==
    // length()); false when pos > length(). Malformed text inserts nothing.
    bool insert(std::size_t pos, const std::string& insertStr);

private:
    CharUTF8Store _str;
};

} // namespace StringUtils

} // namespace engine
