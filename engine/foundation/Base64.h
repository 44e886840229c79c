#pragma once

namespace engine {

// Decodes base64 text. Bytes outside the alphabet (white space, line breaks,
// anything else) are skipped; decoding stops at the first '=' or at the end.
// `out` must hold at least inLength / 4 * 3 + 1 bytes. Returns the number of
// errors (1 when a lone digit is left before '=', else 0); *outLength receives
// the number of bytes written.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength);

// Encodes inLength bytes as base64 text with padding and no line breaks and
// writes a terminating zero byte. `out` must hold (inLength + 2) / 3 * 4 + 1 bytes.
void base64Encode(const unsigned char* in, unsigned int inLength, char* out);

// Allocating wrappers. Returned buffers come from malloc and are released by
// the caller with free().
class Base64Utils {
public:
    // Decodes into a new buffer and returns the decoded length. When the text
    // is malformed or decodes to nothing, returns 0 and sets *out to null.
    static int decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

    // Encodes into a new zero-terminated buffer and returns the encoded length.
    // *out is null when the buffer could not be allocated.
    static int encode(const unsigned char* in, unsigned int inLength, char** out);
};

} // namespace engine
