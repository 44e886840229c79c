/*
 * Checks cropping an image in place to a band of its rows. Each picture is built so that a byte
 * reveals the row it came from, which makes moved rows visible after the crop. Valid bands shrink
 * the height and data length; invalid ones must leave the image as it was.
 */
#include "engine/platform/Image.h"

#include "tests/engine/platform/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A 2 x 5 RGBA image whose every byte tells its row: row r is all r + 1.
void fillRowNumbered(imagetest::ImageHolder& holder) {
    std::vector<uint8_t> pixels;
    // A row is 2 pixels of 4 bytes, so 8 equal bytes.
    for (int row = 0; row < 5; ++row) pixels.insert(pixels.end(), 2 * 4, static_cast<uint8_t>(row + 1));
    ASSERT_TRUE(holder->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 2, 5, 8, true));
}

} // namespace

TEST(ImageKeepRows, TheBandMovesToTheFrontAndBecomesTheImage) {
    struct Case {
        int top;
        int count;
        std::vector<uint8_t> firstBytesOfRows;
    };
    // For top 1 and count 3, rows 1 to 3 hold 2, 3 and 4, and these must now start at byte 0.
    for (const Case& c : {Case{0, 5, {1, 2, 3, 4, 5}}, Case{1, 3, {2, 3, 4}}, Case{4, 1, {5}}, Case{0, 2, {1, 2}}}) {
        imagetest::ImageHolder holder;
        fillRowNumbered(holder);
        ASSERT_TRUE(holder->keepRows(c.top, c.count)) << c.top << "+" << c.count;
        EXPECT_EQ(holder->getHeight(), c.count);
        EXPECT_EQ(holder->getWidth(), 2);
        EXPECT_EQ(holder->getDataLen(), 2 * 4 * c.count);
        EXPECT_TRUE(holder->hasPremultipliedAlpha());
        const std::vector<uint8_t> bytes = holder.bytes();
        std::vector<uint8_t> rows;
        for (int row = 0; row < c.count; ++row) rows.push_back(bytes[static_cast<size_t>(row) * 8]);
        EXPECT_EQ(rows, c.firstBytesOfRows) << c.top << "+" << c.count;
    }
}

TEST(ImageKeepRows, RowsOutsideTheImageOrNoImageChangeNothing) {
    struct Case {
        int top;
        int count;
    };
    // Row 4 exists but 4 + 2 = 6 passes the height of 5, so the sum has to be checked as well as
    // top.
    for (const Case& c : {Case{-1, 2}, Case{0, 0}, Case{0, 6}, Case{4, 2}, Case{5, 1}, Case{2, -1}}) {
        imagetest::ImageHolder holder;
        fillRowNumbered(holder);
        EXPECT_FALSE(holder->keepRows(c.top, c.count)) << c.top << "+" << c.count;
        EXPECT_EQ(holder->getHeight(), 5);
        EXPECT_EQ(holder->getDataLen(), 40);
        EXPECT_EQ(holder.bytes()[0], 1);
    }
    imagetest::ImageHolder empty;
    EXPECT_FALSE(empty->keepRows(0, 1));
}
