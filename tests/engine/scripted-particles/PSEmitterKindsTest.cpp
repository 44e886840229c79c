// The position, mesh-surface and slave emitters and the slave behaviour, run
// on fixed steps with both random sources seeded.

#include "engine/scripted-particles/PSBehaviours.h"
#include "engine/scripted-particles/PSEmitterKinds.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// At this step a rate of 60 means one particle a frame, so many expected totals below can be read
// straight from the frame count.
constexpr float kEmitterFrame = 1.0f / 60.0f;

class PSEmitterKindsTest : public pstest::ScriptedParticleFixture {
protected:
    // Fixed rate, life and speed, no spread.
    template <class Emitter> static Emitter* configured(Emitter* emitter, float rate, float life, float speed) {
        // Every call allocates new attributes, so two emitters configured alike never share one.
        // The angle of 0 removes the random spread, which is what allows tests to compare
        // directions exactly.
        emitter->setEmissionRate(new PSDynamicAttributeFixed(rate));
        emitter->setTotalTimeToLive(new PSDynamicAttributeFixed(life));
        emitter->setVelocity(new PSDynamicAttributeFixed(speed));
        emitter->setAngle(new PSDynamicAttributeFixed(0.0f));
        return emitter;
    }
    // Reads the place where each particle started, not where it is now, so movement since emission
    // does not disturb the comparison. The order is that of the live list, and some tests depend
    // on it.
    static std::vector<Vec3> originalPositions(PSParticleSystem3D* system) {
        std::vector<Vec3> positions;
        for (PSParticle3D* particle : live(system)) {
            positions.push_back(particle->originalPosition);
        }
        return positions;
    }
    static void run(PSParticleSystem3D* system, int frames, float delta = kEmitterFrame) {
        for (int i = 0; i < frames; ++i) {
            system->update(delta);
        }
    }
};

// ---------------------------------------------------------------------------
// Position

TEST_F(PSEmitterKindsTest, SequentialPositionsComeOnceEachInOrderUntilTheNextStart) {
    // The life of 10 s outlasts both runs and the speed is 0, so a missing particle can only mean
    // that it was not emitted.
    PSPositionEmitter* emitter = configured(PSPositionEmitter::create(), 100, 10, 0);
    emitter->setRandomized(false);
    const std::vector<Vec3> listed{{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    for (const Vec3& p : listed) {
        emitter->addPosition(p);
    }
    PSParticleSystem3D* system = technique(50, emitter);
    // Moving the technique shows that listed positions are relative to it: (1, 0, 0) is expected
    // at (11, 0, 0), and each of the others is shifted by 10 in x as well.
    system->setPosition3D(Vec3(10, 0, 0));
    system->startParticleSystem();
    run(system, 1);
    EXPECT_EQ(system->getAliveParticleCount(), 1) << "1.67 particles asked in the first frame";
    // The second frame adds 1.67 to the 0.67 left over and asks for two more, which uses up the
    // list. The other 29 frames must emit nothing, although the rate keeps asking.
    run(system, 30);
    const std::vector<Vec3> expected{{11, 0, 0}, {10, 2, 0}, {10, 0, 3}};
    EXPECT_EQ(originalPositions(system), expected);

    // The start must also clear the first run's particles, or the list compared below would hold
    // six positions instead of three.
    system->startParticleSystem();
    run(system, 30);
    EXPECT_EQ(originalPositions(system), expected) << "a restart walks the list again";
}

TEST_F(PSEmitterKindsTest, RandomPositionsFavourTheFirstEntriesAndEmptyListsEmitNothing) {
    struct Case {
        std::vector<Vec3> listed;
        std::vector<int> expectedAt;  // -1: any number above zero
        // Only 0 is read as an expectation. Any other value sends the case on to the fixed total
        // of 300 and the checks of each entry.
        int total;
    };
    // The expectations fit an index made by cutting off fraction * (count - 1). With three entries
    // a fraction of 0.7 gives 1.4 and so entry 1, and entry 2 would need a full 1. A single entry
    // gives index 0 every time.
    const Case cases[] = {
        {{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {-1, -1, 0}, -1},
        {{{5, 5, 5}}, {-1}, -1},
        {{}, {}, 0},
    };
    for (const Case& c : cases) {
        // One particle a frame for 300 frames gives 300. The life of 100 s and the quota of 500
        // keep expiry and a full pool from lowering that number.
        PSPositionEmitter* emitter = configured(PSPositionEmitter::create(), 60, 100, 0);
        for (const Vec3& p : c.listed) {
            emitter->addPosition(p);
        }
        PSParticleSystem3D* system = technique(500, emitter);
        system->startParticleSystem();
        run(system, 300);
        std::vector<int> at(c.listed.size(), 0);
        int total = 0;
        for (const Vec3& p : originalPositions(system)) {
            total += 1;
            for (size_t i = 0; i < c.listed.size(); ++i) {
                // Exact equality works here because the technique was not moved and the particles
                // have no speed.
                at[i] += p == c.listed[i] ? 1 : 0;
            }
        }
        if (c.total == 0) {
            EXPECT_EQ(total, 0) << "an empty list emits nothing";
            continue;
        }
        EXPECT_EQ(total, 300);
        for (size_t i = 0; i < at.size(); ++i) {
            if (c.expectedAt[i] < 0) {
                EXPECT_GT(at[i], 0) << "entry " << i;
            } else {
                EXPECT_EQ(at[i], c.expectedAt[i]) << "entry " << i << " is never chosen below a fraction of 1";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Mesh surface

// One right triangle of the x-y plane with distinct normals everywhere.
PSMeshTriangle corner(float offset = 0.0f) {
    // The offset slides the triangle along x, so a row of them can be built without overlap. At
    // offset 0 the edges lie on y = 0, x + y = 1 and x = 0, in the order of their normals.
    PSMeshTriangle t;
    t.surfaceNormal = Vec3(0, 0, 1);
    t.vertex1 = Vec3(offset, 0, 0);
    t.vertex2 = Vec3(offset + 1, 0, 0);
    t.vertex3 = Vec3(offset, 1, 0);
    t.vertexNormal1 = Vec3(-1, -1, 0);
    t.vertexNormal2 = Vec3(1, -1, 0);
    t.vertexNormal3 = Vec3(-1, 1, 0);
    // The edge and vertex normals all differ, so a particle's direction alone tells which edge or
    // corner it came from. Some are longer than 1, which also shows that they are passed on
    // without being normalised.
    t.edgeNormal1 = Vec3(0, -1, 0);
    t.edgeNormal2 = Vec3(1, 1, 0);
    t.edgeNormal3 = Vec3(-1, 0, 0);
    return t;
}

TEST_F(PSEmitterKindsTest, AMeshSurfaceWithoutANameEmitsNothingAndAnEmptyListKeepsPositions) {
    PSMeshSurfaceEmitter* unnamed = configured(PSMeshSurfaceEmitter::create(), 60, 10, 2);
    PSParticleSystem3D* first = technique(100, unnamed);
    first->startParticleSystem();
    run(first, 60);
    EXPECT_EQ(first->getAliveParticleCount(), 0);

    PSMeshSurfaceEmitter* named = configured(PSMeshSurfaceEmitter::create(), 60, 10, 2);
    // Setting the name is what gives the emitter its mesh info, which has no triangles yet. This
    // separates two cases: without a name nothing is emitted, while with a name but no triangles
    // the particles come at the full rate.
    named->setMeshName("rock");
    ASSERT_NE(named->getMeshInfo(), nullptr);
    EXPECT_TRUE(named->getMeshInfo()->triangles.empty());
    PSParticleSystem3D* second = technique(100, named);
    second->startParticleSystem();
    run(second, 60);
    EXPECT_EQ(second->getAliveParticleCount(), 60);
    for (PSParticle3D* particle : live(second)) {
        // The speed of 2 does not show in this value, because the original direction is kept as it
        // was before the velocity is applied.
        EXPECT_EQ(particle->originalDirection, Vec3(0, 1, 0)) << "the base direction";
        EXPECT_EQ(particle->originalPosition, Vec3::ZERO) << "the position the pool gave it";
    }
}

TEST_F(PSEmitterKindsTest, EdgeAndVertexDistributionsStayOnTheFilledTriangles) {
    for (auto distribution : {PSMeshSurfaceDistribution::EDGE, PSMeshSurfaceDistribution::VERTEX}) {
        PSMeshSurfaceEmitter* emitter = configured(PSMeshSurfaceEmitter::create(), 120, 10, 1);
        emitter->setDistribution(distribution);
        // The name must come before getMeshInfo is used below, as the pointer is dereferenced
        // without a check.
        emitter->setMeshName("rock");
        // With automatic direction the particle leaves along the normal of the place chosen. The
        // direction checks below rely on it, as the base direction would match none of these
        // normals.
        emitter->setAutoDirection(true);
        PSParticleSystem3D* system = technique(200, emitter);
        system->startParticleSystem();
        system->prepare();
        // The triangle goes in after prepare and before the first update, so every particle
        // emitted by the run has a surface to start on.
        emitter->getMeshInfo()->triangles.push_back(corner());
        run(system, 60);
        ASSERT_EQ(system->getAliveParticleCount(), 120);
        const PSMeshTriangle t = corner();
        for (PSParticle3D* particle : live(system)) {
            const Vec3& p = particle->originalPosition;
            const Vec3& d = particle->originalDirection;
            EXPECT_EQ(p.z, 0.0f);
            if (distribution == PSMeshSurfaceDistribution::EDGE) {
                // A corner belongs to two edges, so any edge whose position and normal agree is
                // accepted. The slanted edge needs a tolerance because x + y is rounded, while the
                // other two keep one coordinate at exactly 0.
                const bool onEdge1 = p.y == 0.0f && d == t.edgeNormal1;
                const bool onEdge2 = std::fabs(p.x + p.y - 1.0f) < 1e-5f && d == t.edgeNormal2;
                const bool onEdge3 = p.x == 0.0f && d == t.edgeNormal3;
                EXPECT_TRUE(onEdge1 || onEdge2 || onEdge3) << p.x << "," << p.y;
            } else {
                const bool atCorner = (p == t.vertex1 && d == t.vertexNormal1) ||
                                      (p == t.vertex2 && d == t.vertexNormal2) ||
                                      (p == t.vertex3 && d == t.vertexNormal3);
                EXPECT_TRUE(atCorner) << p.x << "," << p.y;
            }
        }
    }
}

TEST_F(PSEmitterKindsTest, HomogeneousChoiceFavoursTheFirstQuarterAndPointsStayInside) {
    // The mesh info is used on its own here, without an emitter or a technique. Its hundred
    // triangles are one unit wide and start two units apart, so a position can belong to only one
    // of them.
    PSMeshInfo info;
    for (int i = 0; i < 100; ++i) {
        info.triangles.push_back(corner(static_cast<float>(i) * 2.0f));
    }
    struct Case {
        PSMeshSurfaceDistribution distribution;
        double lowest;
        double highest;
    };
    // The homogeneous kind puts about two thirds of its draws in the first 25 of 100 triangles,
    // the other kind about a quarter. Over 4000 draws the standard deviation is near 0.007, so the
    // bounds leave wide room for chance.
    for (const Case& c : {Case{PSMeshSurfaceDistribution::HOMOGENEOUS, 0.62, 0.74},
                          Case{PSMeshSurfaceDistribution::HETEROGENEOUS_2, 0.20, 0.30}}) {
        info.distribution = c.distribution;
        int inFirstQuarter = 0;
        const int draws = 4000;
        for (int i = 0; i < draws; ++i) {
            const size_t index = info.getRandomTriangleIndex();
            // This must stop the test at once, since the index is used right afterwards to pick a
            // triangle.
            ASSERT_LT(index, info.triangles.size());
            inFirstQuarter += index < 25 ? 1 : 0;
            Vec3 position;
            Vec3 normal;
            info.getRandomPositionAndNormal(index, position, normal);
            // Takes the triangle's own offset away, so one test for the unit triangle serves them
            // all. For index 25 an x of 50.3 becomes 0.3.
            const float x = position.x - static_cast<float>(index) * 2.0f;
            EXPECT_GE(x, -1e-5f);
            EXPECT_GE(position.y, -1e-5f);
            EXPECT_LE(x + position.y, 1.0f + 1e-5f);
            EXPECT_EQ(normal, Vec3(0, 0, 1));
        }
        const double share = static_cast<double>(inFirstQuarter) / draws;
        EXPECT_GT(share, c.lowest) << static_cast<int>(c.distribution);
        EXPECT_LT(share, c.highest) << static_cast<int>(c.distribution);
    }
}

// ---------------------------------------------------------------------------
// Slave emitter and behaviour

class SlaveTest : public PSEmitterKindsTest {
protected:
    void SetUp() override {
        // The base fixture is set up first because the technique helper used below belongs to it.
        PSEmitterKindsTest::SetUp();
        root = PSParticleSystem3D::create();
        // create returns an object the test does not own, so the root is retained here and given
        // up again in TearDown.
        root->retain();
        master = technique(100);
        master->setName("master");
        // Emitter a brings ten particles a second and b five, each living 1 s. The slave's
        // particles live 3 s, so they can be watched after their masters are gone.
        PSBoxEmitter* a = configured(PSBoxEmitter::create(), 10, 1, 5);
        a->setName("a");
        master->addEmitter(a);
        PSPointEmitter* b = configured(PSPointEmitter::create(), 5, 1, 5);
        b->setName("b");
        b->setLocalPosition(Vec3(40, 0, 0));
        master->addEmitter(b);
        slave = technique(100);
        slave->setName("slave");
        // The slave emitter's own rate is 0, so whatever it emits has to come from the master's
        // emissions.
        emitter = configured(PSSlaveEmitter::create(), 0, 3, 1);
        emitter->setMasterTechniqueName("master");
        slave->addEmitter(emitter);
        PSBehaviour* behaviour = PSBehaviourRegistry::getInstance()->createBehaviour("Slave");
        behaviour->setBehaviourType("Slave");
        // The behaviour is added as a template, and the particles carry their own behaviour from
        // it; slaveOf reads it back from the particle.
        slave->addBehaviourTemplate(behaviour);
        // Both techniques become children of the same root. The master is looked up by name
        // through the parent, so without this the slave would find nobody.
        root->addChild(master);
        root->addChild(slave);
    }
    void TearDown() override {
        // Released before the base tears down, the reverse of the order in SetUp.
        root->release();
        PSEmitterKindsTest::TearDown();
    }
    void start() {
        root->startParticleSystem();
        // step updates the master first, so the slave is prepared here, ahead of the master's
        // first emission.
        slave->prepare();
    }
    void step(int frames, float delta = 0.1f) {
        for (int i = 0; i < frames; ++i) {
            // The order matters: the slave must see the particles the master emitted and moved in
            // the same frame, or it would lag a frame behind.
            master->update(delta);
            slave->update(delta);
        }
    }
    static PSSlaveBehaviour* slaveOf(PSParticle3D* particle) {
        // The cast is unchecked. It holds because SetUp gives the slave technique a single
        // behaviour template, so index 0 is the slave behaviour.
        return static_cast<PSSlaveBehaviour*>(particle->behaviours.at(0));
    }

    PSParticleSystem3D* root = nullptr;
    PSParticleSystem3D* master = nullptr;
    PSParticleSystem3D* slave = nullptr;
    PSSlaveEmitter* emitter = nullptr;
};

TEST_F(SlaveTest, OneSlaveParticleStartsWhereEachMasterParticleStarts) {
    start();
    step(8);
    EXPECT_EQ(slave->getAliveParticleCount(), master->getAliveParticleCount());
    // The sum is 8 + 4 = 12, and the bound of 11 leaves room for one particle held back by
    // rounding in the remainder. Nobody has expired after 0.8 s, so the two live counts can be
    // compared directly.
    EXPECT_GE(slave->getAliveParticleCount(), 11) << "ten a second from a, five from b, for 0.8 s";
    std::vector<Vec3> masterStarts;
    for (PSParticle3D* particle : live(master)) {
        masterStarts.push_back(particle->originalPosition);
    }
    for (PSParticle3D* particle : live(slave)) {
        // Only membership is checked, not which master belongs to which slave, because the two
        // live lists need not be in the same order.
        EXPECT_NE(std::find(masterStarts.begin(), masterStarts.end(), particle->originalPosition), masterStarts.end());
        EXPECT_FLOAT_EQ(particle->originalDirection.length(), 5.0f) << "the master's speed times velocity 1";
        ASSERT_NE(slaveOf(particle)->getMasterParticle(), nullptr);
    }
}

TEST_F(SlaveTest, TheMasterEmitterIsChosenByName) {
    emitter->setMasterEmitterName("b");
    start();
    step(10);
    // Five a second for ten steps of 0.1 s. Had a been followed as well there would be about
    // fifteen, not all of them at b's position.
    EXPECT_EQ(slave->getAliveParticleCount(), 5);
    for (PSParticle3D* particle : live(slave)) {
        EXPECT_EQ(particle->originalPosition, Vec3(40, 0, 0));
    }
}

TEST_F(SlaveTest, ASlaveFollowsItsMasterUntilTheMasterExpiresThenMovesOnItsOwn) {
    emitter->setMasterEmitterName("b");
    start();
    step(1);
    ASSERT_EQ(slave->getAliveParticleCount(), 0) << "b asks for 0.5 in the first frame";
    step(1);
    ASSERT_EQ(slave->getAliveParticleCount(), 1);
    PSParticle3D* follower = live(slave).at(0);
    PSParticle3D* leader = slaveOf(follower)->getMasterParticle();
    // The leader is moved by hand and only the slave is updated, so the master's own movement
    // cannot change the place before it is copied.
    leader->position = Vec3(-7, 3, 0);
    slave->update(0.1f);
    EXPECT_FLOAT_EQ(follower->position.x, -7.0f) << "the slave takes the master's place, then moves";
    // The speed of 5 over 0.1 s adds 0.5 upwards after the place was taken over.
    EXPECT_FLOAT_EQ(follower->position.y, 3.0f + 0.5f);

    // Twelve more steps carry the leader past its one second, while the follower with its three
    // seconds is still alive.
    step(12);
    ASSERT_NE(leader->eventFlags & PEF_EXPIRED, 0u) << "the master lives one second";
    const Vec3 before = follower->position;
    // A place this far away makes any following obvious: y would jump to 100.5 instead of growing
    // by 0.5.
    leader->position = Vec3(100, 100, 100);
    slave->update(0.1f);
    EXPECT_FLOAT_EQ(follower->position.x, before.x) << "an expired master is no longer followed";
    EXPECT_FLOAT_EQ(follower->position.y, before.y + 0.5f) << "the slave keeps its own direction";
}

TEST_F(SlaveTest, SlavesKeepFollowingAcrossARestart) {
    start();
    step(5);
    // Restarts in the middle of a run, with the same two calls as start. If the link to the master
    // were made a second time, each master particle would bring two slaves and the counts would
    // differ.
    root->startParticleSystem();
    slave->prepare();
    step(8);
    EXPECT_EQ(slave->getAliveParticleCount(), master->getAliveParticleCount());
    // Needed beside the equality, which would also hold if neither technique emitted anything.
    EXPECT_GT(slave->getAliveParticleCount(), 0);
}

TEST_F(SlaveTest, AnUnknownMasterOrNoParentMeansNoParticles) {
    emitter->setMasterTechniqueName("nobody");
    start();
    step(10);
    EXPECT_EQ(slave->getAliveParticleCount(), 0);

    // This emitter has a rate of 10, which would give five particles in the half second run. None
    // may appear, because its technique has no parent through which the master could be found.
    PSSlaveEmitter* alone = configured(PSSlaveEmitter::create(), 10, 3, 1);
    alone->setMasterTechniqueName("master");
    PSParticleSystem3D* orphan = technique(10, alone);
    orphan->startParticleSystem();
    run(orphan, 30);
    EXPECT_EQ(orphan->getAliveParticleCount(), 0);
}

TEST_F(SlaveTest, ATechniqueNamedAsItsOwnMasterDoesNotFollowItself) {
    PSPointEmitter* own = configured(PSPointEmitter::create(), 10, 1, 5);
    own->setName("own");
    // The technique now has an ordinary emitter next to the slave emitter, and the slave emitter
    // is told to follow this very technique.
    slave->addEmitter(own);
    emitter->setMasterTechniqueName("slave");
    start();
    step(8);
    int ownParticles = 0;
    for (PSParticle3D* particle : live(slave)) {
        ownParticles += particle->parentEmitter == own ? 1 : 0;
    }
    EXPECT_GT(ownParticles, 0);
    // Eight own particles make sixteen in all. If slave particles were followed in turn, every one
    // would bring another and the total would run past twice the number.
    EXPECT_EQ(slave->getAliveParticleCount(), 2 * ownParticles) << "each of its own particles followed once";
}

TEST_F(PSEmitterKindsTest, SlaveBehavioursAreMadeByExactNameAndClonedWithoutAMaster) {
    // The lookup is case-sensitive and answers an unknown name with null, for behaviours and for
    // translators alike.
    EXPECT_EQ(PSBehaviourRegistry::getInstance()->createBehaviour("slave"), nullptr);
    EXPECT_EQ(PSBehaviourRegistry::getInstance()->getTranslator("slave"), nullptr);
    EXPECT_NE(PSBehaviourRegistry::getInstance()->getTranslator("Slave"), nullptr);
    auto* behaviour = static_cast<PSSlaveBehaviour*>(PSBehaviourRegistry::getInstance()->createBehaviour("Slave"));
    ASSERT_NE(behaviour, nullptr);
    behaviour->setBehaviourType("Slave");
    PSParticle3D master;
    behaviour->setMasterParticle(&master);
    behaviour->notifyRescaled(Vec3(2, 2, 2));
    PSSlaveBehaviour* copy = behaviour->clone();
    // The type and the scale are carried over but the master is not, since it belongs to one
    // particle and a clone serves another.
    EXPECT_EQ(copy->getMasterParticle(), nullptr);
    EXPECT_EQ(copy->getBehaviourType(), "Slave");
    EXPECT_EQ(copy->getBehaviourScale(), Vec3(2, 2, 2));
    PSParticle3D particle;
    particle.position = Vec3(1, 1, 1);
    copy->updateBehaviour(&particle, 0.1f);
    EXPECT_EQ(particle.position, Vec3(1, 1, 1)) << "no master, no change";
}

} // namespace
} // namespace engine
