/*
 * Validates, counts and converts Unicode text, and splits UTF-8 into characters that can be edited
 * by position. Sequence lengths come from the lead byte, and isLegalUTF8 then decides whether
 * those bytes may be decoded. The pointer-based converters report how far they got by moving the
 * caller's source and target pointers, while the string versions run them strictly through one
 * shared template. StringUTF8 stores one small string per code point, so its positions count code
 * points and not bytes.
 */
#include "engine/foundation/StringUtils.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace {

// Trailing bytes announced by each lead byte.
int trailingBytesForUTF8(UTF8 lead) {
    // A stray continuation byte (0x80 to 0xBF) also gets 0 here; isLegalUTF8 later refuses it as a
    // lead. Leads from 0xF8 up announce 5 or 6 bytes in total, which it refuses by length.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// What the marker bits of a sequence of k bytes (index k - 1) add to the sum
// of its bytes shifted by 6 each; subtracting it leaves the code point.
const UTF32 kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                   0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// Lead-byte marks for sequences of 1 to 4 bytes (index = length).
const UTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxLegalUTF32 = 0x10FFFF;
constexpr UTF32 kSurrogateHighStart = 0xD800;
constexpr UTF32 kSurrogateLowEnd = 0xDFFF;

} // namespace

// Reads source[0] up to source[length - 1], so the caller must first make sure that many bytes
// exist.
bool isLegalUTF8(const UTF8* source, int length) {
    if (length < 1 || length > 4) return false;
    for (int i = length - 1; i >= 1; --i) {
        if (source[i] < 0x80 || source[i] > 0xBF) return false;
    }
    if (length >= 2) {
        UTF8 a = source[1];
        // These leads narrow the range of the second byte. After 0xE0 and 0xF0 a lower value would
        // spell a code point that fits in fewer bytes; after 0xED a higher one gives a surrogate
        // (ED A0 80 would be 0xD800); after 0xF4 a higher one passes 0x10FFFF.
        switch (source[0]) {
        case 0xE0:
            if (a < 0xA0) return false;
            break;
        case 0xED:
            if (a > 0x9F) return false;
            break;
        case 0xF0:
            if (a < 0x90) return false;
            break;
        case 0xF4:
            if (a > 0x8F) return false;
            break;
        default:
            break;
        }
    }
    // Besides continuation bytes this refuses 0xC0 and 0xC1, which could only spell values below
    // 0x80 in two bytes.
    if (source[0] >= 0x80 && source[0] < 0xC2) return false;
    if (source[0] > 0xF4) return false;
    return true;
}

int getNumBytesForUTF8(UTF8 first) {
    return trailingBytesForUTF8(first) + 1;
}

// Zero stands for null, empty and malformed text alike, so a caller that must tell them apart has
// to test for the first two itself.
int getUTF8StringLength(const UTF8* utf8) {
    if (!utf8) return 0;
    int count = 0;
    const UTF8* p = utf8;
    while (*p) {
        int length = getNumBytesForUTF8(*p);
        // Look at the trailing bytes one by one so a short sequence never reads
        // past the terminator.
        for (int i = 1; i < length; ++i) {
            if (p[i] == 0) return 0;
        }
        if (!isLegalUTF8(p, length)) return 0;
        p += length;
        ++count;
    }
    return count;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;

    while (source < sourceEnd) {
        int extra = trailingBytesForUTF8(*source);
        // Testing the remaining length first keeps isLegalUTF8 inside the buffer. With only E4 BD
        // left, extra is 2 and so is the remainder, so the source pointer stays on E4 for the
        // caller to resume once more bytes arrive.
        if (extra >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, extra + 1)) {
            result = sourceIllegal;
            break;
        }

        // For E4 BD A0 the sum grows from 0xE4 to 0x39BD to 0xE6FE0, and taking off 0xE2080 leaves
        // 0x4F60.
        UTF32 ch = 0;
        for (int i = 0; i < extra; ++i) {
            ch += *source++;
            ch <<= 6;
        }
        ch += *source++;
        ch -= kOffsetsFromUTF8[extra];

        if (target >= targetEnd) {
            // Stepping back over the whole sequence lets the caller continue with a fresh target
            // without losing this character.
            source -= extra + 1;
            result = targetExhausted;
            break;
        }

        if (ch > kMaxLegalUTF32) {
            result = sourceIllegal;
            *target++ = kReplacementChar;
        } else if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) {
            if (flags == strictConversion) {
                source -= extra + 1;
                result = sourceIllegal;
                break;
            }
            *target++ = kReplacementChar;
        } else {
            *target++ = ch;
        }
    }

    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const UTF32* source = *sourceStart;
    UTF8* target = *targetStart;

    while (source < sourceEnd) {
        UTF32 ch = *source++;
        // Strict mode stops with the source pointer on the surrogate; otherwise it is encoded as
        // an ordinary three-byte value.
        if (flags == strictConversion && ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) {
            --source;
            result = sourceIllegal;
            break;
        }

        int bytesToWrite;
        if (ch < 0x80) {
            bytesToWrite = 1;
        } else if (ch < 0x800) {
            bytesToWrite = 2;
        } else if (ch < 0x10000) {
            bytesToWrite = 3;
        } else if (ch <= kMaxLegalUTF32) {
            bytesToWrite = 4;
        } else {
            // An out-of-range value is replaced and the loop goes on in either mode, but the
            // result still records that the source was illegal.
            bytesToWrite = 3;
            ch = kReplacementChar;
            result = sourceIllegal;
        }

        // The room is checked before anything is written, so the target never ends in a partial
        // sequence, and the unit just read is handed back.
        if (targetEnd - target < bytesToWrite) {
            --source;
            result = targetExhausted;
            break;
        }

        // Bytes are filled in from last to first, because each step takes the low six bits. For
        // 0x4F60 that writes A0, then BD, and the remaining 4 joined with the mark 0xE0 gives the
        // lead E4. The target already points past the sequence.
        target += bytesToWrite;
        UTF8* p = target;
        for (int i = bytesToWrite; i > 1; --i) {
            *--p = static_cast<UTF8>((ch | 0x80) & 0xBF);
            ch >>= 6;
        }
        *--p = static_cast<UTF8>(ch | kFirstByteMark[bytesToWrite]);
    }

    *sourceStart = source;
    *targetStart = target;
    return result;
}

namespace StringUtils {

std::string format(const char* format, ...) {
    if (!format) return std::string();

    constexpr size_t kInitialLength = 512;
    std::string ret(kInitialLength, '\0');

    va_list args;
    va_start(args, format);

    va_list attempt;
    // vsnprintf uses up the list it is given, so each pass works on its own copy and args stays
    // fresh for a second one.
    va_copy(attempt, args);
    // The extra byte in the size is the string's own terminator slot. An output of exactly 512
    // characters therefore fits as it is and needs neither branch below; 513 or more takes the
    // second pass.
    int n = vsnprintf(&ret[0], ret.length() + 1, format, attempt);
    va_end(attempt);

    if (n < 0) {
        // An encoding error does not go away with more room; growing and
        // retrying would never end.
        ret.clear();
    } else if (static_cast<size_t>(n) < kInitialLength) {
        ret.resize(static_cast<size_t>(n));
    } else if (static_cast<size_t>(n) > kInitialLength) {
        ret.resize(static_cast<size_t>(n));
        va_copy(attempt, args);
        int again = vsnprintf(&ret[0], ret.length() + 1, format, attempt);
        va_end(attempt);
        if (again < 0) ret.clear();
    }

    va_end(args);
    return ret;
}

// This set includes 0x00A0, 0x2007 and 0x202F, which isUnicodeNonBreaking also reports, so true
// here does not by itself mean that a line may break.
bool isUnicodeSpace(char32_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// The ranges are not in numeric order, but together they run without a gap from 0x2FF0 to 0x9FBF.
bool isCJKUnicode(char32_t ch) {
    return (ch >= 0x4E00 && ch <= 0x9FBF)       // CJK unified ideographs
           || (ch >= 0x2E80 && ch <= 0x2FDF)    // radicals supplement, Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)    // description characters, punctuation, kana
           || (ch >= 0x3100 && ch <= 0x31BF)    // Bopomofo, Hangul compatibility jamo, Kanbun
           || (ch >= 0xAC00 && ch <= 0xD7AF)    // Hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)    // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F)    // compatibility forms
           || (ch >= 0x31C0 && ch <= 0x4DFF)    // strokes through extension A
           || (ch >= 0x1F004 && ch <= 0x1F682); // game tiles, playing cards, emoji
}

bool isUnicodeNonBreaking(char32_t ch) {
    return ch == 0x00A0 || ch == 0x2007 || ch == 0x202F || ch == 0x2060;
}

namespace {

// Shared shape of both conversions: size the working string for the worst
// case, convert strictly, and publish the result only on full success.
template <typename FromChar, typename ToChar, typename FromUnit, typename ToUnit>
bool convertUTF(const std::basic_string<FromChar>& from, std::basic_string<ToChar>& to,
                ConversionResult (*primitive)(const FromUnit**, const FromUnit*, ToUnit**, ToUnit*,
                                              ConversionFlags)) {
    // The casts below view string storage as the primitive's units, which works only while both
    // sizes agree.
    static_assert(sizeof(FromChar) == sizeof(FromUnit) && sizeof(ToChar) == sizeof(ToUnit), "unit sizes");
    if (from.empty()) {
        to.clear();
        return true;
    }
    // UTF-8 to UTF-32: at most one code point per byte; UTF-32 to UTF-8: at
    // most four bytes per code point.
    std::basic_string<ToChar> working(from.length() * 4 / sizeof(ToChar), ToChar(0));
    const FromUnit* source = reinterpret_cast<const FromUnit*>(from.data());
    const FromUnit* sourceEnd = source + from.length();
    ToUnit* targetBegin = reinterpret_cast<ToUnit*>(&working[0]);
    ToUnit* target = targetBegin;
    ToUnit* targetEnd = targetBegin + working.length();
    if (primitive(&source, sourceEnd, &target, targetEnd, strictConversion) != conversionOK) return false;
    // Cuts off the unused worst-case room: three bytes E4 BD A0 reserve three UTF-32 units and
    // keep one.
    working.resize(static_cast<size_t>(target - targetBegin));
    to = std::move(working);
    return true;
}

} // namespace

bool UTF8ToUTF32(const std::string& utf8, std::u32string& outUtf32) {
    return convertUTF(utf8, outUtf32, ConvertUTF8toUTF32);
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& outUtf8) {
    return convertUTF(utf32, outUtf8, ConvertUTF32toUTF8);
}

// Counting stops at the first zero byte, even if the string continues after it, and malformed text
// counts as 0.
int64_t getCharacterCountInUTF8String(const std::string& utf8) {
    return getUTF8StringLength(reinterpret_cast<const UTF8*>(utf8.c_str()));
}

namespace {

// Splits a text into characters; empty when it is empty or malformed.
StringUTF8::CharUTF8Store splitCharacters(const std::string& text) {
    StringUTF8::CharUTF8Store chars;
    if (text.empty()) return chars;
    const UTF8* p = reinterpret_cast<const UTF8*>(text.c_str());
    // The whole text is validated before any of it is split, so the loop can rely on each lead
    // byte's length, and malformed text yields nothing instead of a valid beginning.
    if (getUTF8StringLength(p) == 0) return chars;
    while (*p) {
        int length = getNumBytesForUTF8(*p);
        StringUTF8::CharUTF8 c;
        c._char.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        chars.push_back(std::move(c));
        p += length;
    }
    return chars;
}

} // namespace

StringUTF8::StringUTF8(const std::string& newStr) {
    replace(newStr);
}

// The old content is dropped even when the new text is malformed, which leaves the sequence empty.
void StringUTF8::replace(const std::string& newStr) {
    _str = splitCharacters(newStr);
}

std::string StringUTF8::getAsCharSequence() const {
    return getAsCharSequence(0, _str.size());
}

std::string StringUTF8::getAsCharSequence(std::size_t pos, std::size_t len) const {
    std::string out;
    if (pos >= _str.size()) return out;
    // Clamping against what is left, before pos + len is formed, keeps that sum from overflowing
    // for a huge len.
    std::size_t available = _str.size() - pos;
    if (len > available) len = available;
    for (std::size_t i = pos; i < pos + len; ++i)
        out += _str[i]._char;
    return out;
}

bool StringUTF8::deleteChar(std::size_t pos) {
    if (pos >= _str.size()) return false;
    _str.erase(_str.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

bool StringUTF8::insert(std::size_t pos, const std::string& insertStr) {
    CharUTF8Store chars = splitCharacters(insertStr);
    // A position equal to the size is allowed and appends. Empty or malformed text inserts
    // nothing, yet the call still returns true when the position is valid.
    if (pos > _str.size()) return false;
    _str.insert(_str.begin() + static_cast<std::ptrdiff_t>(pos), chars.begin(), chars.end());
    return true;
}

} // namespace StringUtils

} // namespace engine
