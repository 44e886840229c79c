/*
 * Builds picture files and texture containers in memory and returns them as byte vectors. The
 * picture encoders pass the caller's pixels to a library, collect what it writes and turn its
 * failures into exceptions. The container builders write their header fields in file order with
 * putLE and putBE, then append the payload as given. They don't compare header values with the
 * payload, so a caller can declare sizes or level counts that disagree with the bytes. The
 * functions share no state and can be called in any order.
 */
#pragma once

// Small images made on the spot: encoded with the encoders of the very
// libraries the engine decodes with (libpng, libjpeg, libtiff, libwebp), and
// texture containers assembled byte by byte. Shared by the image tests, the
// decode benchmark and the fuzzer's seed-corpus generator, so that no binary
// file of unknown origin is ever needed.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// Takes the low `bytes` bytes of the value, least significant first, and drops the rest: 0x1908 in
// 2 bytes becomes 08 19. `bytes` must not exceed 8, since the shift would then reach the width of
// the value.
inline void putLE(Bytes& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The same bytes as putLE but most significant first: 300 in 4 bytes becomes 00 00 01 2C.
inline void putBE(Bytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// `more` must be a different vector from `out`, because inserting a vector's own range into itself
// is undefined.
inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Overwrites four bytes that already exist and never grows the vector, so `at` + 4 must not exceed
// its size. With `at` 8, bytes 8 to 11 change.
inline void patchLE32(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A deterministic pattern of `count` bytes.
inline Bytes pattern(size_t count, uint32_t seed = 1) {
    Bytes out(count);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : out) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same bytes on
        // any platform.
        x = x * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly: multiplier
        // and increment are both odd, so the lowest bit merely alternates.
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

// A smooth RGB(A) picture (gradients compress and encode like photographs).
inline Bytes gradient(int width, int height, int channels) {
    Bytes out(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &out[(static_cast<size_t>(y) * width + x) * channels];
            // Red rises from left to right, green from top to bottom, blue to at most 127 along
            // the diagonal, and alpha falls as red rises. At width 5, x = 1 gives red 255 / 4 = 63
            // and alpha 192. The max calls keep the divisor at 1 or more when a side is one pixel
            // long.
            const uint8_t values[4] = {static_cast<uint8_t>(x * 255 / std::max(width - 1, 1)),
                                       static_cast<uint8_t>(y * 255 / std::max(height - 1, 1)),
                                       static_cast<uint8_t>((x + y) * 127 / std::max(width + height - 2, 1)),
                                       static_cast<uint8_t>(255 - x * 255 / std::max(width - 1, 1))};
            // `values` has four entries, so `channels` must be at most 4; with 1 the picture is
            // the red ramp alone.
            for (int c = 0; c < channels; ++c)
                p[c] = values[c];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// PNG

struct PngSpec {
    // The defaults describe one 8-bit RGB pixel, but `rows` starts empty, so encodePng refuses the
    // spec until it holds the 3 bytes of that pixel.
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    Bytes rows;                     // packed rows as libpng takes them (16-bit samples big-endian)
    std::vector<png_color> palette; // for PNG_COLOR_TYPE_PALETTE
    Bytes transparency;             // tRNS: one alpha per palette entry
    bool interlaced = false;
};

// Counts the bits of a row and rounds up to whole bytes, as each PNG row starts on a byte
// boundary. Five palette pixels of 4 bits are 20 bits, and (20 + 7) / 8 gives 3 bytes.
inline size_t pngRowBytes(const PngSpec& spec) {
    int channels = 1;
    switch (spec.colorType) {
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    // Gray and palette images both store one sample per pixel.
    default:
        channels = 1;
        break;
    }
    return (static_cast<size_t>(spec.width) * channels * spec.bitDepth + 7) / 8;
}

inline Bytes encodePng(const PngSpec& spec) {
    // The row pointers made below reach into `rows` unchecked, so a wrong size is refused before
    // libpng can read past the end.
    if (spec.rows.size() != pngRowBytes(spec) * spec.height) throw std::invalid_argument("png rows");
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back here, where setjmp then
    // returns nonzero. Both structs are freed before the failure goes on as an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png encode");
    }
    // Output goes to `out` instead of a file: the pointer given here comes back from
    // png_get_io_ptr in the callback, which may run many times, so it appends.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    // The header, palette and transparency have to be set before png_write_info, which writes them
    // ahead of the pixels.
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()),
                     nullptr);
    png_write_info(png, info);
    // png_write_image gets the whole picture at once because Adam7 goes over the rows in several
    // passes; a single pass of row writes would not do for an interlaced image.
    std::vector<png_bytep> rows(spec.height);
    const size_t rowBytes = pngRowBytes(spec);
    for (int y = 0; y < spec.height; ++y)
        rows[y] = const_cast<png_bytep>(spec.rows.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA PNG of the given pixels.
inline Bytes encodeRgbaPng(int width, int height, const Bytes& rgba) {
    // `rgba` must hold exactly width * height * 4 bytes, 24 for a 2 x 3 picture; otherwise
    // encodePng throws std::invalid_argument.
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    spec.rows = rgba;
    return encodePng(spec);
}

// ---------------------------------------------------------------------------
// JPEG

struct JpegEncodeErrors {
    // `pub` must stay the first member: libjpeg knows only its address, and the error handler
    // casts that back to the whole struct to find `jump`.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// `components` 1 (grayscale) or 3 (RGB).
inline Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality = 90,
                        bool progressive = false) {
    jpeg_compress_struct cinfo;
    JpegEncodeErrors errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    // libjpeg's standard error_exit ends the process. The replacement must not return either, so
    // it jumps to the setjmp below.
    errors.pub.error_exit = [](j_common_ptr c) {
        longjmp(reinterpret_cast<JpegEncodeErrors*>(c->err)->jump, 1);
    };
    // A null buffer makes jpeg_mem_dest allocate and grow its own memory, which the caller
    // releases with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error("jpeg encode");
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // other parameters, so quality and progression have to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * components;
    // libjpeg advances next_scanline itself as it accepts rows. In an RGB picture 5 pixels wide,
    // row 2 starts at byte 2 * 15 = 30. The size of `pixels` is not checked, so it must cover all
    // rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // `size` is final only after jpeg_finish_compress, and destroying the compressor leaves the
    // buffer alone, so it is copied and freed here.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// ---------------------------------------------------------------------------
// TIFF

struct MemoryTiff {
    // The file that libtiff's callbacks work on: `bytes` is its contents and `pos` the offset of
    // the next read or write, which may lie past the end after a seek.
    Bytes bytes;
    size_t pos = 0;
};

// RGBA (channels 4, unassociated alpha) or RGB (channels 3) pixels, one strip
// per `rowsPerStrip` rows, in little-endian ("II") or big-endian ("MM") order.
inline Bytes encodeTiff(int width, int height, int channels, const Bytes& pixels, bool bigEndian,
                        int rowsPerStrip = 4) {
    MemoryTiff stream;
    // The mode's second letter sets the byte order, "b" big-endian and "l" little-endian. `stream`
    // reaches each callback as its handle and must outlive `tif`.
    TIFF* tif = TIFFClientOpen(
        "memory", bigEndian ? "wb" : "wl", &stream,
        [](thandle_t h, void* buf, tmsize_t size) -> tmsize_t {
            auto* s = static_cast<MemoryTiff*>(h);
            // The inner min keeps the subtraction from wrapping when `pos` is past the end. Of 100
            // bytes, a read of 20 at 90 gives 10, and a read at 120 gives 0.
            const size_t n = std::min<size_t>(static_cast<size_t>(size),
                                              s->bytes.size() - std::min(s->pos, s->bytes.size()));
            if (n) std::memcpy(buf, s->bytes.data() + s->pos, n);
            s->pos += n;
            return static_cast<tmsize_t>(n);
        },
        [](thandle_t h, void* buf, tmsize_t size) -> tmsize_t {
            auto* s = static_cast<MemoryTiff*>(h);
            // A write past the end grows the file, and resize fills any gap with zeros: 4 bytes
            // written at 14 into a 10-byte file make it 18 long, with bytes 10 to 13 zero.
            if (s->pos + size > s->bytes.size()) s->bytes.resize(s->pos + size);
            std::memcpy(s->bytes.data() + s->pos, buf, static_cast<size_t>(size));
            s->pos += static_cast<size_t>(size);
            return size;
        },
        [](thandle_t h, toff_t off, int whence) -> toff_t {
            auto* s = static_cast<MemoryTiff*>(h);
            // The offset type is unsigned, so a backward step arrives as a huge number. Adding it
            // wraps around to the intended place: -8 from the end of 100 bytes gives 92.
            if (whence == SEEK_SET)
                s->pos = static_cast<size_t>(off);
            else if (whence == SEEK_CUR)
                s->pos += static_cast<size_t>(static_cast<int64_t>(off));
            else
                s->pos = s->bytes.size() + static_cast<size_t>(static_cast<int64_t>(off));
            return s->pos;
        },
        [](thandle_t) { return 0; },
        [](thandle_t h) -> toff_t { return static_cast<MemoryTiff*>(h)->bytes.size(); },
        [](thandle_t, void**, toff_t*) { return 0; }, [](thandle_t, void*, toff_t) {});
    if (!tif) throw std::runtime_error("tiff open");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // The last strip holds what is left: 10 rows at 4 per strip make strips of 4, 4 and 2 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // RGB needs only three samples, so the fourth must be declared: here as alpha that has not
    // been multiplied into the colours.
    if (channels == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        if (TIFFWriteScanline(tif, const_cast<uint8_t*>(pixels.data() + y * rowBytes), y, 0) < 0) {
            TIFFClose(tif);
            throw std::runtime_error("tiff write");
        }
    }
    // Closing writes out the pending strip data and the directory of tags, so `stream.bytes` is a
    // complete file only after this call.
    TIFFClose(tif);
    return stream.bytes;
}

// ---------------------------------------------------------------------------
// WebP (lossless, so that decoded pixels can be compared exactly)

inline Bytes encodeWebp(int width, int height, const Bytes& pixels, bool alpha) {
    // `pixels` is tightly packed, 4 bytes a pixel with alpha and 3 without, and the row stride
    // follows from that. The encoder allocates `output`, which WebPFree must release, and returns
    // size 0 on failure.
    uint8_t* output = nullptr;
    const size_t size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &output)
                              : WebPEncodeLosslessRGB(pixels.data(), width, height, width * 3, &output);
    if (!size) throw std::runtime_error("webp encode");
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// Lossy, the usual form of large pictures.
inline Bytes encodeLossyWebp(int width, int height, const Bytes& rgb, float quality = 80) {
    // `rgb` has no alpha and no row padding; `quality` runs from 0 to 100.
    uint8_t* output = nullptr;
    const size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, quality, &output);
    if (!size) throw std::runtime_error("webp encode");
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// ---------------------------------------------------------------------------
// Compressed wrappers

inline Bytes gzip(const Bytes& in) {
    z_stream zs{};
    // 15 is the largest window size, and adding 16 makes zlib write a gzip header and trailer
    // instead of its own.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip");
    // The buffer is sized for the worst case because deflate is called only once, with Z_FINISH;
    // it has to reach Z_STREAM_END in that call.
    Bytes out(deflateBound(&zs, static_cast<uLong>(in.size())) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    // The stream is released before `rc` is tested, so the throw below does not leak it.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("gzip");
    return out;
}

// The engine's "ENZ!" container: magic, compression type 0, version 2,
// reserved word, big-endian length, then a zlib stream.
inline Bytes enz(const Bytes& in) {
    // `length` is the buffer's capacity going into compress and the packed size coming out, hence
    // the resize after it.
    uLongf length = compressBound(static_cast<uLong>(in.size()));
    Bytes packed(length);
    if (compress(packed.data(), &length, in.data(), static_cast<uLong>(in.size())) != Z_OK)
        throw std::runtime_error("enz");
    packed.resize(length);
    Bytes out = {'E', 'N', 'Z', '!'};
    putBE(out, 0, 2);
    putBE(out, 2, 2);
    putBE(out, 0, 4);
    // This is the size before compression, not that of the zlib stream. It ends a 16-byte header.
    putBE(out, in.size(), 4);
    append(out, packed);
    return out;
}

// ---------------------------------------------------------------------------
// Texture containers

// PVR version 2: 52-byte header, then the payload. `dataLength` is the
// header's data-length field (normally the payload size).
inline Bytes pvr2(uint32_t width, uint32_t height, uint32_t formatCode, uint32_t dataLength,
                  const Bytes& payload) {
    // Height comes before width in the header. Seven words and four masks take 44 bytes, so the
    // magic sits at offset 44, near the end of the header rather than at the start.
    Bytes out;
    putLE(out, 52, 4);
    putLE(out, height, 4);
    putLE(out, width, 4);
    putLE(out, 0, 4);          // mipmap count (not read)
    putLE(out, formatCode, 4); // flags: low byte is the format
    putLE(out, dataLength, 4);
    putLE(out, 32, 4); // bits per pixel (not read)
    for (int i = 0; i < 4; ++i)
        putLE(out, 0, 4); // channel masks
    out.insert(out.end(), {'P', 'V', 'R', '!'});
    putLE(out, 1, 4); // surfaces
    append(out, payload);
    return out;
}

// Declares the payload's true size; the overload above is for a data length that differs from it.
inline Bytes pvr2(uint32_t width, uint32_t height, uint32_t formatCode, const Bytes& payload) {
    return pvr2(width, height, formatCode, static_cast<uint32_t>(payload.size()), payload);
}

// PVR version 3: 52-byte header, metadata, payload.
inline Bytes pvr3(uint64_t pixelFormat, uint32_t width, uint32_t height, uint32_t mipmaps,
                  const Bytes& payload, uint32_t flags = 0, const Bytes& metadata = {}) {
    Bytes out = {'P', 'V', 'R', 3};
    putLE(out, flags, 4);
    putLE(out, pixelFormat, 8);
    putLE(out, 0, 4); // colour space
    putLE(out, 0, 4); // channel type
    putLE(out, height, 4);
    putLE(out, width, 4);
    putLE(out, 1, 4); // depth
    putLE(out, 1, 4); // surfaces
    putLE(out, 1, 4); // faces
    putLE(out, mipmaps, 4);
    // The payload begins after the metadata, at 52 plus this size: 15 bytes of metadata put it at
    // offset 67.
    putLE(out, static_cast<uint32_t>(metadata.size()), 4);
    append(out, metadata);
    append(out, payload);
    return out;
}

// PKM header (big-endian fields) and the ETC1 blocks.
inline Bytes pkm(uint16_t width, uint16_t height, const Bytes& blocks, int encodedWidth = -1,
                 int encodedHeight = -1, const char* version = "10", uint16_t format = 0) {
    // `version` must have at least two characters, as both are read without a check.
    Bytes out = {'P', 'K', 'M', ' ', static_cast<uint8_t>(version[0]), static_cast<uint8_t>(version[1])};
    putBE(out, format, 2);
    // ETC1 stores whole 4 x 4 blocks, so the encoded size is rounded up to a multiple of 4: 5
    // becomes 8 and 8 stays 8. Only a negative argument asks for this; 0 is written as it is.
    putBE(out, encodedWidth < 0 ? (width + 3u) & ~3u : static_cast<unsigned>(encodedWidth), 2);
    putBE(out, encodedHeight < 0 ? (height + 3u) & ~3u : static_cast<unsigned>(encodedHeight), 2);
    putBE(out, width, 2);
    putBE(out, height, 2);
    append(out, blocks);
    return out;
}

// DDS: 128-byte header with a four-character code, then the payload.
inline Bytes dds(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC,
                 const Bytes& payload) {
    Bytes out = {'D', 'D', 'S', ' '};
    putLE(out, 124, 4);    // header size
    putLE(out, 0x1007, 4); // flags
    putLE(out, height, 4);
    putLE(out, width, 4);
    putLE(out, 0, 4); // linear size
    putLE(out, 0, 4); // depth
    putLE(out, mipmaps, 4);
    // The fields so far end at offset 32, so this adds 44 zero bytes and puts the pixel format at
    // 76.
    out.resize(76, 0); // reserved
    putLE(out, 32, 4); // pixel-format size
    putLE(out, 4, 4);  // pixel-format flags: four-character code
    // Exactly four characters are copied, to offsets 84 to 87, so `fourCC` must have that many; a
    // terminating null is not needed.
    out.insert(out.end(), fourCC, fourCC + 4);
    out.resize(128, 0);
    append(out, payload);
    return out;
}

// KTX: 64-byte header, key-value bytes, then each level behind its 4-byte size.
inline Bytes ktx(uint32_t width, uint32_t height, uint32_t internalFormat, const std::vector<Bytes>& levels,
                 uint32_t keyValueLength = 0, int mipmapCountOverride = -1) {
    Bytes out = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    // Written low byte first, this is 01 02 03 04 in the file, which tells a reader that the
    // header's words are little-endian.
    putLE(out, 0x04030201, 4); // endianness
    putLE(out, 0, 4);          // GL type (compressed)
    putLE(out, 1, 4);          // type size
    putLE(out, 0, 4);          // GL format
    putLE(out, internalFormat, 4);
    putLE(out, 0x1908, 4); // base internal format
    putLE(out, width, 4);
    putLE(out, height, 4);
    putLE(out, 0, 4); // depth
    putLE(out, 0, 4); // array elements
    putLE(out, 1, 4); // faces
    // A negative override means the real number of levels; another value is written even if it
    // disagrees with the levels that follow.
    putLE(out, mipmapCountOverride < 0 ? static_cast<uint32_t>(levels.size()) : mipmapCountOverride, 4);
    putLE(out, keyValueLength, 4);
    // Filler of the declared length, not real key-value pairs. The first level's size field
    // follows directly, at 64 + keyValueLength.
    out.resize(out.size() + keyValueLength, 0x5A);
    for (const auto& level : levels) {
        putLE(out, static_cast<uint32_t>(level.size()), 4);
        append(out, level);
    }
    return out;
}

// The defaults describe one 24-bit pixel, so tga then expects 3 pixel bytes. It does not check the
// pixel bytes against these fields.
struct TgaSpec {
    uint8_t type = 2;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    Bytes imageId;
    uint8_t colorMapType = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntryBits = 0;
};

// TGA header, image-ID field, colour map (zero entries) and the given pixel bytes.
inline Bytes tga(const TgaSpec& spec, const Bytes& pixels) {
    Bytes out;
    // The length has one byte in the header, so an image ID must stay within 255 bytes for the
    // fields after it to be found.
    out.push_back(static_cast<uint8_t>(spec.imageId.size()));
    out.push_back(spec.colorMapType);
    out.push_back(spec.type);
    putLE(out, 0, 2); // first colour-map entry
    putLE(out, spec.colorMapLength, 2);
    out.push_back(spec.colorMapEntryBits);
    putLE(out, 0, 2); // x origin
    putLE(out, 0, 2); // y origin
    putLE(out, spec.width, 2);
    putLE(out, spec.height, 2);
    out.push_back(spec.depth);
    out.push_back(spec.descriptor);
    append(out, spec.imageId);
    // Entries take whole bytes, filled with 0xEE: 15 bits round up to 2 bytes, so 256 entries add
    // 512. With colorMapType 0 no map bytes are added, though the header still carries the map
    // length and entry size.
    if (spec.colorMapType)
        out.resize(out.size() + spec.colorMapLength * ((spec.colorMapEntryBits + 7) / 8), 0xEE);
    append(out, pixels);
    return out;
}

// ---------------------------------------------------------------------------
// ETC1 blocks

// An individual-mode block: two 4-bit base colours, table codewords, flip
// bit, and the 32-bit index word (MSBs in the high half, pixel x*4+y).
inline Bytes etc1IndividualBlock(const uint8_t base1[3], const uint8_t base2[3], int table1, int table2,
                                 bool flip, uint32_t indices) {
    Bytes out;
    // The first colour goes in the high four bits and the second in the low four: 10 and 3 give
    // 0xA3. Values run from 0 to 15.
    for (int c = 0; c < 3; ++c)
        out.push_back(static_cast<uint8_t>((base1[c] << 4) | (base2[c] & 0xF)));
    // Bit 1 stays clear, which marks individual mode. Tables 3 and 5 with flip give 96 + 20 + 1 =
    // 0x75. Table numbers must be 0 to 7, or table2 would spill into the bits of table1.
    out.push_back(static_cast<uint8_t>((table1 << 5) | (table2 << 2) | (flip ? 1 : 0)));
    putBE(out, indices, 4);
    return out;
}

// A differential-mode block: 5-bit base colour and signed 3-bit deltas.
inline Bytes etc1DifferentialBlock(const uint8_t base5[3], const int delta[3], int table1, int table2,
                                   bool flip, uint32_t indices) {
    Bytes out;
    // The mask keeps the delta's three two's-complement bits, so it must lie between -4 and 3:
    // base 16 with delta -1 gives 128 + 7 = 0x87.
    for (int c = 0; c < 3; ++c)
        out.push_back(static_cast<uint8_t>((base5[c] << 3) | (delta[c] & 7)));
    // The 2 sets the bit that marks differential mode; tables 3 and 5 with flip give 0x77 here,
    // against 0x75 in an individual block.
    out.push_back(static_cast<uint8_t>((table1 << 5) | (table2 << 2) | 2 | (flip ? 1 : 0)));
    putBE(out, indices, 4);
    return out;
}

} // namespace fixtures
