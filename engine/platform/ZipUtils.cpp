#include "engine/platform/ZipUtils.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace engine {

namespace {

constexpr size_t kENZHeaderSize = 16;

uint16_t readBE16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t readBE32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// zlib counts in 32-bit units; feed larger input in slices.
void refillInput(z_stream& stream, const unsigned char*& next, size_t& remaining) {
    if (stream.avail_in > 0 || remaining == 0) return;
    uInt slice = remaining > UINT_MAX ? UINT_MAX : static_cast<uInt>(remaining);
    stream.next_in = const_cast<Bytef*>(next);
    stream.avail_in = slice;
    next += slice;
    remaining -= slice;
}

// Returns a zlib status: Z_OK on success with *out/*outLength set; otherwise
// the buffer has been freed.
int inflateInto(const unsigned char* in, size_t inLength, unsigned char** out, size_t* outLength,
                size_t bufferSize, size_t maxOutLength) {
    // The buffer may reach one byte more than the limit: that extra byte tells
    // "ends exactly at the limit" apart from "goes on past it".
    size_t ceiling = maxOutLength < SIZE_MAX ? maxOutLength + 1 : maxOutLength;
    if (ceiling > UINT_MAX) ceiling = UINT_MAX;
    if (bufferSize < 1) bufferSize = 1;
    if (bufferSize > ceiling) bufferSize = ceiling;

    unsigned char* buffer = static_cast<unsigned char*>(malloc(bufferSize));
    if (!buffer) return Z_MEM_ERROR;

    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);

    // 15 + 32: accept a zlib or a gzip header and use the stream's own window.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        free(buffer);
        return err;
    }

    const unsigned char* next = in;
    size_t remaining = inLength;

    for (;;) {
        refillInput(stream, next, remaining);
        uLong inBefore = stream.total_in;
        uLong outBefore = stream.total_out;
        err = inflate(&stream, Z_NO_FLUSH);

        if (err == Z_STREAM_END) break;
        if (err == Z_NEED_DICT) err = Z_DATA_ERROR;
        if (err == Z_DATA_ERROR || err == Z_MEM_ERROR || err == Z_STREAM_ERROR) {
            inflateEnd(&stream);
            free(buffer);
            return err;
        }

        if (stream.avail_out > 0) {
            // Room is left, so zlib stopped for want of input. With all of it
            // consumed and no end marker the stream is truncated; a step that
            // moved nothing would only repeat.
            bool stalled = stream.total_in == inBefore && stream.total_out == outBefore;
            if ((stream.avail_in == 0 && remaining == 0) || stalled) {
                inflateEnd(&stream);
                free(buffer);
                return Z_BUF_ERROR;
            }
            continue;
        }

        // Output space is full: double it, within the ceiling.
        if (bufferSize >= ceiling) {
            fprintf(stderr, "ZipUtils: inflated data exceeds %zu bytes\n", maxOutLength);
            inflateEnd(&stream);
            free(buffer);
            return Z_BUF_ERROR;
        }
        size_t newSize = bufferSize > ceiling / 2 ? ceiling : bufferSize * 2;
        unsigned char* grown = static_cast<unsigned char*>(realloc(buffer, newSize));
        if (!grown) {
            inflateEnd(&stream);
            free(buffer);
            return Z_MEM_ERROR;
        }
        buffer = grown;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = newSize;
    }

    size_t produced = static_cast<size_t>(stream.total_out);
    if (inflateEnd(&stream) != Z_OK) {
        free(buffer);
        return Z_STREAM_ERROR;
    }
    if (produced > maxOutLength) {
        fprintf(stderr, "ZipUtils: inflated data exceeds %zu bytes\n", maxOutLength);
        free(buffer);
        return Z_BUF_ERROR;
    }

    *out = buffer;
    *outLength = produced;
    return Z_OK;
}

} // namespace

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint, size_t maxOutLength) {
    *out = nullptr;
    if (!in || inLength <= 0) return 0;
    if (maxOutLength > size_t(SSIZE_MAX)) maxOutLength = size_t(SSIZE_MAX);

    size_t hint = outLengthHint > 0 ? static_cast<size_t>(outLengthHint) : 1;
    unsigned char* buffer = nullptr;
    size_t produced = 0;
    if (inflateInto(in, static_cast<size_t>(inLength), &buffer, &produced, hint, maxOutLength) != Z_OK) {
        return 0;
    }
    // A valid but empty stream reads as "nothing": 0 always comes with no buffer.
    if (produced == 0) {
        free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<ssize_t>(produced);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len) {
    if (!buffer || len < 2) return false;
    return buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isENZBuffer(const unsigned char* buffer, ssize_t len) {
    if (!buffer || len < static_cast<ssize_t>(kENZHeaderSize)) return false;
    return memcmp(buffer, "ENZ", 3) == 0 && (buffer[3] == '!' || buffer[3] == 'p');
}

int ZipUtils::inflateENZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out) {
    *out = nullptr;
    if (!buffer || len < static_cast<ssize_t>(kENZHeaderSize)) return -1;

    if (memcmp(buffer, "ENZp", 4) == 0) {
        fprintf(stderr, "ZipUtils: enciphered ENZ data is not supported\n");
        return -1;
    }
    if (memcmp(buffer, "ENZ!", 4) != 0) return -1;

    uint16_t compressionType = readBE16(buffer + 4);
    uint16_t version = readBE16(buffer + 6);
    if (version > 2 || compressionType != 0) return -1;

    uint32_t declared = readBE32(buffer + 12);
    if (declared > kMaxInflatedSize || declared > uint32_t(INT_MAX)) {
        fprintf(stderr, "ZipUtils: ENZ data declares %u bytes, more than the %zu allowed\n", declared,
                kMaxInflatedSize);
        return -1;
    }

    // At least one byte, so that an empty payload still gets a real buffer.
    unsigned char* data = static_cast<unsigned char*>(malloc(size_t(declared) + 1));
    if (!data) return -1;

    uLongf destLength = declared;
    uLong sourceLength = static_cast<uLong>(len) - kENZHeaderSize;
    int err = uncompress(data, &destLength, buffer + kENZHeaderSize, sourceLength);
    if (err != Z_OK || destLength != declared) {
        free(data);
        return -1;
    }

    *out = data;
    return static_cast<int>(declared);
}

} // namespace engine
