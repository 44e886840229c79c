/*
 * Exercises Data as the owner of one raw byte block, following that block as it is copied in,
 * moved, adopted, handed out or freed. Three helpers build the input and read the result:
 * mallocBytes makes a block to adopt, holding makes a filled Data, and contents turns one back
 * into text. Comparing getBytes() pointers tells a copied block from a transferred one. Freeing
 * cannot be seen by the expectations themselves, so the release of old blocks rests on running
 * under a leak checker.
 */
#include "engine/foundation/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using namespace engine;

namespace {

// The block is exactly text.size() bytes long with no terminator, so the length must travel beside
// it. The caller owns it until fastSet passes it to a Data.
unsigned char* mallocBytes(const std::string& text) {
    auto* bytes = static_cast<unsigned char*>(std::malloc(text.size()));
    std::memcpy(bytes, text.data(), text.size());
    return bytes;
}

std::string contents(const Data& d) {
    // This check comes before the size is cast: fastSet can leave a negative size, which would
    // turn into a huge size_t. A null Data and an empty string therefore look alike here.
    if (d.isNull()) return std::string();
    return std::string(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize()));
}

Data holding(const std::string& text) {
    Data d;
    d.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<ssize_t>(text.size()));
    return d;
}

} // namespace

TEST(Data, StartsEmpty) {
    const Data d;
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
    EXPECT_TRUE(Data::Null.isNull());
    EXPECT_EQ(Data::Null.getBytes(), nullptr);
}

TEST(Data, CopyMakesOwnBlock) {
    // A zero in the middle and a 255 show that the length alone bounds the copy and that bytes
    // stay unsigned.
    const unsigned char source[] = {1, 2, 0, 255};
    Data d;
    d.copy(source, 4);
    EXPECT_FALSE(d.isNull());
    ASSERT_EQ(d.getSize(), 4);
    EXPECT_NE(d.getBytes(), source);
    EXPECT_EQ(std::memcmp(d.getBytes(), source, 4), 0);

    // Copying into a filled Data replaces the old bytes instead of appending: the size drops from
    // 4 to 2, leaving 2 and 0.
    d.copy(source + 1, 2);
    ASSERT_EQ(d.getSize(), 2);
    EXPECT_EQ(d.getBytes()[0], 2);
    EXPECT_EQ(d.getBytes()[1], 0);
}

TEST(Data, CopyWithoutBytesLeavesItEmpty) {
    const unsigned char source[] = {7};
    struct Case {
        const unsigned char* bytes;
        ssize_t size;
    };
    const Case cases[] = {{source, 0}, {source, -1}, {source, -1000}, {nullptr, 5}, {nullptr, 0}};
    for (const auto& c : cases) {
        // Starting from a filled Data proves that a copy without usable input drops the earlier
        // bytes instead of leaving them in place.
        Data d = holding("previous");
        d.copy(c.bytes, c.size);
        EXPECT_TRUE(d.isNull()) << c.size;
        EXPECT_EQ(d.getBytes(), nullptr);
        EXPECT_EQ(d.getSize(), 0);
    }
}

TEST(Data, CopyFromItsOwnBytes) {
    Data d = holding("abcdef");
    // The source lies inside the block being replaced, so the bytes must be read before that block
    // is freed. Offset 2 and length 3 of "abcdef" give "cde".
    d.copy(d.getBytes() + 2, 3);
    EXPECT_EQ(contents(d), "cde");
    d.copy(d.getBytes(), d.getSize());
    EXPECT_EQ(contents(d), "cde");
}

TEST(Data, CopyConstructionIsDeep) {
    const Data original = holding("payload");
    Data copy(original);
    EXPECT_EQ(contents(copy), "payload");
    EXPECT_NE(copy.getBytes(), original.getBytes());
    // Writing through the copy would show up in the original if the two shared a block.
    copy.getBytes()[0] = 'P';
    EXPECT_EQ(contents(original), "payload");

    const Data empty;
    const Data emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.isNull());
    EXPECT_EQ(emptyCopy.getBytes(), nullptr);
}

TEST(Data, MovesHandTheBlockOver) {
    Data source = holding("moved");
    // Taken before the move, because the source reports null afterwards; finding the same address
    // in the target proves nothing was copied.
    unsigned char* block = source.getBytes();

    Data constructed(std::move(source));
    EXPECT_EQ(constructed.getBytes(), block);
    EXPECT_EQ(constructed.getSize(), 5);
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.getBytes(), nullptr);
    EXPECT_EQ(source.getSize(), 0);

    Data assigned = holding("old block, freed by the move");
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.getBytes(), block);
    EXPECT_EQ(contents(assigned), "moved");
    EXPECT_TRUE(constructed.isNull());

    // Source and target are one object here, so a move that freed the target's block first would
    // lose the bytes.
    Data& alias = assigned;
    assigned = std::move(alias);
    EXPECT_EQ(contents(assigned), "moved");
}

TEST(Data, FastSetAdoptsWithoutCopying) {
    Data d;
    unsigned char* block = mallocBytes("adopted");
    // From this call on d owns the block, so the test must not free it.
    d.fastSet(block, 7);
    EXPECT_EQ(d.getBytes(), block);
    EXPECT_EQ(contents(d), "adopted");

    // Adopting over a held block releases the old one (the leak checker watches this).
    unsigned char* second = mallocBytes("second");
    d.fastSet(second, 6);
    EXPECT_EQ(contents(d), "second");

    // Re-adopting the same block with a shorter length keeps it alive.
    d.fastSet(second, 3);
    EXPECT_EQ(contents(d), "sec");
}

TEST(Data, FastSetWithoutSizeIsNullButStillOwned) {
    struct Case {
        ssize_t size;
    };
    // isNull() goes by the size as well as the pointer: with 0 or -4 it answers true, while
    // getBytes() still returns the block and getSize() the unclamped value.
    for (const Case c : {Case{0}, Case{-4}}) {
        Data d;
        unsigned char* block = mallocBytes("x");
        d.fastSet(block, c.size);
        EXPECT_TRUE(d.isNull()) << c.size;
        EXPECT_EQ(d.getBytes(), block);
        EXPECT_EQ(d.getSize(), c.size);
        // Destruction frees the block; the leak checker would report it otherwise.
    }
}

TEST(Data, TakeBufferHandsOwnershipToCaller) {
    Data d = holding("taken");
    ssize_t size = 0;
    unsigned char* block = d.takeBuffer(&size);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
    ASSERT_EQ(size, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 5), "taken");
    // The caller is now the owner, and d no longer refers to the block, so this is its single
    // release.
    std::free(block);

    Data other = holding("no size wanted");
    unsigned char* otherBlock = other.takeBuffer(nullptr);
    EXPECT_NE(otherBlock, nullptr);
    EXPECT_TRUE(other.isNull());
    std::free(otherBlock);

    Data empty;
    // The preset 99 shows that takeBuffer writes the size even when there is no block to hand
    // over.
    size = 99;
    EXPECT_EQ(empty.takeBuffer(&size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(Data, ClearFreesAndEmpties) {
    Data d = holding("bytes");
    d.clear();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
    // Clearing an already empty Data must be harmless, with no second free of the old block.
    d.clear();
    EXPECT_TRUE(d.isNull());
}
