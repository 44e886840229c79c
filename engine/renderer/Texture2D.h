#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/math/Geometry.h"
#include "engine/platform/PixelFormat.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace engine {

class GLProgram;
class Image;
class SpriteFrame;
class Texture2D;
struct FontDefinition;

// Everything drawn with a blend function.
class BlendProtocol {
public:
    virtual ~BlendProtocol() {}
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual BlendFunc getBlendFunc() const = 0;
};

// Everything drawn with one texture.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

// Nine-slice cap insets recorded on a texture: one rectangle for the whole
// texture and one per sprite frame cut from it (frames are not retained).
class NinePatchInfo {
public:
    Rect capInsetSize;
    std::unordered_map<SpriteFrame*, Rect> capInsetMap;
};

// One GL ES 2 texture object and what the renderer needs to know about it:
// pixel format, size in pixels and points, premultiplied alpha, its default
// program and, for ETC1 textures, a second texture holding the alpha channel.
//
// Main thread only (GL context), except the read-only pixel-format table,
// which the image decoders read from any thread.
class Texture2D : public Ref {
public:
    // The pixel formats and their table live with the image code, below the
    // renderer; these names keep them reachable as the texture's own.
    using PixelFormat = ::engine::PixelFormat;
    using PixelFormatInfo = ::engine::PixelFormatInfo;
    using PixelFormatInfoMap = ::engine::PixelFormatInfoMap;
    using MipmapInfo = ::engine::MipmapInfo;

    // Filtering and wrapping, in the order GL parameters are set.
    struct TexParams {
        GLenum minFilter;
        GLenum magFilter;
        GLenum wrapS;
        GLenum wrapT;
    };

    // The information of every format GL can take directly: the uncompressed
    // formats and PVRTC. ETC, S3TC and ATC have no entry (they are decoded in
    // software before upload). Built once and never changed.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // The entry of `format` in `map`; a format without an entry throws
    // std::out_of_range. Code that may meet such formats looks them up with
    // map.find instead.
    static const PixelFormatInfo& pixelFormatInfoAt(const PixelFormatInfoMap& map, PixelFormat format);

    // The format that images with alpha are converted to before upload
    // (AUTO: keep the image's own format). Main thread.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Converts `dataLen` bytes of `originFormat` pixels to `format`. Returns the
    // format of *outData: either `data` itself (no conversion: same format,
    // AUTO, or a pair without a converter) with the length unchanged, or a new
    // malloc'ed buffer in `format` that the caller frees with free(). When that
    // buffer cannot be allocated the result is NONE, *outData null and
    // *outDataLen 0.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);

    Texture2D();
    ~Texture2D() override;

    virtual std::string getDescription() const;

    // --- creation; each replaces any GL texture held before -----------------
    // Uploads `mipmapsNum` levels in `pixelFormat` (no conversion), level 0 of
    // pixelsWide x pixelsHigh, each next level halved. False before any GL
    // call for bad arguments (no levels, a size below 1, a format without a
    // table entry, a compressed format the device cannot take, a level with
    // fewer bytes than its size needs); false after a GL error in an upload.
    // A level address of null allocates the level without pixels.
    bool initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // One level; the content size argument is not used (the content size is
    // the pixel size).
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // A decoded image in the default alpha pixel format.
    bool initWithImage(Image* image);
    // A decoded image converted to `format` (NONE or AUTO: the image's own
    // format; mipmapped and compressed images always keep theirs). False for
    // no image, an image above the maximum texture size, or a failed upload.
    bool initWithImage(Image* image, PixelFormat format);
    // Text rendered by the platform's text renderer.
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Replaces a rectangle of level 0 with pixels in the texture's own format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // --- parameters ----------------------------------------------------------
    void setTexParameters(const TexParams& texParams);
    // Nearest filtering.
    void setAliasTexParameters();
    // Linear filtering.
    void setAntiAliasTexParameters();

    // --- ETC1 alpha ----------------------------------------------------------
    // Retains the texture holding the alpha channel and marks this texture
    // premultiplied; null does nothing.
    void setAlphaTexture(Texture2D* alphaTexture);
    Texture2D* getAlphaTexture() const { return _alphaTexture; }
    // GL name of the alpha texture, 0 without one.
    GLuint getAlphaTextureName() const;

    // --- nine-patch ------------------------------------------------------------
    // A null frame sets the whole texture's cap insets.
    void addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets);
    bool isContain9PatchInfo() const { return _ninePatchInfo != nullptr; }
    // Only with nine-patch information: the frame's own insets, else the
    // whole texture's.
    const Rect& getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;
    // Drops a frame's own entry; a frame does this as it dies, so that a new
    // frame later made at the same address does not inherit its insets.
    void removeSpriteFrameCapInset(SpriteFrame* spriteFrame);

    // --- queries ---------------------------------------------------------------
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    GLfloat getMaxS() const { return _maxS; }
    GLfloat getMaxT() const { return _maxT; }
    void setMaxS(GLfloat maxS) { _maxS = maxS; }
    void setMaxT(GLfloat maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntialiasEnabled() const { return _antialiasEnabled; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // In points: pixels divided by the director's content scale factor.
    Size getContentSize() const;
    // Bits per pixel of the texture's format; 0 for AUTO, NONE and formats
    // without a table entry.
    unsigned int getBitsPerPixelForFormat() const;
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const;
    // File path of the image the texture was made from.
    const std::string& getPath() const { return _filePath; }

    GLProgram* getGLProgram() const { return _shaderProgram; }
    // Retains the new program and releases the old one.
    void setGLProgram(GLProgram* program);

protected:
    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    GLfloat _maxS = 0.0f;
    GLfloat _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
    NinePatchInfo* _ninePatchInfo = nullptr;
    std::string _filePath;
    Texture2D* _alphaTexture = nullptr;
};

} // namespace engine
