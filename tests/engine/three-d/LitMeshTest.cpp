// A cube made in code, drawn by a mesh command through a material on the lit
// built-in program, and read back.

#include "engine/scene/Camera.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/MeshVertexIndexData.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/support/CubeMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

using rendertest::GLRenderFixture;
using rendertest::readPixel;

// Sine and cosine of 45 degrees, the size of each component of a unit vector halfway between two
// axes.
constexpr float kHalfSqrt2 = 0.70710678f;

::testing::AssertionResult greyNear(int x, int y, int expected, int tolerance) {
    const Color4B got = readPixel(x, y);
    // Red, green and blue are each held against the same value, and alpha is ignored. A tolerance
    // of 0 asks for an exact match.
    for (int channel : {got.r, got.g, got.b}) {
        if (std::abs(channel - expected) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g) << ", "
                   << int(got.b) << "), expected grey " << expected << " within " << tolerance;
        }
    }
    return ::testing::AssertionSuccess();
}

// Mesh index data over new buffers with the given vertices and indices.
template <class Vertex>
MeshIndexData* makeMesh(const std::vector<Vertex>& vertices, const std::vector<unsigned short>& indices) {
    VertexBuffer* vb = VertexBuffer::create(sizeof(Vertex), static_cast<int>(vertices.size()));
    // 16-bit indices can address at most 65536 vertices, and the type has to agree with the
    // GL_UNSIGNED_SHORT passed in draw.
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, static_cast<int>(indices.size()));
    vb->updateVertices(vertices.data(), static_cast<int>(vertices.size()), 0);
    ib->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
    // Describes the vertex in memory order: 12 + 12 + 8 = 32 bytes. A Vertex type used here must
    // hold position, normal and texture coordinate in that order without padding, or the
    // attributes would be read from the wrong bytes.
    const std::vector<MeshVertexAttrib> layout = {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                                                  {3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_NORMAL, 12},
                                                  {2, GL_FLOAT, GLProgram::VERTEX_ATTRIB_TEX_COORD, 8}};
    return MeshIndexData::create("mesh", MeshVertexData::create(vb, layout), ib);
}

// Looks along -Z at the box (-2 .. 2) x (-2 .. 2) x (-10 .. 10) with an
// orthographic projection: the 64-pixel target is 4 units wide.
class LitMeshTest : public GLRenderFixture {
protected:
    void SetUp() override {
        GLRenderFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so without
        // this check the setup would go on without what the base was to provide.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        Camera::setVisitingCamera(nullptr);
        Mat4 projection;
        Mat4::createOrthographicOffCenter(-2, 2, -2, 2, -10, 10, &projection);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
        // A fatal failure in SetUp keeps the test body from running, so the tests use program
        // without checking it again.
        ASSERT_NE(program, nullptr);
    }

    // A lit state in one colour with the ambient light and at most one direction light.
    GLProgramState* litState(const Vec4& colour, AmbientLight* ambient, DirectionLight* direction) {
        // Copies the lights' present colour, intensity and direction into uniforms. A later change
        // to a light does not reach this state, so a new one has to be built to show it.
        GLProgramState* state = GLProgramState::create(program);
        state->setUniformVec4("u_color", colour);
        const Color3B& a = ambient->getDisplayedColor();
        // Colour bytes are scaled to 0..1 before the intensity is applied: 64 at intensity 1
        // becomes about 0.251.
        state->setUniformVec3("u_AmbientLightSourceColor",
                              Vec3(a.r / 255.0f, a.g / 255.0f, a.b / 255.0f) * ambient->getIntensity());
        if (direction) {
            const Color3B& d = direction->getDisplayedColor();
            state->setUniformVec3("u_DirLightSourceColor",
                                  Vec3(d.r / 255.0f, d.g / 255.0f, d.b / 255.0f) * direction->getIntensity());
            state->setUniformVec3("u_DirLightSourceDirection", direction->getDirectionInWorld());
        }
        return state;
    }

    // A pass of the state over the mesh, with depth writes and back faces culled as asked.
    static void setUpPass(Pass* pass, MeshIndexData* mesh, bool cullBackFaces) {
        // The binding joins the mesh's buffers to the attributes of this pass's program, so the
        // pass must already have its state, and every further pass needs its own call.
        pass->setVertexAttribBinding(VertexAttribBinding::create(mesh, pass->getGLProgramState()));
        pass->getStateBlock()->setDepthWrite(true);
        pass->getStateBlock()->setCullFace(cullBackFaces);
    }

    void draw(Material* material, MeshIndexData* mesh, const Mat4& modelView) {
        // The command lives on the stack and the renderer is handed its address, so it must be
        // rendered before this returns.
        MeshCommand command;
        command.init(0.0f, material, mesh->getVertexBuffer()->getVBO(), mesh->getIndexBuffer()->getVBO(),
                     GL_TRIANGLES, GL_UNSIGNED_SHORT, mesh->getIndexBuffer()->getIndexNumber(), modelView, 0);
        command.genMaterialID(0, material, mesh->getVertexBuffer()->getVBO(),
                              mesh->getIndexBuffer()->getVBO(), BlendFunc::DISABLE);
        command.setTransparent(false);
        renderer->addCommand(&command);
        renderer->render();
    }

    GLProgram* program = nullptr;
};

TEST_F(LitMeshTest, TheFaceTowardADirectionLightIsBrighterByTheLightsColour) {
    MeshIndexData* cube = makeMesh(testsupport::cubeVertices(), testsupport::cubeIndices());
    ASSERT_NE(cube, nullptr);
    // Turned 45 degrees about Y: the +Z face shows on the right, the -X face
    // on the left. The light shines straight onto the +Z face and grazes the
    // -X face.
    Mat4 turn;
    // The angle is pi / 4 in radians.
    Mat4::createRotation(Vec3(0, 1, 0), 0.78539816f, &turn);
    // Turned by 45 degrees, the +Z normal becomes (0.707, 0, 0.707), exactly opposite to the
    // light, so the face gets its full share. The -X normal becomes (-0.707, 0, 0.707), whose
    // product with the reversed light direction is -0.5 + 0.5 = 0.
    DirectionLight* sun = DirectionLight::create(Vec3(-kHalfSqrt2, 0, -kHalfSqrt2), Color3B(128, 128, 128));
    AmbientLight* ambient = AmbientLight::create(Color3B(64, 64, 64));

    Material* material = Material::createWithGLProgramState(litState(Vec4(1, 1, 1, 1), ambient, sun));
    setUpPass(material->getTechnique()->getPassByIndex(0), cube, true);
    draw(material, cube, turn);

    // At 16 pixels a unit, x = 0 lies at column 32, where the two visible faces meet. Pixel 38 is
    // about 0.4 units to the right of it and pixel 26 about 0.3 to the left, so each sample is
    // clear of the edge.
    EXPECT_TRUE(greyNear(38, 32, 192, 3)) << "lit face: ambient 64 + direction 128";
    EXPECT_TRUE(greyNear(26, 32, 64, 3)) << "grazed face: ambient only";
    EXPECT_TRUE(greyNear(5, 32, 0, 0)) << "background";
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    // Counts indices, not distinct vertices: 6 faces of 2 triangles with 3 corners each.
    EXPECT_EQ(renderer->getDrawnVertices(), 36u);

    // Half the intensity, half the light's share.
    sun->setIntensity(0.5f);
    // The first material still holds the old intensity in its uniforms, so a new one is built. The
    // lit face should now be 64 + 128 * 0.5 = 128.
    material = Material::createWithGLProgramState(litState(Vec4(1, 1, 1, 1), ambient, sun));
    setUpPass(material->getTechnique()->getPassByIndex(0), cube, true);
    // Depth is cleared as well because the same cube is drawn at the same depths again, and a test
    // for strictly nearer would reject it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(material, cube, turn);
    EXPECT_TRUE(greyNear(38, 32, 128, 3));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LitMeshTest, APassThatCullsHidesBackFacesAndASecondPassStillShows) {
    // One square facing away from the viewer (clockwise on screen).
    const float n[3] = {0, 0, 1};
    // Culling goes by the order of the corners, not by the normals, which point at the viewer
    // here. Left-bottom, left-top, right-top runs clockwise, and OpenGL takes counter-clockwise as
    // the front by default.
    std::vector<testsupport::CubeVertex> square = {
        {{-1, -1, 0}, {n[0], n[1], n[2]}, {0, 0}},
        {{-1, 1, 0}, {n[0], n[1], n[2]}, {0, 1}},
        {{1, 1, 0}, {n[0], n[1], n[2]}, {1, 1}},
        {{1, -1, 0}, {n[0], n[1], n[2]}, {1, 0}},
    };
    MeshIndexData* mesh = makeMesh(square, {0, 1, 2, 0, 2, 3});
    ASSERT_NE(mesh, nullptr);
    // Full ambient light and no direction light leave the pass colour unchanged, so the expected
    // pixels can be exact.
    AmbientLight* white = AmbientLight::create(Color3B(255, 255, 255));

    struct Case {
        const char* what;
        bool withSecondPass;
        Color4B expected;
    };
    // Red from the first pass should never be seen. Alone, the culled pass leaves the black of the
    // clear; with the second pass added the square is green, which also shows that culling from
    // the first pass does not carry over into the next.
    for (const Case& c : {Case{"culling pass alone", false, Color4B(0, 0, 0, 255)},
                          Case{"then a pass without culling", true, Color4B(0, 255, 0, 255)}}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Material* material = Material::createWithGLProgramState(litState(Vec4(1, 0, 0, 1), white, nullptr));
        Technique* technique = material->getTechnique();
        setUpPass(technique->getPassByIndex(0), mesh, true);
        if (c.withSecondPass) {
            Pass* second =
                Pass::createWithGLProgramState(technique, litState(Vec4(0, 1, 0, 1), white, nullptr));
            setUpPass(second, mesh, false);
            technique->addPass(second);
        }
        // One command draws the material with its passes in the order they were added, so both
        // cases need just this call.
        draw(material, mesh, Mat4::IDENTITY);
        EXPECT_TRUE(rendertest::pixelIs(32, 32, c.expected)) << c.what;
    }
}

} // namespace
} // namespace engine
