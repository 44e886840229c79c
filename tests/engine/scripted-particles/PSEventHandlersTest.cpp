// Each event handler kind with a particle and with none, the sibling search
// for named components, and the placement handler's listener registration
// when handler and target technique go away in either order.

#include "engine/scripted-particles/PSComponentRegistries.h"
#include "engine/scripted-particles/PSEventHandlers.h"
#include "engine/scripted-particles/PSObserverKinds.h"
#include "tests/engine/scripted-particles/ObserverTestSupport.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace engine {
namespace {

// Gets the handler from the registry by type name, stamps that name on it and downcasts it. A name
// registered for some other class comes back as null from the cast instead of as a wrongly typed
// pointer. No reference is taken for the caller, which is why the tests that clear the autorelease
// pool retain the handler first.
template <class Kind> Kind* made(const char* type) {
    PSEventHandler* handler = PSEventHandlerRegistry::getInstance()->createEventHandler(type);
    EXPECT_NE(handler, nullptr) << type;
    handler->setEventHandlerType(type);
    return dynamic_cast<Kind*>(handler);
}

class PSEventHandlersTest : public pstest::ScriptedParticleFixture {
protected:
    // A root with two techniques: "first" (emitter "e1") and "second"
    // (emitter "e2", rate 0, observer "watch", affector "push"), started.
    void SetUp() override {
        ScriptedParticleFixture::SetUp();
        root = PSParticleSystem3D::create();
        // This reference, given back in TearDown, keeps the root alive when a test clears the
        // autorelease pool halfway. Through the root, the techniques that are still its children
        // stay alive too.
        root->retain();
        // Ten particles a second, so a step of 0.1 s yields exactly one.
        first = technique(20, pointEmitter(10, 5));
        first->setName("first");
        first->getEmitters()[0]->setName("e1");
        // With a rate of 0 this technique emits nothing by itself, so each particle later counted
        // in it was forced there by a handler or by the test.
        second = technique(20, pointEmitter(0, 5));
        second->setName("second");
        second->getEmitters()[0]->setName("e2");
        PSOnExpireObserver* watch = PSOnExpireObserver::create();
        watch->setName("watch");
        second->addObserver(watch);
        push = pstest::RecordingAffector::create("push");
        second->addAffector(push);
        root->addChild(first);
        root->addChild(second);
        root->startParticleSystem();
        // Several tests call a handler before any update has run, so both techniques are prepared
        // by hand. The placement test, for one, expects particles in "second" without a single
        // step.
        first->prepare();
        second->prepare();
    }
    void TearDown() override {
        root->release();
        ScriptedParticleFixture::TearDown();
    }

    PSParticleSystem3D* root = nullptr;
    PSParticleSystem3D* first = nullptr;
    PSParticleSystem3D* second = nullptr;
    pstest::RecordingAffector* push = nullptr;
};

TEST_F(PSEventHandlersTest, ParticleKindsChangeTheParticleAndAcceptNone) {
    PSParticle3D particle;
    particle.timeToLive = 10.0f;
    particle.direction = Vec3(0, 10, 0);

    // The type is not set for the first call, which works on the time to live: 10 - 10 x 0.2 x 0.5
    // = 9. With ST_VELOCITY the same factor lengthens the direction: 10 + 10 x 0.1 = 11.
    auto* scale = made<PSDoScaleEventHandler>("DoScale");
    scale->setScaleFraction(0.2f);
    scale->handle(first, &particle, 0.5f);
    EXPECT_FLOAT_EQ(particle.timeToLive, 9.0f);
    scale->setScaleType(PSDoScaleEventHandler::ST_VELOCITY);
    scale->handle(first, &particle, 0.5f);
    EXPECT_EQ(particle.direction, Vec3(0, 11, 0));

    made<PSDoFreezeEventHandler>("DoFreeze")->handle(first, &particle, 0.1f);
    EXPECT_TRUE(particle.frozen);
    made<PSDoExpireEventHandler>("DoExpire")->handle(first, &particle, 0.1f);
    EXPECT_EQ(particle.timeToLive, 0.0f);

    // The first call has neither technique nor particle, the second a technique only, and no names
    // are set on the handlers. There is nothing to compare afterwards: returning from both calls
    // is the check.
    for (const char* type : {"DoScale", "DoFreeze", "DoExpire", "DoPlacementParticle", "DoAffector",
                             "DoEnableComponent", "DoStopSystem"}) {
        PSEventHandler* handler = PSEventHandlerRegistry::getInstance()->createEventHandler(type);
        handler->handle(nullptr, nullptr, 0.1f);
        handler->handle(first, nullptr, 0.1f);
    }
    // Type names are matched by exact case, and an unknown one gives null.
    EXPECT_EQ(PSEventHandlerRegistry::getInstance()->createEventHandler("doexpire"), nullptr);
}

TEST_F(PSEventHandlersTest, AnExpiredParticleIsReleasedInTheNextStep) {
    first->update(0.1f);
    ASSERT_EQ(first->getAliveParticleCount(), 1);
    // The handler only sets the life to 0; the particle stays in its pool until the next update
    // finds 0 below the step. That step is 0.05 s long so that the emitter asks for just 10 x 0.05
    // = 0.5 particles and no new one hides the release.
    made<PSDoExpireEventHandler>("DoExpire")->handle(first, live(first)[0], 0.1f);
    first->update(0.05f);
    EXPECT_EQ(first->getAliveParticleCount(), 0);
}

// The handler is run on "first" while each component to be switched lies in "second", so a pass
// means that the search went beyond the technique it was given.
TEST_F(PSEventHandlersTest, EnableComponentReachesEachKindInASibling) {
    auto* handler = made<PSDoEnableComponentEventHandler>("DoEnableComponent");
    handler->setComponentEnabled(false);
    struct Case {
        ComponentKind kind;
        const char* name;
        // A function and not a stored value, because the state has to be read after the handler
        // has run, not when the table is built.
        std::function<bool()> enabled;
    };
    const Case cases[] = {
        {ComponentKind::EMITTER, "e2", [this] { return second->getEmitter("e2")->isEnabled(); }},
        {ComponentKind::OBSERVER, "watch", [this] { return second->getObserver("watch")->isEnabled(); }},
        {ComponentKind::AFFECTOR, "push", [this] { return push->isEnabled(); }},
        {ComponentKind::TECHNIQUE, "second", [this] { return second->isEnabled(); }},
    };
    for (const Case& c : cases) {
        // One handler serves all rows, so kind and name are both replaced before each call;
        // together they select the component.
        handler->setComponentType(c.kind);
        handler->setComponentName(c.name);
        handler->handle(first, nullptr, 0.1f);
        EXPECT_FALSE(c.enabled()) << c.name;
    }
    // A name that matches nothing must leave the call without effect.
    handler->setComponentName("nobody");
    handler->handle(first, nullptr, 0.1f);
}

// The recorder appends one character per call: "u" for an update, "<" and ">" for the steps before
// and after it. The string grows over the test, so "u<u>" is the plain call followed by a
// bracketed one. Without a particle the brackets still run, but the update between them is left
// out.
TEST_F(PSEventHandlersTest, DoAffectorRunsTheNamedAffectorWithOrWithoutPrePost) {
    auto* handler = made<PSDoAffectorEventHandler>("DoAffector");
    handler->setAffectorName("push");
    PSParticle3D particle;
    handler->handle(first, &particle, 0.1f);
    EXPECT_EQ(push->calls, "u");
    handler->setPrePost(true);
    handler->handle(first, &particle, 0.1f);
    EXPECT_EQ(push->calls, "u<u>");
    handler->handle(first, nullptr, 0.1f);
    EXPECT_EQ(push->calls, "u<u><>") << "no particle to update";
}

// The handler is given a child technique, yet the stop has to reach the root and, from there, the
// sibling.
TEST_F(PSEventHandlersTest, StopSystemStopsTheRoot) {
    made<PSDoStopSystemEventHandler>("DoStopSystem")->handle(first, nullptr, 0.1f);
    EXPECT_EQ(root->getState(), ParticleSystem3D::State::STOP);
    EXPECT_EQ(second->getState(), ParticleSystem3D::State::STOP);
}

TEST_F(PSEventHandlersTest, PlacementEmitsWhereTheBaseParticleIsWithWhatItInherits) {
    auto* handler = made<PSDoPlacementParticleEventHandler>("DoPlacementParticle");
    // The emitter belongs to "second", which therefore becomes the target although the handler is
    // called with "first".
    handler->setForceEmitterName("e2");
    handler->setNumberOfParticles(3);
    // Only the colour is switched on here; the particles take the base position without any switch
    // being set in this test.
    handler->inheritColour = true;
    PSParticle3D base;
    base.position = Vec3(5, 6, 7);
    base.colour = Vec4(1, 0, 0, 1);
    handler->handle(first, &base, 0.1f);
    EXPECT_EQ(handler->getTargetSystem(), second);
    ASSERT_EQ(second->getAliveParticleCount(), 3);
    for (PSParticle3D* particle : live(second)) {
        EXPECT_EQ(particle->position, Vec3(5, 6, 7));
        EXPECT_EQ(particle->originalPosition, Vec3(5, 6, 7));
        EXPECT_EQ(particle->colour, Vec4(1, 0, 0, 1));
    }
    // This step makes "first" emit one particle of its own, 10 x 0.1, after the handler has
    // already worked. It has to start at the origin and not at the base position.
    first->update(0.1f);
    for (PSParticle3D* particle : live(first)) {
        EXPECT_EQ(particle->position, Vec3::ZERO) << "other emitters' particles inherit nothing";
    }
    handler->setForceEmitterName("nobody");
    // A new handler is needed here, since the one above has already found a target.
    auto* lost = made<PSDoPlacementParticleEventHandler>("DoPlacementParticle");
    lost->setForceEmitterName("nobody");
    lost->handle(first, &base, 0.1f);
    EXPECT_EQ(lost->getTargetSystem(), nullptr);
}

TEST_F(PSEventHandlersTest, APlacementHandlerDestroyedBeforeItsTargetLeavesItsListeners) {
    auto* handler = made<PSDoPlacementParticleEventHandler>("DoPlacementParticle");
    handler->retain();
    handler->setForceEmitterName("e2");
    PSParticle3D base;
    handler->handle(first, &base, 0.1f);
    // Giving back the reference and then clearing the pool destroys the handler while "second"
    // lives on. This is the order in which the handler itself has to leave the listeners of its
    // target.
    handler->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Emitting again notifies the listeners of "second", so a registration left behind would be
    // called on a destroyed object. The count of 3 is one particle from the handler plus these
    // two.
    second->forceEmission(second->getEmitter("e2"), 2);
    second->update(0.1f);
    EXPECT_EQ(second->getAliveParticleCount(), 3);
}

TEST_F(PSEventHandlersTest, APlacementHandlerOutlivingItsTargetSearchesAgain) {
    auto* handler = made<PSDoPlacementParticleEventHandler>("DoPlacementParticle");
    handler->retain();
    handler->setForceEmitterName("e2");
    PSParticle3D base;
    handler->handle(first, &base, 0.1f);
    // The root holds the technique as a child, so removing it and clearing the pool ends it. The
    // handler survives the clearing through its own retain, must drop its stored target, and on
    // the next call searches again and finds no "e2".
    root->removeChild(second);
    PoolManager::getInstance()->getCurrentPool()->clear();
    handler->handle(first, &base, 0.1f);
    EXPECT_EQ(handler->getTargetSystem(), nullptr) << "the technique is gone";
    handler->release();
}

} // namespace
} // namespace engine
