// The box, sphere and model renderers: their vertex and index tables, the
// quota each can address, and their pixels on the off-screen context.

#include "engine/platform/FileUtils.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSShapeRenders.h"
#include "engine/three-d/Sprite3D.h"
#include "engine/three-d/Sprite3DMaterial.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/support/ImageFixtures.h"
#include "tools/models/DemoModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace mw = tools::models;

::testing::AssertionResult near(const Vec3& got, const Vec3& expected, float tolerance = 1e-5f) {
    // Each axis is held to the tolerance by itself, so a point passes while no single coordinate
    // is off by more than that. The failure text carries both points, which a plain bool could not
    // give.
    if (std::fabs(got.x - expected.x) > tolerance || std::fabs(got.y - expected.y) > tolerance ||
        std::fabs(got.z - expected.z) > tolerance) {
        return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not ("
                                             << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }
    return ::testing::AssertionSuccess();
}

// Alpha is ignored, and a channel may reach 7 of 255 and still count as black, so slight rounding
// on an undrawn pixel does not fail a test.
bool isBlackShapePixel(const Color4B& c) {
    return c.r < 8 && c.g < 8 && c.b < 8;
}

// Draws into the 64-pixel target with one unit per pixel.
class PSShapeRendersTest : public rendertest::NodeRenderFixture {
protected:
    // A failure or skip in the base only ends the base's own SetUp, so its outcome is asked for
    // here before anything else is set up on top of it.
    void SetUp() override {
        NodeRenderFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The file utilities are dropped before the root changes, so nothing an earlier test left
        // in the shared instance carries over to this test's scratch folder.
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
        Camera::setVisitingCamera(nullptr);
    }

    // The shared material is released while the render fixture is still up, and the file utilities
    // go last, after the root path is cleared. The next test then inherits neither this test's
    // material nor its folder.
    void TearDown() override {
        Sprite3DMaterial::releaseBuiltInMaterial();
        NodeRenderFixture::TearDown();
        FileUtils::setResourceRootPath("");
        FileUtils::destroyInstance();
    }

    // Quota and renderer are both in place before prepare() runs, so a test must choose them here
    // and not afterwards. The default quota of 8 is the factor in the table sizes the box test
    // expects.
    static PSParticleSystem3D* techniqueWith(PSRender* render, unsigned int quota = 8) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        system->setParticleQuota(quota);
        system->setRender(render);
        system->prepare();
        return system;
    }

    // Takes the particle straight from the pool, with no emitter involved, and sets only position,
    // size and colour. Size is read as width, height, depth. The particle is returned so that a
    // test can set more, such as zRotation, before the frame is drawn. Callers stay within the
    // quota, because the pool's answer is used unchecked.
    static PSParticle3D* add(PSParticleSystem3D* system, const Vec3& position, const Vec3& size,
                             const Vec4& colour = Vec4(1, 1, 1, 1)) {
        auto* particle = static_cast<PSParticle3D*>(system->getParticlePool().takeParticle());
        particle->position = position;
        particle->width = size.x;
        particle->height = size.y;
        particle->depth = size.z;
        particle->colour = colour;
        return particle;
    }

    // Drawing takes two steps: the system hands its work to the renderer, and render() carries it
    // out. Tests read pixels only after both.
    void drawFrame(PSParticleSystem3D* system) {
        system->draw(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

    // The demo cube with a white texture, written as a binary model; its name
    // relative to the resource folder.
    std::string writeCube(const std::string& name, bool flat = false) {
        mw::DemoModel cube = mw::crateCube();
        if (flat) {
            // Every vertex and part box pressed onto z = 0.
            for (MeshSourceData& mesh : cube.model.meshes) {
                // The stride is counted in floats, not bytes, because the vertex data is a float
                // array. Starting at 2 and stepping by the stride then touches the third float of
                // each vertex, its z, and leaves the other attributes alone.
                const size_t stride = static_cast<size_t>(mesh.getVertexByteSize()) / sizeof(float);
                for (size_t at = 2; at < mesh.vertices.size(); at += stride) {
                    mesh.vertices[at] = 0.0f;
                }
                // The boxes are flattened together with the vertices so that both describe the
                // same flat shape; otherwise a size taken from the boxes would still have depth.
                for (AABB& box : mesh.partBoxes) {
                    box.min.z = 0.0f;
                    box.max.z = 0.0f;
                }
            }
        }
        // All 8 x 8 x 4 = 256 bytes are 255, which is opaque white. A white texture leaves the
        // particle's colour as it is, so the pixel tests can look for that colour.
        const fixtures::Bytes white = fixtures::encodeRgbaPng(8, 8, fixtures::Bytes(8 * 8 * 4, 255));
        for (const MaterialSourceData& material : cube.model.materials) {
            for (const TextureSourceData& entry : material.textures) {
                tree.writeFile("res/" + entry.filename, std::string(white.begin(), white.end()));
            }
        }
        const std::vector<uint8_t> bytes = mw::writeBinary(cube.model, 0, 6);
        tree.writeFile("res/" + name, std::string(bytes.begin(), bytes.end()));
        return name;
    }

    // Holds the models and textures of one test. SetUp makes its resource folder the root, which
    // is why writeCube can return a bare name.
    testsupport::ScratchTree tree;
};

// --- boxes ------------------------------------------------------------------

TEST_F(PSShapeRendersTest, ABoxSpansItsSizesWithTheCornerAndTextureTable) {
    // Sizes of 2, 4 and 6 give half sizes of 1, 2 and 3, all different, so a swapped axis would
    // show up in the corner table.
    PSParticle3DBoxRender* box = PSParticle3DBoxRender::create();
    PSParticleSystem3D* system = techniqueWith(box);
    add(system, Vec3(0, 0, 0), Vec3(2, 4, 6));
    drawFrame(system);
    const std::vector<ParticleVertex>& v = box->getVertices();
    ASSERT_EQ(v.size(), 8u * 8) << "vertices sized once for the quota";
    struct Corner {
        Vec3 position;
        Vec2 uv;
    };
    // Corners 0 to 3 lie on the z = 3 side and 4 to 7 on the z = -3 side. The second ring starts
    // at x = 1, so corner 4 is behind corner 1, not behind corner 0.
    const Corner table[8] = {{{-1, -2, 3}, {0, 0.75f}},  {{1, -2, 3}, {0, 0.25f}},  {{1, 2, 3}, {0.5f, 0.25f}},
                             {{-1, 2, 3}, {0.5f, 0.75f}}, {{1, -2, -3}, {0, 0}},     {{-1, -2, -3}, {0, 1}},
                             {{-1, 2, -3}, {0.5f, 1}},    {{1, 2, -3}, {0.5f, 0}}};
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(v[n].position, table[n].position) << n;
        EXPECT_EQ(v[n].uv, table[n].uv) << n;
    }
    const std::vector<uint16_t>& i = box->getIndices();
    ASSERT_EQ(i.size(), 36u * 8);
    const std::vector<uint16_t> first(i.begin(), i.begin() + 36);
    // Six faces of two triangles make 36 indices. In order the faces are z = 3, x = 1, z = -3, x =
    // -1, y = 2 and y = -2; for example 1, 7, 2 and 1, 4, 7 cover the x = 1 side.
    EXPECT_EQ(first, (std::vector<uint16_t>{0, 2, 3, 0, 1, 2, 1, 7, 2, 1, 4, 7, 4, 6, 7, 4, 5, 6,
                                            5, 3, 6, 5, 0, 3, 3, 7, 6, 3, 2, 7, 5, 1, 0, 5, 4, 1}));
    EXPECT_EQ(i[36], 8) << "the next box starts at vertex 8";
    // The eighth box is offset by 8 x 7 = 56 and the pattern ends in 1, so the last index is 57.
    EXPECT_EQ(i[36 * 8 - 1], 8 * 7 + 1);
}

TEST_F(PSShapeRendersTest, BoxAndSphereTextureCoordinatesTurnAboutTheOrigin) {
    const float quarter = 1.5707963f;
    PSParticle3DBoxRender* box = PSParticle3DBoxRender::create();
    PSParticleSystem3D* boxes = techniqueWith(box);
    add(boxes, Vec3(0, 0, 0), Vec3(2, 2, 2))->zRotation = quarter;
    drawFrame(boxes);
    // (0, 0.75) turned a quarter about (0, 0), not about the texture's centre.
    EXPECT_NEAR(box->getVertices()[0].uv.x, -0.75f, 1e-6f);
    // Turned about the centre (0.5, 0.5) instead, the same coordinate would have landed on (0.25,
    // 0), so the pair of checks tells the two pivots apart.
    EXPECT_NEAR(box->getVertices()[0].uv.y, 0.0f, 1e-6f);

    PSSphereRender* sphere = PSSphereRender::create();
    PSParticleSystem3D* spheres = techniqueWith(sphere, 1);
    add(spheres, Vec3(0, 0, 0), Vec3(2, 2, 2))->zRotation = quarter;
    drawFrame(spheres);
    // Template vertex 0 has (0, 1): turned to (-1, 0).
    EXPECT_NEAR(sphere->getVertices()[0].uv.x, -1.0f, 1e-6f);
    EXPECT_NEAR(sphere->getVertices()[0].uv.y, 0.0f, 1e-6f);
}

TEST_F(PSShapeRendersTest, ASphereOfWidthTwoIsAUnitSphereAroundItsPosition) {
    PSSphereRender* sphere = PSSphereRender::create();
    PSParticleSystem3D* system = techniqueWith(sphere, 2);
    const Vec3 centre(5, 6, 7);
    // Height 9 and depth 13 are there to be ignored: only the width counts, as the diameter, so a
    // width of 2 gives radius 1.
    add(system, centre, Vec3(2, 9, 13));
    drawFrame(system);
    // Sixteen rings and sixteen segments need 17 x 17 = 289 vertices, since both directions repeat
    // their end. Six indices for each of the 17 vertices in the first 16 rows give 6 x 17 x 16 =
    // 1632.
    EXPECT_EQ(sphere->verticesPerSphere(), 289u);
    EXPECT_EQ(sphere->indicesPerSphere(), 1632u);
    EXPECT_EQ(sphere->getSphereTemplate().size(), 289u * 2);
    ASSERT_EQ(sphere->getIndexBuffer()->getIndexNumber(), 1632 * 2);
    const std::vector<ParticleVertex>& v = sphere->getVertices();
    for (size_t n = 0; n < 289; ++n) {
        const Vec3 offset = v[n].position - centre;
        EXPECT_NEAR(offset.length(), 1.0f, 1e-5f) << n;
    }
    EXPECT_TRUE(near(v[0].position, centre + Vec3(0, 1, 0))) << "ring 0 is the top pole";
    EXPECT_TRUE(near(v[288].position, centre + Vec3(0, -1, 0)));
    EXPECT_EQ(sphere->getSphereTemplate()[0].uv, Vec2(0, 1));
    EXPECT_EQ(sphere->getSphereTemplate()[288].uv, Vec2(1, 0));
    // The first six indices of the template, and of the second sphere.
    const std::vector<uint16_t>& i = sphere->getIndices();
    // For vertex 0 the two triangles use 0, its neighbour 1, and vertices 16 and 17 further along.
    // The second sphere repeats the pattern with 289 added, so its second index is 0 + 289.
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.begin() + 6), (std::vector<uint16_t>{17, 0, 16, 17, 1, 0}));
    EXPECT_EQ(i[1632 + 1], 289);
}

// The count of indices sets the limit here, not the count of vertices. 65535 / 36 leaves 1820
// whole boxes and 65535 / 1632 leaves 40 whole spheres, while their 14560 and 11560 vertices are
// far from the 16-bit range.
TEST_F(PSShapeRendersTest, QuotasAreCutToWhatSixteenBitIndicesAddress) {
    struct Case {
        const char* name;
        PSParticle3DEntityRender* render;
        unsigned int quota;
        int expectedIndices;
    };
    const Case cases[] = {
        {"box", PSParticle3DBoxRender::create(), 5000, 36 * 1820},
        {"sphere", PSSphereRender::create(), 100, 1632 * 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSParticleSystem3D* system = techniqueWith(c.render, c.quota);
        // The pool is filled to the full quota, so there are more live particles than the buffers
        // hold and the draw has to stop at the cut.
        for (unsigned int n = 0; n < c.quota; ++n) {
            add(system, Vec3(32, 32, 0), Vec3(1, 1, 1));
        }
        drawFrame(system);
        ASSERT_NE(c.render->getIndexBuffer(), nullptr);
        EXPECT_EQ(c.render->getIndexBuffer()->getIndexNumber(), c.expectedIndices);
        // The largest index must name a vertex that exists; an equal value would already be one
        // past the end.
        EXPECT_LT(*std::max_element(c.render->getIndices().begin(), c.render->getIndices().end()),
                  c.render->getVertexBuffer()->getVertexNumber());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(PSShapeRendersTest, ABoxAndASphereShowInTheirParticlesColours) {
    PSParticle3DBoxRender* box = PSParticle3DBoxRender::create();
    PSParticleSystem3D* boxes = techniqueWith(box);
    add(boxes, Vec3(16, 32, 0), Vec3(12, 20, 12), Vec4(1, 0, 0, 1));
    PSSphereRender* sphere = PSSphereRender::create();
    PSParticleSystem3D* spheres = techniqueWith(sphere, 1);
    add(spheres, Vec3(46, 32, 0), Vec3(20, 20, 20), Vec4(0, 0, 1, 1));
    // Both systems are queued before the single render(), so the two shapes share one frame.
    boxes->draw(renderer, Mat4::IDENTITY, 0);
    spheres->draw(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    // The box covers x 10 to 22 and y 22 to 42, so (16, 40) is inside while (16, 45) and (24, 32)
    // are outside.
    EXPECT_TRUE(rendertest::pixelIs(16, 32, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(rendertest::pixelIs(16, 40, Color4B(255, 0, 0, 255))) << "the box is 20 high";
    EXPECT_TRUE(isBlackShapePixel(rendertest::readPixel(16, 45)));
    EXPECT_TRUE(isBlackShapePixel(rendertest::readPixel(24, 32))) << "and 12 wide";
    EXPECT_TRUE(rendertest::pixelIs(46, 32, Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(rendertest::pixelIs(46, 40, Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(isBlackShapePixel(rendertest::readPixel(46, 44))) << "radius 10";
    // This point is 8 off on both axes, about 11.3 from the centre: outside a radius of 10, though
    // a square of side 20 would cover it.
    EXPECT_TRUE(isBlackShapePixel(rendertest::readPixel(54, 40))) << "round, not square";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PSShapeRendersTest, NoParticlesMeansNoBuffersAndAClonedSphereKeepsItsCounts) {
    PSSphereRender* sphere = PSSphereRender::create();
    PSParticleSystem3D* system = techniqueWith(sphere);
    // render() is called directly on a system without particles. The buffers are made only once
    // there is something to draw, so the pointer must still be null.
    sphere->render(renderer, Mat4::IDENTITY, system);
    EXPECT_EQ(sphere->getVertexBuffer(), nullptr);
    sphere->setTypeName("Sphere");
    PSSphereRender* copy = sphere->clone();
    EXPECT_EQ(copy->getTypeName(), "Sphere");
    EXPECT_EQ(copy->getRingCount(), 16);
    EXPECT_EQ(copy->getSegmentCount(), 16);
    // The clone has a state block of its own, so changing how one sphere is drawn does not change
    // the other.
    EXPECT_NE(copy->getDrawStateBlock(), sphere->getDrawStateBlock());
}

// --- models -----------------------------------------------------------------

TEST_F(PSShapeRendersTest, AModelParticleDrawsTheModelAtItsSizeAndColour) {
    PSParticle3DModelRender* model = PSParticle3DModelRender::create(writeCube("cube.m3b"));
    PSParticleSystem3D* system = techniqueWith(model, 3);
    EXPECT_TRUE(model->isFollowsSystemRotation());
    add(system, Vec3(32, 32, 0), Vec3(16, 16, 16), Vec4(0, 1, 0, 1));
    drawFrame(system);
    ASSERT_EQ(model->getSprites().size(), 3u) << "one sprite per quota slot";
    EXPECT_GT(model->getSpriteSize().x, 0.0f);
    // The limits are loose on purpose: the centre has to be clearly green, not an exact value. The
    // cube spans 24 to 40 on both axes, so (26, 38) is inside near a corner, and (32, 44) and (20,
    // 32) are 12 from the centre.
    const Color4B centre = rendertest::readPixel(32, 32);
    EXPECT_GT(centre.g, 128);
    EXPECT_LT(centre.r, 32);
    EXPECT_LT(centre.b, 32);
    EXPECT_FALSE(isBlackShapePixel(rendertest::readPixel(26, 38)));
    EXPECT_TRUE(isBlackShapePixel(rendertest::readPixel(32, 44))) << "16 units high";
    EXPECT_TRUE(isBlackShapePixel(rendertest::readPixel(20, 32)));
    EXPECT_EQ(model->getSprites()[0]->getDisplayedColor(), Color3B(0, 255, 0));

    model->reset();
    EXPECT_TRUE(model->getSprites().empty()) << "made again at the next frame";
}

TEST_F(PSShapeRendersTest, AModelThatDoesNotLoadDrawsNothingAndTurnsInvisible) {
    struct Case {
        std::string file;
    };
    // The model really exists, so the second and third cases fail because of how the path is
    // written, by climbing through a parent folder or by being absolute, and not because the file
    // is absent.
    writeCube("real.m3b");
    for (const Case& c : {Case{"missing.m3b"}, Case{"../res/real.m3b"}, Case{tree.resources() + "real.m3b"}}) {
        SCOPED_TRACE(c.file);
        PSParticle3DModelRender* model = PSParticle3DModelRender::create(c.file);
        PSParticleSystem3D* system = techniqueWith(model);
        add(system, Vec3(32, 32, 0), Vec3(16, 16, 16));
        // The counters are cleared so that the zero expected below speaks of this frame alone and
        // not of the case before.
        renderer->resetDrawStats();
        drawFrame(system);
        EXPECT_TRUE(model->getSprites().empty());
        EXPECT_FALSE(model->isVisible());
        EXPECT_EQ(renderer->getDrawCalls(), 0u);
        EXPECT_TRUE(isBlackShapePixel(rendertest::readPixel(32, 32)));
    }
}

TEST_F(PSShapeRendersTest, AModelFlatAlongAnAxisIsNotScaledAlongIt) {
    PSParticle3DModelRender* model = PSParticle3DModelRender::create(writeCube("flat.m3b", true));
    PSParticleSystem3D* system = techniqueWith(model, 1);
    add(system, Vec3(32, 32, 0), Vec3(16, 16, 16), Vec4(1, 1, 0, 1));
    drawFrame(system);
    ASSERT_EQ(model->getSprites().size(), 1u);
    // A depth of 16 divided by this zero would be an infinite scale, so the axis has to be left
    // unscaled for the face to appear.
    EXPECT_EQ(model->getSpriteSize().z, 0.0f);
    EXPECT_GT(model->getSpriteSize().x, 0.0f);
    const Color4B centre = rendertest::readPixel(32, 32);
    EXPECT_GT(centre.r, 128) << "drawn, not lost to an infinite scale";
    EXPECT_GT(centre.g, 128);
}

} // namespace
} // namespace engine
