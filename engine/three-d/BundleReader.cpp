/*
 * Walks a cursor over a memory block, copying out raw elements, length-prefixed strings and
 * matrices. The bytes are all taken through read, which advances the position and cuts a request
 * down to what is left. Until init supplies a buffer, read gives 0 and seek gives false.
 */
#include "engine/three-d/BundleReader.h"

#include <cstring>

namespace engine {

void BundleReader::init(const char* buffer, int64_t length) {
    _buffer = buffer;
    _length = length;
    _position = 0;
}

int64_t BundleReader::read(void* dst, int64_t elementSize, int64_t count) {
    if (!_buffer || _position < 0 || _length - _position <= 0 || elementSize < 0 || count < 0) {
        return 0;
    }
    const int64_t left = _length - _position;
    // Both factors are at most the buffer's length when they fit; test the
    // division first so the product cannot overflow.
    if (elementSize == 0 || count <= left / elementSize) {
        const int64_t bytes = elementSize * count;
        if (bytes > 0) {
            std::memcpy(dst, _buffer + _position, static_cast<size_t>(bytes));
        }
        _position += bytes;
        return count;
    }
    // With 10 bytes left and three 4-byte elements wanted, whole is 2, all 10 bytes are copied and
    // the result is 3. A result equal to count therefore does not prove that everything fitted.
    const int64_t whole = left / elementSize;
    std::memcpy(dst, _buffer + _position, static_cast<size_t>(left));
    _position = _length;
    return left > whole * elementSize ? whole + 1 : whole;
}

bool BundleReader::seek(int64_t offset, int origin) {
    if (!_buffer) {
        return false;
    }
    switch (origin) {
    case 0:
        _position = offset;
        return true;
    case 1:
        _position += offset;
        return true;
    case 2:
        _position = _length + offset;
        return true;
    default:
        return false;
    }
}

std::string BundleReader::readString() {
    uint32_t length = 0;
    if (read(&length, 4, 1) != 1) {
        return std::string();
    }
    // A cut length word also counts as one element read, but it leaves nothing remaining, so it
    // ends here as an empty string.
    if (length == 0 || static_cast<int64_t>(length) > remaining()) {
        return std::string();
    }
    std::string text(length, '\0');
    if (read(&text[0], 1, length) != static_cast<int64_t>(length)) {
        return std::string();
    }
    return text;
}

bool BundleReader::readString(std::string* out) {
    out->clear();
    uint32_t length = 0;
    if (!readWhole(&length, 4, 1) || static_cast<int64_t>(length) > remaining()) {
        return false;
    }
    out->resize(length);
    // For an empty string, readWhole returns true on count 0 before it would use the null pointer.
    return readWhole(length > 0 ? &(*out)[0] : nullptr, 1, length);
}

bool BundleReader::readMatrix(float* dst) {
    // With 62 bytes left, read would return 15 + 1 = 16, just as for a whole matrix, so the size
    // is tested first.
    if (remaining() < 64) {
        // Read what is there all the same: the position ends at the length.
        read(dst, 4, 16);
        return false;
    }
    return read(dst, 4, 16) == 16;
}

} // namespace engine
