#pragma once

#include <sys/types.h>

namespace engine {

// An owned block of heap bytes (malloc'ed, released with free) and its
// length. Copies are deep; moves hand the block over.
class Data {
public:
    // A shared empty buffer, returned by reference where there is no data.
    static const Data Null;

    constexpr Data() : _bytes(nullptr), _size(0) {}
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(Data&& other) noexcept;
    // Copies are made explicitly: `data = Data(other)` or `data.copy(...)`.
    Data& operator=(const Data& other) = delete;

    // Replaces the contents with a copy of `size` bytes; a size <= 0 (or no
    // bytes) leaves the buffer empty. The source may be this buffer's own bytes.
    void copy(const unsigned char* bytes, ssize_t size);
    // Adopts a malloc'ed block without copying; the pointer and size are kept
    // as given. A different block held before is freed.
    void fastSet(unsigned char* bytes, ssize_t size);
    // Hands the block to the caller, who frees it with free(); writes its size
    // to *size when size is not null. The buffer is left empty.
    unsigned char* takeBuffer(ssize_t* size);
    void clear();

    // True when there are no bytes to read: no block, or a size of 0 or less.
    bool isNull() const { return _bytes == nullptr || _size <= 0; }
    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

private:
    unsigned char* _bytes;
    ssize_t _size;
};

} // namespace engine
