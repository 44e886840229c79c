/*
 * Draws camera background brushes into a small GL buffer and judges them by the colours, depth and
 * state they leave behind. The depth buffer is not read directly: a helper paints quads at known
 * depths under GL_LESS, and the colour buffer then tells which of them passed. The sky box tests
 * add six faces of distinct plain colours, so a single pixel names the face in view. A depth brush
 * must put the GL state back, whereas a sky box leaves its state switched on, so the tests that
 * draw one turn it off at the end.
 */
#include "CameraTestSupport.h"

#include "engine/foundation/Configuration.h"
#include "engine/scene/CameraBackgroundBrush.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCube.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLContext.h"

#include <GLES2/gl2.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine {
namespace testing_camera {
namespace {

// Side of the square buffer, shared by the context, the window, the viewport and full-frame reads.
constexpr int kSize = 16;

using Pixel = std::array<uint8_t, 4>;

// GL counts rows from the bottom, so (0, 15) is the top left corner and (8, 8) lies next to the
// centre.
Pixel readPixel(int x, int y) {
    Pixel p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// Returns 16 * 16 * 4 = 1024 bytes of colour. Rows of four-byte pixels need no padding under the
// default pack alignment, so the buffer size is exact.
std::vector<uint8_t> readFrame() {
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Switches the configuration's vertex-array-object flag for one test case.
struct ConfigurationSwitch : Configuration {
    static void setVAO(bool enabled) {
        // Protected access allows the member pointer to be formed only through the derived type,
        // which is why this struct derives from Configuration. The pointer's own type still
        // belongs to the base, so it applies to the shared instance without a cast.
        bool Configuration::*flag = &ConfigurationSwitch::_supportsShareableVAO;
        Configuration::getInstance()->*flag = enabled;
    }
};

// A program that draws a full-viewport quad at one normalised depth in one
// colour, through the state cache like the engine's own drawing.
class QuadPainter {
public:
    // Needs a current GL context. The program is created before the shaders, because attach() puts
    // each one straight into it.
    QuadPainter() {
        const char* vertex = "attribute vec4 a_position;\n"
                             "uniform float u_z;\n"
                             "void main() { gl_Position = vec4(a_position.xy, u_z, 1.0); }\n";
        const char* fragment = "precision mediump float;\n"
                               "uniform vec4 u_color;\n"
                               "void main() { gl_FragColor = u_color; }\n";
        _program = glCreateProgram();
        attach(GL_VERTEX_SHADER, vertex);
        attach(GL_FRAGMENT_SHADER, fragment);
        // Takes effect at the next link, so it has to come before it; draw() relies on the
        // position being attribute 0.
        glBindAttribLocation(_program, 0, "a_position");
        glLinkProgram(_program);
        GLint linked = 0;
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        _z = glGetUniformLocation(_program, "u_z");
        _color = glGetUniformLocation(_program, "u_color");
    }
    // Deleted through the state cache, so that the cache does not go on taking the dead program
    // for the current one.
    ~QuadPainter() { GLStateCache::deleteProgram(_program); }

    // The vertex shader sets w to 1, so z is the normalised depth as it stands. With the default
    // depth range the buffer compares (z + 1) / 2, so 0.5 is tested as 0.75.
    void draw(float z, float r, float g, float b) {
        static const GLfloat corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // Uniform calls act on the current program, so it has to be selected first.
        GLStateCache::useProgram(_program);
        glUniform1f(_z, z);
        glUniform4f(_color, r, g, b, 1.0f);
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
        // With no buffer bound, the pointer below is taken as client memory; with one bound it
        // would be read as an offset into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        // The corners run bottom left, bottom right, top left, top right, so the strip's two
        // triangles cover the whole viewport.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    void attach(GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, GL_TRUE);
        glAttachShader(_program, shader);
        // The shader is only marked for deletion while it is attached, and goes away with the
        // program.
        glDeleteShader(shader);
    }

    GLuint _program = 0;
    // Setting a uniform at location -1 is silently ignored by GL, so both locations start out
    // harmless.
    GLint _z = -1;
    GLint _color = -1;
};

class BrushTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // Without a context the setup stops here, and each test's own context check comes before
        // any GL work.
        if (!gl.isReady()) {
            return;
        }
        Configuration::getInstance()->gatherGPUInfo();
        director->getRenderer()->resetDrawStats();
        useWindow(kSize, kSize, Director::Projection::_3D);
        glViewport(0, 0, kSize, kSize);
    }

    void TearDown() override {
        if (gl.isReady()) {
            // A test may have switched the flag by hand, so it is set again from the value
            // gathered for this context.
            ConfigurationSwitch::setVAO(
                Configuration::getInstance()->getValue("gl.supports_vertex_array_object").asBool());
        }
        CameraFixture::TearDown();
    }

    // Colour, depth and stencil of the whole buffer set to known values.
    static void clearAll(float depth, GLint stencil) {
        // glClear obeys the write masks, so all of them are opened first; a mask left closed would
        // keep old contents in place.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        // Blue marks pixels that nothing has drawn over; the depth tests look for it where a probe
        // must be hidden.
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClearDepthf(depth);
        glClearStencil(stencil);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // As a member of the fixture, the context exists before SetUp and outlasts TearDown.
    testsupport::GLContext gl{kSize, kSize};
};

TEST_F(BrushTest, BrushTypes) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    CameraBackgroundBrush* none = CameraBackgroundBrush::createNoneBrush();
    CameraBackgroundBrush* depth = CameraBackgroundBrush::createDepthBrush(1.0f);
    ASSERT_NE(none, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(none->getBrushType(), CameraBackgroundBrush::BrushType::NONE);
    // The numbers are pinned as well as the names, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(none->getBrushType()), 0);
    EXPECT_EQ(depth->getBrushType(), CameraBackgroundBrush::BrushType::DEPTH);
    EXPECT_EQ(static_cast<int>(depth->getBrushType()), 1);
    EXPECT_EQ(static_cast<int>(CameraBackgroundBrush::BrushType::SKYBOX), 3);
    EXPECT_TRUE(none->isValid());
    EXPECT_TRUE(depth->isValid());
    EXPECT_NE(depth->getGLProgramState(), nullptr);
    // A brush of this type has no program state and still counts as valid.
    EXPECT_EQ(none->getGLProgramState(), nullptr);
}

TEST_F(BrushTest, EveryCameraStartsWithADepthBrushAtTheFarPlane) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    Camera* camera = Camera::create();
    ASSERT_NE(camera->getBackgroundBrush(), nullptr);
    ASSERT_EQ(camera->getBackgroundBrush()->getBrushType(), CameraBackgroundBrush::BrushType::DEPTH);
    // The cast relies on the type check just above, which is fatal when it fails.
    EXPECT_EQ(static_cast<CameraBackgroundDepthBrush*>(camera->getBackgroundBrush())->getDepth(), 1.0f);
    // Keeps the camera alive through the clearing of the pool, which also drops the pool's own
    // hold on the brush.
    camera->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Only the camera holds it.
    EXPECT_EQ(camera->getBackgroundBrush()->getReferenceCount(), 1u);
    camera->release();
}

TEST_F(BrushTest, PlainBrushDrawsNothing) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    clearAll(0.25f, 3);
    Camera* camera = Camera::create();
    camera->setBackgroundBrush(CameraBackgroundBrush::createNoneBrush());
    const std::vector<uint8_t> before = readFrame();
    camera->clearBackground();
    // This compares colour only; the depth is checked with the quad below.
    EXPECT_EQ(readFrame(), before);
    // The depth is still 0.25: a quad at 0.3 (normalised -0.4) is hidden.
    QuadPainter painter;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Had the brush reset the depth to the far plane, 0.3 would pass against 1 and the pixel would
    // be red.
    painter.draw(-0.4f, 1, 0, 0);
    EXPECT_EQ(readPixel(8, 8), (Pixel{0, 0, 255, 255}));
    glDisable(GL_DEPTH_TEST);
}

// The depth a brush leaves, seen through quads drawn with GL_LESS at several
// depths: only those nearer than the brush's depth show.
TEST_F(BrushTest, DepthBrushWritesItsDepthAndNothingElse) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    struct Case {
        bool vao;
        float brushDepth;          // normalised, as given to the brush
        std::vector<float> shown;  // probe depths that pass GL_LESS afterwards
        std::vector<float> hidden; // probe depths that do not
    };
    // Read before the loop starts switching the flag, so the vertex array cases run only where
    // they were reported as supported.
    const bool hasVAO = Configuration::getInstance()->supportsShareableVAO();
    // A brush depth of 0 is stored as 0.5, so a probe at -0.1 (0.45) passes and one at 0.1 (0.55)
    // does not. A brush at -0.5 is stored as 0.25, which lies between the probes -0.6 (0.2) and
    // -0.4 (0.3).
    std::vector<Case> cases = {
        {false, 1.0f, {-0.9f, 0.5f, 0.99f}, {}},
        {false, 0.0f, {-0.9f, -0.1f}, {0.1f, 0.9f}},
        {false, -0.5f, {-0.9f, -0.6f}, {-0.4f, 0.5f}},
    };
    if (hasVAO) {
        cases.push_back({true, 1.0f, {-0.9f, 0.5f, 0.99f}, {}});
        cases.push_back({true, 0.0f, {-0.9f, -0.1f}, {0.1f, 0.9f}});
    }
    QuadPainter painter;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vao ? "vao" : "buffers") + " depth " + std::to_string(c.brushDepth));
        // Set before the brush is made, so that its setup and its drawing see the same flag.
        ConfigurationSwitch::setVAO(c.vao);
        CameraBackgroundBrush* brush = CameraBackgroundBrush::createDepthBrush(c.brushDepth);
        ASSERT_NE(brush, nullptr);
        Camera* camera = Camera::createPerspective(60, 1, 1, 100);
        camera->setBackgroundBrush(brush);

        for (float probe : c.shown) {
            clearAll(0.0f, 7); // depth 0: no probe would pass without the brush
            camera->clearBackground();
            // Colour and stencil are as they were cleared.
            EXPECT_EQ(readPixel(3, 3), (Pixel{0, 0, 255, 255}));
            // The probe is let through only where the stencil still holds 7, so a red pixel proves
            // both the new depth and the untouched stencil.
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, 7, 0xFF);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            painter.draw(probe, 1, 0, 0);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_STENCIL_TEST);
            EXPECT_EQ(readPixel(8, 8), (Pixel{255, 0, 0, 255})) << "probe " << probe;
            // A corner is read too, as the brush has to cover the whole viewport and not just its
            // middle.
            EXPECT_EQ(readPixel(0, 15), (Pixel{255, 0, 0, 255})) << "probe " << probe;
        }
        for (float probe : c.hidden) {
            // Starts from the far plane, where each of these probes would pass if the brush had
            // written nothing.
            clearAll(1.0f, 7);
            camera->clearBackground();
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            painter.draw(probe, 1, 0, 0);
            glDisable(GL_DEPTH_TEST);
            EXPECT_EQ(readPixel(8, 8), (Pixel{0, 0, 255, 255})) << "probe " << probe;
            EXPECT_EQ(readPixel(15, 0), (Pixel{0, 0, 255, 255})) << "probe " << probe;
        }
    }
}

TEST_F(BrushTest, DepthBrushWritesOnlyInsideTheViewport) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    clearAll(0.0f, 0);
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    // The viewport covers the left half of the buffer. There the brush raises the depth from 0 to
    // 1, so the green quad at 0.75 passes; the right half keeps depth 0 and stays blue.
    Camera::setDefaultViewport(experimental::Viewport(0, 0, 8, 16));
    // Applies the camera's viewport before its brush draws, which is what limits the depth write.
    camera->apply();
    camera->clearBackground();
    camera->restore();
    QuadPainter painter;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    painter.draw(0.5f, 0, 1, 0);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(readPixel(2, 8), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(12, 8), (Pixel{0, 0, 255, 255}));
}

// The brush puts back what it found: depth test, depth function, depth
// writes, the stencil write mask and the colour mask.
TEST_F(BrushTest, DepthBrushRestoresTheStateItFound) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    struct State {
        bool depthTest;
        GLenum depthFunc;
        GLboolean depthWrite;
        GLuint stencilMask;
        std::array<GLboolean, 4> colorMask;
    };
    // Each row holds at least one value that is not the GL default, so a brush that merely reset
    // everything to the defaults would fail.
    const std::vector<State> cases = {
        {false, GL_LEQUAL, GL_FALSE, 0x0F, {GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}},
        {true, GL_GREATER, GL_TRUE, 0xF0, {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}},
        {true, GL_LESS, GL_FALSE, 0x00, {GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE}},
        {false, GL_NEVER, GL_TRUE, 0xFF, {GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE}},
    };
    CameraBackgroundBrush* brush = CameraBackgroundBrush::createDepthBrush(1.0f);
    ASSERT_NE(brush, nullptr);
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    for (const State& s : cases) {
        SCOPED_TRACE(std::to_string(s.depthFunc) + " mask " + std::to_string(s.stencilMask));
        if (s.depthTest) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthFunc(s.depthFunc);
        glDepthMask(s.depthWrite);
        glStencilMask(s.stencilMask);
        glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);

        // Called on the brush directly, so that no other camera step touches the state between
        // setting it and reading it.
        brush->drawBackground(camera);

        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), s.depthTest ? GL_TRUE : GL_FALSE);
        GLint func = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(static_cast<GLenum>(func), s.depthFunc);
        GLboolean depthWrite = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, s.depthWrite);
        GLint stencilMask = 0;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
        // The masks in the table fit in eight bits, so only those bits are compared.
        EXPECT_EQ(static_cast<GLuint>(stencilMask) & 0xFF, s.stencilMask);
        GLboolean colorMask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(colorMask[i], s.colorMask[i]) << "channel " << i;
        }
        // Also catches an error raised by any GL call earlier in this pass.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The last row leaves two colour channels masked and a depth function that never passes, so
    // the defaults are set again by hand.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(BrushTest, DepthBrushAddsNoStatisticsAndLeavesTheStateRecordAlone) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    CameraBackgroundBrush* brush = CameraBackgroundBrush::createDepthBrush(1.0f);
    ASSERT_NE(brush, nullptr);
    // The engine's shared record of the render state. The brush changes GL behind it and puts GL
    // back, so the record has to read the same before and after.
    RenderState::StateBlock* record = RenderState::StateBlock::_defaultState;
    ASSERT_NE(record, nullptr);
    const int64_t bits = record->getBits();
    const bool depthTest = record->isDepthTest();
    const GLenum depthFunc = record->getDepthFunction();
    Renderer* renderer = director->getRenderer();
    renderer->resetDrawStats();
    // A depth brush does its work without a camera, so null is accepted here.
    brush->drawBackground(nullptr);
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
    EXPECT_EQ(renderer->getDrawnVertices(), 0u);
    EXPECT_EQ(record->getBits(), bits);
    EXPECT_EQ(record->isDepthTest(), depthTest);
    EXPECT_EQ(record->getDepthFunction(), depthFunc);
}

TEST_F(BrushTest, SceneRenderLetsEachCameraBrushBeforeItsPass) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    Scene* scene = Scene::create();
    // A second camera that brings the depth to 0 (normalised -1) before its pass.
    Camera* second = Camera::create();
    // This depth is the camera's place in the drawing order and not a distance: 5 puts it after
    // the default camera.
    second->setDepth(5);
    second->setBackgroundBrush(CameraBackgroundBrush::createDepthBrush(-1.0f));
    scene->addChild(second);
    scene->onEnter();
    Camera::setDefaultViewport(experimental::Viewport(0, 0, kSize, kSize));
    QuadPainter painter;

    // With the depth at 0 no probe could pass, so whatever shows later is owed to a camera's
    // brush.
    clearAll(0.0f, 0);
    second->setVisible(false);
    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
    // Only the default camera ran: its brush left the far plane everywhere.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // A normalised 0.9 is 0.95 in the buffer, which passes against the far plane's 1.
    painter.draw(0.9f, 1, 0, 0);
    EXPECT_EQ(readPixel(8, 8), (Pixel{255, 0, 0, 255}));

    clearAll(0.0f, 0);
    second->setVisible(true);
    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
    // The second camera came last and reset the depth to the near plane.
    glEnable(GL_DEPTH_TEST);
    // The probe is at 0.05 and fails against 0. Had the default camera's brush run last, the depth
    // would be 1 and the pixel red.
    painter.draw(-0.9f, 1, 0, 0);
    EXPECT_EQ(readPixel(8, 8), (Pixel{0, 0, 255, 255}));
    glDisable(GL_DEPTH_TEST);
    scene->onExit();
}

// ---------------------------------------------------------------------------
// Sky box

// Six 4 x 4 faces, each one colour, written as PNG files in a fresh folder.
class SkyFaces {
public:
    // Rows follow the order in which the paths are passed to the brush, and no two colours are
    // alike, so a swapped face shows up as a wrong pixel.
    static constexpr uint8_t kColors[6][3] = {
        {255, 0, 0},   // +x
        {0, 255, 0},   // -x
        {0, 0, 255},   // +y
        {255, 255, 0}, // -y
        {0, 255, 255}, // +z
        {255, 0, 255}, // -z
    };

    SkyFaces() {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/skyfacesXXXXXX";
        const char* dir = mkdtemp(pattern);
        EXPECT_NE(dir, nullptr);
        _dir = dir ? dir : "/tmp";
        static const char* names[6] = {"px.png", "nx.png", "py.png", "ny.png", "pz.png", "nz.png"};
        for (int i = 0; i < 6; ++i) {
            // The path is stored before the file is written, so the destructor tries to remove it
            // even when the write fails.
            _paths.push_back(_dir + "/" + names[i]);
            writeFace(_paths.back(), kColors[i]);
        }
    }
    // The files go first, because rmdir removes only an empty folder.
    ~SkyFaces() {
        for (const std::string& path : _paths) {
            std::remove(path.c_str());
        }
        rmdir(_dir.c_str());
    }

    // The index must be 0 to 5 and is not checked; it matches the rows of the colour table.
    const std::string& path(int i) const { return _paths[i]; }

private:
    static void writeFace(const std::string& path, const uint8_t* rgb) {
        // Sixteen pixels of three bytes make 48, and the loop below steps over one pixel at a
        // time.
        std::vector<uint8_t> pixels(4 * 4 * 3);
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = rgb[0];
            pixels[i + 1] = rgb[1];
            pixels[i + 2] = rgb[2];
        }
        // The structure must start out zeroed and carry the version before libpng's simplified
        // calls accept it.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 4;
        image.format = PNG_FORMAT_RGB;
        // A row stride of 0 means tightly packed rows, and a result of 0 means that the write
        // failed.
        EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
    }

    std::string _dir;
    std::vector<std::string> _paths;
};

// Passing a row to writeFace() takes its address, which before C++17 requires this definition
// outside the class.
constexpr uint8_t SkyFaces::kColors[6][3];

// The files carry no alpha channel, so a drawn face reads back as fully opaque.
Pixel faceColor(int face) {
    return Pixel{SkyFaces::kColors[face][0], SkyFaces::kColors[face][1], SkyFaces::kColors[face][2], 255};
}

class SkyBoxTest : public BrushTest {
protected:
    // Fatal assertions cannot be used in a function that returns a value, so a failure is noted
    // here, null is returned and the callers assert on it.
    CameraBackgroundSkyBoxBrush* makeBrush() {
        CameraBackgroundBrush* brush = CameraBackgroundBrush::createSkyboxBrush(
            faces.path(0), faces.path(1), faces.path(2), faces.path(3), faces.path(4), faces.path(5));
        EXPECT_NE(brush, nullptr);
        if (!brush) {
            return nullptr;
        }
        EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::SKYBOX);
        return static_cast<CameraBackgroundSkyBoxBrush*>(brush);
    }

    // Leaves the depth test and face culling enabled, as the sky box does; callers switch them off
    // when they are done.
    std::vector<uint8_t> drawSky(CameraBackgroundBrush* brush, Camera* camera) {
        clearAll(1.0f, 0);
        brush->drawBackground(camera);
        return readFrame();
    }

    // The files are written when the fixture is constructed and removed when it is destroyed, so
    // the paths stay valid for the whole test.
    SkyFaces faces;
};

TEST_F(SkyBoxTest, ShowsTheFaceTheCameraLooksAt) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    CameraBackgroundSkyBoxBrush* brush = makeBrush();
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(brush->getTexture(), nullptr);
    EXPECT_NE(brush->getTexture()->getName(), 0u);
    EXPECT_TRUE(brush->isValid());

    struct Case {
        Vec3 rotation;
        int face;
    };
    // A positive turn about y swings the view from -z towards -x, so 90 degrees shows face 1 and
    // -90 shows face 0.
    const std::vector<Case> cases = {
        {Vec3(0, 0, 0), 5},   // looking down -z
        {Vec3(0, 180, 0), 4}, // turned round: +z
        {Vec3(0, 90, 0), 1},  // -x
        {Vec3(0, -90, 0), 0}, // +x
    };
    for (const Case& c : cases) {
        Camera* camera = Camera::createPerspective(60, 1, 1, 100);
        camera->setRotation3D(c.rotation);
        drawSky(brush, camera);
        // The view reaches 30 degrees to each side and a face reaches 45, so the centre pixel lies
        // well inside the face.
        EXPECT_EQ(readPixel(8, 8), faceColor(c.face)) << c.rotation.y;
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(SkyBoxTest, MovingWithoutTurningChangesNothing) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    CameraBackgroundSkyBoxBrush* brush = makeBrush();
    ASSERT_NE(brush, nullptr);
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    // Turned 35 degrees sideways, the view reaches 65 degrees, past the face's edge at 45. Several
    // colours are in the frame, and a shift of the box would move the border between them.
    camera->setRotation3D(Vec3(20, 35, 0));
    const std::vector<uint8_t> before = drawSky(brush, camera);
    camera->setPosition3D(Vec3(500, -20, 37));
    // The whole frame is compared, since the centre pixel alone could stay the same after a shift.
    EXPECT_EQ(drawSky(brush, camera), before);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(SkyBoxTest, CountsOneDrawAndRecordsItsState) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    CameraBackgroundSkyBoxBrush* brush = makeBrush();
    ASSERT_NE(brush, nullptr);
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    Renderer* renderer = director->getRenderer();
    renderer->resetDrawStats();
    drawSky(brush, camera);
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    // Eight is the number of corners of a cube; the 36 indices its twelve triangles would take are
    // not what is counted.
    EXPECT_EQ(renderer->getDrawnVertices(), 8u);

    // Left as drawn, and recorded as such.
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    RenderState::StateBlock* record = RenderState::StateBlock::_defaultState;
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isDepthTest());
    EXPECT_TRUE(record->isDepthWrite());
    // With GL_ALWAYS the sky is drawn whatever depth the buffer held before.
    EXPECT_EQ(record->getDepthFunction(), static_cast<GLenum>(GL_ALWAYS));
    EXPECT_TRUE(record->isCullFace());
    EXPECT_EQ(record->getCullFaceSide(), static_cast<GLenum>(GL_BACK));
    EXPECT_FALSE(record->isBlend());
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(SkyBoxTest, InactiveBrushDrawsNothing) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    CameraBackgroundSkyBoxBrush* brush = makeBrush();
    ASSERT_NE(brush, nullptr);
    // Switching the brush off is enough to make it invalid, although its texture is still loaded.
    brush->setActived(false);
    EXPECT_FALSE(brush->isValid());
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    Renderer* renderer = director->getRenderer();
    renderer->resetDrawStats();
    clearAll(1.0f, 0);
    const std::vector<uint8_t> before = readFrame();
    brush->drawBackground(camera);
    EXPECT_EQ(readFrame(), before);
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
    EXPECT_EQ(renderer->getDrawnVertices(), 0u);
}

TEST_F(SkyBoxTest, WorksWithoutVertexArrayObjects) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    // Switched off before the brush is made, so that setup and drawing both take the plain buffer
    // path; TearDown sets the flag again.
    ConfigurationSwitch::setVAO(false);
    CameraBackgroundSkyBoxBrush* brush = makeBrush();
    ASSERT_NE(brush, nullptr);
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    drawSky(brush, camera);
    EXPECT_EQ(readPixel(8, 8), faceColor(5));
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(SkyBoxTest, TextureIsRetainedAndReplaced) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    CameraBackgroundSkyBoxBrush* brush = makeBrush();
    ASSERT_NE(brush, nullptr);
    // Brush and texture are both retained before the pool is cleared, so that clearing it removes
    // only the pool's references.
    brush->retain();
    TextureCube* first = brush->getTexture();
    first->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Held by the brush, by its program state's sampler and by this test.
    EXPECT_EQ(first->getReferenceCount(), 3u);

    // Loaded from the same files but a separate object, which the pointer comparisons below rely
    // on.
    TextureCube* second = TextureCube::create(faces.path(0), faces.path(1), faces.path(2), faces.path(3),
                                              faces.path(4), faces.path(5));
    ASSERT_NE(second, nullptr);
    brush->setTexture(second);
    EXPECT_EQ(brush->getTexture(), second);
    // The brush and its sampler have both let go, which takes the count from 3 to 1, the test's
    // own reference.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // The sampler must follow the brush's texture, or drawing would go on using the replaced one.
    EXPECT_EQ(brush->getGLProgramState()->getUniformValue("u_Env")->getTexture(), second);
    first->release();
    brush->release();
}

TEST_F(SkyBoxTest, AMissingFaceGivesNoBrush) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    // Five of the six paths exist and only the -y face is missing; that alone makes creation
    // return null instead of a brush with a partial cube.
    EXPECT_EQ(CameraBackgroundBrush::createSkyboxBrush(faces.path(0), faces.path(1), faces.path(2),
                                                       "/nonexistent/ny.png", faces.path(4), faces.path(5)),
              nullptr);
}

} // namespace
} // namespace testing_camera
} // namespace engine
