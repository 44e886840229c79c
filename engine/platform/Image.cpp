/*
 * Turns encoded picture bytes into one pixel or block-compressed buffer plus an optional mipmap
 * chain. Loading from a file ends in initWithImageData, which drops the old contents, unwraps a
 * compressed container, detects the format by signature and calls one decoder. Decoders copy what
 * they keep, because the input may be freed right after them, and may fail half-way, because the
 * entry point then releases everything. Sizes from headers are checked before pixel memory is
 * allocated. Texture formats stay compressed when the device supports them and are otherwise
 * decoded in software.
 */
#include "engine/platform/Image.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Utils.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Tga.h"
#include "engine/platform/ZipUtils.h"
#include "engine/platform/atitc.h"
#include "engine/platform/etc1.h"
#include "engine/platform/pvr.h"
#include "engine/platform/s3tc.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace engine {



// Both switches are shared by every image and read during a decode, so changing one has no effect
// on images already loaded.
bool Image::PNG_PREMULTIPLIED_ALPHA_ENABLED = true;
bool Image::_PVRHaveAlphaPremultiplied = false;

namespace {

// ---------------------------------------------------------------------------
// Byte readers and size checks

uint32_t readLE32(const unsigned char* p) {
    // Built byte by byte, so the pointer needs no alignment and the result does not depend on the
    // host's byte order: 34 00 00 00 gives 52. The caller must have checked that four bytes are
    // there.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t readLE64(const unsigned char* p) {
    return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32);
}

// Takes 64 bits so that an unsigned 32-bit header field arrives unchanged. Signed sizes must be
// tested or clamped to 0 before the call, since a negative one would turn into a huge value.
bool validSide(uint64_t side) {
    return side >= 1 && side <= static_cast<uint64_t>(Image::MAX_IMAGE_SIDE);
}

// Bytes of a width x height bitmap, when both sides are in range and the
// total stays under the image cap.
bool pixelBufferSize(uint64_t width, uint64_t height, uint64_t bytesPerPixel, size_t* bytes) {
    if (!validSide(width) || !validSide(height) || bytesPerPixel < 1 || bytesPerPixel > 16) return false;
    const uint64_t total = width * height * bytesPerPixel; // at most 2^32: no overflow
    if (total > Image::MAX_IMAGE_BYTES) return false;
    *bytes = static_cast<size_t>(total);
    return true;
}

// The memory source of the PNG and TIFF readers.
struct tImageSource {
    // Borrowed, not owned: the bytes must outlive the reader that uses this source.
    const unsigned char* data;
    int64_t size;
    // Stays within [0, size]. The read callbacks rely on this when they cast size - offset to an
    // unsigned type; an offset past the end would look like a huge remainder.
    int64_t offset;
};

// ---------------------------------------------------------------------------
// PNG

[[noreturn]] void pngQuietError(png_structp png, png_const_charp) {
    // libpng requires that an error handler does not return. This one jumps back to the setjmp in
    // initWithPngData, skipping C++ destructors, so that function must not hold locals that need
    // destroying.
    png_longjmp(png, 1);
}

void pngQuietWarning(png_structp, png_const_charp) {}

void pngReadCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<tImageSource*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when the whole request can be met.
    if (length > static_cast<uint64_t>(source->size - source->offset)) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += static_cast<int64_t>(length);
}

// ---------------------------------------------------------------------------
// JPEG

struct JpegErrorManager {
    // Must stay the first member: libjpeg knows only the address of this part, and jpegErrorExit
    // casts that address back to the whole manager.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. Control continues in the setjmp
// branch of initWithJpgData, which destroys the decompressor.
[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message); // formatted for a debugger; not shown
    longjmp(manager->jump, 1);
}

// Keeps libjpeg's messages off the standard error stream. Warnings pass through here as well and
// do not stop the decode.
void jpegQuietOutput(j_common_ptr) {}

// ---------------------------------------------------------------------------
// TIFF

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* source = static_cast<tImageSource*>(handle);
    if (size <= 0) return 0;
    // A request that goes past the end reads nothing at all instead of the part that is left: with
    // 10 bytes remaining, asking for 16 returns 0 and leaves the offset where it was.
    if (static_cast<uint64_t>(size) > static_cast<uint64_t>(source->size - source->offset)) return 0;
    std::memcpy(buffer, source->data + source->offset, static_cast<size_t>(size));
    source->offset += size;
    return size;
}

// libtiff's client interface takes a write procedure even for a file opened for reading; this one
// reports that nothing was written.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

// Positions follow lseek: from the start, the current position or the end;
// a negative offset arrives as its two's complement. The result must stay
// within [0, size].
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    // With 100 bytes, an offset of -8 from the end moves to 92, and an offset of 101 from the
    // start returns -1 without moving. Any whence other than SEEK_CUR and SEEK_END counts from the
    // start.
    auto* source = static_cast<tImageSource*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = source->offset;
    else if (whence == SEEK_END)
        base = source->size;
    const int64_t delta = static_cast<int64_t>(offset);
    // Only a positive delta can overflow, because base is never negative.
    if (delta > 0 && base > INT64_MAX - delta) return static_cast<toff_t>(-1);
    const int64_t target = base + delta;
    if (target < 0 || target > source->size) return static_cast<toff_t>(-1);
    source->offset = target;
    return static_cast<toff_t>(target);
}

int tiffClose(thandle_t) {
    // Nothing to close: the bytes belong to whoever called the decoder.
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<toff_t>(static_cast<tImageSource*>(handle)->size);
}

int tiffMap(thandle_t, void**, toff_t*) {
    // Zero tells libtiff that the data cannot be mapped, so it goes through tiffRead and tiffSeek
    // instead.
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffQuietHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1; // handled: nothing is printed
}

// ---------------------------------------------------------------------------
// PVR format tables

const std::map<uint32_t, PixelFormat>& pvr2Formats() {
    // Keyed by the low byte of the version-2 flags word. The table is built once, on first use,
    // and C++ makes that initialisation safe when several threads decode at the same time.
    static const std::map<uint32_t, PixelFormat> table = {
        {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
        {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
        {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
        {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
    };
    return table;
}

// Keyed by the full 64-bit format field of a version-3 header, so all eight bytes have to match; a
// format not listed makes the file fail.
const std::map<uint64_t, PixelFormat>& pvr3Formats() {
    static const std::map<uint64_t, PixelFormat> table = {
        {0, PixelFormat::PVRTC2},
        {1, PixelFormat::PVRTC2A},
        {2, PixelFormat::PVRTC4},
        {3, PixelFormat::PVRTC4A},
        {6, PixelFormat::ETC},
        {0x0808080861726762ULL, PixelFormat::BGRA8888},
        {0x0808080861626772ULL, PixelFormat::RGBA8888},
        {0x0404040461626772ULL, PixelFormat::RGBA4444},
        {0x0105050561626772ULL, PixelFormat::RGB5A1},
        {0x0005060500626772ULL, PixelFormat::RGB565},
        {0x0008080800626772ULL, PixelFormat::RGB888},
        {0x0000000800000061ULL, PixelFormat::A8},
        {0x000000080000006CULL, PixelFormat::I8},
        {0x000008080000616CULL, PixelFormat::AI88},
    };
    return table;
}

bool isPVRTC2(PixelFormat f) {
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A;
}

bool isPVRTC(PixelFormat f) {
    return isPVRTC2(f) || f == PixelFormat::PVRTC4 || f == PixelFormat::PVRTC4A;
}

// One mipmap level, located and measured before any pixel memory is allocated. PVR, DDS and KTX
// loading all plan the whole chain first, so a truncated file fails without a partial result.
struct PlannedLevel {
    size_t offset; // into the payload
    size_t len;    // bytes of the level in the payload
    int width;
    int height;
};

// Walks the levels of a PVR payload: `count` levels, or (count < 0) levels
// until `dataLength` bytes are used. Every level must lie inside the data
// and hold what its size needs; more than MIPMAP_MAX levels is an error.
//
// PVRTC levels always span at least 2 x 2 words. Version-2 files, whose
// levels are found by walking the data length, size uncompressed levels with
// the same 2 x 2 minimum; the last level may stop at its real size. Version-3
// files give their level count, and each uncompressed level takes exactly its
// own bytes, so that levels with a side of 1 in the middle of a chain (2 x 1
// after 4 x 2) do not swallow the next level.
bool planPVRLevels(PixelFormat fileFormat, int bpp, int width, int height, size_t dataLength, int count,
                   bool minimumTwoByTwo, std::vector<PlannedLevel>* levels) {
    size_t offset = 0;
    int w = width;
    int h = height;
    // For a 16 x 16 image at 4 bits per pixel in PVRTC, level 0 has 4 x 4 words and takes 128
    // bytes. The 8 x 8 level has 2 x 2 words and takes 32, as do 4 x 4, 2 x 2 and 1 x 1 because of
    // the minimum. A data length of 256 therefore yields five levels.
    for (int i = 0; count < 0 ? offset < dataLength : i < count; ++i) {
        // Keeps level indexes below MIPMAP_MAX, which commitPVRLevels depends on when it writes
        // _mipmaps[i].
        if (i >= Image::MIPMAP_MAX) return false;
        const size_t uw = static_cast<size_t>(w);
        const size_t uh = static_cast<size_t>(h);
        size_t levelSize;
        size_t needed;
        if (isPVRTC(fileFormat)) {
            // PVRTC words cover 8 x 4 (2 bpp) or 4 x 4 (4 bpp) pixels; a level has at least 2 x 2 words.
            const size_t wb = std::max<size_t>(isPVRTC2(fileFormat) ? uw / 8 : uw / 4, 2);
            const size_t hb = std::max<size_t>(uh / 4, 2);
            levelSize = needed = wb * hb * 8;
        } else if (fileFormat == PixelFormat::ETC) {
            // Every block the decoder reads, partial edge blocks included.
            levelSize = needed = ((uw + 3) / 4) * ((uh + 3) / 4) * 8;
        } else {
            // A 2 x 1 level at 32 bits per pixel needs 8 bytes, but takes 2 * 2 * 4 = 16 when the
            // two-by-two minimum applies. Using the wrong rule would shift every later level.
            needed = uw * uh * static_cast<size_t>(bpp) / 8;
            levelSize = minimumTwoByTwo
                            ? std::max<size_t>(uw, 2) * std::max<size_t>(uh, 2) * static_cast<size_t>(bpp) / 8
                            : needed;
        }
        // The packet never exceeds what is left, so offset cannot pass dataLength and the
        // subtraction cannot wrap. A padded level may be cut short by the end of the data as long
        // as its real pixels are there; data that has run out gives an empty packet and fails.
        const size_t packet = std::min(levelSize, dataLength - offset);
        if (packet < needed || packet == 0) return false;
        levels->push_back({offset, packet, w, h});
        offset += packet;
        // Sides halve independently and stop at 1, so 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    // A data length of 0 plans no level. Reporting that as failure lets commitPVRLevels use level
    // 0 without testing for it.
    return !levels->empty();
}

// Facts of the formats the texture's information map leaves out.
struct BlockFormatFacts {
    PixelFormat format;
    int bpp;
    bool alpha;
};

// The rates follow from 4 x 4 pixel blocks: 8 bytes per block is 64 / 16 = 4 bits per pixel, and
// 16 bytes is 8. They have to agree with the block sizes chosen in initWithS3TCData and
// initWithATITCData.
constexpr BlockFormatFacts kBlockFormats[] = {
    {PixelFormat::ETC, 4, false},
    {PixelFormat::S3TC_DXT1, 4, false},
    {PixelFormat::S3TC_DXT3, 8, true},
    {PixelFormat::S3TC_DXT5, 8, true},
    {PixelFormat::ATC_RGB, 4, false},
    {PixelFormat::ATC_EXPLICIT_ALPHA, 8, true},
    {PixelFormat::ATC_INTERPOLATED_ALPHA, 8, true},
};

// Consulted after the texture's own map has no entry. Null means the format is unknown to both,
// and the getters then answer 0 or false.
const BlockFormatFacts* blockFormatFacts(PixelFormat format) {
    for (const auto& facts : kBlockFormats) {
        if (facts.format == format) return &facts;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Object

Image::Image()
    : _data(nullptr), _dataLen(0), _width(0), _height(0), _unpack(false), _fileType(Format::UNKNOWN),
      _renderFormat(PixelFormat::NONE), _numberOfMipmaps(0), _hasPremultipliedAlpha(false) {}

Image::~Image() {
    releaseData();
}

// Memory is owned in one of two ways. With _unpack set, every level is its own new[] array and
// _data merely repeats the address of level 0. Otherwise _data is a single malloc block, and any
// level addresses point into it. Mixing the two up would free memory twice or with the wrong
// function. The members are reset afterwards, so calling this again does nothing; _fileType and
// _filePath are kept.
void Image::releaseData() {
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i)
            delete[] _mipmaps[i].address;
    } else {
        std::free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _unpack = false;
    for (auto& level : _mipmaps)
        level = MipmapInfo();
    _numberOfMipmaps = 0;
    _width = 0;
    _height = 0;
    _renderFormat = PixelFormat::NONE;
    _hasPremultipliedAlpha = false;
}

// Applies to version-2 PVR files decoded later, which take their premultiplied state from here.
// Version-3 files use a flag in their own header.
void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    _PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

// Bits, not bytes, and for the format the pixels are held in now: a PVRTC file that was decoded in
// software reports the rate of RGBA8888. An empty image gives 0 unless the texture map has an
// entry for NONE.
int Image::getBitPerPixel() const {
    const auto& map = getPixelFormatInfoMap();
    auto it = map.find(_renderFormat);
    if (it != map.end()) return it->second.bpp;
    const BlockFormatFacts* facts = blockFormatFacts(_renderFormat);
    return facts ? facts->bpp : 0;
}

bool Image::hasAlpha() const {
    const auto& map = getPixelFormatInfoMap();
    auto it = map.find(_renderFormat);
    if (it != map.end()) return it->second.alpha;
    const BlockFormatFacts* facts = blockFormatFacts(_renderFormat);
    return facts ? facts->alpha : false;
}

bool Image::isCompressed() const {
    const auto& map = getPixelFormatInfoMap();
    auto it = map.find(_renderFormat);
    if (it != map.end()) return it->second.compressed;
    return blockFormatFacts(_renderFormat) != nullptr;
}

// The substitutes must match what commitPVRLevels writes when it decodes: four bytes per pixel for
// PVRTC and three for ETC. Both places ask the same configuration questions, so change them
// together.
PixelFormat Image::getDevicePixelFormat(PixelFormat format) {
    Configuration* config = Configuration::getInstance();
    if (isPVRTC(format)) return config->supportsPVRTC() ? format : PixelFormat::RGBA8888;
    if (format == PixelFormat::ETC) return config->supportsETC() ? format : PixelFormat::RGB888;
    return format;
}

// ---------------------------------------------------------------------------
// Entry points

bool Image::initWithImageFile(const std::string& path) {
    // Replaces the stored path even when the lookup fails, in which case it becomes empty. The
    // pixels held so far stay until initWithImageData runs.
    _filePath = FileUtils::getInstance()->fullPathForFilename(path);
    if (_filePath.empty()) return false;
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

// Skips the name lookup, so the caller has to supply a path that is already resolved.
bool Image::initWithImageFileOnWorker(const std::string& fullPath) {
    _filePath = fullPath;
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    // Frees the old pixels before reading the input, so data must not point into this image's own
    // buffer.
    releaseData();
    if (!data || dataLen < 1) return false;

    // Compressed wrappers are unpacked first; one that does not unpack fails the decode.
    unsigned char* unpacked = nullptr;
    // From here on the decoders see either the caller's bytes or the unpacked copy. The copy is
    // freed after the switch, so no decoder may keep a pointer into its input.
    const unsigned char* bytes = data;
    ssize_t unpackedLen = dataLen;
    if (ZipUtils::isENZBuffer(data, dataLen) || ZipUtils::isGZipBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::isENZBuffer(data, dataLen)
                          ? ZipUtils::inflateENZBuffer(data, dataLen, &unpacked)
                          : ZipUtils::inflateMemory(data, dataLen, &unpacked);
        if (!unpacked || unpackedLen < 1) {
            std::free(unpacked);
            return false;
        }
        bytes = unpacked;
    }

    // Runs on the unpacked bytes, so a wrapped PNG is recognised as a PNG. Only one layer of
    // wrapping is removed.
    _fileType = detectFormat(bytes, unpackedLen);
    bool ok = false;
    switch (_fileType) {
    case Format::PNG:
        ok = initWithPngData(bytes, unpackedLen);
        break;
    case Format::JPG:
        ok = initWithJpgData(bytes, unpackedLen);
        break;
    case Format::TIFF:
        ok = initWithTiffData(bytes, unpackedLen);
        break;
    case Format::WEBP:
        ok = initWithWebpData(bytes, unpackedLen);
        break;
    case Format::PVR:
        ok = initWithPVRData(bytes, unpackedLen);
        break;
    case Format::ETC:
        ok = initWithETCData(bytes, unpackedLen);
        break;
    case Format::S3TC:
        ok = initWithS3TCData(bytes, unpackedLen);
        break;
    case Format::ATITC:
        ok = initWithATITCData(bytes, unpackedLen);
        break;
    // detectFormat has no test for TGA, so anything it does not recognise is offered to the TGA
    // reader as a last attempt.
    default: {
        // The reader takes a writable pointer but does not write through it.
        tImageTGA* tga = tgaLoadBuffer(const_cast<unsigned char*>(bytes), static_cast<long>(unpackedLen));
        if (tga && tga->status == TGA_OK) {
            ok = initWithTGAData(tga);
        } else if (tga) {
            // The reader can leave pixels behind with a bad status. In the branch above,
            // initWithTGAData has already taken or freed them, so only the structure itself
            // remains to be freed below.
            std::free(tga->imageData);
        }
        std::free(tga);
        break;
    }
    }

    std::free(unpacked);
    // Decoders may return false with _data allocated and sizes already set; this is where such
    // leftovers are released. The detected type is kept, so a caller can still see which format
    // failed.
    if (!ok) {
        const Format type = _fileType;
        releaseData();
        _fileType = type;
    }
    return ok;
}

// Copies tightly packed pixels of four bytes each, whatever the bits per component say. A 2 x 2
// image needs 16 bytes; a longer input is accepted and its tail ignored, a shorter one fails. The
// flag only records the state of the alpha, no pixel is changed. As the old pixels go first, data
// must not come from this same image.
bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int /*bitsPerComponent*/, bool preMulti) {
    releaseData();
    size_t bytes = 0;
    if (!data || width <= 0 || height <= 0 || !pixelBufferSize(width, height, 4, &bytes)) return false;
    if (dataLen < 0 || static_cast<size_t>(dataLen) < bytes) return false;

    _data = static_cast<unsigned char*>(std::malloc(bytes));
    if (!_data) return false;
    std::memcpy(_data, data, bytes);
    _dataLen = static_cast<ssize_t>(bytes);
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _renderFormat = PixelFormat::RGBA8888;
    return true;
}

// Crops to `count` rows starting at `top` without allocating. It needs uncompressed RGBA8888 with
// at most one level, because moving rows would break a chain of levels that share the block.
bool Image::keepRows(int top, int count) {
    if (!_data || _renderFormat != PixelFormat::RGBA8888 || _numberOfMipmaps > 1) return false;
    // Written as a subtraction because top + count could overflow an int. With 10 rows, top 4 and
    // count 6 just fit; top 5 does not.
    if (top < 0 || count <= 0 || top > _height - count) return false;
    const size_t stride = static_cast<size_t>(_width) * 4;
    if (static_cast<size_t>(_dataLen) < stride * static_cast<size_t>(_height)) return false;
    // Source and destination overlap when more rows are kept than skipped, which memcpy does not
    // allow. The block keeps its allocated size; only the recorded height and length shrink.
    if (top > 0) std::memmove(_data, _data + stride * static_cast<size_t>(top), stride * static_cast<size_t>(count));
    _height = count;
    _dataLen = static_cast<ssize_t>(stride * static_cast<size_t>(count));
    return true;
}

// ---------------------------------------------------------------------------
// Detection

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    // Each test checks the length before it touches the bytes. A match only selects the decoder,
    // which validates the rest of the header itself.
    if (!data || dataLen < 1) return Format::UNKNOWN;
    static const unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (dataLen > 8 && std::memcmp(data, kPngSignature, 8) == 0) return Format::PNG;
    if (dataLen > 4 && data[0] == 0xFF && data[1] == 0xD8) return Format::JPG;
    if (dataLen > 4 && (std::memcmp(data, "II\x2A\x00", 4) == 0 || std::memcmp(data, "MM\x00\x2A", 4) == 0))
        return Format::TIFF;
    if (dataLen > 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return Format::WEBP;
    // The two versions carry their mark in different places: version 2 at offset 44 and version 3
    // at the start. The 52 bytes are the header size both readers expect.
    if (dataLen >= 52 && (std::memcmp(data + 44, "PVR!", 4) == 0 || std::memcmp(data, "PVR\x03", 4) == 0))
        return Format::PVR;
    if (dataLen >= ETC_PKM_HEADER_SIZE && etc1_pkm_is_valid(data)) return Format::ETC;
    if (dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0) return Format::S3TC;
    // Accepts KTX files in general; initWithATITCData then refuses the ones whose internal format
    // it does not know.
    if (dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0) return Format::ATITC;
    return Format::UNKNOWN;
}

// ---------------------------------------------------------------------------
// PNG

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) return false;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngQuietError, pngQuietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }

    // The pointer itself is volatile because it is assigned after setjmp and read after a longjmp;
    // an ordinary local would have an indeterminate value there.
    png_bytep* volatile rows = nullptr;
    // Every later png_error lands here, including the ones raised by this function. rows is still
    // null for early errors, which free accepts.
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false; // the caller releases a half-filled _data
    }

    tImageSource source = {data, static_cast<int64_t>(dataLen), 0};
    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    if (!validSide(width) || !validSide(height)) png_error(png, "image size out of range");

    // These requests reduce the many PNG layouts to 8-bit grey, grey with alpha, RGB or RGBA, the
    // four cases the switch below accepts. A transparency chunk becomes a real alpha channel, so a
    // palette image that has one ends up as RGBA.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
        // Records the depth after expansion, so that the packing request below is not made for
        // grey images.
        bitDepth = 8;
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    // Has to follow all the requests above. From here on, colour type and row size describe the
    // output: a 4-bit palette image 100 pixels wide with transparency reports RGBA and 400 bytes
    // per row.
    png_read_update_info(png, info);

    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        _renderFormat = PixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_RGB:
        _renderFormat = PixelFormat::RGB888;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        _renderFormat = PixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        _renderFormat = PixelFormat::RGBA8888;
        break;
    default:
        png_error(png, "unexpected colour type");
    }

    const size_t rowBytes = png_get_rowbytes(png, info);
    // Multiplied in 64 bits and compared with the cap before the product is used as a size_t.
    if (rowBytes == 0 || static_cast<uint64_t>(rowBytes) * height > MAX_IMAGE_BYTES)
        png_error(png, "image too large");
    const size_t total = rowBytes * height;

    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // Stored in the member at once, so an error during reading leaves it to initWithImageData to
    // free; the setjmp branch frees only rows.
    _data = static_cast<unsigned char*>(std::malloc(total));
    if (!_data) png_error(png, "out of memory");
    _dataLen = static_cast<ssize_t>(total);

    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows) png_error(png, "out of memory");
    for (png_uint_32 row = 0; row < height; ++row)
        rows[row] = _data + row * rowBytes;

    png_read_image(png, rows);
    // Reads the chunks after the pixels, so a file that breaks off before its end marker fails
    // even when all rows have arrived.
    png_read_end(png, nullptr);

    // Grey with alpha stays unmultiplied. This comes after the last call that can fail, so the
    // pixels are complete when they are changed.
    if (_renderFormat == PixelFormat::RGBA8888 && PNG_PREMULTIPLIED_ALPHA_ENABLED) premultiplyAlpha();

    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Scales each colour by (alpha + 1) / 256, which avoids a division and is exact at both ends:
// alpha 255 leaves a colour unchanged and alpha 0 gives 0. For alpha 128, a colour of 200 becomes
// 200 * 129 >> 8 = 100. There is no check of the flag, so a second call would darken the pixels
// again.
void Image::premultiplyAlpha() {
    unsigned char* p = _data;
    for (ssize_t i = 0; i + 3 < _dataLen; i += 4, p += 4) {
        const unsigned f = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * f) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * f) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * f) >> 8);
    }
    _hasPremultipliedAlpha = true;
}

// ---------------------------------------------------------------------------
// JPEG

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    // Fills in the default handlers, so the two replacements have to come after it.
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegErrorExit;
    errors.pub.output_message = jpegQuietOutput;

    // Must be armed before the first library call, since any of them may report an error and jump
    // through errors.jump.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false; // the caller releases a half-filled _data
    }

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&cinfo, TRUE);

    size_t components;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        _renderFormat = PixelFormat::I8;
        components = 1;
    } else {
        // Has to be set between reading the header and starting the decompressor. A colour space
        // the library cannot convert to RGB ends in jpegErrorExit.
        cinfo.out_color_space = JCS_RGB;
        _renderFormat = PixelFormat::RGB888;
        components = 3;
    }

    // The output size is the image size (no scaling is asked for): check it
    // before the decompressor allocates its buffers.
    size_t total = 0;
    if (!pixelBufferSize(cinfo.image_width, cinfo.image_height, components, &total)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    jpeg_start_decompress(&cinfo);
    // Checked again with the decompressor's final figures, because the buffer and the row stride
    // are computed from these and not from the header.
    if (cinfo.output_components != static_cast<int>(components) ||
        !pixelBufferSize(cinfo.output_width, cinfo.output_height, components, &total)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    _width = static_cast<int>(cinfo.output_width);
    _height = static_cast<int>(cinfo.output_height);
    _data = static_cast<unsigned char*>(std::malloc(total));
    if (!_data) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    _dataLen = static_cast<ssize_t>(total);

    const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * components;
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the row
    // to write. Rows are packed without padding.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = _data + static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }

    jpeg_destroy_decompress(&cinfo);
    return true;
}

// ---------------------------------------------------------------------------
// TIFF

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    tImageSource source = {data, static_cast<int64_t>(dataLen), 0};

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    // The handlers are set for this one file instead of globally, so other uses of libtiff and
    // decodes on other threads are not affected.
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuietHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(MAX_IMAGE_BYTES));
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return false;

    // A missing tag leaves its variable at 0, which pixelBufferSize then refuses.
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);

    bool ok = false;
    size_t total = 0;
    if (pixelBufferSize(width, height, 4, &total)) {
        const tmsize_t rasterBytes = static_cast<tmsize_t>(total);
        auto* raster = static_cast<uint32_t*>(_TIFFmalloc(rasterBytes));
        if (raster) {
            _TIFFmemset(raster, 0, rasterBytes);
            // Stop at the first unreadable strip or tile: a partial raster is not an image.
            if (TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1)) {
                _data = static_cast<unsigned char*>(std::malloc(total));
                if (_data) {
                    const size_t pixels = static_cast<size_t>(width) * height;
                    // libtiff packs each pixel into one integer with red in the lowest byte.
                    // Taking the channels out one at a time stores R, G, B, A on any host:
                    // 0xFF332211 becomes 11 22 33 FF. The copy is also needed because releaseData
                    // uses free, while the raster belongs to libtiff's allocator.
                    for (size_t i = 0; i < pixels; ++i) {
                        const uint32_t p = raster[i];
                        _data[i * 4 + 0] = static_cast<unsigned char>(TIFFGetR(p));
                        _data[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(p));
                        _data[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(p));
                        _data[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(p));
                    }
                    _dataLen = static_cast<ssize_t>(total);
                    _width = static_cast<int>(width);
                    _height = static_cast<int>(height);
                    _renderFormat = PixelFormat::RGBA8888;
                    // The RGBA interface delivers associated (premultiplied) alpha.
                    _hasPremultipliedAlpha = true;
                    ok = true;
                }
            }
            _TIFFfree(raster);
        }
    }
    TIFFClose(tif);
    return ok;
}

// ---------------------------------------------------------------------------
// WebP

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    // Reads only the header, which gives the size and alpha needed to allocate the output before
    // decoding.
    if (WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input) != VP8_STATUS_OK) return false;

    const bool alpha = config.input.has_alpha != 0;
    const size_t bytesPerPixel = alpha ? 4 : 3;
    size_t total = 0;
    // A negative size is clamped to 0 and so refused, instead of turning into a huge unsigned
    // number.
    if (!pixelBufferSize(static_cast<uint64_t>(std::max(config.input.width, 0)),
                         static_cast<uint64_t>(std::max(config.input.height, 0)), bytesPerPixel, &total))
        return false;

    _width = config.input.width;
    _height = config.input.height;
    _renderFormat = alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    _data = static_cast<unsigned char*>(std::malloc(total));
    if (!_data) return false;
    _dataLen = static_cast<ssize_t>(total);

    // MODE_rgbA is the premultiplied variant, which is why the flag set at the end simply equals
    // alpha.
    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
    // Makes the decoder write straight into _data and leaves ownership here, so WebPFreeDecBuffer
    // does not free the pixels.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = _data;
    // Bytes per row without padding: 10 opaque pixels take 30.
    config.output.u.RGBA.stride = static_cast<int>(static_cast<size_t>(_width) * bytesPerPixel);
    config.output.u.RGBA.size = total;

    const VP8StatusCode status = WebPDecode(data, static_cast<size_t>(dataLen), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return false;
    _hasPremultipliedAlpha = alpha;
    return true;
}

// ---------------------------------------------------------------------------
// PVR

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    // The version-3 reader also runs after a version-2 file was refused, but its own signature
    // test decides whether it goes on. Falling through works because commitPVRLevels assigns no
    // member until nothing can fail any more.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

bool Image::commitPVRLevels(const unsigned char* payload, size_t payloadLen, size_t dataLength,
                            PixelFormat fileFormat, PixelFormat renderFormat, int width, int height,
                            int count) {
    const auto& infoMap = getPixelFormatInfoMap();
    auto info = infoMap.find(renderFormat);
    // A render format without an entry in the texture's map makes the whole file fail.
    if (info == infoMap.end()) return false;

    Configuration* config = Configuration::getInstance();
    const bool decodePVRTC = isPVRTC(fileFormat) && !config->supportsPVRTC();
    const bool decodeETC = fileFormat == PixelFormat::ETC && !config->supportsETC();
    const bool decode = decodePVRTC || decodeETC;
    // Levels decoded in software are sized at their compressed rate.
    int bpp = info->second.bpp;
    if (decodePVRTC) bpp = isPVRTC2(fileFormat) ? 2 : 4;
    if (decodeETC) bpp = 4;

    std::vector<PlannedLevel> plan;
    // A negative count means version 2: it selects both walking by data length and the two-by-two
    // minimum for uncompressed levels.
    if (!planPVRLevels(fileFormat, bpp, width, height, dataLength, count, count < 0, &plan)) return false;

    if (!decode) {
        if (payloadLen > MAX_IMAGE_BYTES) return false;
        // Keeps the payload as it is in one block, with the level addresses pointing into it.
        // _unpack stays false, so releaseData frees just that block.
        auto* copy = static_cast<unsigned char*>(std::malloc(payloadLen));
        if (!copy) return false;
        std::memcpy(copy, payload, payloadLen);
        _data = copy;
        _dataLen = static_cast<ssize_t>(payloadLen);
        for (size_t i = 0; i < plan.size(); ++i) {
            _mipmaps[i].address = copy + plan[i].offset;
            _mipmaps[i].len = static_cast<int>(plan[i].len);
        }
    } else {
        const size_t bytesPerPixel = decodeETC ? 3 : 4;
        // Sums the decoded size of all levels before allocating the first: an 8 x 8 ETC image with
        // its 4 x 4 level needs 192 + 48 = 240 bytes.
        size_t total = 0;
        for (const auto& level : plan)
            total += static_cast<size_t>(level.width) * static_cast<size_t>(level.height) * bytesPerPixel;
        if (total > MAX_IMAGE_BYTES) return false;

        // Owns the finished levels until the whole chain has succeeded, so the early returns below
        // release them.
        std::vector<std::unique_ptr<unsigned char[]>> buffers;
        for (const auto& level : plan) {
            const size_t size = static_cast<size_t>(level.width) * level.height * bytesPerPixel;
            // Gives null instead of throwing when memory runs out, so the failure is reported as
            // false.
            std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
            if (!buffer) return false;
            const unsigned char* source = payload + level.offset;
            if (decodeETC) {
                if (etc1_decode_image(source, buffer.get(), static_cast<unsigned>(level.width),
                                      static_cast<unsigned>(level.height), 3, level.width * 3) != 0)
                    return false;
            } else {
                pvrtc_decode(source, level.width, level.height, buffer.get(), isPVRTC2(fileFormat) ? 1 : 0,
                             dataLength - level.offset);
            }
            buffers.push_back(std::move(buffer));
        }
        // Tells releaseData to delete each level separately. Ownership passes to _mipmaps in the
        // loop, and _data and _dataLen then describe level 0 alone.
        _unpack = true;
        for (size_t i = 0; i < plan.size(); ++i) {
            _mipmaps[i].address = buffers[i].release();
            _mipmaps[i].len =
                static_cast<int>(static_cast<size_t>(plan[i].width) * plan[i].height * bytesPerPixel);
        }
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    }
    _numberOfMipmaps = static_cast<int>(plan.size());
    _width = width;
    _height = height;
    _renderFormat = renderFormat;
    return true;
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    constexpr size_t kHeaderSize = 52;
    if (dataLen < static_cast<ssize_t>(kHeaderSize) || std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    Configuration* config = Configuration::getInstance();

    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    if (!validSide(width) || !validSide(height)) return false;
    // nextPowerOfTwo returns its argument only for a power of two: 64 stays 64 and passes, while
    // 100 becomes 128 and is refused on devices without support for other sizes.
    if (!config->supportsNPOT() && (static_cast<int>(width) != nextPowerOfTwo(static_cast<int>(width)) ||
                                    static_cast<int>(height) != nextPowerOfTwo(static_cast<int>(height))))
        return false;

    auto code = pvr2Formats().find(readLE32(data + 16) & 0xFF);
    if (code == pvr2Formats().end()) return false;
    if (code->second == PixelFormat::BGRA8888 && !config->supportsBGRA8888()) return false;

    const size_t payloadLen = static_cast<size_t>(dataLen) - kHeaderSize;
    // The header's own count of level bytes. It may be smaller than what follows the header, and
    // the rest is then not searched for levels; a larger one means the file is cut short.
    const size_t dataLength = readLE32(data + 20);
    if (dataLength > payloadLen) return false;

    if (!commitPVRLevels(data + kHeaderSize, payloadLen, dataLength, code->second,
                         getDevicePixelFormat(code->second), static_cast<int>(width),
                         static_cast<int>(height), -1))
        return false;
    _hasPremultipliedAlpha = _PVRHaveAlphaPremultiplied;
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    constexpr size_t kHeaderSize = 52;
    if (dataLen < static_cast<ssize_t>(kHeaderSize) || std::memcmp(data, "PVR\x03", 4) != 0) return false;
    Configuration* config = Configuration::getInstance();

    // The lookup needs the exact 64-bit value, with no masking as in version 2.
    auto format = pvr3Formats().find(readLE64(data + 8));
    if (format == pvr3Formats().end()) return false;
    if (format->second == PixelFormat::BGRA8888 && !config->supportsBGRA8888()) return false;

    const uint32_t flags = readLE32(data + 4);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t mipmapCount = readLE32(data + 44);
    const size_t metadataLength = readLE32(data + 48);
    if (!validSide(width) || !validSide(height)) return false;
    if (mipmapCount < 1 || mipmapCount > static_cast<uint32_t>(MIPMAP_MAX)) return false;
    // Checked before it is subtracted below; otherwise an oversized length would wrap payloadLen
    // around to a huge value.
    if (metadataLength > static_cast<size_t>(dataLen) - kHeaderSize) return false;

    const size_t payloadLen = static_cast<size_t>(dataLen) - kHeaderSize - metadataLength;
    // Levels start behind the metadata, so 15 bytes of it put level 0 at offset 67. There is no
    // separate data length in use here, so the payload length serves for both arguments.
    if (!commitPVRLevels(data + kHeaderSize + metadataLength, payloadLen, payloadLen, format->second,
                         getDevicePixelFormat(format->second), static_cast<int>(width),
                         static_cast<int>(height), static_cast<int>(mipmapCount)))
        return false;
    _hasPremultipliedAlpha = (flags & 0x02) != 0;
    return true;
}

// ---------------------------------------------------------------------------
// PKM (ETC1)

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < ETC_PKM_HEADER_SIZE || !etc1_pkm_is_valid(data)) return false;
    const int width = etc1_pkm_get_width(data);
    const int height = etc1_pkm_get_height(data);
    size_t total = 0;
    if (!pixelBufferSize(static_cast<uint64_t>(std::max(width, 0)),
                         static_cast<uint64_t>(std::max(height, 0)), 3, &total))
        return false;
    // No GPU path: the texture upload has no ETC1 entry.
    if (Configuration::getInstance()->supportsETC()) return false;

    // Partial blocks at the edges count as whole ones: 5 x 7 pixels take 2 x 2 blocks, or 32
    // bytes. Checking this first keeps the decoder from reading past the input.
    const size_t blocks = ((static_cast<size_t>(width) + 3) / 4) * ((static_cast<size_t>(height) + 3) / 4);
    if (blocks * 8 > static_cast<size_t>(dataLen) - ETC_PKM_HEADER_SIZE) return false;

    _data = static_cast<unsigned char*>(std::malloc(total));
    if (!_data) return false;
    _dataLen = static_cast<ssize_t>(total);
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGB888;
    return etc1_decode_image(data + ETC_PKM_HEADER_SIZE, _data, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 3, width * 3) == 0;
}

// ---------------------------------------------------------------------------
// DDS (S3TC) and KTX (ATC)

bool Image::initWithBlockLevels(const unsigned char* payload, size_t payloadLen, uint32_t width,
                                uint32_t height, uint32_t count, size_t levelGap, size_t blockBytes,
                                bool hardware, PixelFormat compressedFormat,
                                void (*decode)(const uint8_t*, uint8_t*, int, int, int, size_t), int flag) {
    // Shared by DDS and KTX, which differ in the gap between levels, the bytes per 4 x 4 block and
    // the software decoder. Levels are planned and checked first, then either kept compressed or
    // decoded to RGBA8888, depending on `hardware`.
    if (!validSide(width) || !validSide(height)) return false;
    if (count < 1 || count > static_cast<uint32_t>(MIPMAP_MAX)) return false;

    std::vector<PlannedLevel> plan;
    size_t encodedOffset = 0;
    size_t decodedTotal = 0;
    uint32_t w = width;
    uint32_t h = height;
    // Stops early once both sides have shifted down to 0, even if the file claims more levels: 8 x
    // 4 gives 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so a count of 10 yields four. A side that reaches 0
    // first is treated as 1.
    for (uint32_t i = 0; i < count && (w != 0 || h != 0); ++i) {
        const size_t lw = std::max<uint32_t>(w, 1);
        const size_t lh = std::max<uint32_t>(h, 1);
        const size_t encodedSize = ((lw + 3) / 4) * ((lh + 3) / 4) * blockBytes;
        // The gap added after the previous level can move the offset past the end, so that is
        // tested before the subtraction, which would otherwise wrap.
        if (encodedOffset > payloadLen || payloadLen - encodedOffset < encodedSize) return false;
        plan.push_back({encodedOffset, encodedSize, static_cast<int>(lw), static_cast<int>(lh)});
        decodedTotal += lw * lh * 4;
        // With 8-byte blocks, an 8 x 8 level takes 32 bytes. The next one starts at 32 in a DDS
        // file and at 36 in a KTX file, where a 4-byte size lies between them.
        encodedOffset += encodedSize + levelGap;
        w >>= 1;
        h >>= 1;
    }

    if (hardware) {
        if (payloadLen > MAX_IMAGE_BYTES) return false;
        _data = static_cast<unsigned char*>(std::malloc(payloadLen));
        if (!_data) return false;
        std::memcpy(_data, payload, payloadLen);
        _dataLen = static_cast<ssize_t>(payloadLen);
        for (size_t i = 0; i < plan.size(); ++i) {
            // Addresses into the copied payload, gaps included, so level offsets stay the same as
            // in the file.
            _mipmaps[i].address = _data + plan[i].offset;
            _mipmaps[i].len = static_cast<int>(plan[i].len);
        }
        _renderFormat = compressedFormat;
    } else {
        if (decodedTotal > MAX_IMAGE_BYTES) return false;
        // All decoded levels share one malloc block, unlike the software path for PVR, so _unpack
        // stays false. An 8 x 8 level fills 256 bytes and the 4 x 4 level follows at offset 256.
        _data = static_cast<unsigned char*>(std::malloc(decodedTotal));
        if (!_data) return false;
        _dataLen = static_cast<ssize_t>(decodedTotal);
        size_t decodedOffset = 0;
        for (size_t i = 0; i < plan.size(); ++i) {
            const size_t size = static_cast<size_t>(plan[i].width) * plan[i].height * 4;
            // The last argument is the number of input bytes left from the start of this level,
            // not the size of the level.
            decode(payload + plan[i].offset, _data + decodedOffset, plan[i].width, plan[i].height, flag,
                   payloadLen - plan[i].offset);
            _mipmaps[i].address = _data + decodedOffset;
            _mipmaps[i].len = static_cast<int>(size);
            decodedOffset += size;
        }
        _renderFormat = PixelFormat::RGBA8888;
    }
    _numberOfMipmaps = static_cast<int>(plan.size());
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    return true;
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    constexpr size_t kHeaderSize = 128;
    if (dataLen < static_cast<ssize_t>(kHeaderSize)) return false;

    size_t blockBytes;
    int flag;
    PixelFormat format;
    // The four characters at offset 84 select block size, decoder variant and texture format
    // together; any other code fails.
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        blockBytes = 8, flag = DXT1, format = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        blockBytes = 16, flag = DXT3, format = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        blockBytes = 16, flag = DXT5, format = PixelFormat::S3TC_DXT5;
    } else {
        return false;
    }
    const uint32_t mipmapCount = readLE32(data + 28);
    // The header stores height before width, so the offsets look swapped here. A level count of 0
    // is taken as a single level.
    return initWithBlockLevels(data + kHeaderSize, static_cast<size_t>(dataLen) - kHeaderSize,
                               readLE32(data + 16), readLE32(data + 12), mipmapCount ? mipmapCount : 1, 0,
                               blockBytes, Configuration::getInstance()->supportsS3TC(), format, s3tc_decode,
                               flag);
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    constexpr size_t kHeaderSize = 64;
    if (dataLen < static_cast<ssize_t>(kHeaderSize)) return false;

    size_t blockBytes;
    int flag;
    PixelFormat format;
    // The internal format decides everything the shared loader needs; a KTX file holding anything
    // else is refused. Fields are read as little-endian only.
    switch (readLE32(data + 28)) {
    case 0x8C92:
        blockBytes = 8, flag = ATC_RGB, format = PixelFormat::ATC_RGB;
        break;
    case 0x8C93:
        blockBytes = 16, flag = ATC_EXPLICIT_ALPHA, format = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case 0x87EE:
        blockBytes = 16, flag = ATC_INTERPOLATED_ALPHA, format = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    default:
        return false;
    }
    // The key-value data, then each level behind its 4-byte image size.
    const size_t firstLevel = kHeaderSize + static_cast<size_t>(readLE32(data + 60)) + 4;
    // Without key-value data the first level starts at 64 + 0 + 4 = 68, and with 32 bytes of it at
    // 100. The stored level sizes are skipped, not read; the loader computes them from the image
    // size. A level count of 0 fails there.
    if (firstLevel > static_cast<size_t>(dataLen)) return false;
    return initWithBlockLevels(data + firstLevel, static_cast<size_t>(dataLen) - firstLevel,
                               readLE32(data + 36), readLE32(data + 40), readLE32(data + 56), 4, blockBytes,
                               Configuration::getInstance()->supportsATITC(), format, atitc_decode, flag);
}

// ---------------------------------------------------------------------------
// TGA

bool Image::initWithTGAData(tImageTGA* tga) {
    PixelFormat format = PixelFormat::NONE;
    // Types 2 and 10 take their format from the pixel depth, and type 3 is accepted only with 8
    // bits. Every other combination leaves NONE and fails.
    if (tga->type == 2 || tga->type == 10) {
        if (tga->pixelDepth == 16)
            format = PixelFormat::RGB5A1;
        else if (tga->pixelDepth == 24)
            format = PixelFormat::RGB888;
        else if (tga->pixelDepth == 32)
            format = PixelFormat::RGBA8888;
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    if (format == PixelFormat::NONE) {
        // The pixels are disposed of on failure as well, so the caller never has to free imageData
        // after this method.
        std::free(tga->imageData);
        tga->imageData = nullptr;
        return false;
    }
    _width = tga->width;
    _height = tga->height;
    // Takes over the reader's buffer without copying. Clearing the old pointer leaves one owner,
    // and releaseData later frees the block.
    _data = tga->imageData;
    tga->imageData = nullptr;
    // Depth is in bits: 10 x 10 pixels at 16 bits take 200 bytes.
    _dataLen = static_cast<ssize_t>(static_cast<size_t>(_width) * _height * (tga->pixelDepth / 8));
    _renderFormat = format;
    // Set only on success, since detection reported UNKNOWN for this data; a failed attempt keeps
    // that value.
    _fileType = Format::TGA;
    return true;
}

} // namespace engine
