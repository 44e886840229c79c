#include "engine/particles/ParticleSystem.h"

#include "engine/foundation/Base64.h"
#include "engine/scene/Node.h"
#include "tests/engine/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using particletest::gravityDictionary;
using particletest::ParticleFixture;
using particletest::ProbeSystem;

std::string base64(const std::string& bytes) {
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned int>(bytes.size()), &text[0]);
    text.resize(text.size() - 1);
    return text;
}

std::string gzip(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

using ParticleSystemTest = ParticleFixture;

TEST_F(ParticleSystemTest, PropertyListKeysAreReadAsTheListSays) {
    struct Case {
        const char* name;
        std::function<void(ValueMap&)> edit;
        std::function<void(ProbeSystem*)> check;
    };
    const std::vector<Case> cases = {
        {"named radius list reads whole numbers",
         [](ValueMap& d) {
             d["configName"] = Value("swirl");
             d["emitterType"] = Value(1);
             d["maxRadius"] = Value(10.7);
             d["minRadius"] = Value(3.9);
             d["rotatePerSecond"] = Value(45.5);
             d["blendFuncSource"] = Value(770.0);
             d["blendFuncDestination"] = Value(1);
         },
         [](ProbeSystem* s) {
             EXPECT_EQ(s->configName(), "swirl");
             EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::RADIUS);
             EXPECT_EQ(s->getStartRadius(), 10.0f);
             EXPECT_EQ(s->getEndRadius(), 3.0f);
             EXPECT_EQ(s->getRotatePerSecond(), 45.0f);
             EXPECT_EQ(s->getBlendFunc().src, 770u);
             EXPECT_EQ(s->getBlendFunc().dst, 1u);
         }},
        {"unnamed radius list reads reals",
         [](ValueMap& d) {
             d["emitterType"] = Value(1);
             d["maxRadius"] = Value(10.7);
             d["rotatePerSecond"] = Value(45.5);
         },
         [](ProbeSystem* s) {
             EXPECT_FLOAT_EQ(s->getStartRadius(), 10.7f);
             EXPECT_FLOAT_EQ(s->getRotatePerSecond(), 45.5f);
         }},
        {"radius mode ignores the gravity keys; absent minRadiusVariance is 0",
         [](ValueMap& d) {
             d["emitterType"] = Value(1);
             d["gravityx"] = Value(5.0);
             d["speed"] = Value(30.0);
         },
         [](ProbeSystem* s) {
             EXPECT_EQ(s->getGravity(), Vec2::ZERO);
             EXPECT_EQ(s->getSpeed(), 0.0f);
             EXPECT_EQ(s->getEndRadiusVar(), 0.0f);
         }},
        {"minRadiusVariance present",
         [](ValueMap& d) {
             d["emitterType"] = Value(1);
             d["minRadiusVariance"] = Value(0.5);
         },
         [](ProbeSystem* s) { EXPECT_FLOAT_EQ(s->getEndRadiusVar(), 0.5f); }},
        {"gravity mode",
         [](ValueMap& d) {
             d["gravityx"] = Value(5.0);
             d["gravityy"] = Value(-9.0);
             d["speed"] = Value(30.0);
             d["rotationIsDir"] = Value(true);
             d["sourcePositionx"] = Value(12.0);
             d["sourcePositiony"] = Value(34.0);
             d["particleLifespan"] = Value(4.0);
         },
         [](ProbeSystem* s) {
             EXPECT_EQ(s->getGravity(), Vec2(5.0f, -9.0f));
             EXPECT_EQ(s->getSpeed(), 30.0f);
             EXPECT_TRUE(s->getRotationIsDir());
             EXPECT_EQ(s->getPosition(), Vec2(12.0f, 34.0f));
             EXPECT_FLOAT_EQ(s->getEmissionRate(), 25.0f);
             EXPECT_EQ(s->yFlip(), 1);
             EXPECT_EQ(s->getTexture(), nullptr);
         }},
        {"y flip", [](ValueMap& d) { d["yCoordFlipped"] = Value(-1); },
         [](ProbeSystem* s) { EXPECT_EQ(s->yFlip(), -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap dictionary = gravityDictionary();
        c.edit(dictionary);
        ProbeSystem* system = ProbeSystem::fromDictionary(dictionary);
        ASSERT_NE(system, nullptr);
        c.check(system);
    }
}

TEST_F(ParticleSystemTest, DictionariesThatCannotBeBuiltAreRefused) {
    const std::string notAnImage = "these bytes are no picture of any kind";
    struct Case {
        const char* name;
        std::function<void(ValueMap&)> edit;
    };
    const std::vector<Case> cases = {
        {"emitter type 2", [](ValueMap& d) { d["emitterType"] = Value(2); }},
        {"negative particle count", [](ValueMap& d) { d["maxParticles"] = Value(-1); }},
        {"particle count above the limit",
         [](ValueMap& d) { d["maxParticles"] = Value(ParticleSystem::MAX_PARTICLES_FROM_DICTIONARY + 1); }},
        {"embedded image not base64", [](ValueMap& d) { d["textureImageData"] = Value("===="); }},
        {"embedded image not compressed",
         [&](ValueMap& d) { d["textureImageData"] = Value(base64(notAnImage)); }},
        {"embedded bytes not an image",
         [&](ValueMap& d) { d["textureImageData"] = Value(base64(gzip(notAnImage))); }},
        {"embedded image inflating past the cap",
         [&](ValueMap& d) {
             d["textureImageData"] =
                 Value(base64(gzip(std::string(ParticleSystem::MAX_EMBEDDED_IMAGE_BYTES + 1, '\0'))));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap dictionary = gravityDictionary();
        c.edit(dictionary);
        EXPECT_EQ(ProbeSystem::fromDictionary(dictionary), nullptr);
    }
    ValueMap limit = gravityDictionary();
    limit["maxParticles"] = Value(ParticleSystem::MAX_PARTICLES_FROM_DICTIONARY);
    EXPECT_NE(ProbeSystem::fromDictionary(limit), nullptr);
}

TEST_F(ParticleSystemTest, VarianceDrawsComeFromTheGeneratorSeededByRand) {
    // r = -1 + k / 16384, with k the low 15 bits of the seed stepped from
    // rand(): life 1 with variance 1 lives 1 + r.
    struct Case {
        unsigned int seed;
        float lives[3];
    };
    const Case cases[] = {
        {1, {1.859619140625f, 1.54815673828125f, 1.0533447265625f}},
        {7, {0.8092041015625f, 0.67108154296875f, 0.54296875f}},
        {2024, {0.375f, 1.87506103515625f, 1.4378662109375f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        ProbeSystem* system = ProbeSystem::create(3);
        system->setLife(1.0f);
        system->setLifeVar(1.0f);
        std::srand(c.seed);
        system->addParticles(3);
        ASSERT_EQ(system->getParticleCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(system->data().timeToLive[i], c.lives[i]) << "particle " << i;
        }
    }
}

TEST_F(ParticleSystemTest, EmitsTotalOverLifePerSecondAndOwesNothingWhileFull) {
    ProbeSystem* system = ProbeSystem::fromDictionary(gravityDictionary());
    ASSERT_NE(system, nullptr);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 5);

    // Fill it, then keep it full: the counter stops growing.
    ProbeSystem* full = ProbeSystem::create(10);
    full->setLife(1.0f);
    full->setDuration(ParticleSystem::DURATION_INFINITY);
    full->setEmissionRate(100.0f);
    full->update(0.1f);
    ASSERT_EQ(full->getParticleCount(), 10);
    const float owed = full->emitCounter();
    full->update(0.5f);
    EXPECT_EQ(full->emitCounter(), owed);
    full->update(0.45f); // they all die in this update
    EXPECT_EQ(full->getParticleCount(), 0);
    EXPECT_EQ(full->emitCounter(), owed);
    full->update(0.01f);
    EXPECT_LE(full->getParticleCount(), 2) << "no burst for the time spent full";
}

TEST_F(ParticleSystemTest, DurationEndsEmissionAndMinusOneNeverDoes) {
    ValueMap dictionary = gravityDictionary();
    dictionary["duration"] = Value(0.5);
    ProbeSystem* timed = ProbeSystem::fromDictionary(dictionary);
    ASSERT_NE(timed, nullptr);
    timed->update(0.3f);
    EXPECT_TRUE(timed->isActive());
    EXPECT_FLOAT_EQ(timed->elapsed(), 0.3f);
    timed->update(0.3f);
    EXPECT_FALSE(timed->isActive());
    EXPECT_EQ(timed->elapsed(), 0.5f);
    const int count = timed->getParticleCount();
    timed->update(0.3f);
    EXPECT_EQ(timed->getParticleCount(), count) << "no more births; the living live on";

    ProbeSystem* endless = ProbeSystem::fromDictionary(gravityDictionary());
    for (int i = 0; i < 100; ++i) {
        endless->update(1.0f);
    }
    EXPECT_TRUE(endless->isActive());
}

TEST_F(ParticleSystemTest, MinusOneEndSizeAndEndRadiusKeepTheBirthValues) {
    ValueMap sizes = gravityDictionary();
    sizes["startParticleSize"] = Value(10.0);
    sizes["startParticleSizeVariance"] = Value(4.0);
    sizes["finishParticleSize"] = Value(-1.0);
    ValueMap radii = sizes;
    radii["emitterType"] = Value(1);
    radii["maxRadius"] = Value(20.0);
    radii["maxRadiusVariance"] = Value(5.0);
    radii["minRadius"] = Value(-1.0);
    radii["rotatePerSecond"] = Value(90.0);

    for (const ValueMap& dictionary : {sizes, radii}) {
        ProbeSystem* system = ProbeSystem::fromDictionary(dictionary);
        ASSERT_NE(system, nullptr);
        std::srand(3);
        system->update(0.1f);
        ASSERT_GT(system->getParticleCount(), 0);
        const std::vector<float> birthSizes(system->data().size,
                                            system->data().size + system->getParticleCount());
        const std::vector<float> birthRadii(system->data().modeB.radius,
                                            system->data().modeB.radius + system->getParticleCount());
        system->update(0.5f);
        for (size_t i = 0; i < birthSizes.size(); ++i) {
            EXPECT_EQ(system->data().size[i], birthSizes[i]);
            EXPECT_EQ(system->data().modeB.radius[i], birthRadii[i]);
        }
    }
}

TEST_F(ParticleSystemTest, ParticlesWithoutLifeDieInTheUpdateThatBearsThem) {
    ValueMap dictionary = gravityDictionary();
    dictionary["particleLifespan"] = Value(0.0);
    dictionary["particleLifespanVariance"] = Value(0.0);
    ProbeSystem* system = ProbeSystem::fromDictionary(dictionary);
    ASSERT_NE(system, nullptr);
    system->setEmissionRate(100.0f);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, YFlipMirrorsGravityMotionInBothAxesAndRadiusMotionInY) {
    ValueMap gravity = gravityDictionary();
    gravity["maxParticles"] = Value(1);
    gravity["particleLifespan"] = Value(10.0);
    gravity["angle"] = Value(30.0);
    gravity["speed"] = Value(40.0);
    gravity["gravityx"] = Value(3.0);
    gravity["gravityy"] = Value(-20.0);
    ValueMap radius = gravity;
    radius["emitterType"] = Value(1);
    radius["maxRadius"] = Value(20.0);
    radius["minRadius"] = Value(-1.0);
    radius["rotatePerSecond"] = Value(90.0);

    struct Case {
        const char* name;
        ValueMap dictionary;
        float mirrorX;
    };
    for (const Case& c : {Case{"gravity", gravity, -1.0f}, Case{"radius", radius, 1.0f}}) {
        SCOPED_TRACE(c.name);
        ValueMap flippedDictionary = c.dictionary;
        flippedDictionary["yCoordFlipped"] = Value(-1);
        ProbeSystem* upright = ProbeSystem::fromDictionary(c.dictionary);
        ProbeSystem* flipped = ProbeSystem::fromDictionary(flippedDictionary);
        ASSERT_NE(upright, nullptr);
        ASSERT_NE(flipped, nullptr);
        for (ProbeSystem* system : {upright, flipped}) {
            system->setEmissionRate(1000.0f);
            system->update(0.01f);
            ASSERT_EQ(system->getParticleCount(), 1);
            system->setEmissionRate(0.0f);
            for (int i = 0; i < 10; ++i) {
                system->update(0.05f);
            }
        }
        EXPECT_NE(upright->data().posy[0], 0.0f);
        EXPECT_FLOAT_EQ(flipped->data().posx[0], c.mirrorX * upright->data().posx[0]);
        EXPECT_FLOAT_EQ(flipped->data().posy[0], -upright->data().posy[0]);
    }
}

TEST_F(ParticleSystemTest, PausedEmissionKeepsParticlesMovingAndResetEndsThem) {
    ValueMap dictionary = gravityDictionary();
    dictionary["speed"] = Value(50.0);
    dictionary["angle"] = Value(90.0);
    ProbeSystem* system = ProbeSystem::fromDictionary(dictionary);
    ASSERT_NE(system, nullptr);
    system->update(0.1f);
    const int born = system->getParticleCount();
    ASSERT_GT(born, 0);
    const float height = system->data().posy[0];

    system->pauseEmissions();
    EXPECT_TRUE(system->isPaused());
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), born);
    EXPECT_GT(system->data().posy[0], height);

    system->resumeEmissions();
    system->update(0.1f);
    EXPECT_GT(system->getParticleCount(), born);

    system->stopSystem();
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->elapsed(), 0.0f);
    system->update(0.02f);
    EXPECT_EQ(system->getParticleCount(), 1) << "the old ones ended; emission began again";
}

TEST_F(ParticleSystemTest, AutoRemoveTakesTheSystemOffItsParentWithTheLastParticle) {
    ValueMap dictionary = gravityDictionary();
    dictionary["particleLifespan"] = Value(0.3);
    dictionary["duration"] = Value(0.1);
    ProbeSystem* system = ProbeSystem::fromDictionary(dictionary);
    ASSERT_NE(system, nullptr);
    system->setAutoRemoveOnFinish(true);
    system->retain();
    Node* parent = Node::create();
    parent->addChild(system);

    system->update(0.05f);
    system->update(0.1f);
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParent(), parent);
    system->update(0.18f);
    EXPECT_EQ(system->getParent(), parent) << "the later ones still live";
    system->update(0.2f);
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    system->release();
}

TEST_F(ParticleSystemTest, PositionTypeDecidesWhoseMovementParticlesFollow) {
    struct Case {
        ParticleSystem::PositionType type;
        Vec2 nodeMove, parentMove;
        Vec2 world; // where the particle is drawn afterwards
    };
    const Vec2 none;
    const Case cases[] = {
        {ParticleSystem::PositionType::FREE, Vec2(20, 0), none, Vec2(10, 0)},
        {ParticleSystem::PositionType::FREE, none, Vec2(0, 20), Vec2(10, 0)},
        {ParticleSystem::PositionType::RELATIVE, Vec2(20, 0), none, Vec2(10, 0)},
        {ParticleSystem::PositionType::RELATIVE, none, Vec2(0, 20), Vec2(10, 20)},
        {ParticleSystem::PositionType::GROUPED, Vec2(20, 0), none, Vec2(30, 0)},
        {ParticleSystem::PositionType::GROUPED, none, Vec2(0, 20), Vec2(10, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Node* parent = Node::create();
        ProbeSystem* system = ProbeSystem::create(1);
        parent->addChild(system);
        system->setPosition(Vec2(10, 0));
        system->setPositionType(c.type);
        system->setLife(10.0f);
        system->setStartSize(2.0f);
        system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        system->setStartColor(Color4F(1, 1, 1, 1));
        system->setEndColor(Color4F(1, 1, 1, 1));
        system->addParticles(1);

        system->setPosition(system->getPosition() + c.nodeMove);
        parent->setPosition(parent->getPosition() + c.parentMove);
        system->update(0.0f);

        const V3F_C4B_T2F_Quad& quad = system->quads()[0];
        const Vec2 centre((quad.bl.vertices.x + quad.tr.vertices.x) / 2,
                          (quad.bl.vertices.y + quad.tr.vertices.y) / 2);
        const Vec2 world = system->convertToWorldSpace(centre);
        EXPECT_NEAR(world.x, c.world.x, 1e-4f);
        EXPECT_NEAR(world.y, c.world.y, 1e-4f);
    }
}

TEST_F(ParticleSystemTest, RemovingDeadParticlesKeepsEveryLiveOne) {
    struct Case {
        const char* name;
        std::vector<float> lives;
        std::vector<float> survivors; // by their x, in slot order
    };
    const Case cases[] = {
        {"the last two die together", {5, 0.05f, 0.05f}, {0}},
        {"only the last dies", {5, 5, 0.05f}, {0, 1}},
        {"the first dies", {0.05f, 5, 5}, {2, 1}},
        {"a dead run in the middle", {5, 0.05f, 0.05f, 5, 0.05f}, {0, 3}},
        {"all die", {0.05f, 0.05f, 0.05f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = static_cast<int>(c.lives.size());
        ProbeSystem* system = ProbeSystem::create(count);
        system->setParticleCount(count);
        for (int i = 0; i < count; ++i) {
            system->data().timeToLive[i] = c.lives[static_cast<size_t>(i)];
            system->data().posx[i] = static_cast<float>(i);
        }
        system->update(0.1f);
        ASSERT_EQ(system->getParticleCount(), static_cast<int>(c.survivors.size()));
        for (size_t i = 0; i < c.survivors.size(); ++i) {
            EXPECT_EQ(system->data().posx[i], c.survivors[i]) << "slot " << i;
        }
    }
}

TEST_F(ParticleSystemTest, SystemsAreListedWhileInARunningScene) {
    ProbeSystem* system = ProbeSystem::create(4);
    const auto listed = [system]() {
        const auto& all = ParticleSystem::getAllParticleSystems();
        return std::count(all.begin(), all.end(), system);
    };
    const unsigned int references = system->getReferenceCount();
    EXPECT_EQ(listed(), 0);
    system->onEnter();
    EXPECT_EQ(listed(), 1);
    EXPECT_EQ(system->getReferenceCount(), references + 1);
    system->onExit();
    EXPECT_EQ(listed(), 0);
    EXPECT_EQ(system->getReferenceCount(), references);
}

} // namespace
} // namespace engine
