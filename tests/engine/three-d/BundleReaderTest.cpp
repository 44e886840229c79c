/*
 * Drives BundleReader over small in-memory buffers and checks both what comes back and where the
 * position stands afterwards. Each table case gets a fresh reader that is given its bytes through
 * init, so no expected position depends on an earlier case. The string and matrix reads are tried
 * around the point where the bytes run short.
 */
#include "engine/three-d/BundleReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

TEST(BundleReaderTest, ReadCopiesWhatIsLeftAndCountsAPartialTrailingElement) {
    const char bytes[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        int64_t start;
        int64_t elementSize;
        int64_t count;
        int64_t returned;
        int64_t position;
    };
    // From 1 five bytes are left, so 2-byte elements give two whole ones and one byte of a third:
    // 3 is returned and the position stops at 6.
    const std::vector<Case> cases = {
        {"all fit", 0, 2, 3, 3, 6},
        {"one 4-byte element with 2 left", 4, 4, 1, 1, 6},
        {"whole elements only", 2, 2, 5, 2, 6},
        {"whole elements and a partial one", 1, 2, 5, 3, 6},
        {"nothing left", 6, 1, 1, 0, 6},
        {"past the end", 9, 1, 1, 0, 9},
        {"zero count", 2, 4, 0, 0, 2},
    };
    for (const Case& c : cases) {
        BundleReader reader;
        reader.init(bytes, sizeof bytes);
        // A seek beyond the end succeeds too: 9 is accepted in a 6-byte buffer, and the read that
        // finds nothing there leaves the position at 9.
        ASSERT_TRUE(reader.seek(c.start, 0));
        unsigned char out[16];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(reader.read(out, c.elementSize, c.count), c.returned) << c.what;
        EXPECT_EQ(reader.tell(), c.position) << c.what;
    }

    // The partial element's missing bytes keep what the destination held.
    BundleReader reader;
    reader.init(bytes, sizeof bytes);
    reader.seek(4, 0);
    uint32_t value = 0xAABBCCDD;
    EXPECT_EQ(reader.read(&value, 4, 1), 1);
    // Bytes 5 and 6 fill the two low bytes on a little-endian machine, which gives 0x0605.
    EXPECT_EQ(value, 0xAABB0605u);
    EXPECT_EQ(reader.read(&value, 4, 1), 0);

    BundleReader empty;
    EXPECT_EQ(empty.read(&value, 1, 1), 0);
    EXPECT_FALSE(empty.seek(0, 0));
}

TEST(BundleReaderTest, SeekMovesByOriginAndRefusesOtherOrigins) {
    const char bytes[10] = {};
    struct Case {
        int64_t offset;
        int origin;
        bool accepted;
        int64_t position;
    };
    // From position 2, origin 1 adds 3 to reach 5, and origin 2 counts from the end, 10 - 2 = 8. A
    // refused seek stays at 2.
    for (const Case& c : std::vector<Case>{{4, 0, true, 4}, {3, 1, true, 5}, {-2, 2, true, 8},
                                            {1, 3, false, 2}, {1, -1, false, 2}}) {
        BundleReader reader;
        reader.init(bytes, sizeof bytes);
        reader.seek(2, 0);
        EXPECT_EQ(reader.seek(c.offset, c.origin), c.accepted) << c.origin;
        EXPECT_EQ(reader.tell(), c.position) << c.origin;
    }
}

TEST(BundleReaderTest, StringsAreReadOnlyWhenTheirLengthFitsTheBytesLeft) {
    auto bytesOf = [](uint32_t length, const std::string& body) {
        std::string bytes(reinterpret_cast<const char*>(&length), 4);
        return bytes + body;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        int64_t position;
    };
    // A refused body leaves the position just after the 4-byte length. 0xFFFFFFFF would be -1 as a
    // signed 32-bit number and slip under a plain upper limit.
    const std::vector<Case> cases = {
        {"whole", bytesOf(3, "abcdef"), "abc", 7},
        {"exactly the rest", bytesOf(6, "abcdef"), "abcdef", 10},
        {"longer than the rest", bytesOf(7, "abcdef"), "", 4},
        {"huge", bytesOf(0xFFFFFFFFu, "abcdef"), "", 4},
        {"empty", bytesOf(0, "abc"), "", 4},
        {"no length", std::string("ab"), "", 2},
    };
    for (const Case& c : cases) {
        BundleReader reader;
        reader.init(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(reader.readString(), c.text) << c.what;
        EXPECT_EQ(reader.tell(), c.position) << c.what;
    }
}

TEST(BundleReaderTest, AMatrixIsReadOnlyWhenAllSixteenFloatsAreThere) {
    std::vector<float> floats(16);
    for (int i = 0; i < 16; ++i) {
        floats[static_cast<size_t>(i)] = static_cast<float>(i) * 0.5f;
    }
    const char* bytes = reinterpret_cast<const char*>(floats.data());
    // Counting elements is not enough here: 63 bytes hold 15 whole floats and a partial one, which
    // read would count as 16.
    for (int64_t length : {64, 63, 62, 60, 0}) {
        BundleReader reader;
        reader.init(bytes, length);
        float out[16] = {};
        EXPECT_EQ(reader.readMatrix(out), length == 64) << length;
        if (length == 64) {
            EXPECT_EQ(out[15], 7.5f);
        }
    }
}

} // namespace
} // namespace engine
