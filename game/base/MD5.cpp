/*
 * Computes an MD5 digest from bytes that may arrive in pieces of different sizes. update counts
 * the bits, joins input into 64-byte blocks and passes them to transform, which mixes each block
 * into the four state words; a partial block waits in the buffer. finalize feeds the padding and
 * the length through update as well, then stores the digest that hexDigest prints. After that,
 * further input is ignored.
 */
#include "game/base/MD5.h"

#include <cstring>

namespace {

// Per-round shift amounts and sine-derived constants of RFC 1321.
constexpr uint32_t kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// n must lie between 1 and 31, since a shift by 32 is undefined; the shift table holds 4 to 23.
uint32_t rotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// Writes the lowest byte first by shifting, whatever the machine's byte order: 0x67452301 becomes
// 01 23 45 67.
void encodeLittleEndian(uint8_t* out, const uint32_t* in, size_t words) {
    for (size_t i = 0; i < words; ++i) {
        out[i * 4] = static_cast<uint8_t>(in[i]);
        out[i * 4 + 1] = static_cast<uint8_t>(in[i] >> 8);
        out[i * 4 + 2] = static_cast<uint8_t>(in[i] >> 16);
        out[i * 4 + 3] = static_cast<uint8_t>(in[i] >> 24);
    }
}

} // namespace

MD5::MD5() : _state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

MD5::MD5(const std::string& text) : MD5() {
    update(text.data(), text.size());
    finalize();
}

void MD5::update(const char* input, size_t length) { update(reinterpret_cast<const unsigned char*>(input), length); }

void MD5::update(const unsigned char* input, size_t length) {
    if (_finalized || length == 0) {
        return;
    }
    // How many bytes wait in the buffer, taken before the count moves on. After 70 bytes the count
    // is 560 bits, and 70 & 0x3F leaves 6.
    size_t index = (_count[0] >> 3) & 0x3F;
    // Added in 64 bits so that a carry out of the low word reaches the high one.
    const uint64_t bits = (static_cast<uint64_t>(_count[1]) << 32 | _count[0]) + static_cast<uint64_t>(length) * 8;
    _count[0] = static_cast<uint32_t>(bits);
    _count[1] = static_cast<uint32_t>(bits >> 32);

    const size_t room = 64 - index;
    size_t used = 0;
    // With 60 bytes waiting and 100 new ones, 4 complete the buffer, 64 are transformed directly
    // from the input and the last 32 go to the start of the buffer.
    if (length >= room) {
        std::memcpy(_buffer + index, input, room);
        transform(_buffer);
        for (used = room; used + 64 <= length; used += 64) {
            transform(input + used);
        }
        index = 0;
    }
    std::memcpy(_buffer + index, input + used, length - used);
}

MD5& MD5::finalize() {
    if (_finalized) {
        return *this;
    }
    uint8_t bitCount[8];
    // Taken before padding, because update counts the padding bytes too and the digest needs the
    // length of the message alone.
    encodeLittleEndian(bitCount, _count, 2);
    // 0x80, then zeros up to 56 bytes modulo 64, then the bit count.
    static const uint8_t padding[64] = {0x80};
    const size_t index = (_count[0] >> 3) & 0x3F;
    // Leaves exactly 8 bytes of a block for the count. With 3 bytes waiting the padding is 53;
    // with 60 waiting it is 60, which runs into a second block. The range is 1 to 64, so the table
    // suffices.
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    update(padding, padLength);
    update(bitCount, 8);
    encodeLittleEndian(_digest, _state, 4);
    std::memset(_buffer, 0, sizeof _buffer);
    // Set after the two updates above, which would otherwise be ignored.
    _finalized = true;
    return *this;
}

std::string MD5::hexDigest() const {
    if (!_finalized) {
        return std::string();
    }
    static const char hexDigits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        hex[i * 2] = hexDigits[_digest[i] >> 4];
        hex[i * 2 + 1] = hexDigits[_digest[i] & 0xF];
    }
    return hex;
}

void MD5::transform(const uint8_t block[64]) {
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        // Assembled byte by byte, so block needs no alignment; update passes pointers into the
        // caller's input.
        words[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
                   static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    }
    uint32_t a = _state[0];
    uint32_t b = _state[1];
    uint32_t c = _state[2];
    uint32_t d = _state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t mixed;
        int word;
        switch (round) {
        case 0:
            mixed = (b & c) | (~b & d);
            word = i;
            break;
        case 1:
            mixed = (d & b) | (~d & c);
            word = (5 * i + 1) % 16;
            break;
        case 2:
            mixed = b ^ c ^ d;
            word = (3 * i + 5) % 16;
            break;
        default:
            mixed = c ^ (b | ~d);
            word = (7 * i) % 16;
            break;
        }
        const uint32_t rotated = rotateLeft(a + mixed + kSines[i] + words[word], kShifts[round][i % 4]);
        // The words move along by one place. b changes last because c needs its old value, and
        // rotated was computed before a is overwritten.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // Added to the old state, not stored over it, so each block's result depends on the blocks
    // before it.
    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
}
