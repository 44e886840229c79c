#pragma once

#include "engine/foundation/Ref.h"
#include "engine/platform/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace engine {

struct tImageTGA;

// A decoded image: either one bitmap in a texture pixel format, or the
// levels of a (compressed) texture, largest first.
//
// Every image file is outside input: sizes are checked before anything is
// allocated and every read is bounded by the bytes given. A failed
// initialisation returns false and leaves no pixels behind.
class Image : public Ref {
public:
    // Detected file type. The numbers are stored by callers: keep them stable.
    enum class Format : int32_t {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    typedef ::engine::MipmapInfo MipmapInfo;

    // Most levels an image holds.
    static constexpr int MIPMAP_MAX = 16;
    // Largest width or height accepted from any file.
    static constexpr int MAX_IMAGE_SIDE = 16384;
    // Largest pixel buffer an image allocates, over all its levels.
    static constexpr size_t MAX_IMAGE_BYTES = size_t(256) * 1024 * 1024;

    Image();
    ~Image() override;

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Resolves `path` through the file utilities, reads and decodes it.
    bool initWithImageFile(const std::string& path);
    // The same for a path that is already a full path (no look-up); used off
    // the main thread.
    bool initWithImageFileOnWorker(const std::string& fullPath);
    // Decodes bytes in memory (PNG, JPEG, TIFF, WebP, PVR, PKM, DDS, KTX, TGA),
    // unwrapping an "ENZ" or gzip container first. Nothing of `data` is kept.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Copies width x height RGBA8888 pixels; `dataLen` must cover them.
    // The bits per component are not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    // Keeps `count` rows from row `top` (0 the first) of an uncompressed
    // single-level RGBA8888 image, moved to the front of its pixels: the
    // image becomes that band. False, with nothing changed, for rows outside
    // the image or another kind of image.
    bool keepRows(int top, int count);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    std::string getFilePath() const { return _filePath; }

    // Facts of the render format. Formats without an entry in the texture's
    // information map answer from their block layout (ETC, S3TC, ATC), or
    // 0 bits, no alpha and not compressed (NONE, AUTO).
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Whether version-2 PVR files carry premultiplied colours (they cannot say so themselves).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    // The file type of the first bytes of a file.
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

protected:
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(tImageTGA* tgaData);

    // The format a compressed format becomes when the GPU cannot take it.
    static PixelFormat getDevicePixelFormat(PixelFormat format);

    // Frees every buffer held and goes back to "no pixels".
    void releaseData();

    // Lays out the levels of a PVR payload (`dataLength` of its `payloadLen`
    // bytes hold levels; `count` < 0 walks until they are used up), decoding
    // them in software when the GPU cannot take `fileFormat`, and takes them
    // as the image's data.
    bool commitPVRLevels(const unsigned char* payload, size_t payloadLen, size_t dataLength,
                         PixelFormat fileFormat, PixelFormat renderFormat, int width, int height, int count);
    // The same for the 4 x 4 block levels of DDS and KTX files; `levelGap`
    // bytes separate the levels.
    bool initWithBlockLevels(const unsigned char* payload, size_t payloadLen, uint32_t width, uint32_t height,
                             uint32_t count, size_t levelGap, size_t blockBytes, bool hardware,
                             PixelFormat compressedFormat,
                             void (*decode)(const uint8_t*, uint8_t*, int, int, int, size_t), int flag);

    // RGBA8888 premultiplication of _data (PNG only).
    void premultiplyAlpha();

    unsigned char* _data;
    ssize_t _dataLen;
    int _width;
    int _height;
    bool _unpack;
    Format _fileType;
    PixelFormat _renderFormat;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps;
    bool _hasPremultipliedAlpha;
    std::string _filePath;

    static bool PNG_PREMULTIPLIED_ALPHA_ENABLED;
    static bool _PVRHaveAlphaPremultiplied;
};

} // namespace engine
