/*
 * Checks printf-style formatting, the classification of code points, conversion between UTF-8 and
 * UTF-32, and a string type that is edited by character. Most tests run a table of inputs that sit
 * on either side of a limit, so moving a limit by one fails a named value. The two conversion
 * layers fail differently: the StringUtils functions give a whole result or leave the output
 * alone, while the pointer-based functions stop part way and show through their cursors how far
 * they got. The tests share no state apart from the process locale, which one of them changes and
 * restores.
 */
#include "engine/foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

using namespace engine;

namespace {

// Renders bytes for failure messages, since malformed UTF-8 would not print readably: "\xC3\xA9"
// becomes "C3 A9 ".
std::string hex(const std::string& s) {
    std::string out;
    // Holds exactly two digits, the space and the terminator.
    char buf[4];
    // The unsigned type matters: a negative char would be widened to an int such as FFFFFFC3 and
    // no longer fit the buffer.
    for (unsigned char c : s) {
        snprintf(buf, sizeof(buf), "%02X ", c);
        out += buf;
    }
    return out;
}

} // namespace

TEST(StringUtilsFormat, LengthsAroundTheFirstBuffer) {
    // 511 characters and a terminator just fill 512 bytes, while 512 and 513 characters no longer
    // fit. 5000 needs many times that size, and 0 covers empty output.
    for (size_t n : {size_t(0), size_t(5), size_t(511), size_t(512), size_t(513), size_t(5000)}) {
        std::string text(n, 'x');
        // Puts a changing letter at every seventh place ('a' at 0, 'h' at 7, 'o' at 14), so a
        // shifted or repeated piece of text cannot pass as equal.
        for (size_t i = 0; i < n; i += 7)
            text[i] = char('a' + i % 26);
        std::string formatted = StringUtils::format("%s", text.c_str());
        EXPECT_EQ(formatted.size(), n);
        EXPECT_EQ(formatted, text);
    }
}

TEST(StringUtilsFormat, FormatsArguments) {
    EXPECT_EQ(StringUtils::format("%d-%s-%.2f", 42, "ab", 1.5), "42-ab-1.50");
    // Long output and more arguments after the point where the first buffer ends.
    std::string pad(600, '.');
    EXPECT_EQ(StringUtils::format("%s%d|%c", pad.c_str(), 7, 'z'), pad + "7|z");
}

TEST(StringUtilsFormat, EncodingErrorGivesEmptyString) {
    // In the "C" locale a wide character outside ASCII cannot be converted.
    std::string saved = setlocale(LC_ALL, nullptr);
    // The old name was copied into a string first, because a later setlocale call may overwrite
    // the buffer it returned.
    setlocale(LC_ALL, "C");
    const wchar_t wide[] = {0x263A, 0};
    std::string result = StringUtils::format("abc%ls", wide);
    // The locale belongs to the whole process, so it is restored before the check and later tests
    // don't inherit "C".
    setlocale(LC_ALL, saved.c_str());
    // The "abc" that could be converted is dropped as well; no partial text comes back.
    EXPECT_EQ(result, "");
}

TEST(StringUtilsClasses, Spaces) {
    // Values such as 0x09 and 0x0D, or 0x2000 and 0x200A, are the ends of runs. The second list
    // holds their outer neighbours 0x08, 0x0E and 0x200B.
    const char32_t yes[] = {0x09,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000,
                            0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    const char32_t no[] = {0x08, 0x0E, 0x21, 0x200B, 0x2027, 0x202A, 0x3001, 'a'};
    for (char32_t c : yes)
        EXPECT_TRUE(StringUtils::isUnicodeSpace(c)) << std::hex << uint32_t(c);
    for (char32_t c : no)
        EXPECT_FALSE(StringUtils::isUnicodeSpace(c)) << std::hex << uint32_t(c);
}

TEST(StringUtilsClasses, Ideographs) {
    // The accepted set is wider than ideographs: it takes in Hangul syllables from 0xAC00 to
    // 0xD7AF and both 0x1F004 and 0x1F682. There is also a gap to keep: 0x2FDF and 0x2FF0 belong,
    // 0x2FE0 and 0x2FEF do not.
    const char32_t yes[] = {0x4E00, 0x9FBF, 0x2E80, 0x2FDF, 0x2FF0, 0x30FF, 0x3100, 0x31BF,  0xAC00,
                            0xD7AF, 0xF900, 0xFAFF, 0xFE30, 0xFE4F, 0x31C0, 0x4DFF, 0x1F004, 0x1F682};
    const char32_t no[] = {0x9FC0, 0x2E7F, 0x2FE0,  0x2FEF,  0xABFF, 0xD7B0,
                           0xFE2F, 0xFE50, 0x1F003, 0x1F683, 'A'};
    for (char32_t c : yes)
        EXPECT_TRUE(StringUtils::isCJKUnicode(c)) << std::hex << uint32_t(c);
    for (char32_t c : no)
        EXPECT_FALSE(StringUtils::isCJKUnicode(c)) << std::hex << uint32_t(c);
}

TEST(StringUtilsClasses, NonBreaking) {
    // 0xA0 and 0x202F also count as spaces in isUnicodeSpace, so being a space does not by itself
    // mean that a line may break there.
    for (char32_t c : {0xA0, 0x2007, 0x202F, 0x2060})
        EXPECT_TRUE(StringUtils::isUnicodeNonBreaking(c));
    for (char32_t c : {0x20, 0x2008, 0x200B, 0x3000})
        EXPECT_FALSE(StringUtils::isUnicodeNonBreaking(c));
}

TEST(StringUtilsConvert, UTF8ToUTF32) {
    struct Case {
        std::string utf8;
        bool ok;
        std::u32string expected;
    };
    // Worked example: E2 82 AC carries the bits 2, 02 and 2C, giving 0x2000 + 0x80 + 0x2C =
    // 0x20AC. The entry with an embedded NUL passes its length, since a string built from the bare
    // literal would end at "a".
    const Case cases[] = {
        {"", true, U""},
        {"abc", true, U"abc"},
        {"\xE2\x82\xAC", true, U"\u20AC"},
        {"a\xC3\xA9\xF0\x9F\x98\x80z", true, U"a\u00E9\U0001F600z"},
        {"\xF4\x8F\xBF\xBF", true, U"\U0010FFFF"},
        {std::string("a\0b", 3), true, std::u32string(U"a\0b", 3)},
        {"\xC3", false, U""},             // truncated
        {"ab\xE2\x82", false, U""},       // truncated at the end
        {"\xED\xA0\x80", false, U""},     // encoded surrogate
        {"\xC0\xAF", false, U""},         // overlong
        {"\xE0\x80\xAF", false, U""},     // overlong
        {"\xF4\x90\x80\x80", false, U""}, // above U+10FFFF
        {"\x80", false, U""},             // lone continuation byte
        {"\xF8\x88\x80\x80\x80", false, U""},
    };
    for (const auto& c : cases) {
        // The preset text proves two things: success replaces the old content instead of
        // appending, and failure writes nothing, even for "ab\xE2\x82" where two good characters
        // come first.
        std::u32string out = U"untouched";
        EXPECT_EQ(StringUtils::UTF8ToUTF32(c.utf8, out), c.ok) << hex(c.utf8);
        EXPECT_EQ(out, c.ok ? c.expected : U"untouched") << hex(c.utf8);
    }
}

TEST(StringUtilsConvert, UTF32ToUTF8) {
    struct Case {
        std::u32string utf32;
        bool ok;
        std::string expected;
    };
    // The long entry walks the points where the encoded length changes: 0x7F takes one byte, 0x80
    // and 0x7FF two, 0x800 and 0xFFFF three, 0x10000 and 0x10FFFF four.
    const Case cases[] = {
        {U"", true, ""},
        {U"\U0001F600", true, "\xF0\x9F\x98\x80"},
        {std::u32string{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}, true,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {std::u32string{0x110000}, false, ""},
        {std::u32string{'a', 0xD800}, false, ""},
        {std::u32string{0xDFFF}, false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(StringUtils::UTF32ToUTF8(c.utf32, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.expected : "untouched") << hex(out);
    }
}

TEST(StringUtilsConvert, RoundTripsEveryPlane) {
    std::u32string text;
    // Steps of 497 give more than 130 samples in each plane of 65536. Starting at 1 keeps NUL out,
    // which would cut the character count short below.
    for (char32_t c = 1; c <= 0x10FFFF; c += 0x1F1) {
        // Surrogates have to be left out, because UTF32ToUTF8 rejects the whole text if it meets
        // one.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        text.push_back(c);
    }
    std::string utf8;
    ASSERT_TRUE(StringUtils::UTF32ToUTF8(text, utf8));
    std::u32string back;
    ASSERT_TRUE(StringUtils::UTF8ToUTF32(utf8, back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(utf8), static_cast<int64_t>(text.size()));
}

// Zero means either empty or malformed, so a caller cannot tell the two apart from the count
// alone.
TEST(StringUtilsCount, CharactersOrZero) {
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("abc"), 3);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(""), 0);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("h\xC3\xA9llo \xE2\x82\xAC"), 7);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("abc\xFF"), 0);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("ab\xE2\x82"), 0);
    // Counting stops at an embedded NUL.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(std::string("ab\0\xFF", 4)), 2);
}

// The caller supplies the length; lengths 0 and 5 are refused whatever the bytes are. After E0,
// ED, F0 and F4 the second byte has a narrower range than usual: E0 9F 80 would decode to 0x7C0,
// which fits in two bytes and is therefore overlong.
TEST(UTFPrimitives, LegalSequences) {
    struct Case {
        const char* bytes;
        int length;
        bool legal;
    };
    const Case cases[] = {
        {"a", 1, true},
        {"\x7F", 1, true},
        {"\x80", 1, false},
        {"\xC1\xBF", 2, false},
        {"\xC2\x80", 2, true},
        {"\xDF\xBF", 2, true},
        {"\xC2\x7F", 2, false},
        {"\xC2\xC0", 2, false},
        {"\xE0\x9F\x80", 3, false},
        {"\xE0\xA0\x80", 3, true},
        {"\xED\x9F\xBF", 3, true},
        {"\xED\xA0\x80", 3, false},
        {"\xED\x41\x80", 3, false},
        {"\xE1\x80\x41", 3, false},
        {"\xF0\x8F\x80\x80", 4, false},
        {"\xF0\x90\x80\x80", 4, true},
        {"\xF4\x8F\xBF\xBF", 4, true},
        {"\xF4\x90\x80\x80", 4, false},
        {"\xF5\x80\x80\x80", 4, false},
        {"\xF1\x80\x80\x41", 4, false},
        {"ab", 0, false},
        {"\xF8\x88\x80\x80\x80", 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isLegalUTF8(reinterpret_cast<const UTF8*>(c.bytes), c.length), c.legal) << hex(c.bytes);
    }
}

// The answer comes from the lead byte's range alone and says nothing about validity: the
// continuation byte 0xBF gives 1 and 0xFF gives 6.
TEST(UTFPrimitives, SequenceLengthsFromLeadByte) {
    const std::pair<UTF8, int> cases[] = {{0x00, 1}, {0x7F, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2},
                                          {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5},
                                          {0xFB, 5}, {0xFC, 6}, {0xFF, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(getNumBytesForUTF8(c.first), c.second) << int(c.first);
}

// A null pointer, an empty string and a broken one all give 0. In the broken case the valid 'a' in
// front is not counted either.
TEST(UTFPrimitives, StringLengthStopsAtTerminator) {
    EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const UTF8*>("\xE2\x82\xAC\xC3\xA9")), 2);
    EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const UTF8*>("")), 0);
    // A lead byte announcing more bytes than remain before the terminator.
    EXPECT_EQ(getUTF8StringLength(reinterpret_cast<const UTF8*>("a\xFC\x80")), 0);
    EXPECT_EQ(getUTF8StringLength(nullptr), 0);
}

TEST(UTFPrimitives, UTF8ToUTF32CursorsAndResults) {
    const UTF8 text[] = {'a', 0xE2, 0x82, 0xAC, 0xC3};
    UTF32 out[4] = {};

    // Input ends inside a character: the cursor stays on its lead byte.
    const UTF8* src = text;
    UTF32* dst = out;
    // 'a' and the three bytes of U+20AC are converted, so the source moves by 4 and the target by
    // 2. A caller can resume from the cursors once the missing bytes have arrived.
    EXPECT_EQ(ConvertUTF8toUTF32(&src, text + 5, &dst, out + 4, strictConversion), sourceExhausted);
    EXPECT_EQ(src, text + 4);
    EXPECT_EQ(dst, out + 2);
    EXPECT_EQ(out[1], 0x20ACu);

    // No room for the second character: both cursors stop before it.
    src = text;
    dst = out;
    EXPECT_EQ(ConvertUTF8toUTF32(&src, text + 4, &dst, out + 1, strictConversion), targetExhausted);
    EXPECT_EQ(src, text + 1);
    EXPECT_EQ(dst, out + 1);

    // Malformed input stops on the bad byte.
    const UTF8 bad[] = {'x', 0x80, 'y'};
    src = bad;
    dst = out;
    // Lenient mode gives no relief for malformed bytes; 0x80 cannot start a character in either
    // mode.
    EXPECT_EQ(ConvertUTF8toUTF32(&src, bad + 3, &dst, out + 4, lenientConversion), sourceIllegal);
    EXPECT_EQ(src, bad + 1);
    EXPECT_EQ(dst, out + 1);

    // A lead byte announcing more bytes than are left counts as a short input.
    const UTF8 longLead[] = {0xFF, 'a', 'b'};
    src = longLead;
    dst = out;
    // 0xFF announces 6 bytes and only 3 are left, so the length check answers before the legality
    // check. Hence sourceExhausted does not promise that more input would help.
    EXPECT_EQ(ConvertUTF8toUTF32(&src, longLead + 3, &dst, out + 4, strictConversion), sourceExhausted);
    EXPECT_EQ(src, longLead);
}

TEST(UTFPrimitives, UTF32ToUTF8LenientAndReplacement) {
    UTF8 out[16];

    // Lenient conversion encodes a surrogate like any code point.
    const UTF32 surrogate[] = {0xD800};
    const UTF32* src = surrogate;
    UTF8* dst = out;
    EXPECT_EQ(ConvertUTF32toUTF8(&src, surrogate + 1, &dst, out + 16, lenientConversion), conversionOK);
    // 0xD800 splits into D, 20 and 00, which gives ED A0 80. isLegalUTF8 rejects exactly these
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(dst - out)), "\xED\xA0\x80");

    // Beyond U+10FFFF becomes U+FFFD and conversion goes on.
    const UTF32 big[] = {0x110000, 'a'};
    src = big;
    dst = out;
    // The result is sourceIllegal although all input was consumed, so only the source cursor tells
    // this case from a conversion that stopped early.
    EXPECT_EQ(ConvertUTF32toUTF8(&src, big + 2, &dst, out + 16, strictConversion), sourceIllegal);
    EXPECT_EQ(src, big + 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(dst - out)), "\xEF\xBF\xBD"
                                                                            "a");

    // Strict conversion stops on a surrogate with the cursor on it.
    const UTF32 mixed[] = {'a', 0xDC00};
    src = mixed;
    dst = out;
    EXPECT_EQ(ConvertUTF32toUTF8(&src, mixed + 2, &dst, out + 16, strictConversion), sourceIllegal);
    EXPECT_EQ(src, mixed + 1);
    EXPECT_EQ(dst, out + 1);

    // Not enough room for a four-byte character.
    const UTF32 emoji[] = {0x1F600};
    src = emoji;
    dst = out;
    // Three bytes of room for a four-byte character: the target cursor must not move past part of
    // it.
    EXPECT_EQ(ConvertUTF32toUTF8(&src, emoji + 1, &dst, out + 3, strictConversion), targetExhausted);
    EXPECT_EQ(src, emoji);
    EXPECT_EQ(dst, out);
}

TEST(StringUTF8, SplitsIntoCharacters) {
    StringUtils::StringUTF8 s("\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(s.getAsCharSequence(), "\xC3\xA9\xF0\x9F\x98\x80");
    // Index and count are in characters, not bytes: character 1 starts at byte 2 and is four bytes
    // long.
    EXPECT_EQ(s.getAsCharSequence(1, 1), "\xF0\x9F\x98\x80");

    StringUtils::StringUTF8 empty;
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.getAsCharSequence(), "");

    StringUtils::StringUTF8 malformed("ab\xFF");
    EXPECT_EQ(malformed.length(), 0u);

    s.replace("xyz");
    EXPECT_EQ(s.getAsCharSequence(), "xyz");
    // A malformed replacement still discards the old content, so "xyz" is gone and the string is
    // empty.
    s.replace("a\xC3");
    EXPECT_EQ(s.length(), 0u);
}

TEST(StringUTF8, SubsequenceClampsLength) {
    // The literal is split because a hex escape takes in every hex digit that follows; "\xACbc"
    // would be read as one escape.
    StringUtils::StringUTF8 s("a\xE2\x82\xAC"
                              "bc");
    EXPECT_EQ(s.getAsCharSequence(1, 2), "\xE2\x82\xAC"
                                         "b");
    // Four characters are held, so from index 2 the count of 100 is cut to 2. A start at or past
    // the end gives an empty string instead of an error.
    EXPECT_EQ(s.getAsCharSequence(2, 100), "bc");
    EXPECT_EQ(s.getAsCharSequence(0, 0), "");
    EXPECT_EQ(s.getAsCharSequence(4, 1), "");
    EXPECT_EQ(s.getAsCharSequence(99, 1), "");
}

TEST(StringUTF8, InsertAndDelete) {
    StringUtils::StringUTF8 s("a\xE2\x82\xAC");
    EXPECT_TRUE(s.insert(s.length(), "z\xC3\xA9"));
    EXPECT_EQ(s.getAsCharSequence(), "a\xE2\x82\xAC"
                                     "z\xC3\xA9");
    EXPECT_TRUE(s.insert(0, "<"));
    EXPECT_TRUE(s.insert(2, "|"));
    EXPECT_EQ(s.getAsCharSequence(), "<a|\xE2\x82\xAC"
                                     "z\xC3\xA9");
    // Insert accepts positions from 0 up to and including length(), where it appends. deleteChar
    // accepts only positions below length().
    EXPECT_FALSE(s.insert(s.length() + 1, "x"));
    // Malformed text inserts nothing but the call succeeds.
    EXPECT_TRUE(s.insert(1, "\xFF"));
    EXPECT_EQ(s.length(), 6u);

    EXPECT_FALSE(s.deleteChar(s.length()));
    // Index 3 in "<a|", U+20AC, "z", U+00E9 is the three-byte character, and all of its bytes go
    // at once.
    EXPECT_TRUE(s.deleteChar(3));
    EXPECT_EQ(s.getAsCharSequence(), "<a|z\xC3\xA9");
    EXPECT_TRUE(s.deleteChar(s.length() - 1));
    EXPECT_EQ(s.getAsCharSequence(), "<a|z");
}
