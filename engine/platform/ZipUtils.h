#pragma once

#include <cstddef>
#include <sys/types.h>

namespace engine {

// Inflation of zlib and gzip streams into growing buffers, and the engine's
// "ENZ!" container (a 16-byte big-endian header in front of a zlib stream).
// Returned buffers come from malloc/realloc and are released with free().
class ZipUtils {
public:
    // Default size of the first output buffer; it doubles while output grows.
    static constexpr ssize_t kDefaultInflateHint = 256 * 1024;
    // Largest output accepted from a stream or a container: enough for any
    // texture or data file the engine reads, small enough that a hostile
    // stream cannot exhaust memory.
    static constexpr size_t kMaxInflatedSize = size_t(256) * 1024 * 1024;

    // inflateMemoryWithHint with a first buffer of kDefaultInflateHint bytes.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    // Inflates a zlib or gzip stream (recognised by its header). On success
    // returns the number of bytes produced and sets *out to a buffer of at
    // least that size. On failure (corrupt or truncated stream, output above
    // maxOutLength, no memory) and for a valid stream of no bytes, returns 0
    // and sets *out to null.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint, size_t maxOutLength = kMaxInflatedSize);

    // True when the buffer holds at least 2 bytes and starts with the gzip magic.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);

    // True when the buffer holds at least a container header and starts with
    // "ENZ!" or "ENZp".
    static bool isENZBuffer(const unsigned char* buffer, ssize_t len);

    // Unpacks an "ENZ!" container. Returns the decompressed length with *out
    // set to a new buffer, or -1 with *out null when the header is wrong, the
    // declared length is above kMaxInflatedSize, or the payload does not
    // inflate to exactly the declared length. Enciphered ("ENZp") containers
    // are refused: no key is ever installed to read them.
    static int inflateENZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out);
};

} // namespace engine
