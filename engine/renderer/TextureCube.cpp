/*
 * Builds a GL cube map from six image files and sets its sampling parameters. Creation runs in
 * stages: decode the six faces, check their sizes, make a GL name, upload face by face, and store
 * the name in the object only when everything succeeded. The decoded images belong to init, which
 * releases them on every way out. Binding goes through GLStateCache on unit 0, and both init and
 * setTexParameters leave that unit's cube-map binding empty.
 */
#include "engine/renderer/TextureCube.h"

#include "engine/platform/CubeFaceImage.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLStateCache.h"

#include <new>

namespace engine {

namespace {

constexpr int kFaceCount = 6;

// Skips empty slots, so it can be called when only some faces have been loaded. The array comes by
// reference so that its entries can be set to null.
void releaseImages(Image* (&images)[kFaceCount]) {
    for (Image*& image : images) {
        if (image) image->release();
        image = nullptr;
    }
}

} // namespace

TextureCube* TextureCube::create(const std::string& positiveX, const std::string& negativeX,
                                 const std::string& positiveY, const std::string& negativeY,
                                 const std::string& positiveZ, const std::string& negativeZ) {
    auto* texture = new (std::nothrow) TextureCube();
    if (!texture) return nullptr;
    if (!texture->init(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ)) {
        // The object is not autoreleased yet, so the creation reference is given back directly.
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

TextureCube::TextureCube() = default;

TextureCube::~TextureCube() {
    _imgPath.clear();
}

bool TextureCube::init(const std::string& positiveX, const std::string& negativeX,
                       const std::string& positiveY, const std::string& negativeY,
                       const std::string& positiveZ, const std::string& negativeZ) {
    // The position in this list selects the GL face in the upload loop, so the order must stay +X,
    // -X, +Y, -Y, +Z, -Z.
    _imgPath = {positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ};

    // Every face first: a cube with a face that cannot be had is no cube, and
    // then no GL texture is made at all.
    Image* images[kFaceCount] = {};
    for (int i = 0; i < kFaceCount; ++i) {
        images[i] = loadCubeFaceImage(_imgPath[i]);
        if (!images[i]) {
            releaseImages(images);
            return false;
        }
    }
    // GL wants square faces of one size.
    const int side = images[0]->getWidth();
    for (Image* image : images) {
        // The first face's width is the measure for both sides of the six: with a width of 256, a
        // 256 x 128 face is refused, even if it is the first.
        if (image->getWidth() != side || image->getHeight() != side) {
            releaseImages(images);
            return false;
        }
    }

    // On a repeated init the old texture survives missing or ill-sized faces, but it is gone once
    // the new faces pass; a failed upload then leaves the object without a texture.
    if (_name != 0) {
        GLStateCache::deleteTexture(_name);
        _name = 0;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        releaseImages(images);
        return false;
    }
    GLStateCache::bindTextureN(0, name, GL_TEXTURE_CUBE_MAP);
    // Rows of 3-byte pixels are packed without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Clear any error left by earlier code, so that only the uploads count below.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }

    bool ok = true;
    for (int i = 0; i < kFaceCount && ok; ++i) {
        Image* image = images[i];
        Texture2D::PixelFormat layout = Texture2D::PixelFormat::NONE;
        // Yields either the image's own buffer or a newly allocated one, and reports the layout of
        // the bytes.
        unsigned char* pixels = getCubeFacePixels(image, layout);
        if (!pixels) {
            ok = false;
            break;
        }
        // The six face targets are consecutive GL values: i = 3 gives the negative Y face.
        const GLenum target = static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i);
        // OpenGL ES 2 wants the internal format to equal the pixel format, so the same value is
        // passed for both.
        const GLenum format = layout == Texture2D::PixelFormat::RGB888 ? GL_RGB : GL_RGBA;
        glTexImage2D(target, 0, static_cast<GLint>(format), image->getWidth(), image->getHeight(), 0, format,
                     GL_UNSIGNED_BYTE, pixels);
        // GL has copied the pixels by now. Only a converted buffer is freed here; the image's own
        // goes with the image.
        if (pixels != image->getData()) {
            delete[] pixels;
        }
        ok = glGetError() == GL_NO_ERROR;
    }

    if (ok) {
        // Only level 0 is uploaded, and GL's default minifying filter reads mipmaps, so without
        // this line the cube would be incomplete.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    GLStateCache::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
    releaseImages(images);

    if (!ok) {
        // Deleted through the state cache, after the unbinding above.
        GLStateCache::deleteTexture(name);
        return false;
    }
    _name = name;
    return true;
}

void TextureCube::setTexParameters(const TexParams& texParams) {
    GLStateCache::bindTextureN(0, _name, GL_TEXTURE_CUBE_MAP);
    // The cube has no mipmaps, so the minifying filter should be GL_NEAREST or GL_LINEAR.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
    GLStateCache::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
}

} // namespace engine
