/*
 * Builds cube textures from small image files written into a scratch directory and compares what
 * GL then holds with values worked out by hand. The fixture points FileUtils at that directory, so
 * each test writes its faces first and then passes their bare names to create(). Results are read
 * back from GL: single pixels through a temporary frame buffer, parameters through a temporary
 * cube binding. Cubes that create() returns belong to the autorelease pool, so they live until the
 * pool is cleared, which must happen while the GL context still exists.
 */
#include "engine/renderer/TextureCube.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"

#include "tests/engine/platform/FileTestSupport.h"
#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/engine/renderer/TextureTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using engine::FileUtils;
using engine::TextureCube;
using fixtures::Bytes;

namespace {

using Faces = std::array<std::string, 6>;

class TextureCubeTest : public texturetest::GLTest {
protected:
    // A skip or fatal failure in the base SetUp only returns from that function, so its outcome
    // has to be checked here before going on. The FileUtils singleton is dropped before the root
    // path is set, so no instance from an earlier test carries on with its old state.
    void SetUp() override {
        texturetest::GLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
    }

    // The pool is cleared first so that cubes still in it are destroyed while the context is
    // current. The base TearDown comes last because it takes down the configuration that the
    // fixture was set up with.
    void TearDown() override {
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath("");
        texturetest::GLTest::TearDown();
    }

    void write(const std::string& name, const Bytes& bytes) {
        // Tests name their files without the res/ prefix; it is added only here, where the file is
        // written.
        tree.writeFile("res/" + name, std::string(bytes.begin(), bytes.end()));
    }

    // An RGB PNG of one colour.
    void writeRgb(const std::string& name, int side, uint8_t r, uint8_t g, uint8_t b) {
        fixtures::PngSpec spec;
        spec.width = spec.height = side;
        spec.colorType = PNG_COLOR_TYPE_RGB;
        // Pixels are packed without row padding: a side of 3 gives 27 bytes.
        for (int i = 0; i < side * side; ++i) {
            spec.rows.insert(spec.rows.end(), {r, g, b});
        }
        write(name, fixtures::encodePng(spec));
    }

    // An RGBA PNG of one colour.
    void writeRgba(const std::string& name, int side, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        Bytes rgba;
        for (int i = 0; i < side * side; ++i) {
            rgba.insert(rgba.end(), {r, g, b, a});
        }
        write(name, fixtures::encodeRgbaPng(side, side, rgba));
    }

    // The position in the array is the face number that facePixel() takes, counted from the
    // positive X face.
    static TextureCube* create(const Faces& faces) {
        return TextureCube::create(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    }

    testsupport::ScratchTree tree;
};

// The first pixel of one face, read through a frame buffer.
Bytes facePixel(GLuint cube, int face) {
    // The binding found on entry is put back at the end, as the context's own frame buffer need
    // not be number 0.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // The six face targets are consecutive GL constants, so adding 0 to 5 to the positive X target
    // selects the face.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube,
                           0);
    Bytes pixel;
    // An incomplete frame buffer leaves the result empty. That never equals a four-byte
    // expectation, so the caller's comparison fails instead of passing on stale data.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        pixel.assign(4, 0);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return pixel;
}

// GL reads parameters from the bound texture only, so the cube is bound for the query. The binding
// is left at 0 afterwards, whatever it was before.
GLint cubeParameter(GLuint cube, GLenum name) {
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, name, &value);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return value;
}

} // namespace

TEST_F(TextureCubeTest, SixFacesGoToGLInFaceOrder) {
    // Each face its own colour. Even faces are RGB (3-pixel rows of 9 bytes,
    // so the upload must not pad rows); odd faces are white with alpha, which
    // the PNG decoder premultiplies into grey.
    Faces faces;
    std::vector<Bytes> expected;
    for (int i = 0; i < 6; ++i) {
        faces[i] = "face" + std::to_string(i) + ".png";
        // Even faces get 0, 80 and 160 here, so face 2 is expected to read back as 80, 175, 7,
        // 255.
        const uint8_t v = static_cast<uint8_t>(40 * i);
        if (i % 2 == 0) {
            writeRgb(faces[i], 3, v, 255 - v, 7);
            expected.push_back({v, static_cast<uint8_t>(255 - v), 7, 255});
        } else {
            // Premultiplying white by alpha gives 255 * a / 255 = a in each colour channel; face 1
            // reads back as 101 four times.
            const uint8_t a = static_cast<uint8_t>(100 + i);
            writeRgba(faces[i], 3, 255, 255, 255, a);
            expected.push_back({a, a, a, a});
        }
    }
    TextureCube* cube = create(faces);
    ASSERT_NE(cube, nullptr);
    EXPECT_NE(cube->getName(), 0u);
    EXPECT_EQ(cube->getPixelsWide(), 0);
    EXPECT_EQ(cube->getPixelsHigh(), 0);
    EXPECT_EQ(cube->getGLProgram(), nullptr);
    EXPECT_EQ(std::vector<std::string>(faces.begin(), faces.end()), cube->getImagePaths());

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(facePixel(cube->getName(), i), expected[i]) << "face " << i;
    }
    // These are the parameters a new cube has before setTexParameters() is called.
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(TextureCubeTest, GreyFacesAreConvertedToRgba) {
    fixtures::PngSpec grey;
    grey.width = grey.height = 2;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {77, 77, 77, 77};
    write("grey.png", fixtures::encodePng(grey));
    writeRgb("rgb.png", 2, 1, 2, 3);

    // Grey is used for the first and last face with RGB between them, so the conversion has to be
    // decided per face. One grey byte of 77 becomes three equal channels with full alpha.
    TextureCube* cube = create({"grey.png", "rgb.png", "rgb.png", "rgb.png", "rgb.png", "grey.png"});
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(facePixel(cube->getName(), 0), (Bytes{77, 77, 77, 255}));
    EXPECT_EQ(facePixel(cube->getName(), 5), (Bytes{77, 77, 77, 255}));
}

TEST_F(TextureCubeTest, CubeWithAFaceThatCannotBeHadIsRefused) {
    writeRgb("ok.png", 4, 10, 20, 30);
    writeRgb("small.png", 2, 10, 20, 30);
    // Fifty equal bytes carry no PNG signature, so the file exists but cannot be decoded.
    write("broken.png", Bytes(50, 0x42));
    fixtures::PngSpec oblong;
    oblong.width = 4;
    oblong.height = 2;
    oblong.colorType = PNG_COLOR_TYPE_RGB;
    // The picture itself is valid, 24 bytes for 4 by 2 pixels; only its unequal sides make it
    // unfit as a cube face.
    oblong.rows = Bytes(4 * 2 * 3, 9);
    write("oblong.png", fixtures::encodePng(oblong));
    // The capability is switched on so that its absence is not what gets the compressed file
    // refused.
    imagetest::Capabilities::setPVRTC(true);
    write("compressed.pvr", fixtures::pvr2(4, 4, 0x19, fixtures::pattern(32)));

    // The bad face is the fourth, so three good ones come before it. small.png is square and
    // decodes, but its side of 2 does not match the 4 of the others.
    for (const char* bad : {"missing.png", "", "broken.png", "oblong.png", "small.png", "compressed.pvr"}) {
        EXPECT_EQ(create({"ok.png", "ok.png", "ok.png", bad, "ok.png", "ok.png"}), nullptr) << bad;
    }
    // No texture is left behind by a refused cube.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, 0);

    // Calling init() directly shows the object after a failure, which create() hides behind a null
    // pointer. This object was never put in the pool, so the test releases it itself.
    auto* direct = new TextureCube();
    EXPECT_FALSE(direct->init("ok.png", "ok.png", "missing.png", "ok.png", "ok.png", "ok.png"));
    EXPECT_EQ(direct->getName(), 0u);
    direct->release();
}

TEST_F(TextureCubeTest, ParametersAreSetAndTheCubeUnbound) {
    writeRgb("ok.png", 2, 10, 20, 30);
    TextureCube* cube = create({"ok.png", "ok.png", "ok.png", "ok.png", "ok.png", "ok.png"});
    ASSERT_NE(cube, nullptr);
    // The values differ from those of a new cube, and the two wrap modes differ from each other,
    // so swapped axes would show.
    cube->setTexParameters({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});

    GLint bound = -1;
    // Read this before calling cubeParameter(), which binds 0 itself and would hide a cube left
    // bound.
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(cubeParameter(cube->getName(), GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
}

TEST_F(TextureCubeTest, DestructionDeletesTheGLTexture) {
    writeRgb("ok.png", 2, 10, 20, 30);
    TextureCube* cube = create({"ok.png", "ok.png", "ok.png", "ok.png", "ok.png", "ok.png"});
    ASSERT_NE(cube, nullptr);
    // The name is copied because the cube is gone once the pool is cleared.
    const GLuint name = cube->getName();
    EXPECT_TRUE(glIsTexture(name));
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(glIsTexture(name));
}
