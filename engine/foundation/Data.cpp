/*
 * Manages one malloc'ed block and its length through copying, moving, adopting and handing over. A
 * method that passes the block on resets its source to null and 0, so that the destructor of the
 * source does not free it as well.
 */
#include "engine/foundation/Data.h"

#include <cstdlib>
#include <cstring>

namespace engine {

const Data Data::Null;

Data::Data(const Data& other) : Data() {
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data() {
    clear();
}

Data& Data::operator=(Data&& other) noexcept {
    if (this == &other) return *this;
    clear();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
    // Allocate and copy before freeing: `bytes` may point into our own block.
    unsigned char* fresh = nullptr;
    if (bytes && size > 0) {
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (fresh) std::memcpy(fresh, bytes, static_cast<size_t>(size));
    }
    // Reached for an empty source or a failed malloc too, which is why either leaves the buffer
    // empty.
    clear();
    if (fresh) {
        _bytes = fresh;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    // Setting the block already held, perhaps with a new size, must not free it.
    if (_bytes != bytes) std::free(_bytes);
    _bytes = bytes;
    _size = size;
}

unsigned char* Data::takeBuffer(ssize_t* size) {
    unsigned char* bytes = _bytes;
    if (size) *size = _size;
    _bytes = nullptr;
    _size = 0;
    return bytes;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace engine
