// The billboard renderer on the off-screen context: the quads it builds for
// each type, origin and rotation, the texture cell of each particle, its one
// mesh command a frame, and its pixels read back.

#include "engine/scene/Camera.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

using Type = PSParticle3DQuadRender::BillboardType;
using Origin = PSParticle3DQuadRender::BillboardOrigin;
using Rotation = PSParticle3DQuadRender::BillboardRotationType;

// Draws into the 64-pixel target with one unit per pixel.
class PSQuadRenderTest : public rendertest::NodeRenderFixture {
protected:
    void SetUp() override {
        NodeRenderFixture::SetUp();
        // A fatal failure or skip in the base set-up only returns from that function, so without
        // this check the rest would run with no usable context.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The visiting camera is static state that outlasts a test. The expected quads below count
        // on it being null: a POINT billboard then has right (1, 0, 0) and up (0, 1, 0).
        Camera::setVisitingCamera(nullptr);
    }

    void TearDown() override {
        if (!atlasPath.empty()) {
            std::remove(atlasPath.c_str());
        }
        NodeRenderFixture::TearDown();
    }

    // A prepared technique drawn by a billboard renderer of the texture.
    PSParticleSystem3D* techniqueWith(PSParticle3DQuadRender* render, unsigned int quota = 8) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        // The quota is in place before the first draw because the vertex buffer is sized from it
        // once. A quota of 20 gives 80 vertices, however few particles are alive.
        system->setParticleQuota(quota);
        system->setRender(render);
        system->prepare();
        return system;
    }

    // Takes a particle straight from the pool, with no emitter involved, so the expected corners
    // follow exactly from the position and size given here. The particle is returned so that a
    // test can set its direction, rotation or colour before drawing. Callers add no more particles
    // than the quota they passed to techniqueWith.
    static PSParticle3D* add(PSParticleSystem3D* system, const Vec3& position, float size,
                             uint16_t cell = 0) {
        auto* particle = static_cast<PSParticle3D*>(system->getParticlePool().takeParticle());
        particle->position = position;
        particle->width = size;
        particle->height = size;
        particle->textureCoordIndex = cell;
        return particle;
    }

    // Drawing takes two steps: the system hands its work to the renderer, and render() carries it
    // out. Pixels and draw counts mean something only after the second step.
    void drawFrame(PSParticleSystem3D* system) {
        system->draw(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

    // A 4 x 4 image of four 2 x 2 cells, as rows from the top: red, green
    // over blue, white.
    std::string writeAtlas() {
        const fixtures::Bytes red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
            white{255, 255, 255, 255};
        fixtures::Bytes rgba;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // The upper half picks red or green and the lower half blue or white. Pixel (3, 0)
                // is green, pixel (0, 3) is blue.
                const fixtures::Bytes& c = y < 2 ? (x < 2 ? red : green) : (x < 2 ? blue : white);
                rgba.insert(rgba.end(), c.begin(), c.end());
            }
        }
        const fixtures::Bytes png = fixtures::encodeRgbaPng(4, 4, rgba);
        // The process id keeps test processes that run side by side from overwriting each other's
        // image.
        atlasPath = "/tmp/ps_quad_atlas_" + std::to_string(::getpid()) + ".png";
        FILE* file = std::fopen(atlasPath.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fwrite(png.data(), 1, png.size(), file);
        std::fclose(file);
        return atlasPath;
    }

    // Stays empty unless writeAtlas ran, which is how TearDown knows whether there is a file to
    // delete.
    std::string atlasPath;
};

TEST_F(PSQuadRenderTest, TextureCellsCountAlongUFirstFromTheTopOfTheAtlas) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticle3D particle;
    // Index 3 lies outside an atlas of one cell, yet the particle must still show the whole
    // texture.
    particle.textureCoordIndex = 3;
    render->computeTextureCell(&particle);
    EXPECT_EQ(particle.lowerLeftUV, Vec2(0, 0)) << "one cell: unchanged";
    EXPECT_EQ(particle.upperRightUV, Vec2(1, 1));

    render->setTextureCoordsRows(2);
    render->setTextureCoordsColumns(2);
    struct Case {
        uint16_t index;
        Vec2 lower, upper;
    };
    // Index 1 is the second column of the top row, so u runs from 0.5 to 1 and v from 0.5 to 1.
    // Index 2 starts the lower row, so u runs from 0 to 0.5 and v from 0 to 0.5. Halves are exact
    // in floating point, which is why plain equality works.
    for (const Case& c : {Case{0, {0, 0.5f}, {0.5f, 1}}, Case{1, {0.5f, 0.5f}, {1, 1}},
                          Case{2, {0, 0}, {0.5f, 0.5f}}, Case{3, {0.5f, 0}, {1, 0.5f}}}) {
        particle.textureCoordIndex = c.index;
        render->computeTextureCell(&particle);
        EXPECT_EQ(particle.lowerLeftUV, c.lower) << c.index;
        EXPECT_EQ(particle.upperRightUV, c.upper) << c.index;
    }
}

TEST_F(PSQuadRenderTest, AnAtlasOfNoRowsOrColumnsCountsAsOne) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    // A cell's width and height are one over these counts, so a zero that got through would become
    // a division by zero.
    render->setTextureCoordsRows(0);
    render->setTextureCoordsColumns(0);
    EXPECT_EQ(render->getTextureCoordsRows(), 1);
    EXPECT_EQ(render->getTextureCoordsColumns(), 1);
    PSParticle3D particle;
    particle.textureCoordIndex = 5;
    render->computeTextureCell(&particle);
    EXPECT_EQ(particle.upperRightUV, Vec2(1, 1));
    // A single cell leaves the coordinates as they are and may hide a bad divisor. Three rows make
    // the renderer compute a cell while the column count was given as zero.
    render->setTextureCoordsColumns(0);
    render->setTextureCoordsRows(3);
    render->computeTextureCell(&particle);
    EXPECT_FALSE(std::isinf(particle.upperRightUV.x));
}

TEST_F(PSQuadRenderTest, EachOriginPutsItsPointOfTheQuadOnTheParticle) {
    struct Case {
        Origin origin;
        Vec3 lowerLeft;  // of a 2 x 2 quad for a particle at (10, 10, 0)
    };
    // The named point of the quad lands on the particle. With TOP_RIGHT at (10, 10) a 2 x 2 quad
    // spans 8 to 10 on both axes, so its lower left is (8, 8); with CENTER it spans 9 to 11 and
    // starts at (9, 9). The value 42 matches no origin and must behave like TOP_LEFT.
    const Case cases[] = {
        {Origin::TOP_LEFT, {10, 8, 0}},    {Origin::TOP_CENTER, {9, 8, 0}},   {Origin::TOP_RIGHT, {8, 8, 0}},
        {Origin::CENTER_LEFT, {10, 9, 0}}, {Origin::CENTER, {9, 9, 0}},       {Origin::CENTER_RIGHT, {8, 9, 0}},
        {Origin::BOTTOM_LEFT, {10, 10, 0}}, {Origin::BOTTOM_CENTER, {9, 10, 0}}, {Origin::BOTTOM_RIGHT, {8, 10, 0}},
        {static_cast<Origin>(42), {10, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.origin));
        PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
        render->setOrigin(c.origin);
        PSParticleSystem3D* system = techniqueWith(render);
        add(system, Vec3(10, 10, 0), 2);
        drawFrame(system);
        const std::vector<ParticleVertex>& v = render->getVertices();
        ASSERT_EQ(v.size(), 4u);
        // Vertices 0 and 3 are opposite corners, lower left and upper right, so the two checks
        // together fix both the place and the size.
        EXPECT_EQ(v[0].position, c.lowerLeft);
        EXPECT_EQ(v[3].position, c.lowerLeft + Vec3(2, 2, 0));
        // With 1 at the lower right and 2 at the upper left, both triangles wind
        // counter-clockwise. Another order could turn one of them away from the viewer, and
        // culling would drop it.
        EXPECT_EQ(render->getIndices(), (std::vector<uint16_t>{0, 1, 3, 0, 3, 2}));
    }
}

TEST_F(PSQuadRenderTest, BillboardTypesChooseTheQuadsAxesAndThePerpendicularOnesDrawBothSides) {
    struct Case {
        Type type;
        Vec3 direction;         // of the particle
        Vec3 right, up;         // of the quad, half the size each
        bool culls;
    };
    // The perpendicular types stand across the direction, with right = up x direction: (0, 1, 0) x
    // (1, 0, 0) = (0, 0, -1). Directions of length 5 and 3 still give axes of length 1, so only
    // the heading counts, and the size alone sets the quad's extent.
    const Case cases[] = {
        {Type::POINT, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
        // Common direction (1, 0, 0): up along it, right = up x backward.
        {Type::ORIENTED_COMMON, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}, true},
        {Type::ORIENTED_SELF, {0, 5, 0}, {1, 0, 0}, {0, 1, 0}, true},
        // A zero direction gives a degenerate quad, not an error.
        {Type::ORIENTED_SELF, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true},
        {Type::PERPENDICULAR_COMMON, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, false},
        {Type::PERPENDICULAR_SELF, {0, 0, 3}, {1, 0, 0}, {0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
        render->setBillboardType(c.type);
        render->setCommonDirection(Vec3(1, 0, 0));
        // Culling follows from setBillboardType itself, so it can be checked before anything is
        // drawn.
        EXPECT_EQ(render->getDrawStateBlock()->isCullFace(), c.culls);
        PSParticleSystem3D* system = techniqueWith(render);
        // A particle at the origin makes each vertex position equal to its corner offset.
        add(system, Vec3(0, 0, 0), 2)->direction = c.direction;
        drawFrame(system);
        const std::vector<ParticleVertex>& v = render->getVertices();
        ASSERT_EQ(v.size(), 4u);
        // Vertex 1 is right - up, vertex 2 up - right (origin centre).
        EXPECT_EQ(v[1].position, c.right - c.up);
        EXPECT_EQ(v[2].position, c.up - c.right);
    }
    // The loop uses a new renderer for each case, so it cannot show that a change back to a facing
    // type undoes the earlier one. This reuses a single renderer.
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    render->setBillboardType(Type::PERPENDICULAR_SELF);
    render->setBillboardType(Type::POINT);
    EXPECT_TRUE(render->getDrawStateBlock()->isCullFace()) << "culling on again";
}

TEST_F(PSQuadRenderTest, RotationTurnsTheCornersOrTheTextureCoordinates) {
    const float quarter = 1.5707963f;
    PSParticle3DQuadRender* turned = PSParticle3DQuadRender::create();
    turned->setRotationType(Rotation::VERTEX);
    PSParticleSystem3D* system = techniqueWith(turned);
    add(system, Vec3(5, 5, 0), 2)->zRotation = quarter;
    drawFrame(system);
    // Corner (1, -1) turned by -90 degrees about the facing axis.
    const Vec3 corner = turned->getVertices()[1].position - Vec3(5, 5, 0);
    // Turning by -90 degrees maps (x, y) to (y, -x), so (1, -1) becomes (-1, -1).
    EXPECT_NEAR(corner.x, -1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, -1.0f, 1e-5f);
    // The texture coordinates stay with their corner, so the picture turns along with the quad.
    EXPECT_EQ(turned->getVertices()[1].uv, Vec2(1, 0));

    // No rotation type is set here: by default the quad stays put and the texture coordinates
    // turn.
    PSParticle3DQuadRender* textured = PSParticle3DQuadRender::create();
    PSParticleSystem3D* second = techniqueWith(textured);
    add(second, Vec3(5, 5, 0), 2)->zRotation = quarter;
    drawFrame(second);
    EXPECT_EQ(textured->getVertices()[1].position, Vec3(6, 4, 0));
    const Vec2 uv = textured->getVertices()[1].uv;
    // The turn is about the texture's centre. Coordinate (1, 0) is (0.5, -0.5) from (0.5, 0.5);
    // turned by -90 degrees that offset is (-0.5, -0.5), which gives (0, 0).
    EXPECT_NEAR(uv.x, 0.0f, 1e-6f);
    EXPECT_NEAR(uv.y, 0.0f, 1e-6f);
}

TEST_F(PSQuadRenderTest, NoParticlesMeansNoBuffersAndNoDraw) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* system = techniqueWith(render);
    // The renderer is called directly, so it has to cope with an empty pool itself, whatever the
    // system does before calling it.
    render->render(renderer, Mat4::IDENTITY, system);
    renderer->render();
    EXPECT_EQ(render->getVertexBuffer(), nullptr);
    EXPECT_EQ(render->getIndexBuffer(), nullptr);
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
}

TEST_F(PSQuadRenderTest, ManyParticlesAreOneMeshCommandAFrame) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* system = techniqueWith(render, 20);
    for (int i = 0; i < 12; ++i) {
        add(system, Vec3(4.0f + 4 * i, 32, 0), 3);
    }
    for (int frame = 1; frame <= 2; ++frame) {
        // The count adds up across frames, so it is reset to judge the second frame on its own.
        renderer->resetDrawStats();
        drawFrame(system);
        EXPECT_EQ(renderer->getDrawCalls(), 1u) << "frame " << frame;
        // Twelve quads of six indices make 72. The same number in the second frame shows that the
        // list is rebuilt and not appended to.
        EXPECT_EQ(render->getIndices().size(), 72u);
    }
    EXPECT_EQ(render->getVertexBuffer()->getVertexNumber(), 80) << "sized once from the quota";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PSQuadRenderTest, AQuotaBeyondSixteenBitIndicesDrawsTheMostTheyAddress) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* system = techniqueWith(render, 11000);
    for (int i = 0; i < 11000; ++i) {
        add(system, Vec3(32, 32, 0), 1);
    }
    drawFrame(system);
    EXPECT_EQ(render->getVertices().size(), 4u * PSParticle3DQuadRender::kMaxQuads);
    // The index pattern of a quad ends on its vertex 2, and the last quad starts at 4 * (kMaxQuads
    // - 1), so the final index is 4 * kMaxQuads - 2.
    EXPECT_EQ(render->getIndices().back(), 4 * PSParticle3DQuadRender::kMaxQuads - 2);
    EXPECT_EQ(render->getIndexBuffer()->getIndexNumber(), 6 * static_cast<int>(PSParticle3DQuadRender::kMaxQuads));
}

TEST_F(PSQuadRenderTest, AWhiteBillboardShowsAtTheCentreOfTheView) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    PSParticleSystem3D* system = techniqueWith(render);
    add(system, Vec3(32, 32, 0), 16);
    drawFrame(system);
    // A size of 16 around (32, 32) covers 24 to 40 on both axes. Pixel (25, 39) is just inside a
    // corner; columns and rows at 23 and 41 lie outside and keep the background.
    EXPECT_TRUE(rendertest::pixelIs(32, 32, Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(rendertest::pixelIs(25, 39, Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(rendertest::pixelIs(23, 32, Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(rendertest::pixelIs(32, 41, Color4B(0, 0, 0, 255)));
}

TEST_F(PSQuadRenderTest, EachAtlasCellIsDrawnInItsParticlesPlace) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create(writeAtlas());
    ASSERT_NE(render->getTexture(), nullptr);
    render->setTextureCoordsRows(2);
    render->setTextureCoordsColumns(2);
    PSParticleSystem3D* system = techniqueWith(render);
    struct Case {
        uint16_t cell;
        Vec3 at;
        Color4B colour;
    };
    // Cells count like text from the image's top left: the loaded image's
    // top row lies at v = 1, where cell 0 starts.
    const Case cases[] = {{0, {16, 16, 0}, Color4B(255, 0, 0, 255)},
                          {1, {48, 16, 0}, Color4B(0, 255, 0, 255)},
                          {2, {16, 48, 0}, Color4B(0, 0, 255, 255)},
                          {3, {48, 48, 0}, Color4B(255, 255, 255, 255)}};
    for (const Case& c : cases) {
        add(system, c.at, 16, c.cell);
    }
    drawFrame(system);
    for (const Case& c : cases) {
        // Each sample is taken at the middle of a quad and so of its cell, away from the borders
        // where filtering could mix neighbouring colours.
        EXPECT_TRUE(rendertest::pixelIs(static_cast<int>(c.at.x), static_cast<int>(c.at.y), c.colour)) << c.cell;
    }
    // The quads cover 8 to 24 and 40 to 56 on each axis, so the middle of the target stays
    // uncovered.
    EXPECT_TRUE(rendertest::pixelIs(32, 32, Color4B(0, 0, 0, 255)));
}

TEST_F(PSQuadRenderTest, AMissingTextureDrawsWithColourOnly) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create("/nonexistent/atlas.png");
    EXPECT_EQ(render->getTexture(), nullptr);
    PSParticleSystem3D* system = techniqueWith(render);
    // With no texture to sample, the green can come only from the particle's own colour.
    add(system, Vec3(32, 32, 0), 8)->colour = Vec4(0, 1, 0, 1);
    drawFrame(system);
    EXPECT_TRUE(rendertest::pixelIs(32, 32, Color4B(0, 255, 0, 255)));
}

TEST_F(PSQuadRenderTest, ACloneKeepsTheSettingsAndItsOwnGraphics) {
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create();
    render->setBillboardType(Type::PERPENDICULAR_SELF);
    render->setOrigin(Origin::BOTTOM_RIGHT);
    render->setTextureCoordsRows(4);
    render->setTypeName("Billboard");
    PSParticle3DQuadRender* copy = render->clone();
    EXPECT_EQ(copy->getBillboardType(), Type::PERPENDICULAR_SELF);
    EXPECT_EQ(copy->getOrigin(), Origin::BOTTOM_RIGHT);
    EXPECT_EQ(copy->getTextureCoordsRows(), 4);
    EXPECT_EQ(copy->getTypeName(), "Billboard");
    // The original has culling off because of its type. The copy takes over the type but has a
    // draw state of its own, in which culling is still on.
    EXPECT_TRUE(copy->getDrawStateBlock()->isCullFace()) << "the type is copied as a value";
    EXPECT_NE(copy->getDrawStateBlock(), render->getDrawStateBlock());
    EXPECT_EQ(copy->getStateBlock(), render->getStateBlock());
}

} // namespace
} // namespace engine
