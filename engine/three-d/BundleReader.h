#pragma once

#include "engine/foundation/Ref.h"

#include <cstdint>
#include <string>

namespace engine {

// A cursor over a borrowed byte buffer (a binary model file in memory). Reads
// never go past the end: they copy what is left and say how much.
class BundleReader : public Ref {
public:
    BundleReader() = default;
    ~BundleReader() override = default;

    // Borrows the bytes (never freed here) and rewinds.
    void init(const char* buffer, int64_t length);

    // Copies up to count elements of elementSize bytes. Returns count when all
    // fit; otherwise the whole elements left plus one for a partial trailing
    // element (whose bytes are copied, the rest of dst untouched), and the
    // position ends at the length. 0 with no buffer or nothing left.
    int64_t read(void* dst, int64_t elementSize, int64_t count);

    // Origin 0: from the start, 1: from the position, 2: from the end. Any
    // other origin, or no buffer, returns false and moves nothing. The new
    // position is not range-tested: reads at or past the end return 0.
    bool seek(int64_t offset, int origin);

    // A uint32 length and that many bytes. Empty when the length cannot be
    // read, is 0, or is larger than what is left (the position then stays
    // just after the length word).
    std::string readString();

    // The same string, and whether it was wholly there: false when the length
    // word or the bytes it counts are missing (a cut file), true for a whole
    // string, empty ones included.
    bool readString(std::string* out);

    // count elements of elementSize bytes, only when all of them are there;
    // otherwise nothing is read.
    bool readWhole(void* dst, int64_t elementSize, int64_t count) {
        if (elementSize < 0 || count < 0 || (elementSize > 0 && count > remaining() / elementSize)) {
            return false;
        }
        return count == 0 || read(dst, elementSize, count) == count;
    }

    // Sixteen floats; true only when all sixteen were there.
    bool readMatrix(float* dst);

    // Reads one little-endian value; false when it was not wholly there.
    template <class T> bool readValue(T* dst) {
        T value{};
        if (remaining() < static_cast<int64_t>(sizeof(T))) {
            read(&value, sizeof(T), 1);
            return false;
        }
        read(&value, sizeof(T), 1);
        *dst = value;
        return true;
    }

    int64_t tell() const { return _position; }
    int64_t length() const { return _length; }
    // Bytes between the position and the end (0 when past it).
    int64_t remaining() const { return _position < _length ? _length - _position : 0; }

private:
    int64_t _position = 0;
    int64_t _length = 0;
    const char* _buffer = nullptr;
};

} // namespace engine
