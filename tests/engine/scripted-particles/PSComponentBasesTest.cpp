// The affector and observer bases as a technique drives them: exclusion of
// emitters, the age weighting, the derived position, the observe interval
// and the enabled state every start restores.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSObserver.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

// Counts the particles it was handed, and its first-particle calls.
class CountingAffector : public PSAffector {
public:
    // The object is autoreleased before it is returned, so the caller holds no reference of its
    // own and must not delete it.
    static CountingAffector* create() {
        auto* affector = new (std::nothrow) CountingAffector();
        affector->autorelease();
        return affector;
    }
    // The three overrides only count, which lets a test tell apart the per-particle call, the
    // first-particle call and the start call that the base makes.
    void updatePSAffector(PSParticle3D*, float) override { affected += 1; }
    void firstParticleUpdate(PSParticle3D*, float) override { firsts += 1; }
    void notifyStart() override { starts += 1; }
    int affected = 0;
    int firsts = 0;
    int starts = 0;
};

// Holds when the particle's kind is visual; counts what it sees.
class CountingObserver : public PSObserver {
public:
    static CountingObserver* create() {
        auto* observer = new (std::nothrow) CountingObserver();
        observer->autorelease();
        return observer;
    }
    // Returns true for whatever it is handed, so observed counts exactly the calls that got past
    // the base's own checks.
    bool observe(PSParticle3D*, float) override {
        observed += 1;
        return true;
    }
    int observed = 0;
};

using PSComponentBasesTest = pstest::ScriptedParticleFixture;

TEST_F(PSComponentBasesTest, AnAffectorSkipsParticlesOfExcludedEmittersByExactName) {
    struct Case {
        std::vector<std::string> excluded;
        int affected;
    };
    // The expected count is all three forced particles or none. "Point" differs from the emitter's
    // name only in case and excludes nothing, while one match anywhere in the list is enough to
    // exclude.
    for (const Case& c : {Case{{}, 3}, Case{{"point"}, 0}, Case{{"Point"}, 3}, Case{{"other", "point"}, 0}}) {
        CountingAffector* affector = CountingAffector::create();
        for (const std::string& name : c.excluded) {
            // Each name is added twice on purpose; the size check below then requires one entry
            // per distinct name.
            affector->addEmitterToExclude(name);
            affector->addEmitterToExclude(name);
        }
        EXPECT_EQ(affector->getExcludedEmitters().size(), c.excluded.size()) << "no duplicates";
        PSPointEmitter* emitter = pointEmitter(3, 10);
        // Forcing brings the whole rate of 3 in the first step. By rate alone a step of 0.1 s
        // would ask for only 0.3 of a particle and nothing would reach the affector.
        emitter->setForceEmission(true);
        PSParticleSystem3D* system = technique(10, emitter);
        system->addAffector(affector);
        system->startParticleSystem();
        system->update(0.1f);
        EXPECT_EQ(affector->affected, c.affected);
        EXPECT_EQ(affector->firsts, 1) << "the first particle, excluded or not";
        EXPECT_EQ(affector->starts, 1);
    }
    CountingAffector* affector = CountingAffector::create();
    affector->addEmitterToExclude("point");
    PSParticle3D orphan;
    // Called directly, without a system or an emitter behind the particle, so "point" in the list
    // has no name to match against.
    affector->processParticle(&orphan, 0.1f, false);
    EXPECT_EQ(affector->affected, 1) << "a particle without an emitter is never excluded";
}

TEST_F(PSComponentBasesTest, TheAgeWeightingAndTheDerivedPosition) {
    CountingAffector* affector = CountingAffector::create();
    PSParticle3D particle;
    particle.timeFraction = 0.25f;
    struct Case {
        PSAffector::AffectSpecialisation kind;
        float factor;
    };
    // With a quarter of the life gone, the increasing kind gives 0.25 and the decreasing kind 1 -
    // 0.25 = 0.75. These fractions are exact in binary, so plain equality holds. A null particle
    // gives the neutral factor 1 for each kind.
    for (const Case& c : {Case{PSAffector::AFSP_DEFAULT, 1}, Case{PSAffector::AFSP_TTL_INCREASE, 0.25f},
                          Case{PSAffector::AFSP_TTL_DECREASE, 0.75f}}) {
        affector->setAffectSpecialisation(c.kind);
        EXPECT_EQ(affector->calculateAffectSpecialisationFactor(&particle), c.factor);
        EXPECT_EQ(affector->calculateAffectSpecialisationFactor(nullptr), 1.0f);
    }
    affector->setLocalPosition(Vec3(1, 2, 3));
    // The scale is given before the affector has a system and has no effect on the derived
    // position until it is added to one. Then each axis is scaled and the system's place added: 10
    // + 1 * 2 = 12, 2 * 2 = 4, 3 * 2 = 6.
    affector->notifyRescaled(Vec3(2, 2, 2));
    EXPECT_EQ(affector->getDerivedPosition(), Vec3(1, 2, 3)) << "no system: the position unscaled";
    PSParticleSystem3D* system = technique(1);
    system->setPosition3D(Vec3(10, 0, 0));
    system->addAffector(affector);
    EXPECT_EQ(affector->getDerivedPosition(), Vec3(12, 4, 6));

    CountingAffector* copy = CountingAffector::create();
    affector->setName("push");
    // A mass other than the default is set so that the copy's 1 shows the value was left alone,
    // not merely equal.
    affector->setMass(5);
    affector->addEmitterToExclude("a");
    affector->copyAttributesTo(copy);
    EXPECT_EQ(copy->getName(), "push");
    EXPECT_EQ(copy->getExcludedEmitters(), affector->getExcludedEmitters());
    EXPECT_EQ(copy->getMass(), 1.0f) << "the mass is not copied";
}

TEST_F(PSComponentBasesTest, AnObserverWatchesAtItsIntervalAndRestoresItsStartState) {
    CountingObserver* observer = CountingObserver::create();
    observer->setObserverInterval(0.05f);
    std::vector<bool> observing;
    // The first frame observes without waiting. The time then adds up to 0.04, short of 0.05, and
    // to 0.06 in the third frame, which observes again; the two frames after that are still
    // waiting.
    for (int frame = 0; frame < 5; ++frame) {
        observer->preUpdateObserver(0.02f);
        observing.push_back(observer->isObserving());
    }
    EXPECT_EQ(observing, (std::vector<bool>{true, false, true, false, false}));

    CountingObserver* filtered = CountingObserver::create();
    // A default particle is of the visual kind, so the filter must stop it before observe is
    // reached and the count stays at 0.
    filtered->setParticleTypeToObserve(ParticleKind::EMITTER);
    PSParticle3D visual;
    filtered->updateObserver(&visual, 0.1f, true);
    EXPECT_EQ(filtered->observed, 0);
    filtered->setEnabled(false);
    filtered->setEnabled(true);
    filtered->setEnabled(false);
    filtered->notifyStart();
    EXPECT_FALSE(filtered->isEnabled()) << "the first setEnabled fixed the start state";

    CountingObserver* watcher = CountingObserver::create();
    PSParticleSystem3D* system = technique(10, pointEmitter(30, 10));
    system->addObserver(watcher);
    EXPECT_EQ(watcher->getParticleSystem(), system);
    system->startParticleSystem();
    system->update(0.1f);
    system->update(0.1f);
    // Thirty a second bring three particles in each 0.1 s step. They are observed in the step that
    // emits them, and the first three are still alive in the second step, which gives 3 and then
    // 6.
    EXPECT_EQ(watcher->observed, 3 + 6) << "every live particle of every step";
}

} // namespace
} // namespace engine
