#include "engine/particles/ParticleSystemQuad.h"

#include "engine/particles/ParticleBatchNode.h"
#include "engine/particles/ParticleExamples.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace engine {
namespace {

using particletest::ParticleFixture;
using particletest::ProbeSystem;

// One particle set by hand: grouped, so its quad lies where it is.
ProbeSystem* oneParticle(const Vec2& position, float size, float rotation, const Color4F& color) {
    ProbeSystem* system = ProbeSystem::create(1);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setParticleCount(1);
    ParticleData& p = system->data();
    p.posx[0] = position.x;
    p.posy[0] = position.y;
    p.size[0] = size;
    p.rotation[0] = rotation;
    p.colorR[0] = color.r;
    p.colorG[0] = color.g;
    p.colorB[0] = color.b;
    p.colorA[0] = color.a;
    system->updateParticleQuads();
    return system;
}

::testing::AssertionResult at(const V3F_C4B_T2F& vertex, float x, float y) {
    if (std::fabs(vertex.vertices.x - x) < 1e-4f && std::fabs(vertex.vertices.y - y) < 1e-4f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << vertex.vertices.x << ", " << vertex.vertices.y
                                         << "), expected (" << x << ", " << y << ")";
}

class ProbeExplosion : public ParticleExplosion {
public:
    static ProbeExplosion* create() {
        auto* explosion = new (std::nothrow) ProbeExplosion();
        EXPECT_TRUE(explosion->init());
        explosion->autorelease();
        return explosion;
    }
    const ParticleData& data() const { return _particleData; }
};

using ParticleSystemQuadTest = ParticleFixture;

TEST_F(ParticleSystemQuadTest, QuadIsTheParticlesSquareTurnedClockwiseByItsRotation) {
    struct Case {
        float rotation;
        Vec2 bl, br, tr, tl;
    };
    const Case cases[] = {
        {0.0f, Vec2(95, 45), Vec2(105, 45), Vec2(105, 55), Vec2(95, 55)},
        // A quarter turn clockwise: each corner takes the place of the one before it.
        {90.0f, Vec2(95, 55), Vec2(95, 45), Vec2(105, 45), Vec2(105, 55)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const ProbeSystem* system = oneParticle(Vec2(100, 50), 10.0f, c.rotation, Color4F(1, 1, 1, 1));
        const V3F_C4B_T2F_Quad& quad = system->quads()[0];
        EXPECT_TRUE(at(quad.bl, c.bl.x, c.bl.y));
        EXPECT_TRUE(at(quad.br, c.br.x, c.br.y));
        EXPECT_TRUE(at(quad.tr, c.tr.x, c.tr.y));
        EXPECT_TRUE(at(quad.tl, c.tl.x, c.tl.y));
        EXPECT_EQ(quad.tl.vertices.z, 0.0f);
    }
}

TEST_F(ParticleSystemQuadTest, VertexColoursArePremultipliedWhenOpacityModifiesRGB) {
    struct Case {
        bool premultiply;
        Color4F color;
        Color4B expected;
    };
    const Case cases[] = {
        {true, Color4F(1.0f, 0.5f, 0.0f, 0.5f), Color4B(127, 63, 0, 127)},
        {false, Color4F(1.0f, 0.5f, 0.0f, 0.5f), Color4B(255, 127, 0, 127)},
        // A colour that overshot its end in the last step stays in range.
        {false, Color4F(1.2f, -0.1f, 0.5f, -0.01f), Color4B(255, 0, 127, 0)},
    };
    for (const Case& c : cases) {
        ProbeSystem* system = oneParticle(Vec2(0, 0), 4.0f, 0.0f, c.color);
        system->setOpacityModifyRGB(c.premultiply);
        system->updateParticleQuads();
        const V3F_C4B_T2F_Quad& quad = system->quads()[0];
        for (const V3F_C4B_T2F* vertex : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            EXPECT_EQ(vertex->colors, c.expected);
        }
    }
}

TEST_F(ParticleSystemQuadTest, TextureRectangleSetsEveryQuadsTextureCoordinates) {
    Texture2D* texture = makeTexture(Color4B(255, 255, 255, 255), 64);
    ProbeSystem* system = ProbeSystem::create(3);
    system->setTextureWithRect(texture, Rect(0, 0, 32, 32));
    EXPECT_EQ(system->getTexture(), texture);
    for (int i = 0; i < 3; ++i) {
        const V3F_C4B_T2F_Quad& quad = system->quads()[i];
        EXPECT_EQ(quad.tl.texCoords.u, 0.0f);
        EXPECT_EQ(quad.tl.texCoords.v, 0.0f);
        EXPECT_EQ(quad.bl.texCoords.v, 0.5f) << "v grows downwards";
        EXPECT_EQ(quad.tr.texCoords.u, 0.5f);
        EXPECT_EQ(quad.br.texCoords.u, 0.5f);
        EXPECT_EQ(quad.br.texCoords.v, 0.5f);
    }

    // The whole texture; a null texture changes nothing.
    system->setTexture(texture);
    EXPECT_EQ(system->quads()[0].br.texCoords.u, 1.0f);
    system->setTexture(nullptr);
    EXPECT_EQ(system->getTexture(), texture);
    EXPECT_EQ(system->quads()[0].br.texCoords.u, 1.0f);
}

TEST_F(ParticleSystemQuadTest, SetTotalParticlesGrowsTheRoomOrOnlyLowersTheTotal) {
    ProbeSystem* system = ProbeSystem::create(10);
    system->setLife(2.0f);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setEmissionRate(100.0f);
    system->update(0.05f);
    ASSERT_EQ(system->getParticleCount(), 5);

    system->setTotalParticles(20);
    EXPECT_EQ(system->getTotalParticles(), 20);
    EXPECT_EQ(system->allocated(), 20);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 10.0f);
    EXPECT_TRUE(system->isActive());
    system->update(0.0f);
    EXPECT_EQ(system->getParticleCount(), 0) << "the live ones end at the next update";
    system->setEmissionRate(1000.0f);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 20);

    system->setTotalParticles(5);
    EXPECT_EQ(system->getTotalParticles(), 5);
    EXPECT_EQ(system->allocated(), 20) << "the room is kept";
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 2.5f);
    EXPECT_EQ(system->getParticleCount(), 20);
    system->update(0.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
    system->setEmissionRate(1000.0f);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 5);
}

TEST_F(ParticleSystemQuadTest, ExplosionBurstsAtMostItsTotalInATenthOfASecond) {
    std::srand(11);
    ProbeExplosion* explosion = ProbeExplosion::create();
    EXPECT_EQ(explosion->getTotalParticles(), 700);
    EXPECT_FLOAT_EQ(explosion->getEmissionRate(), 7000.0f);
    EXPECT_EQ(explosion->getPosition(),
              Vec2(director->getWinSize().width / 2, director->getWinSize().height / 2));
    EXPECT_FALSE(explosion->isBlendAdditive());

    Texture2D* fire = explosion->getTexture();
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire, director->getTextureCache()->getTextureForKey("/__firePngData"));
    EXPECT_EQ(fire->getPixelsWide(), 32);
    EXPECT_EQ(fire->getPixelsHigh(), 32);

    int most = 0;
    for (int frame = 0; frame < 12; ++frame) {
        explosion->update(1.0f / 60.0f);
        most = std::max(most, explosion->getParticleCount());
    }
    EXPECT_FALSE(explosion->isActive());
    EXPECT_LE(most, 700);
    EXPECT_GE(most, 650);
    const float age = 12.0f / 60.0f;
    const ParticleData& p = explosion->data();
    for (int i = 0; i < explosion->getParticleCount(); ++i) {
        ASSERT_GE(p.timeToLive[i], 3.0f - age - 1e-4f) << i;
        ASSERT_LE(p.timeToLive[i], 7.0f) << i;
    }

    EXPECT_EQ(ParticleExplosion::create()->getTotalParticles(), 700);
    ParticleExplosion* small = ParticleExplosion::createWithTotalParticles(50);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getTexture(), fire) << "made once, then taken from the cache";
}

TEST_F(ParticleSystemQuadTest, DrawsItsLiveParticlesWithOneQuadCommand) {
    Texture2D* white = makeTexture(Color4B(255, 255, 255, 255));
    ProbeSystem* system = ProbeSystem::create(4);
    system->setTexture(white);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    render(system);
    EXPECT_EQ(renderer->getDrawCalls(), 0u) << "no live particles, no command";

    system->setParticleCount(2);
    ParticleData& p = system->data();
    const Vec2 places[] = {Vec2(16, 16), Vec2(44, 40)};
    for (int i = 0; i < 2; ++i) {
        p.posx[i] = places[i].x;
        p.posy[i] = places[i].y;
        p.size[i] = 8.0f;
        p.colorR[i] = p.colorG[i] = p.colorB[i] = p.colorA[i] = 1.0f;
    }
    system->updateParticleQuads();
    render(system);
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);
    EXPECT_TRUE(rendertest::pixelIs(16, 16, Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(rendertest::pixelIs(44, 40, Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(rendertest::pixelIs(16, 24, Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(rendertest::pixelIs(32, 32, Color4B(0, 0, 0, 255)));
}

TEST_F(ParticleSystemQuadTest, BatchedSystemWritesItsQuadsIntoTheBatchAtlas) {
    Texture2D* texture = makeTexture(Color4B(255, 255, 255, 255), 16);
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(texture, 16);
    ASSERT_NE(batch, nullptr);
    ProbeSystem* system = ProbeSystem::create(4);
    system->setAtlasIndex(8);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setPosition(Vec2(5, 0));
    system->setBatchNode(batch);
    EXPECT_EQ(system->quads(), nullptr) << "its own quads moved into the atlas";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(system->data().atlasIndex[i], static_cast<unsigned int>(i));
    }

    system->setParticleCount(2);
    ParticleData& p = system->data();
    p.posx[0] = 10;
    p.posx[1] = 20;
    p.size[0] = p.size[1] = 2.0f;
    p.timeToLive[0] = 0.05f;
    p.timeToLive[1] = 5.0f;
    system->updateParticleQuads();
    V3F_C4B_T2F_Quad* atlasQuads = batch->getTextureAtlas()->getQuads();
    // The node's position is the offset: the batch draws in its own space.
    EXPECT_TRUE(at(atlasQuads[8].bl, 14, -1));
    EXPECT_TRUE(at(atlasQuads[9].bl, 24, -1));

    // The first dies: the second moves into its slot, the dead one's quad in
    // the atlas is collapsed, and its atlas index goes to the freed slot.
    p.atlasIndex[0] = 3;
    p.atlasIndex[1] = 1;
    atlasQuads[11].bl.vertices = atlasQuads[11].tr.vertices = Vec3(7, 7, 0);
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 1);
    EXPECT_EQ(p.atlasIndex[0], 1u);
    EXPECT_EQ(p.atlasIndex[1], 3u);
    EXPECT_TRUE(at(atlasQuads[11].bl, 0, 0));
    EXPECT_TRUE(at(atlasQuads[11].tr, 0, 0));
    EXPECT_TRUE(at(atlasQuads[8].bl, 24, -1)) << "the survivor's quad";

    system->setBatchNode(nullptr);
    ASSERT_NE(system->quads(), nullptr);
    EXPECT_EQ(system->getTexture(), texture);
    EXPECT_EQ(system->quads()[0].br.texCoords.u, 1.0f);
}

TEST_F(ParticleSystemQuadTest, DescribesItselfWithTagAndTotal) {
    ProbeSystem* system = ProbeSystem::create(12);
    system->setTag(7);
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = 7, Total Particles = 12>");
}

} // namespace
} // namespace engine
