/*
 * Compares the MD5 class with known digests and with OpenSSL, for whole texts and for the same
 * bytes fed in pieces. An object built from text can give its digest at once. One built empty
 * takes update() calls and then finalize(), and hexDigest() stays empty until that has run.
 */
#include "game/base/MD5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string opensslMd5(const std::string& text) {
    // Large enough for the longest digest OpenSSL has; MD5 sets length to 16, which gives 32 hex
    // digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr), 1);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits and the terminating zero.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Bytes that vary with their position, so that no two lengths share a prefix digest by accident.
std::string sample(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // Since 131 is odd, the bytes repeat only after 256 positions, beyond the longest sample
        // used. They start 7, 138, 13.
        text += static_cast<char>((i * 131 + 7) & 0xFF);
    }
    return text;
}

// The last two texts, 62 and 80 bytes long, need a second 64-byte block.
TEST(MD5, MatchesTheTestSuiteOfItsDefinition) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MD5(c.text).hexDigest(), c.digest) << '"' << c.text << '"';
    }
}

// Padding adds one byte and an 8-byte length, so 55 bytes still fit one block and 56 need another.
// Lengths up to 200 cross that edge three times.
TEST(MD5, AgreesWithOpenSslAcrossThePaddingEdges) {
    for (size_t length = 0; length <= 200; ++length) {
        const std::string text = sample(length);
        const std::string expected = opensslMd5(text);
        EXPECT_EQ(MD5(text).hexDigest(), expected) << length;

        // Fed in uneven pieces, the digest is the same.
        MD5 pieces;
        // Pieces of 1, 3, 7, 15, 31 and 63 bytes start at 0, 1, 4, 11, 26 and 57, so they fall
        // across block edges. The position must advance before the step grows.
        for (size_t at = 0, step = 1; at < length; at += step, step = step * 2 + 1) {
            const size_t take = std::min(step, length - at);
            pieces.update(text.data() + at, take);
        }
        EXPECT_EQ(pieces.finalize().hexDigest(), expected) << length;
    }
}

TEST(MD5, DigestExistsOnlyOnceFinalisedAndFinalisingAgainChangesNothing) {
    MD5 digest;
    digest.update("abc", 3);
    EXPECT_EQ(digest.hexDigest(), "");
    digest.finalize();
    EXPECT_EQ(digest.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");
    digest.finalize();
    // Bytes added after finalize() are ignored, so the digest of abc must remain.
    digest.update("more", 4);
    EXPECT_EQ(digest.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");

    MD5 fromText("abc");
    fromText.finalize();
    EXPECT_EQ(fromText.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
