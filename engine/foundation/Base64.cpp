/*
 * Converts between raw bytes and base64 text, four digits for three bytes. The decoder looks bytes
 * up in tables built once from the same alphabet string that the encoder indexes, so the two
 * directions agree. The free functions write into a buffer sized by the caller; the Base64Utils
 * wrappers compute that size in 64 bits, allocate the buffer, call them and free it again when
 * decoding yields nothing.
 */
#include "engine/foundation/Base64.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Membership and digit value of every byte, built once from the alphabet.
struct DecodeTables {
    // A value of 0 is also the digit of 'A', so membership has to be tested through inAlphabet
    // first.
    bool inAlphabet[256];
    unsigned char value[256];

    DecodeTables() {
        for (int i = 0; i < 256; ++i) {
            inAlphabet[i] = false;
            value[i] = 0;
        }
        for (unsigned char i = 0; i < 64; ++i) {
            unsigned char c = static_cast<unsigned char>(kAlphabet[i]);
            inAlphabet[c] = true;
            value[c] = i;
        }
    }
};

const DecodeTables& tables() {
    static const DecodeTables t;
    return t;
}

} // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out,
                 unsigned int* outLength) {
    const DecodeTables& t = tables();
    uint32_t bits = 0;
    int digits = 0;
    unsigned int written = 0;
    int errors = 0;
    bool sawPad = false;

    // bits gathers six bits per digit. For "TWFu" the digits 19, 22, 5 and 46 build up 0x4D616E,
    // written as the bytes 0x4D, 0x61 and 0x6E, the text "Man".
    for (unsigned int i = 0; i < inLength; ++i) {
        unsigned char c = in[i];
        if (c == '=') {
            sawPad = true;
            break;
        }
        if (!t.inAlphabet[c]) continue;

        bits += t.value[c];
        ++digits;
        if (digits == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            digits = 0;
        } else {
            // Makes room for the next digit, so a group cut short by '=' is already shifted six
            // bits past its last digit.
            bits <<= 6;
        }
    }

    if (sawPad) {
        switch (digits) {
        case 1:
            fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing");
            errors = 1;
            break;
        case 2:
            // Two digits fill bits 6 to 17 and the byte is the top eight of them: "TQ==" gives 19
            // and 16, bits is 78848, and 78848 >> 10 is 77, 'M'.
            out[written++] = static_cast<unsigned char>(bits >> 10);
            break;
        case 3:
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            break;
        default:
            break;
        }
    }
    // Without padding, a partial group at the end is dropped.

    *outLength = written;
    return errors;
}

void base64Encode(const unsigned char* in, unsigned int inLength, char* out) {
    unsigned int i = 0;
    char* p = out;
    for (; i + 3 <= inLength; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | uint32_t(in[i + 2]);
        *p++ = kAlphabet[(v >> 18) & 0x3F];
        *p++ = kAlphabet[(v >> 12) & 0x3F];
        *p++ = kAlphabet[(v >> 6) & 0x3F];
        *p++ = kAlphabet[v & 0x3F];
    }
    unsigned int left = inLength - i;
    if (left == 1) {
        // The missing bytes count as zero, so the second digit carries only two data bits: the
        // single byte 'M' gives "TQ==".
        uint32_t v = uint32_t(in[i]) << 16;
        *p++ = kAlphabet[(v >> 18) & 0x3F];
        *p++ = kAlphabet[(v >> 12) & 0x3F];
        *p++ = '=';
        *p++ = '=';
    } else if (left == 2) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        *p++ = kAlphabet[(v >> 18) & 0x3F];
        *p++ = kAlphabet[(v >> 12) & 0x3F];
        *p++ = kAlphabet[(v >> 6) & 0x3F];
        *p++ = '=';
    }
    *p = '\0';
}

int Base64Utils::decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    *out = nullptr;
    if (!in && inLength > 0) return 0;

    // The decoded length is returned as an int; refuse text that could exceed it.
    uint64_t capacity = uint64_t(inLength) / 4 * 3 + 1;
    if (capacity > uint64_t(INT_MAX)) return 0;

    unsigned char* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(capacity)));
    if (!buffer) return 0;

    unsigned int outLength = 0;
    int errors = base64Decode(in, inLength, buffer, &outLength);
    if (errors > 0) {
        printf("Base64Utils: error decoding");
        free(buffer);
        return 0;
    }
    if (outLength == 0) {
        // Nothing decoded: hand back no buffer rather than one the caller may forget.
        free(buffer);
        return 0;
    }

    *out = buffer;
    return static_cast<int>(outLength);
}

int Base64Utils::encode(const unsigned char* in, unsigned int inLength, char** out) {
    *out = nullptr;
    if (!in && inLength > 0) return 0;

    // Each started group of three bytes takes four digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
    uint64_t outLength = (uint64_t(inLength) + 2) / 3 * 4;
    // Strictly below INT_MAX, so the length plus its terminating zero still fits in an int.
    if (outLength >= uint64_t(INT_MAX)) return 0;

    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(outLength) + 1));
    if (buffer) base64Encode(in, inLength, buffer);
    *out = buffer;
    return static_cast<int>(outLength);
}

} // namespace engine
