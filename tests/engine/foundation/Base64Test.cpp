/*
 * Checks base64 decoding and encoding at two levels: core functions that write into a buffer the
 * caller sized, and Base64Utils wrappers that allocate the buffer and leave it to the caller to
 * free. Small helpers turn strings into the pointer and length the functions take and bring the
 * result back as a string. Tables cover padding, skipped characters and incomplete groups, and a
 * final test sends byte values through both wrappers and compares the result with the input.
 */
#include "engine/foundation/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The pointer is valid only as long as the string is. When a test passes a char pointer, a
// temporary string is built that lives until the end of the whole call expression, which is long
// enough for the decoder.
const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

unsigned int len(const std::string& s) {
    return static_cast<unsigned int>(s.size());
}

// Runs the core decoder with a buffer of the documented size.
std::string coreDecode(const std::string& text, int* errors) {
    // The extra byte matters for short groups: "QQ=" has 3 characters, so 3 / 4 * 3 + 1 gives 1
    // byte, just enough for the decoded "A".
    std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
    // Starts far above the size of the buffers used here, so a decoder that leaves it unset fails
    // the bound check.
    unsigned int outLength = 12345;
    *errors = base64Decode(bytes(text), len(text), out.data(), &outLength);
    EXPECT_LE(outLength, out.size());
    return std::string(reinterpret_cast<const char*>(out.data()), outLength);
}

std::string utilsDecode(const std::string& text, int* length) {
    // Starts as a non-null pointer that must not be read or freed, so decode has to overwrite it
    // in each case, with null or with a malloc'd block.
    unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
    *length = Base64Utils::decode(bytes(text), len(text), &buffer);
    std::string result;
    if (buffer) result.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(*length));
    free(buffer);
    return result;
}

} // namespace

TEST(Base64Decode, DecodesGroupsAndPadding) {
    struct Case {
        const char* text;
        const char* decoded;
    };
    // In "QUI=" the digits 16, 20 and 8 give 18 bits: two whole bytes, "AB", and two spare bits
    // that are dropped. Without the '=' such a partial group yields nothing, yet counts as no
    // error.
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QQ=", "A"},
        {"QUJDREVG", "ABCDEF"},
        {"QU\nJD\r\n", "ABC"},      // line breaks are skipped
        {" Q U J D ", "ABC"},       // so are spaces
        {"Q*U-J.D\x80\xff", "ABC"}, // and any byte outside the alphabet
        {"QQ==QUJD", "A"},          // decoding stops at the first '='
        {"QUJD=QUJD", "ABC"},       // '=' with no pending digit adds nothing
        {"QQ", ""},                 // partial group without padding is dropped
        {"QUJDQUI", "ABC"},         //   ... after complete groups too
        {"", ""},
    };
    for (const auto& c : cases) {
        int errors = -1;
        EXPECT_EQ(coreDecode(c.text, &errors), c.decoded) << c.text;
        EXPECT_EQ(errors, 0) << c.text;
    }
}

TEST(Base64Decode, LoneDigitBeforePaddingIsAnError) {
    testing::internal::CaptureStderr();
    int errors = 0;
    // After "QUJD" a single Q brings 6 bits, 2 short of a byte, hence the wording of the message.
    std::string decoded = coreDecode("QUJDQ===", &errors);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, 1);
    // The bytes of the complete group before the error still count.
    EXPECT_EQ(decoded, "ABC");
    EXPECT_EQ(err, "base64Decode: encoding incomplete: at least 2 bits missing");
}

TEST(Base64UtilsDecode, ReturnsMallocedBuffer) {
    int length = 0;
    EXPECT_EQ(utilsDecode("QUJD", &length), "ABC");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(utilsDecode("SGVs\nbG8=", &length), "Hello");
    EXPECT_EQ(length, 5);
}

TEST(Base64UtilsDecode, NothingDecodedGivesNoBuffer) {
    // None of these is an error, so a result of 0 with a null buffer does not tell empty input
    // from a failed decode.
    for (const char* text : {"QQ", "", "===", "  \n"}) {
        unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(Base64Utils::decode(bytes(text), len(text), &buffer), 0) << text;
        EXPECT_EQ(buffer, nullptr) << text;
    }
}

TEST(Base64UtilsDecode, ErrorPrintsMessageAndGivesNoBuffer) {
    std::string text = "Q===";
    // The two streams are captured apart because the core decoder reports on stderr and the
    // wrapper adds its own message on stdout.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
    int length = Base64Utils::decode(bytes(text), len(text), &buffer);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(out, "Base64Utils: error decoding");
    EXPECT_EQ(err, "base64Decode: encoding incomplete: at least 2 bits missing");
}

TEST(Base64Encode, PadsLeftoverBytes) {
    struct Case {
        std::string input;
        const char* encoded;
    };
    // The three zero bytes need an explicit length, or the literal would end at its first zero.
    // "\xfb\xff" splits into 62, 63 and 60, which are '+', '/' and '8', and so reaches the last
    // two digits of the alphabet.
    const Case cases[] = {
        {"", ""},
        {"A", "QQ=="},
        {"AB", "QUI="},
        {"ABC", "QUJD"},
        {"ABCD", "QUJDRA=="},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xff\xff\xff", "////"},
        {"\xfb\xff", "+/8="},
    };
    for (const auto& c : cases) {
        // Four input bytes give (4 + 2) / 3 * 4 + 1 = 9: eight digits and the terminator. The 'x'
        // filling proves that the encoder writes the final zero itself.
        std::vector<char> out((c.input.size() + 2) / 3 * 4 + 1, 'x');
        base64Encode(bytes(c.input), len(c.input), out.data());
        EXPECT_STREQ(out.data(), c.encoded);
        EXPECT_EQ(out.back(), '\0');

        char* buffer = nullptr;
        int length = Base64Utils::encode(bytes(c.input), len(c.input), &buffer);
        // Empty input also gets a buffer, holding just the terminator, unlike decode, which gives
        // null when there is nothing to return.
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(length, static_cast<int>(strlen(c.encoded)));
        EXPECT_STREQ(buffer, c.encoded);
        free(buffer);
    }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryRemainder) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    // The large sizes leave remainders 2, 0 and 1 when divided by 3, so long inputs meet each kind
    // of padding.
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(254), size_t(255), size_t(256)}) {
        std::string input = all.substr(0, n);
        char* text = nullptr;
        int textLength = Base64Utils::encode(bytes(input), len(input), &text);
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(static_cast<size_t>(textLength), strlen(text));

        unsigned char* decoded = nullptr;
        int decodedLength =
            Base64Utils::decode(reinterpret_cast<unsigned char*>(text), unsigned(textLength), &decoded);
        ASSERT_NE(decoded, nullptr);
        // Built with an explicit length because each input begins with a zero byte, at which a C
        // string would end.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), size_t(decodedLength)), input) << n;
        free(decoded);
        free(text);
    }
}
