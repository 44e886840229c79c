/*
 * Makes and updates GL textures from raw pixels, images or rendered text. The image and text paths
 * convert pixels on the CPU when a format asks for it, then go through initWithData to
 * initWithMipmaps, where the GL texture is created and filled and the object's size and format are
 * recorded. Images with several levels go to initWithMipmaps directly. The object owns its GL name
 * and its nine-patch data and holds references to its program and alpha texture. The calls that
 * touch GL need a current context.
 */
#include "engine/renderer/Texture2D.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/FontDefinition.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/linux/TextRendererLinux.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace engine {

namespace {

using PF = Texture2D::PixelFormat;

// The format images with alpha are converted to; AUTO keeps theirs.
PF s_defaultAlphaPixelFormat = PF::AUTO;

// --- software pixel converters ---------------------------------------------
// Each reads `pixels` pixels from `in` and writes them to `out`, which holds
// pixels x the target's bytes per pixel.

inline unsigned char grey(unsigned r, unsigned g, unsigned b) {
    // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (299 * 255 + 500) /
    // 1000 = 76, and white gives 255, so the result fits a byte.
    return static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Copies the word in the machine's byte order, which is how GL reads packed 16-bit pixels. memcpy
// puts no alignment demand on the output pointer.
inline void put16(unsigned char* out, unsigned value) {
    const uint16_t word = static_cast<uint16_t>(value);
    std::memcpy(out, &word, sizeof word);
}

// Keeps the top bits of each channel: 255, 128, 0 becomes 31 << 11 | 32 << 5 | 0 = 0xFC00.
inline unsigned pack565(unsigned r, unsigned g, unsigned b) {
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}
// Four bits a channel with red on top: 255, 128, 0, 255 becomes 0xF80F.
inline unsigned pack4444(unsigned r, unsigned g, unsigned b, unsigned a) {
    return ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4);
}
// Alpha shrinks to its top bit, so 128 and above become opaque and 127 and below transparent.
inline unsigned pack5551(unsigned r, unsigned g, unsigned b, unsigned a) {
    return ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7);
}

// Writes one pixel given as R, G, B, A in the target format.
void writePixel(PF target, unsigned r, unsigned g, unsigned b, unsigned a, unsigned char* out) {
    switch (target) {
    case PF::RGBA8888:
        out[0] = static_cast<unsigned char>(r), out[1] = static_cast<unsigned char>(g);
        out[2] = static_cast<unsigned char>(b), out[3] = static_cast<unsigned char>(a);
        break;
    case PF::RGB888:
        out[0] = static_cast<unsigned char>(r), out[1] = static_cast<unsigned char>(g);
        out[2] = static_cast<unsigned char>(b);
        break;
    case PF::RGB565:
        put16(out, pack565(r, g, b));
        break;
    case PF::A8:
        out[0] = static_cast<unsigned char>(a);
        break;
    case PF::I8:
        out[0] = grey(r, g, b);
        break;
    case PF::AI88:
        out[0] = grey(r, g, b), out[1] = static_cast<unsigned char>(a);
        break;
    case PF::RGBA4444:
        put16(out, pack4444(r, g, b, a));
        break;
    case PF::RGB5A1:
        put16(out, pack5551(r, g, b, a));
        break;
    // Writes nothing. hasConverter refuses such targets before convertPixels is reached.
    default:
        break;
    }
}

// Bytes per pixel of the formats the converters read or write; 0 otherwise.
size_t convertBytesPerPixel(PF format) {
    switch (format) {
    case PF::RGBA8888:
        return 4;
    case PF::RGB888:
        return 3;
    case PF::RGB565:
    case PF::AI88:
    case PF::RGBA4444:
    case PF::RGB5A1:
        return 2;
    case PF::A8:
    case PF::I8:
        return 1;
    default:
        // A zero here must not reach the divisions in convertDataToFormat; its hasConverter test
        // sees to that.
        return 0;
    }
}

// Whether a converter exists from `origin` to `target` (different formats).
bool hasConverter(PF origin, PF target) {
    switch (target) {
    case PF::RGBA8888:
    case PF::RGB888:
    case PF::RGB565:
    case PF::I8:
    case PF::AI88:
    case PF::RGBA4444:
    case PF::RGB5A1:
        break;
    case PF::A8:
        // Grey has no alpha to give.
        if (origin == PF::I8) return false;
        break;
    default:
        return false;
    }
    // Sources are limited to formats with whole bytes per channel. A8 and the packed 16-bit
    // formats are never unpacked.
    return origin == PF::I8 || origin == PF::AI88 || origin == PF::RGB888 || origin == PF::RGBA8888;
}

// Widens each source pixel to R, G, B, A and lets writePixel narrow it again, so a new target
// needs one case there and not one per source. Sources without alpha count as opaque (255). The
// caller must have checked the pair with hasConverter.
void convertPixels(const unsigned char* in, size_t pixels, PF origin, PF target, unsigned char* out) {
    const size_t inStep = convertBytesPerPixel(origin);
    const size_t outStep = convertBytesPerPixel(target);
    for (size_t i = 0; i < pixels; ++i, in += inStep, out += outStep) {
        switch (origin) {
        case PF::I8:
            writePixel(target, in[0], in[0], in[0], 255, out);
            break;
        case PF::AI88:
            writePixel(target, in[0], in[0], in[0], in[1], out);
            break;
        case PF::RGB888:
            if (target == PF::A8) {
                // Without alpha of its own, the grey value becomes the alpha.
                out[0] = grey(in[0], in[1], in[2]);
            } else {
                writePixel(target, in[0], in[1], in[2], 255, out);
            }
            break;
        case PF::RGBA8888:
            writePixel(target, in[0], in[1], in[2], in[3], out);
            break;
        default:
            break;
        }
    }
}

// Texture unpack alignment for one uncompressed level: the largest of 8, 4,
// 2 and 1 that divides the bytes of a row.
GLint unpackAlignmentForRow(size_t bytesPerRow) {
    // Rows are packed without padding, so the alignment must divide the row length or GL would
    // skip bytes between rows. Three RGB888 pixels make 9 bytes and need 1; five RGB565 pixels
    // make 10 bytes and allow 2.
    if (bytesPerRow % 8 == 0) return 8;
    if (bytesPerRow % 4 == 0) return 4;
    if (bytesPerRow % 2 == 0) return 2;
    return 1;
}

float contentScaleFactor() {
    // Textures are made without a director too (tools, tests): one pixel a point.
    return hasEngineServices() ? services().contentScale : 1.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Class-wide services

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
    return ::engine::getPixelFormatInfoMap();
}

const Texture2D::PixelFormatInfo& Texture2D::pixelFormatInfoAt(const PixelFormatInfoMap& map,
                                                               PixelFormat format) {
    // Throws for a format the map lacks, unlike the creation and update paths, which look the
    // format up themselves and return false.
    auto it = map.find(format);
    if (it == map.end()) throw std::out_of_range("map::at:  key not found");
    return it->second;
}

// Affects later calls of initWithString and of initWithImage without a format. Textures already
// made keep theirs.
void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return s_defaultAlphaPixelFormat;
}

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen) {
    // With nothing to convert, the output is the input buffer itself. A caller must therefore
    // compare the two pointers before freeing, and should go by the returned format, which may
    // differ from the one it asked for.
    if (format == originFormat || format == PixelFormat::AUTO || !hasConverter(originFormat, format)) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return originFormat;
    }

    const size_t inStep = convertBytesPerPixel(originFormat);
    const size_t outStep = convertBytesPerPixel(format);
    // Bytes left over after the last whole pixel are dropped. Forty bytes of RGBA8888 are 10
    // pixels and become 20 bytes of RGB565.
    const size_t pixels = dataLen > 0 ? static_cast<size_t>(dataLen) / inStep : 0;
    // Output can be larger than input, four times from I8 to RGBA8888, so the result is held to
    // what ssize_t can express.
    const size_t maxPixels = static_cast<size_t>(std::numeric_limits<ssize_t>::max()) / outStep;
    unsigned char* converted = nullptr;
    if (pixels <= maxPixels) {
        // At least one byte, so that an empty input still gets a buffer of its own.
        converted = static_cast<unsigned char*>(std::malloc(pixels * outStep > 0 ? pixels * outStep : 1));
    }
    if (!converted) {
        // Nothing to upload: the caller's upload fails instead of reading a
        // buffer that does not exist.
        *outData = nullptr;
        *outDataLen = 0;
        // NONE marks a failed conversion and is the value callers test before uploading.
        return PixelFormat::NONE;
    }
    convertPixels(data, pixels, originFormat, format, converted);
    *outData = converted;
    *outDataLen = static_cast<ssize_t>(pixels * outStep);
    // From here the caller owns the malloc'd buffer and must release it with free.
    return format;
}

// ---------------------------------------------------------------------------
// Life cycle

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (_alphaTexture) {
        _alphaTexture->release();
        _alphaTexture = nullptr;
    }
    if (_shaderProgram) {
        _shaderProgram->release();
        _shaderProgram = nullptr;
    }
    delete _ninePatchInfo;
    _ninePatchInfo = nullptr;
    if (_name) {
        // Deleted through the state cache, which is also what binds textures here: GL may give the
        // same number to a later texture, so the cache has to hear that the old one is gone.
        GLStateCache::deleteTexture(_name);
        _name = 0;
    }
}

std::string Texture2D::getDescription() const {
    return StringUtils::format(
        "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
        static_cast<unsigned>(_name), static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh),
        static_cast<double>(_maxS), static_cast<double>(_maxT));
}

// ---------------------------------------------------------------------------
// Creation

bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
    // Invalid arguments are refused before any GL call, so a texture held from an earlier init
    // survives them.
    if (mipmapsNum <= 0 || !mipmaps) return false;
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;

    const auto& table = getPixelFormatInfoMap();
    auto entry = table.find(pixelFormat);
    if (entry == table.end()) return false;
    const PixelFormatInfo& info = entry->second;

    if (info.compressed) {
        Configuration* conf = Configuration::getInstance();
        // Passes when the GPU has at least one of the four families. A particular format that GL
        // refuses shows up later as an error after the upload.
        if (!conf->supportsPVRTC() && !conf->supportsETC() && !conf->supportsS3TC() &&
            !conf->supportsATITC()) {
            return false;
        }
    }

    // Every uncompressed level must hold all its pixels: GL reads that many
    // bytes from the level's address. (GL checks compressed sizes itself
    // against the length given.)
    {
        int width = pixelsWide;
        int height = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            const MipmapInfo& level = mipmaps[i];
            if (level.len < 0) return false;
            // A null address is allowed for uncompressed levels: GL then reserves storage without
            // reading pixels, for a later updateWithData.
            if (level.address && !info.compressed) {
                // 64-bit arithmetic keeps the product from overflowing int. A 4 x 2 level at 24
                // bits per pixel needs 4 * 2 * 24 / 8 = 24 bytes.
                const uint64_t needed = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                                        static_cast<uint64_t>(info.bpp) / 8;
                if (static_cast<uint64_t>(level.len) < needed) return false;
            }
            // Each level halves, rounding down, and never goes below 1: a width of 5 gives 5, 2,
            // 1, 1. The upload loop below must step in the same way, or the sizes checked here
            // would not be the ones GL reads.
            width = width / 2 > 1 ? width / 2 : 1;
            height = height / 2 > 1 ? height / 2 : 1;
        }
    }

    if (mipmapsNum == 1 && !info.compressed) {
        const size_t bytesPerRow = static_cast<size_t>(pixelsWide) * static_cast<size_t>(info.bpp) / 8;
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForRow(bytesPerRow));
    } else {
        // Row lengths change from level to level, and an alignment of 1 suits them all.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // A second init replaces the GL texture instead of reusing it. The old one goes once the
    // arguments have passed, but before the new upload is known to work.
    if (_name != 0) {
        GLStateCache::deleteTexture(_name);
        _name = 0;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        // No GL to give a name (no current context): nothing can be uploaded.
        return false;
    }
    _name = name;
    GLStateCache::bindTexture2D(_name);

    if (mipmapsNum == 1) {
        // A single level needs a filter without mipmaps. With a mipmap filter and no chain GL
        // treats the texture as incomplete and it samples as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // OpenGL ES 2 requires edge clamping for sizes that are not powers of two, unless an extension
    // lifts that.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Reads an error left by earlier calls, so that the check after the first upload does not take
    // it for its own.
    const GLenum pending = glGetError();
    if (pending != GL_NO_ERROR) {
        log("OpenGL error 0x%04X in %s %s %d\n", static_cast<unsigned>(pending), __FILE__, "initWithMipmaps",
            __LINE__);
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const MipmapInfo& level = mipmaps[i];
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0, level.len,
                                   level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height, 0,
                         info.format, info.type, level.address);
        }
        // One failing level fails the whole init, and the size and format below are then not
        // updated.
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
        width = width / 2 > 1 ? width / 2 : 1;
        height = height / 2 > 1 ? height / 2 : 1;
    }

    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Reset on each successful init, so callers that know better, such as initWithImage and
    // initWithString, must set it afterwards.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;
    if (GLProgramCache* cache = GLProgramCache::getInstance()) {
        // A default program for drawing the texture; setGLProgram can replace it later.
        setGLProgram(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    }
    return true;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/) {
    // The level's length is an int, so a longer buffer is refused rather than truncated by the
    // cast below.
    if (dataLen < 0 || dataLen > std::numeric_limits<int>::max()) return false;
    MipmapInfo mipmap;
    // The cast away from const is for the struct's field; the upload just reads the pixels. They
    // are copied by GL, so the caller may free them once this returns.
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, getDefaultAlphaPixelFormat());
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) return false;

    _filePath = image->getFilePath();

    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // Tested before any conversion or upload, so an oversized image costs no memory here.
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) {
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    // NONE and AUTO both mean the image's own format, which makes convertDataToFormat hand back
    // the image's buffer.
    if (format == PixelFormat::NONE || format == PixelFormat::AUTO) {
        format = renderFormat;
    }

    bool uploaded = false;
    // Images with several levels and compressed ones go up in their own format; the requested
    // format is ignored for them, since the converters handle a single uncompressed level.
    if (image->getNumberOfMipmaps() > 1) {
        uploaded = initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, imageWidth,
                                   imageHeight);
    } else if (image->isCompressed()) {
        uploaded = initWithData(image->getData(), image->getDataLen(), renderFormat, imageWidth, imageHeight,
                                Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    } else {
        unsigned char* outData = nullptr;
        ssize_t outDataLen = 0;
        const PixelFormat pixelFormat = convertDataToFormat(image->getData(), image->getDataLen(),
                                                            renderFormat, format, &outData, &outDataLen);
        if (pixelFormat != PixelFormat::NONE) {
            uploaded = initWithData(outData, outDataLen, pixelFormat, imageWidth, imageHeight,
                                    Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
        }
        // Frees the buffer only if the conversion made one. Otherwise outData is the image's own
        // data, which belongs to the image.
        if (outData && outData != image->getData()) {
            std::free(outData);
        }
    }

    // Must follow the upload, which resets the flag to false.
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return uploaded;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    if (!text || text[0] == '\0') return false;

    // The vertical code goes into the high four bits and the horizontal one into the low four.
    // Centred both ways gives 3 << 4 | 3 = 0x33, and top left gives 0x11.
    unsigned vertical = 0;
    switch (textDefinition._vertAlignment) {
    case TextVAlignment::TOP:
        vertical = 1;
        break;
    case TextVAlignment::CENTER:
        vertical = 3;
        break;
    case TextVAlignment::BOTTOM:
        vertical = 2;
        break;
    default:
        return false;
    }
    // 2 stands for right and serves any alignment that is neither left nor centre.
    unsigned horizontal = 2;
    if (textDefinition._alignment == TextHAlignment::LEFT) {
        horizontal = 1;
    } else if (textDefinition._alignment == TextHAlignment::CENTER) {
        horizontal = 3;
    }
    // Device::TextAlign's code; the device's text drawing is the renderer's
    // own Linux half, which this calls directly.
    const int align = static_cast<int>((vertical << 4) | horizontal);

    const float scale = contentScaleFactor();
    // A copy, so that scaling from points to pixels does not touch the caller's definition.
    FontDefinition definition = textDefinition;
    // Held to int's range: a size that large is then refused by the renderer.
    const double sizeInPixels = static_cast<double>(definition._fontSize) * static_cast<double>(scale);
    // The negated comparison also catches NaN, which becomes 0. In between the fraction is
    // dropped: size 13 at scale 1.5 is 19.5 and becomes 19. The upper bound matters because
    // converting a double beyond int's range is undefined.
    definition._fontSize = !(sizeInPixels > 0.0)             ? 0
                           : sizeInPixels >= 2147483647.0 ? 2147483647
                                                          : static_cast<int32_t>(sizeInPixels);
    definition._dimensions.width *= scale;
    definition._dimensions.height *= scale;
    definition._stroke._strokeSize *= scale;
    definition._shadow._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data pixels = TextRendererLinux::render(text, definition, align, width, height, premultiplied);
    if (pixels.isNull()) return false;
    // The renderer's size is checked against four bytes per pixel because the conversion below
    // reads the buffer as RGBA8888.
    if (width <= 0 || height <= 0 ||
        static_cast<uint64_t>(pixels.getSize()) <
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4) {
        return false;
    }

    unsigned char* outData = nullptr;
    ssize_t outDataLen = 0;
    const PixelFormat pixelFormat =
        convertDataToFormat(pixels.getBytes(), pixels.getSize(), PixelFormat::RGBA8888,
                            getDefaultAlphaPixelFormat(), &outData, &outDataLen);
    bool uploaded = false;
    if (pixelFormat != PixelFormat::NONE) {
        uploaded = initWithData(outData, outDataLen, pixelFormat, width, height,
                                Size(static_cast<float>(width), static_cast<float>(height)));
    }
    // pixels lives until the function returns, so when outData points into it the upload above was
    // still reading valid memory and nothing is freed here.
    if (outData && outData != pixels.getBytes()) {
        std::free(outData);
    }
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// Overwrites a rectangle of level 0. The data must already be in the texture's own format, since
// nothing is converted. Compressed formats are refused because glTexSubImage2D cannot take them.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (_name == 0) return false;
    const auto& table = getPixelFormatInfoMap();
    auto entry = table.find(_pixelFormat);
    if (entry == table.end() || entry->second.compressed) return false;
    GLStateCache::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, entry->second.format,
                    entry->second.type, data);
    return true;
}

// ---------------------------------------------------------------------------
// Parameters

void Texture2D::setTexParameters(const TexParams& texParams) {
    // glTexParameteri acts on the bound texture, so the bind comes first. A caller choosing a
    // mipmap filter needs a texture that has the levels.
    GLStateCache::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::setAliasTexParameters() {
    // Does nothing if the flag is already off, which saves the bind and the GL calls.
    if (!_antialiasEnabled) return;
    _antialiasEnabled = false;
    // Without a GL texture the flag alone is kept, and initWithMipmaps picks its filters from it
    // later.
    if (_name == 0) return;
    GLStateCache::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) return;
    _antialiasEnabled = true;
    if (_name == 0) return;
    GLStateCache::bindTexture2D(_name);
    // The minifying filter follows _hasMipmaps, as in initWithMipmaps; a magnified texture uses
    // level 0, so its filter has no mipmap form.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// ---------------------------------------------------------------------------
// ETC1 alpha, nine-patch, program

void Texture2D::setAlphaTexture(Texture2D* alphaTexture) {
    if (!alphaTexture) return;
    // Retained before the old one is released, so that passing the texture already held does not
    // destroy it. Null was turned away above, so this setter cannot remove an alpha texture.
    alphaTexture->retain();
    if (_alphaTexture) _alphaTexture->release();
    _alphaTexture = alphaTexture;
    _hasPremultipliedAlpha = true;
}

GLuint Texture2D::getAlphaTextureName() const {
    return _alphaTexture ? _alphaTexture->getName() : 0;
}

void Texture2D::addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets) {
    // Created on first use, so textures without cap insets carry just a null pointer.
    if (!_ninePatchInfo) {
        _ninePatchInfo = new NinePatchInfo();
    }
    if (!spriteFrame) {
        // Without a frame the insets apply to the texture as a whole and become the fallback for
        // frames that have none of their own.
        _ninePatchInfo->capInsetSize = capInsets;
    } else {
        _ninePatchInfo->capInsetMap[spriteFrame] = capInsets;
    }
}

const Rect& Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const {
    // Callers ask only when the information exists; without it the answer is
    // the zero rectangle rather than a read through a null pointer.
    if (!_ninePatchInfo) return Rect::ZERO;
    if (spriteFrame) {
        auto it = _ninePatchInfo->capInsetMap.find(spriteFrame);
        // The reference points into the stored data, so it must not be used after that frame's
        // entry is removed or the texture is destroyed.
        if (it != _ninePatchInfo->capInsetMap.end()) return it->second;
    }
    return _ninePatchInfo->capInsetSize;
}

void Texture2D::removeSpriteFrameCapInset(SpriteFrame* spriteFrame) {
    // A null frame is ignored, so the insets of the whole texture stay.
    if (_ninePatchInfo && spriteFrame) {
        _ninePatchInfo->capInsetMap.erase(spriteFrame);
    }
}

void Texture2D::setGLProgram(GLProgram* program) {
    // Setting the same program again changes no reference count. Null is accepted and leaves the
    // texture without a program.
    if (program == _shaderProgram) return;
    if (program) program->retain();
    if (_shaderProgram) _shaderProgram->release();
    _shaderProgram = program;
}

// ---------------------------------------------------------------------------
// Queries

Size Texture2D::getContentSize() const {
    const float scale = contentScaleFactor();
    // From pixels to points: 200 pixels at a content scale of 2 are 100 points. The scale is read
    // on each call, so the answer follows a later change of it.
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const {
    // Returns 0 for NONE, AUTO and formats missing from the table, so a caller that divides by the
    // result must check it.
    if (format == PixelFormat::NONE || format == PixelFormat::AUTO) return 0;
    const auto& table = getPixelFormatInfoMap();
    auto entry = table.find(format);
    return entry == table.end() ? 0u : static_cast<unsigned int>(entry->second.bpp);
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
    return getBitsPerPixelForFormat(_pixelFormat);
}

} // namespace engine
