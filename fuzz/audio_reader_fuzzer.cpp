// Arbitrary bytes through both sound readers: the plain WAV one and the one
// that decodes and converts. Either may refuse the bytes; neither may crash,
// leak, read out of bounds or hand back a block that disagrees with its size.
#include "engine/audio/linux/CDAudioFileData.h"
#include "engine/audio/linux/CDAudioTypes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(unsigned char* data, uint32_t size, int format, int rate) {
    if (!data) return;
    if (size == 0 || rate <= 0 || format < engine::CDFormatMono8 || format > engine::CDFormatStereo16) std::abort();
    const uint32_t frameBytes = (format == engine::CDFormatMono8) ? 1 : (format == engine::CDFormatStereo16) ? 4 : 2;
    if (size % frameBytes != 0) std::abort();
    // Touch both ends of the block.
    volatile unsigned char ends = static_cast<unsigned char>(data[0] ^ data[size - 1]);
    (void)ends;
    std::free(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    uint32_t dataSize = 0;
    int format = 0;
    int rate = 0;
    unsigned char* data = engine::CDDecodeWaveData(bytes, size, &dataSize, &format, &rate);
    check(data, dataSize, format, rate);
    dataSize = 0;
    format = 0;
    rate = 0;
    data = engine::CDDecodeConvertedData(bytes, size, &dataSize, &format, &rate);
    check(data, dataSize, format, rate);
    return 0;
}
