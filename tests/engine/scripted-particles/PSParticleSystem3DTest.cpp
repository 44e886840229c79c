// A technique built in code, stepped by hand with fixed deltas and drawn
// into a recording renderer: emission into the pools, the life cycle of its
// particles, start / stop / halt, emitted emitters and techniques, copies.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/scripted-particles/PSComponentRegistries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using pstest::RecordingRender;

class Listener : public PSListener {
public:
    void particleEmitted(PSParticleSystem3D*, PSParticle3D*) override { emitted += 1; }
    // Checks as well as counts: the expired flag has to be set on the particle by the time
    // listeners are told.
    void particleExpired(PSParticleSystem3D*, PSParticle3D* particle) override {
        expired += 1;
        EXPECT_TRUE(particle->eventFlags & PEF_EXPIRED);
    }
    int emitted = 0;
    int expired = 0;
};

class PSParticleSystem3DTest : public pstest::ScriptedParticleFixture {
protected:
    // A point emitter that emits count particles at the first step after a start.
    static PSPointEmitter* burst(float count, float life, float speed = 0.0f) {
        PSPointEmitter* emitter = pointEmitter(count, life, speed);
        // With forced emission the rate is read as a plain count, taken whole in one step whatever
        // the length of that step, and not repeated in the following ones. The same burst
        // therefore works with a step of 0.1 s or of 1 s.
        emitter->setForceEmission(true);
        return emitter;
    }
};

TEST_F(PSParticleSystem3DTest, ANewSystemHasTheDocumentedDefaults) {
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    // Other tests build on these values without setting them: the emitted emitter pool is expected
    // to hold 50 entries and the emitted technique pool 10.
    EXPECT_EQ(system->getParticleQuota(), 500u);
    EXPECT_EQ(system->getEmittedEmitterQuota(), 50u);
    EXPECT_EQ(system->getEmittedTechniqueQuota(), 10u);
    EXPECT_EQ(system->getDefaultWidth(), 50.0f);
    EXPECT_EQ(system->getMaxVelocity(), 9999.0f);
    EXPECT_EQ(system->getScaleVelocity(), 1.0f);
    EXPECT_EQ(system->getState(), ParticleSystem3D::State::STOP);
    EXPECT_EQ(system->getAliveParticleCount(), 0);
}

TEST_F(PSParticleSystem3DTest, AQuotaOfZeroShowsNoParticleWhileItsEmittersRun) {
    PSPointEmitter* emitter = pointEmitter(10, 1);
    RecordingRender* render = nullptr;
    PSParticleSystem3D* system = technique(0, emitter, &render);
    system->startParticleSystem();
    // The emitter is asked for 10 x 0.25 = 2.5 particles. It gives up the whole part and carries
    // 0.5 over, even though the empty pool can't supply any.
    system->update(0.25f);
    EXPECT_EQ(system->getAliveParticleCount(), 0);
    EXPECT_FLOAT_EQ(emitter->getEmissionRemainder(), 0.5f) << "2.5 asked, 2 taken from the count";
    // With no live particle the renderer is not called at all, so not even a frame of size 0 is
    // recorded.
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(render->frames.empty());
}

TEST_F(PSParticleSystem3DTest, ARequestBeyondTheFreeListEmitsExactlyWhatWasFree) {
    // Twenty are asked for against a pool of five. The shortfall is dropped and the free list ends
    // at exactly 0.
    PSParticleSystem3D* system = technique(5, burst(20, 10));
    system->startParticleSystem();
    system->update(0.1f);
    EXPECT_EQ(system->getAliveParticleCount(), 5);
    EXPECT_EQ(system->getParticlePool().getFreeParticleCount(), 0u);
}

TEST_F(PSParticleSystem3DTest, ParticlesOfOneStepAreSpreadOverItAndMoveFromTheNext) {
    PSParticleSystem3D* system = technique(10, burst(4, 10, 100));
    Listener listener;
    system->addListener(&listener);
    system->startParticleSystem();
    // Four particles over a step of 1 s are emitted 0.25 s apart, and each starts moved on by its
    // offset: at speed 100 that gives 0, 25, 50 and 75. The regular movement begins only with the
    // next step, where 0.5 s adds 50 to each.
    system->update(1.0f);
    std::vector<float> heights;
    for (PSParticle3D* particle : live(system)) {
        heights.push_back(particle->position.y);
        EXPECT_EQ(particle->eventFlags, 0u) << "the emitted flag lasts one step";
    }
    EXPECT_EQ(heights, (std::vector<float>{0, 25, 50, 75}));
    EXPECT_EQ(listener.emitted, 4);

    system->update(0.5f);
    heights.clear();
    for (PSParticle3D* particle : live(system)) {
        heights.push_back(particle->position.y);
    }
    EXPECT_EQ(heights, (std::vector<float>{50, 75, 100, 125}));
}

TEST_F(PSParticleSystem3DTest, AParticleExpiresOnlyWhenItsLifeIsBelowTheStep) {
    PSParticleSystem3D* system = technique(10, burst(1, 0.5f));
    Listener listener;
    system->addListener(&listener);
    system->startParticleSystem();
    // The third row repeats the second: once the particle is gone, a further step must not report
    // it again.
    struct Step {
        int alive;
        int expired;
    };
    // Emitted with 0.5 s: not below 0.5, kept (0 left); then 0 < 0.5 expires it.
    for (const Step& step : {Step{1, 0}, Step{0, 1}, Step{0, 1}}) {
        system->update(0.5f);
        EXPECT_EQ(system->getAliveParticleCount(), step.alive);
        EXPECT_EQ(listener.expired, step.expired);
    }
}

TEST_F(PSParticleSystem3DTest, AfterAStopParticlesFinishTheirLivesAndTheSystemHalts) {
    RecordingRender* render = nullptr;
    PSParticleSystem3D* system = technique(100, pointEmitter(10, 1), &render);
    system->startParticleSystem();
    for (int i = 0; i < 10; ++i) {
        system->update(0.1f);
    }
    const int before = system->getAliveParticleCount();
    // Ten steps of 0.1 s at 10 a second give about ten particles with a life of 1 s. The bound of
    // 9 leaves room for rounding in the emission remainder and in the expiry.
    ASSERT_GE(before, 9);
    system->stopParticleSystem();
    EXPECT_TRUE(render->isVisible()) << "still drawn while draining";
    int previous = before;
    int steps = 0;
    // A life of 1 s is used up after about ten steps. The limit of 20 only ends the loop if
    // particles fail to expire, and the count checked below then reports it.
    while (system->getAliveParticleCount() > 0 && steps < 20) {
        system->update(0.1f);
        EXPECT_LE(system->getAliveParticleCount(), previous) << "nothing new after a stop";
        previous = system->getAliveParticleCount();
        ++steps;
    }
    EXPECT_EQ(system->getAliveParticleCount(), 0);
    // The step that releases the last particle does not halt the system yet. It takes one more
    // update that finds the system empty to unprepare it and hide the renderer, and the renderer
    // is unprepared once.
    EXPECT_TRUE(system->isPrepared());
    system->update(0.1f);
    EXPECT_FALSE(system->isPrepared()) << "halted";
    EXPECT_FALSE(render->isVisible());
    EXPECT_EQ(render->unprepares, 1);
}

TEST_F(PSParticleSystem3DTest, StartingARunningSystemFreesEveryParticleAndRestartsTheClock) {
    PSPointEmitter* emitter = pointEmitter(10, 5);
    PSParticleSystem3D* system = technique(100, emitter);
    system->startParticleSystem();
    for (int i = 0; i < 5; ++i) {
        system->update(0.2f);
    }
    // Five steps of 0.2 s at 10 a second make ten particles, and with a life of 5 s none has
    // expired yet.
    EXPECT_EQ(system->getAliveParticleCount(), 10);
    EXPECT_FLOAT_EQ(system->getTimeElapsedSinceStart(), 1.0f);
    // The restart has to do its work at once, without a step: all 100 pool entries are free again
    // straight after the call. The next step then emits 10 x 0.2 = 2 particles, and the clock
    // reads that step alone.
    system->startParticleSystem();
    EXPECT_EQ(system->getState(), ParticleSystem3D::State::RUNNING);
    EXPECT_EQ(system->getAliveParticleCount(), 0);
    EXPECT_EQ(system->getParticlePool().getFreeParticleCount(), 100u);
    system->update(0.2f);
    EXPECT_FLOAT_EQ(system->getTimeElapsedSinceStart(), 0.2f);
    EXPECT_EQ(system->getAliveParticleCount(), 2);
}

TEST_F(PSParticleSystem3DTest, AMaximumVelocityShortensTheDirectionKeepingItsHeading) {
    PSPointEmitter* emitter = burst(1, 10, 100);
    // The vector has length 5 and is brought to the speed of 100. Limited to 2 it becomes 3/5 x 2
    // = 1.2 and 4/5 x 2 = 1.6, so the heading stays the same.
    emitter->setParticleDirection(Vec3(0, 3, 4));
    PSParticleSystem3D* system = technique(10, emitter);
    system->setMaxVelocity(2);
    system->startParticleSystem();
    system->update(0.5f);
    // The pointer stays usable over the next update, because a particle with a life of 10 s is not
    // released in it.
    PSParticle3D* particle = live(system).front();
    EXPECT_FLOAT_EQ(particle->direction.length(), 100.0f) << "not limited in the step it was emitted";
    system->update(0.5f);
    EXPECT_FLOAT_EQ(particle->direction.x, 0.0f);
    EXPECT_FLOAT_EQ(particle->direction.y, 1.2f);
    EXPECT_FLOAT_EQ(particle->direction.z, 1.6f);
    // The limit applies before the movement of the step: 1.2 x 0.5 = 0.6, not the distance the
    // unlimited speed would cover. The only particle of a burst starts without an offset, so
    // nothing else adds to it.
    EXPECT_FLOAT_EQ(particle->position.y, 0.6f);
}

TEST_F(PSParticleSystem3DTest, TheQuotaCountsOnlyAtTheFirstPrepare) {
    PSParticleSystem3D* system = technique(3, burst(20, 10));
    system->startParticleSystem();
    system->update(0.1f);
    EXPECT_EQ(system->getAliveParticleCount(), 3);
    // The pool got its size when the system was first prepared, and a restart does not prepare it
    // again. The burst asks for 20 each time, so the count of 3 comes from the pool and not from
    // the request.
    system->setParticleQuota(10);
    system->startParticleSystem();
    system->update(0.1f);
    EXPECT_EQ(system->getAliveParticleCount(), 3);
    EXPECT_EQ(system->getParticlePool().getFreeParticleCount(), 0u);
}

TEST_F(PSParticleSystem3DTest, ADisabledSystemNeitherAdvancesNorDraws) {
    RecordingRender* render = nullptr;
    PSParticleSystem3D* system = technique(10, burst(3, 10), &render);
    system->startParticleSystem();
    system->update(0.1f);
    ASSERT_EQ(system->getAliveParticleCount(), 3);
    system->setEnabled(false);
    // The clock is the sign that update did nothing; the particle count alone would not show it,
    // since the particles live for 10 s.
    const float time = system->getTimeElapsedSinceStart();
    system->update(0.1f);
    EXPECT_EQ(system->getTimeElapsedSinceStart(), time);
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(render->frames.empty());
    // Enabling alone brings the picture back. All three particles were kept while the system was
    // disabled, so drawing needs no step in between.
    system->setEnabled(true);
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(render->frames, (std::vector<size_t>{3}));
}

TEST_F(PSParticleSystem3DTest, ANegativeCountAsksForNothingInsteadOfEmptyingThePool) {
    struct Case {
        const char* what;
        // A factory instead of an attribute object, so that the attribute is made only when its
        // row runs and goes straight to the emitter of that row.
        PSDynamicAttribute* (*rate)();
    };
    // The casts in the lambdas are required: a lambda converts to this function pointer only if
    // its return type is exactly the base pointer, not a pointer to a derived class.
    const Case cases[] = {
        {"a negative rate", [] { return static_cast<PSDynamicAttribute*>(new PSDynamicAttributeFixed(-30)); }},
        {"a random rate below 0",
         [] {
             auto* random = new PSDynamicAttributeRandom();
             random->setMin(-40);
             random->setMax(-10);
             return static_cast<PSDynamicAttribute*>(random);
         }},
        {"an oscillating rate below 0",
         [] {
             auto* wave = new PSDynamicAttributeOscillate();
             // A base of -20 with an amplitude of 5 peaks at -15, so the wave stays below 0
             // throughout, just as the random range above does from -40 to -10.
             wave->setBase(-20);
             wave->setAmplitude(5);
             return static_cast<PSDynamicAttribute*>(wave);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PSPointEmitter* emitter = pointEmitter(0, 10);
        emitter->setEmissionRate(c.rate());
        PSParticleSystem3D* system = technique(100, emitter);
        system->startParticleSystem();
        for (int i = 0; i < 5; ++i) {
            // Asked directly as well as through the update, so the check covers the request
            // itself: it has to be 0 and not a negative number that the emission would go on to
            // use. Repeating it shows that no debt builds up over the steps.
            EXPECT_EQ(emitter->calculateRequestedParticles(0.1f), 0);
            system->update(0.1f);
        }
        EXPECT_EQ(system->getAliveParticleCount(), 0);
    }
}

TEST_F(PSParticleSystem3DTest, ForcedEmissionSwitchedOffMidRunLeavesNoNegativeCount) {
    PSPointEmitter* emitter = burst(5, 10);
    emitter->setEmissionRate(new PSDynamicAttributeFixed(5));
    PSParticleSystem3D* system = technique(100, emitter);
    system->startParticleSystem();
    system->update(0.1f);
    EXPECT_EQ(system->getAliveParticleCount(), 5);
    // A forced burst takes its count from the remainder without the rate having added anything,
    // which leaves 0 - 5 = -5.
    EXPECT_FLOAT_EQ(emitter->getEmissionRemainder(), -5.0f);
    emitter->setForceEmission(false);
    emitter->setEmissionRate(new PSDynamicAttributeFixed(10));
    // At the new rate this step adds 1, and -5 + 1 = -4 is below 0, so nothing is emitted and the
    // debt is cleared. The following step then starts from 0 and yields one particle. If the debt
    // were carried on, -4 + 1 would still give none.
    system->update(0.1f);
    EXPECT_EQ(system->getAliveParticleCount(), 5) << "the burst's debt is forgiven, not wrapped to 65,535";
    system->update(0.1f);
    EXPECT_EQ(system->getAliveParticleCount(), 6);
}

// A root holding techniques by name, started so that each knows its root.
struct Root {
    // The start comes after all techniques have been added, so that it reaches each of them. The
    // root is kept as a plain pointer without a retain, so this helper suits only tests that leave
    // the autorelease pool alone.
    explicit Root(std::initializer_list<PSParticleSystem3D*> techniques) : root(PSParticleSystem3D::create()) {
        for (PSParticleSystem3D* t : techniques) {
            root->addChild(t);
        }
        root->startParticleSystem();
    }
    PSParticleSystem3D* root;
};

// Builds an emitter whose particles carry something else. Kind and name together select the
// emitter or technique to be cloned, so the name has to equal the one given to that component. As
// emission is forced, the rate is the number emitted in the first step.
PSPointEmitter* emitterOf(ParticleKind kind, const std::string& name, float rate, float life) {
    PSPointEmitter* emitter = PSPointEmitter::create();
    emitter->setEmitterType("Point");
    emitter->setEmissionRate(new PSDynamicAttributeFixed(rate));
    emitter->setTotalTimeToLive(new PSDynamicAttributeFixed(life));
    emitter->setEmitsType(kind);
    emitter->setEmitsName(name);
    emitter->setForceEmission(true);
    return emitter;
}

TEST_F(PSParticleSystem3DTest, EmittedTechniquesAreClonedIntoTheirPoolAndCounted) {
    PSParticleSystem3D* carrier = technique(10, emitterOf(ParticleKind::TECHNIQUE, "sparks", 3, 10));
    carrier->setName("carrier");
    PSParticleSystem3D* sparks = technique(20, burst(4, 10));
    // The name must be in place before the first update of the carrier, which prepares it and
    // looks up what its emitter refers to.
    sparks->setName("sparks");
    Root root({carrier, sparks});

    // This step prepares the carrier as well: it marks the original, fills the pool with clones up
    // to the default quota of 10 and sends out three of them, leaving seven free.
    carrier->update(0.1f);
    EXPECT_TRUE(sparks->isMarkedForEmission());
    ASSERT_EQ(carrier->getEmittedTechniquePools().count("sparks"), 1u);
    const ParticlePool& pool = carrier->getEmittedTechniquePools().at("sparks");
    EXPECT_EQ(pool.getActiveParticleCount(), 3u);
    EXPECT_EQ(pool.getFreeParticleCount(), 7u);
    for (Particle3D* particle : pool.getActiveDataList()) {
        // Pools store the base particle type, and the carried object hangs on the particle as its
        // entity. The cast to a technique holds because this pool contains emitted techniques
        // only.
        auto* carried = static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->particleEntity);
        EXPECT_NE(carried, sparks);
        EXPECT_EQ(carried->getName(), "sparks");
        EXPECT_TRUE(carried->isPrepared());
    }
    // The carried clones emit their own bursts only in the step after the one that emitted them.
    // The alive count covers both levels: 3 carriers and 12 particles make 15.
    carrier->update(0.1f);
    // Three techniques, and the four particles each emitted in this step.
    EXPECT_EQ(carrier->getAliveParticleCount(), 3 + 3 * 4);
    sparks->update(0.1f);
    EXPECT_EQ(sparks->getAliveParticleCount(), 0) << "the marked original does not advance";
}

TEST_F(PSParticleSystem3DTest, EmittedEmittersAreClonedIntoTheirPoolAndEmitVisualParticles) {
    // The child emitter is added to the same technique as the emitter that sends it out, so it
    // serves as the pattern and would emit by itself if it were not marked.
    PSParticleSystem3D* system = technique(100, emitterOf(ParticleKind::EMITTER, "child", 2, 10));
    PSPointEmitter* child = pointEmitter(10, 10);
    child->setName("child");
    system->addEmitter(child);
    system->startParticleSystem();
    system->update(0.1f);
    EXPECT_TRUE(child->isMarkedForEmission());
    const ParticlePool& pool = system->getEmittedEmitterPools().at("child");
    // Free and active entries together give the default quota of 50, since all clones are made in
    // advance and only two are in use.
    EXPECT_EQ(pool.getActiveParticleCount() + pool.getFreeParticleCount(), 50u);
    EXPECT_EQ(pool.getActiveParticleCount(), 2u);
    // Each carried clone asks for 10 x 0.1 = 1 particle a step, from the step
    // it was emitted in; the marked original asks for none.
    EXPECT_EQ(system->getParticlePool().getActiveParticleCount(), 2u);
    // The forced emitter does not send out more clones, so the two existing ones add one particle
    // each: 2 + 2 = 4. The total of 6 also counts the two emitter particles.
    system->update(0.1f);
    EXPECT_EQ(system->getParticlePool().getActiveParticleCount(), 4u);
    EXPECT_EQ(system->getAliveParticleCount(), 6);
}

TEST_F(PSParticleSystem3DTest, ATechniqueThatEmitsItselfIsRefusedAtPrepare) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> emits;  // technique, what it emits
    };
    const Case cases[] = {
        {"directly", {{"a", "a"}}},
        {"through another", {{"a", "b"}, {"b", "a"}}},
        {"a loop further on", {{"a", "b"}, {"b", "c"}, {"c", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PSParticleSystem3D*> techniques;
        for (const auto& entry : c.emits) {
            PSParticleSystem3D* t = technique(5, emitterOf(ParticleKind::TECHNIQUE, entry.second, 1, 10));
            t->setName(entry.first);
            t->setEmittedTechniqueQuota(2);
            techniques.push_back(t);
        }
        PSParticleSystem3D* root = PSParticleSystem3D::create();
        for (PSParticleSystem3D* t : techniques) {
            root->addChild(t);
        }
        root->startParticleSystem();
        techniques.front()->update(0.1f);
        // The refusal concerns the emitted technique only. The technique that asked for it is
        // still prepared and able to run.
        EXPECT_TRUE(techniques.front()->isPrepared());
        // Free and active entries are added up over all pools, so the test passes whether a
        // refused pool is missing or merely empty.
        size_t clones = 0;
        for (const auto& entry : techniques.front()->getEmittedTechniquePools()) {
            clones += entry.second.getFreeParticleCount() + entry.second.getActiveParticleCount();
        }
        EXPECT_EQ(clones, 0u);
    }
}

// The counterpart to the refusal test: a chain of three that ends in an ordinary emitter. It
// guards against a loop check that rejects any technique which emits another one that emits in
// turn.
TEST_F(PSParticleSystem3DTest, ATechniqueEmittingAnotherWithoutALoopIsKept) {
    PSParticleSystem3D* a = technique(5, emitterOf(ParticleKind::TECHNIQUE, "b", 1, 10));
    a->setName("a");
    PSParticleSystem3D* b = technique(5, emitterOf(ParticleKind::TECHNIQUE, "c", 1, 10));
    b->setName("b");
    PSParticleSystem3D* c = technique(5, burst(1, 10));
    c->setName("c");
    a->setEmittedTechniqueQuota(2);
    b->setEmittedTechniqueQuota(2);
    Root root({a, b, c});
    a->update(0.1f);
    const ParticlePool& pool = a->getEmittedTechniquePools().at("b");
    // Both lists are added because one of the two clones is already in use after the first step.
    EXPECT_EQ(pool.getFreeParticleCount() + pool.getActiveParticleCount(), 2u);
}

TEST_F(PSParticleSystem3DTest, AClonedSystemEqualsItsOriginal) {
    PSBoxEmitter* box = PSBoxEmitter::create();
    box->setEmitterType("Box");
    box->setName("sparks");
    // Width belongs to the box and not to emitters in general, so it shows that the clone copies
    // the settings of the derived class too.
    box->setWidth(10);
    box->setEmissionRate(new PSDynamicAttributeFixed(42));
    RecordingRender* render = nullptr;
    PSParticleSystem3D* original = technique(77, box, &render);
    // These values differ from the defaults of a new system, such as 500 for the quota and 9999
    // for the maximum velocity. A setting forgotten in the copy would therefore be noticed.
    original->setDefaultWidth(3);
    original->setMaxVelocity(12);
    original->setMaterialName("glow");
    original->setEmittedEmitterQuota(4);
    original->setKeepLocal(true);
    original->setBlendFunc(BlendFunc::ADDITIVE);
    PSParticleSystem3D* root = PSParticleSystem3D::create();
    root->setName("root");
    root->addChild(original);

    // Cloning starts at the root, so the technique, its emitter and its renderer have to be
    // reached through the children.
    PSParticleSystem3D* copyRoot = root->clone();
    ASSERT_NE(copyRoot, nullptr);
    EXPECT_EQ(copyRoot->getName(), "root");
    ASSERT_EQ(copyRoot->getChildren().size(), 1);
    auto* copy = dynamic_cast<PSParticleSystem3D*>(copyRoot->getChildren().at(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    // This name is not set in the test; it comes from the helper that builds the technique.
    EXPECT_EQ(copy->getName(), "technique");
    EXPECT_EQ(copy->getParticleQuota(), 77u);
    EXPECT_EQ(copy->getDefaultWidth(), 3.0f);
    EXPECT_EQ(copy->getMaxVelocity(), 12.0f);
    EXPECT_EQ(copy->getMaterialName(), "glow");
    EXPECT_EQ(copy->getEmittedEmitterQuota(), 4u);
    EXPECT_TRUE(copy->isKeepLocal());
    EXPECT_EQ(copy->getBlendFunc().dst, BlendFunc::ADDITIVE.dst);
    ASSERT_EQ(copy->getEmitters().size(), 1u);
    auto* copiedBox = dynamic_cast<PSBoxEmitter*>(copy->getEmitters()[0]);
    ASSERT_NE(copiedBox, nullptr);
    EXPECT_NE(copiedBox, box);
    EXPECT_EQ(copiedBox->getName(), "sparks");
    EXPECT_EQ(copiedBox->getWidth(), 10.0f);
    // The link back to the owner has to be set anew. Copied as it stands, it would tie the new
    // emitter to the original system.
    EXPECT_EQ(copiedBox->getParticleSystem(), copy);
    EXPECT_EQ(copiedBox->getEmissionRate()->getValue(), 42.0f);
    auto* copiedRender = dynamic_cast<RecordingRender*>(copy->getRender());
    ASSERT_NE(copiedRender, nullptr);
    EXPECT_NE(copiedRender, render);
    // Emitter and renderer are separate objects in the copy, but the state block is expected to be
    // the same for both renderers.
    EXPECT_EQ(copiedRender->getStateBlock(), render->getStateBlock());
    EXPECT_EQ(copy->getEmitter("sparks"), copiedBox);
    EXPECT_EQ(copy->getEmitter("Sparks"), nullptr) << "names match exactly";
}

TEST_F(PSParticleSystem3DTest, RegistriesMakeTheShapeEmittersByTypeName) {
    for (const char* type :
         {"Box", "Circle", "Line", "MeshSurface", "Point", "Position", "Slave", "SphereSurface"}) {
        EXPECT_NE(PSEmitterRegistry::getInstance()->createEmitter(type), nullptr) << type;
    }
    // The lookup is exact in case and has no fallback type: a wrong spelling or an unknown shape
    // gives null. The affector and observer registries follow the same rule.
    EXPECT_EQ(PSEmitterRegistry::getInstance()->createEmitter("box"), nullptr);
    EXPECT_EQ(PSEmitterRegistry::getInstance()->createEmitter("Vertex"), nullptr);
    EXPECT_NE(PSAffectorRegistry::getInstance()->createAffector("Gravity"), nullptr);
    EXPECT_EQ(PSAffectorRegistry::getInstance()->createAffector("gravity"), nullptr);
    EXPECT_NE(PSObserverRegistry::getInstance()->createObserver("OnTime"), nullptr);
    EXPECT_EQ(PSObserverRegistry::getInstance()->createObserver("ontime"), nullptr);
}

TEST_F(PSParticleSystem3DTest, TheRendererHearsOfEveryParticleWithTheFirstFlaggedOnce) {
    RecordingRender* render = nullptr;
    PSParticleSystem3D* system = technique(10, burst(4, 10), &render);
    system->startParticleSystem();
    system->update(0.1f);
    system->update(0.1f);
    EXPECT_EQ(render->prepares, 1);
    // Four particles over two steps make eight updates, so particles are reported in the step that
    // emits them too. The first-particle mark is set once per step, which gives 2, while preparing
    // happens once for the whole run.
    EXPECT_EQ(render->updates, 8);
    EXPECT_EQ(render->firstUpdates, 2);
}

} // namespace
} // namespace engine
