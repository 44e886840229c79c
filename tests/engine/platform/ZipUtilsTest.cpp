/*
 * Checks the inflating and format checks of ZipUtils on streams made here with zlib itself, so the
 * expected output is known in advance. Helpers build zlib streams, gzip streams and ENZ
 * containers; the tests then damage them, vary the first buffer size or lower the output limit.
 * Output pointers often start at the invalid address 1, so a null afterwards proves that the call
 * cleared them. Buffers that come back belong to the test and are released with free(). A failed
 * plain inflate returns 0, a failed ENZ unpack returns -1.
 */
#include "engine/platform/ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Bytes = std::vector<unsigned char>;

// Varied but compressible content of the given size.
Bytes sampleData(size_t size) {
    Bytes data(size);
    // The seed is fixed, so every run gets the same bytes.
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Each block of 64 bytes is half repeating letters, which compress well, and half
        // generator output, which does not. For example, i = 10 gives 'a' + 3, a 'd', and i = 40
        // gives the top byte of the state.
        data[i] = static_cast<unsigned char>((i % 64 < 32) ? 'a' + (i % 7) : (state >> 24));
    }
    return data;
}

Bytes zlibCompress(const Bytes& data) {
    // compressBound() gives the worst-case size. `size` goes into compress2() as the room
    // available and comes out as the bytes written, hence the resize.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), Z_BEST_COMPRESSION), Z_OK);
    out.resize(size);
    return out;
}

Bytes gzipCompress(const Bytes& data) {
    z_stream s;
    // Zeroed allocator fields make zlib use its own default allocation functions.
    memset(&s, 0, sizeof(s));
    // 31 is the largest window, 15, plus 16, which tells zlib to write a gzip header and trailer
    // instead of the zlib ones.
    EXPECT_EQ(deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&s, data.size()) + 32);
    // zlib declares its input pointer without const but does not write through it.
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // The output buffer covers the worst case, so one call with Z_FINISH must reach the end of the
    // stream.
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Does not free its buffer: each test does so itself, and copies of the struct share one pointer.
struct Inflated {
    ssize_t length;
    unsigned char* buffer;
    Bytes data() const { return buffer ? Bytes(buffer, buffer + length) : Bytes(); }
};

Inflated inflateWith(const Bytes& in, ssize_t hint, size_t limit = ZipUtils::kMaxInflatedSize) {
    Inflated r;
    r.buffer = reinterpret_cast<unsigned char*>(1);
    r.length =
        ZipUtils::inflateMemoryWithHint(in.data(), static_cast<ssize_t>(in.size()), &r.buffer, hint, limit);
    return r;
}

// The container header is big-endian, so the high byte goes first whatever the host's byte order.
void writeBE16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

// For 70000, which is 0x00011170, this writes 00 01 11 70.
void writeBE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Builds a 16-byte header and the payload after it: signature at 0, compression type at 4, version
// at 6, reserved word at 8 and declared inflated length at 12. Nothing is checked, so tests can
// combine values that contradict each other.
Bytes makeENZ(const char* signature, uint16_t type, uint16_t version, uint32_t declared,
              const Bytes& payload) {
    Bytes b(16, 0);
    memcpy(b.data(), signature, 4);
    writeBE16(b, 4, type);
    writeBE16(b, 6, version);
    writeBE32(b, 8, 0xDEADBEEF); // reserved, never read
    writeBE32(b, 12, declared);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

int unpack(const Bytes& container, unsigned char** out) {
    *out = reinterpret_cast<unsigned char*>(1);
    return ZipUtils::inflateENZBuffer(container.data(), static_cast<ssize_t>(container.size()), out);
}

} // namespace

TEST(ZipUtilsInflate, GzipAndZlibGiveTheSameBytes) {
    Bytes data = sampleData(100000);
    // The same call takes both formats without being told which one it gets.
    for (const Bytes& stream : {zlibCompress(data), gzipCompress(data)}) {
        unsigned char* out = nullptr;
        ssize_t n = ZipUtils::inflateMemory(stream.data(), static_cast<ssize_t>(stream.size()), &out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Bytes(out, out + n), data);
        free(out);
    }
}

TEST(ZipUtilsInflate, GrowsFromTheFirstGuess) {
    struct Case {
        size_t size;
        ssize_t hint;
    };
    const Case cases[] = {
        {256 * 1024, ZipUtils::kDefaultInflateHint},     // fills the first buffer exactly
        {256 * 1024 + 1, ZipUtils::kDefaultInflateHint}, // one doubling
        {3 * 1024 * 1024 + 17, 1},                       // many doublings from one byte
        {5000, 0},                                       // no usable guess
        {5000, -8},
    };
    // Growing the buffer must keep what was already inflated, so the content is compared as well
    // as the length. A guess of zero or below must not make the call fail.
    for (const auto& c : cases) {
        Bytes data = sampleData(c.size);
        Inflated r = inflateWith(gzipCompress(data), c.hint);
        ASSERT_NE(r.buffer, nullptr) << c.size;
        EXPECT_EQ(r.length, static_cast<ssize_t>(c.size));
        EXPECT_EQ(r.data(), data) << c.size;
        free(r.buffer);
    }
}

TEST(ZipUtilsInflate, EmptyStreamGivesNoBuffer) {
    // Valid streams of no bytes: 0 comes back with nothing left allocated
    // (the leak checker of the sanitizer builds sees any buffer kept).
    for (const Bytes& stream : {zlibCompress(Bytes()), gzipCompress(Bytes())}) {
        for (ssize_t hint : {ssize_t(16), ZipUtils::kDefaultInflateHint}) {
            Inflated r = inflateWith(stream, hint);
            EXPECT_EQ(r.length, 0);
            EXPECT_EQ(r.buffer, nullptr) << hint;
            free(r.buffer);
        }
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::inflateMemory(stream.data(), static_cast<ssize_t>(stream.size()), &out), 0);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(ZipUtilsInflate, BadStreamsFailWithNoBuffer) {
    // With a first guess of one byte, the buffer has to grow before a late error is met, so the
    // error path also has to release a grown buffer.
    Bytes data = sampleData(300000);
    Bytes zlib = zlibCompress(data);

    Bytes corrupt = zlib;
    // Starts after the two-byte zlib header, so the format is still recognised and the damage lies
    // in the compressed data.
    for (size_t i = 10; i < 40; ++i)
        corrupt[i] ^= 0x5A;
    Bytes badCheck = zlib;
    badCheck.back() ^= 0xFF; // Adler-32 mismatch
    Bytes truncated(zlib.begin(), zlib.begin() + static_cast<std::ptrdiff_t>(zlib.size() / 2));
    // The last four bytes are the checksum. All the data is there, but the stream never reaches
    // its end, and that counts as failure.
    Bytes noTrailer(zlib.begin(), zlib.end() - 4);
    Bytes gzipTruncated = gzipCompress(data);
    // A gzip trailer has eight bytes, checksum then length, so dropping three cuts into the length
    // alone.
    gzipTruncated.resize(gzipTruncated.size() - 3);
    Bytes notCompressed(data.begin(), data.begin() + 100);
    // A stream that needs a preset dictionary (FDICT flag set in the header).
    Bytes needsDictionary = {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x00};

    const std::pair<const char*, Bytes> cases[] = {
        {"corrupt", corrupt},
        {"bad check", badCheck},
        {"truncated", truncated},
        {"no trailer", noTrailer},
        {"gzip truncated", gzipTruncated},
        {"not compressed", notCompressed},
        {"needs dictionary", needsDictionary},
        {"header only", Bytes{0x78, 0x9C}},
    };
    for (const auto& c : cases) {
        for (ssize_t hint : {ssize_t(1), ZipUtils::kDefaultInflateHint}) {
            Inflated r = inflateWith(c.second, hint);
            EXPECT_EQ(r.length, 0) << c.first;
            EXPECT_EQ(r.buffer, nullptr) << c.first;
            // If the call left the pointer at 1, the check above has reported it; passing that
            // address to free() could crash the run.
            free(r.buffer == reinterpret_cast<unsigned char*>(1) ? nullptr : r.buffer);
        }
    }
}

TEST(ZipUtilsInflate, EmptyOrNullInputFails) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
    // 0x78 is a usual first byte of a zlib stream, so the failures below come from the length and
    // not from the content. The pointer is set to 1 again before each call, or an earlier null
    // could pass for a later one.
    unsigned char byte = 0x78;
    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateMemory(&byte, 0, &out), 0);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateMemory(&byte, -1, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(ZipUtilsInflate, OutputIsCapped) {
    // One MiB of zeros compresses to about a kilobyte.
    Bytes zeros(1024 * 1024, 0);
    Bytes stream = zlibCompress(zeros);
    // Confirms that the input is small, so a limit judged by input size would not catch it.
    ASSERT_LT(stream.size(), 4096u);

    testing::internal::CaptureStderr();
    // The limit is one byte short of the content. The first guess is far below it, so the excess
    // shows up only while the buffer grows.
    Inflated over = inflateWith(stream, 1024, zeros.size() - 1);
    // Here the first guess is far above the limit of 1000 and must not raise it.
    Inflated small = inflateWith(stream, 1024 * 1024 * 4, 1000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(over.length, 0);
    EXPECT_EQ(over.buffer, nullptr);
    EXPECT_EQ(small.length, 0);
    EXPECT_EQ(small.buffer, nullptr);
    EXPECT_NE(err.find("ZipUtils: inflated data exceeds"), std::string::npos);

    // Exactly at the limit is still fine, whatever the first guess.
    for (ssize_t hint : {ssize_t(1000), ssize_t(zeros.size()), ssize_t(zeros.size() * 8)}) {
        Inflated exact = inflateWith(stream, hint, zeros.size());
        ASSERT_NE(exact.buffer, nullptr) << hint;
        EXPECT_EQ(exact.data(), zeros);
        free(exact.buffer);
    }
}

TEST(ZipUtilsSniff, GzipMagic) {
    const unsigned char gz[] = {0x1F, 0x8B, 0x08};
    const unsigned char other[] = {0x1F, 0x8C};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 2));
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 3));
    // Two bytes are needed for the magic number, so a length of 1 fails although the first byte
    // matches.
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(other, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
}

TEST(ZipUtilsSniff, ENZMagicNeedsAWholeHeader) {
    const struct {
        const char* signature;
        size_t size;
        bool expected;
    } cases[] = {
        {"ENZ!", 16, true},  {"ENZp", 16, true},  {"ENZ!", 15, false}, {"ENZx", 16, false},
        {"ENX!", 16, false}, {"enz!", 16, false}, {"ENZ!", 64, true},
    };
    for (const auto& c : cases) {
        // The rest of the buffer is zero, so only the signature and the length decide. "ENZp"
        // counts as ENZ here even though unpacking it is refused later.
        Bytes b(c.size, 0);
        memcpy(b.data(), c.signature, 4);
        EXPECT_EQ(ZipUtils::isENZBuffer(b.data(), static_cast<ssize_t>(b.size())), c.expected)
            << c.signature << " " << c.size;
    }
}

TEST(ZipUtilsENZ, UnpacksPlainContainers) {
    Bytes data = sampleData(70000);
    Bytes payload = zlibCompress(data);
    for (uint16_t version : {0, 1, 2}) {
        unsigned char* out = nullptr;
        int n = unpack(makeENZ("ENZ!", 0, version, uint32_t(data.size()), payload), &out);
        ASSERT_NE(out, nullptr) << version;
        ASSERT_EQ(n, static_cast<int>(data.size()));
        EXPECT_EQ(Bytes(out, out + n), data);
        free(out);
    }

    // An empty payload still comes back in a real buffer.
    unsigned char* out = nullptr;
    // Zero is a success here and comes with a buffer to free, whereas plain inflating gives a null
    // pointer for an empty stream.
    EXPECT_EQ(unpack(makeENZ("ENZ!", 0, 0, 0, zlibCompress(Bytes())), &out), 0);
    EXPECT_NE(out, nullptr);
    free(out);
}

// Each container has one thing wrong, and all must give -1 and a null pointer. The declared length
// has to match exactly: one byte more or less than the 5000 real ones is refused.
TEST(ZipUtilsENZ, RejectsBadContainers) {
    Bytes data = sampleData(5000);
    Bytes payload = zlibCompress(data);
    uint32_t size = uint32_t(data.size());
    Bytes corrupt = payload;
    for (size_t i = 4; i < 20; ++i)
        corrupt[i] ^= 0xA5;
    Bytes shortHeader = makeENZ("ENZ!", 0, 0, 0, Bytes());
    // One byte less than a whole header.
    shortHeader.resize(15);

    const std::pair<const char*, Bytes> cases[] = {
        {"version 3", makeENZ("ENZ!", 0, 3, size, payload)},
        {"compression type 1", makeENZ("ENZ!", 1, 0, size, payload)},
        {"other signature", makeENZ("ENZx", 0, 0, size, payload)},
        {"signature starting EN only", makeENZ("ENQ!", 0, 0, size, payload)},
        {"declared longer than payload", makeENZ("ENZ!", 0, 0, size + 1, payload)},
        {"declared shorter than payload", makeENZ("ENZ!", 0, 0, size - 1, payload)},
        {"corrupt payload", makeENZ("ENZ!", 0, 0, size, corrupt)},
        {"truncated payload", makeENZ("ENZ!", 0, 0, size, Bytes(payload.begin(), payload.end() - 6))},
        {"no payload", makeENZ("ENZ!", 0, 0, size, Bytes())},
        {"short header", shortHeader},
    };
    for (const auto& c : cases) {
        unsigned char* out = nullptr;
        EXPECT_EQ(unpack(c.second, &out), -1) << c.first;
        EXPECT_EQ(out, nullptr) << c.first;
        free(out);
    }
}

TEST(ZipUtilsENZ, HugeDeclaredLengthFailsWithoutAllocating) {
    Bytes payload = zlibCompress(sampleData(100));
    // The largest value the field can hold and the first one above the limit. The payload is valid
    // and inflates to 100 bytes, so the declared length is what causes the refusal.
    for (uint32_t declared : {0xFFFFFFFFu, uint32_t(ZipUtils::kMaxInflatedSize + 1)}) {
        testing::internal::CaptureStderr();
        unsigned char* out = nullptr;
        int n = unpack(makeENZ("ENZ!", 0, 0, declared, payload), &out);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(n, -1);
        EXPECT_EQ(out, nullptr);
        EXPECT_NE(err.find("ZipUtils:"), std::string::npos);
    }
}

TEST(ZipUtilsENZ, EncipheredContainersAreNotSupported) {
    Bytes data = sampleData(2000);
    Bytes payload = zlibCompress(data);
    for (uint16_t version : {0, 1}) {
        testing::internal::CaptureStderr();
        unsigned char* out = nullptr;
        int n = unpack(makeENZ("ENZp", 0, version, uint32_t(data.size()), payload), &out);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(n, -1);
        EXPECT_EQ(out, nullptr);
        // Compared as a whole, so a further message, such as one from trying to inflate the
        // payload anyway, would fail the test.
        EXPECT_EQ(err, "ZipUtils: enciphered ENZ data is not supported\n");
    }
}
