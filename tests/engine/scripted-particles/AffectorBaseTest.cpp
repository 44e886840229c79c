// What every affector kind gets from the base: the copy a cloned technique
// makes through the registry, and the notifications a disabled affector
// still receives.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSComponentRegistries.h"
#include "engine/scripted-particles/PSForceAffectors.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

// Counts every hook the technique calls.
class HookCounter : public PSAffector {
public:
    // The overrides below never call the base versions, so the recorded list is their sole effect.
    static HookCounter* create() { return createPSAffector<HookCounter>(); }
    void notifyStart() override { calls.push_back("start"); }
    void prepare() override { calls.push_back("prepare"); }
    void preUpdateAffector(float) override { calls.push_back("pre"); }
    void updatePSAffector(PSParticle3D*, float) override { calls.push_back("update"); }
    void postUpdateAffector(float) override { calls.push_back("post"); }
    void initParticleForEmission(PSParticle3D*) override { calls.push_back("emit"); }
    // Hook names in call order. The tests compare the whole list, so an extra, missing or
    // reordered call fails.
    std::vector<std::string> calls;
};

using AffectorBaseTest = pstest::ScriptedParticleFixture;

// The expected list for the enabled case holds one emit and one update, so the set-up must give
// exactly one particle in the single 0.1 s frame. A second particle would add entries.
TEST_F(AffectorBaseTest, EnabledGatesOnlyThePerFrameCalls) {
    struct Case {
        bool enabled;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, {"start", "prepare", "emit", "pre", "update", "post"}},
        {false, {"start", "prepare"}},
    };
    // A new counter and technique are built per case, so calls from one case cannot show up in the
    // next.
    for (const Case& c : cases) {
        HookCounter* counter = HookCounter::create();
        counter->setEnabled(c.enabled);
        PSPointEmitter* emitter = pointEmitter(1000, 10);
        PSParticleSystem3D* system = technique(1, emitter);
        system->addAffector(counter);
        system->startParticleSystem();
        system->update(0.1f);
        EXPECT_EQ(counter->calls, c.calls) << "enabled " << c.enabled;
    }
}

// The values set here differ from the defaults, so a setting the clone missed would show up as its
// default.
TEST_F(AffectorBaseTest, AClonedTechniqueCopiesEverySharedSettingButTheMass) {
    PSLinearForceAffector* force = PSLinearForceAffector::create();
    force->setAffectorType("LinearForce");
    force->setName("push");
    force->setLocalPosition(Vec3(1, 2, 3));
    // The scale is checked only through the derived position at the end of the test.
    force->notifyRescaled(Vec3(2, 2, 2));
    force->setAffectSpecialisation(PSAffector::AFSP_TTL_DECREASE);
    force->addEmitterToExclude("a");
    force->addEmitterToExclude("b");
    force->setMass(5.0f);
    force->setEnabled(false);
    force->setForceVector(Vec3(0, -10, 0));
    PSParticleSystem3D* system = technique(1);
    system->addAffector(force);

    PSParticleSystem3D* copy = system->clone();
    ASSERT_NE(copy, nullptr);
    // The lookup works because the name was copied, and the cast shows that the clone has the
    // concrete class again, not just the base.
    auto* cloned = dynamic_cast<PSLinearForceAffector*>(copy->getAffector("push"));
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, force);
    EXPECT_EQ(cloned->getAffectorType(), "LinearForce");
    EXPECT_EQ(cloned->getLocalPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(cloned->getAffectSpecialisation(), PSAffector::AFSP_TTL_DECREASE);
    EXPECT_EQ(cloned->getExcludedEmitters(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(cloned->isEnabled());
    EXPECT_EQ(cloned->getMass(), 1.0f) << "the mass is the one setting not copied";
    EXPECT_EQ(cloned->getForceVector(), Vec3(0, -10, 0));
    // The back pointer must name the copy. Left on the source, the clone would follow the place
    // and turn of the wrong technique.
    EXPECT_EQ(cloned->_particleSystem, copy);
    EXPECT_EQ(cloned->getDerivedPosition(), Vec3(2, 4, 6)) << "the scale came along";
}

// The local position is scaled, turned by the technique's rotation and then moved by its position.
// The position itself is not scaled: (1, 2, 3) * 2 + (10, 0, 0) gives (12, 4, 6), not 22 in x.
TEST_F(AffectorBaseTest, TheDerivedPositionFollowsTheTechniquesPlaceAndTurn) {
    struct Case {
        Vec3 systemPosition;
        Quaternion systemRotation;
        Vec3 scale;
        Vec3 expected;
    };
    // In the second case a quarter turn about z takes x = 1, y = 2 to x = -2, y = 1 and leaves z
    // at 3.
    const Case cases[] = {
        {Vec3(10, 0, 0), Quaternion::identity(), Vec3(2, 2, 2), Vec3(12, 4, 6)},
        {Vec3(0, 0, 0), Quaternion(Vec3(0, 0, 1), 1.5707964f), Vec3(1, 1, 1), Vec3(-2, 1, 3)},
    };
    for (const Case& c : cases) {
        PSLinearForceAffector* force = PSLinearForceAffector::create();
        force->setLocalPosition(Vec3(1, 2, 3));
        force->notifyRescaled(c.scale);
        PSParticleSystem3D* system = technique(1);
        system->setPosition3D(c.systemPosition);
        system->setRotationQuat(c.systemRotation);
        system->addAffector(force);
        const Vec3 derived = force->getDerivedPosition();
        // A tolerance is needed because the angle is a rounded half pi, so the turned components
        // are not exact.
        EXPECT_NEAR(derived.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(derived.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(derived.z, c.expected.z, 1e-5f);
    }
}

} // namespace
} // namespace engine
