#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The MD5 message digest (RFC 1321). The game sends a hashed user identity,
// never the identity itself.
class MD5 {
public:
    // An empty digest state, to be fed with update and closed with finalize.
    MD5();
    // The finalised digest of the text's bytes.
    explicit MD5(const std::string& text);

    // Feeds bytes; ignored once the digest is finalised.
    void update(const unsigned char* input, size_t length);
    void update(const char* input, size_t length);
    // Pads and closes the digest. Only the first call does anything.
    MD5& finalize();
    // 32 lower-case hexadecimal digits; empty until finalised.
    std::string hexDigest() const;

private:
    void transform(const uint8_t block[64]);

    uint32_t _state[4];
    // Number of bits fed so far, low word first.
    uint32_t _count[2] = {0, 0};
    uint8_t _buffer[64] = {};
    uint8_t _digest[16] = {};
    bool _finalized = false;
};
