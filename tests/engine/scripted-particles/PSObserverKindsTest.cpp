// The observer base's per-frame flow and each observer kind's condition,
// on fixed steps with both random sources seeded.

#include "engine/scripted-particles/PSComponentRegistries.h"
#include "engine/scripted-particles/PSObserverKinds.h"
#include "tests/engine/scripted-particles/ObserverTestSupport.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class PSObserverKindsTest : public pstest::ScriptedParticleFixture {
protected:
    // Attaches a new recording handler and hands it back through the second parameter, so that an
    // observer can be created and wired in one expression. The handler stores the particle of each
    // call, null included, so the length of its list tells how often the observer fired.
    template <class Kind> static Kind* watched(Kind* observer, pstest::RecordingHandler** handler) {
        *handler = pstest::RecordingHandler::create();
        observer->addEventHandler(*handler);
        return observer;
    }
    // Overwrites the flags instead of adding to them, which puts the particle in its emission
    // frame and clears whatever was set before. It returns the same object, so &emitted(p) is
    // still the address of p.
    static PSParticle3D& emitted(PSParticle3D& particle) {
        particle.eventFlags = PEF_EMITTED;
        return particle;
    }
};

TEST_F(PSObserverKindsTest, TheIntervalCountsDownAcrossFrames) {
    PSOnEmissionObserver* observer = PSOnEmissionObserver::create();
    // The frames end at 0.02, 0.04 and 0.06 s. The first one after a start observes at once, the
    // second is still inside the 0.05 s interval, and the third has passed it.
    observer->setObserverInterval(0.05f);
    observer->notifyStart();
    std::vector<bool> observing;
    for (int frame = 0; frame < 3; ++frame) {
        observer->preUpdateObserver(0.02f);
        observing.push_back(observer->isObserving());
    }
    EXPECT_EQ(observing, (std::vector<bool>{true, false, true}));

    // This observer has neither an interval nor a start. The second frame is the telling one,
    // because an interval would have suppressed it.
    PSOnEmissionObserver* unset = PSOnEmissionObserver::create();
    unset->preUpdateObserver(0.02f);
    unset->preUpdateObserver(0.02f);
    EXPECT_TRUE(unset->isObserving()) << "without an interval every frame observes";
}

TEST_F(PSObserverKindsTest, ObserveUntilEventRunsTheHandlersOnceBetweenStarts) {
    pstest::RecordingHandler* handler = nullptr;
    PSOnEmissionObserver* observer = watched(PSOnEmissionObserver::create(), &handler);
    observer->setObserveUntilEvent(true);
    observer->notifyStart();
    PSParticle3D particle;
    for (int i = 0; i < 5; ++i) {
        // Five particles in one frame all meet the condition; the last argument is true only for
        // the first particle of the frame. Only the first match may run the handlers.
        observer->updateObserver(&emitted(particle), 0.1f, i == 0);
    }
    EXPECT_EQ(handler->particles.size(), 1u);
    // A new start arms the observer again, so the total rises to 2 and not to 6.
    observer->notifyStart();
    observer->updateObserver(&emitted(particle), 0.1f, true);
    EXPECT_EQ(handler->particles.size(), 2u);

    // The condition is met here as well, but the executed mark depends on handlers having run, not
    // on the condition.
    PSOnEmissionObserver* bare = PSOnEmissionObserver::create();
    bare->setObserveUntilEvent(true);
    bare->updateObserver(&emitted(particle), 0.1f, true);
    EXPECT_FALSE(bare->haveEventHandlersExecuted()) << "no handlers, nothing executed";
}

TEST_F(PSObserverKindsTest, EveryStartRestoresTheEnabledStateRecordedFirst) {
    struct Case {
        bool scriptSetsDisabled;
        bool enabledAfterRestart;
    };
    // Both rows end up disabled before the second start. The first fails if a restart keeps what a
    // handler changed, the second if a restart simply enables the observer.
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        PSOnExpireObserver* observer = PSOnExpireObserver::create();
        if (c.scriptSetsDisabled) {
            observer->setEnabled(false);
        }
        // What was set up before this first start is the state that later starts return to. The
        // changes made after it last only until the next start.
        observer->notifyStart();
        observer->setEnabled(false);  // as a handler would
        observer->setEnabled(true);
        observer->setEnabled(false);
        observer->notifyStart();
        EXPECT_EQ(observer->isEnabled(), c.enabledAfterRestart);
    }
}

TEST_F(PSObserverKindsTest, TheParticleTypeFilterPassesOnlyThatKind) {
    pstest::RecordingHandler* handler = nullptr;
    PSOnEmissionObserver* observer = watched(PSOnEmissionObserver::create(), &handler);
    observer->setParticleTypeToObserve(ParticleKind::EMITTER);
    PSParticle3D visual;
    PSParticle3D carrier;
    carrier.particleKind = ParticleKind::EMITTER;
    // Both particles carry the emission flag, so the filter alone decides. The second call passes
    // false, as the carrier is not the first particle of the frame.
    observer->updateObserver(&emitted(visual), 0.1f, true);
    EXPECT_TRUE(handler->particles.empty());
    observer->updateObserver(&emitted(carrier), 0.1f, false);
    EXPECT_EQ(handler->particles, std::vector<PSParticle3D*>{&carrier});
}

TEST_F(PSObserverKindsTest, CountComparesTheEmittedParticlesSeen) {
    struct Case {
        int compare;
        unsigned int threshold;
        // The observer raises its count before comparing. With "greater than 10" the tenth
        // particle is still false and the eleventh true, "equals 5" holds for the fifth alone, and
        // "less than 3" stops being true at the third.
        std::vector<int> trueAt;  // 1-based positions among 15 emitted particles
    };
    const Case cases[] = {
        {CO_GREATER_THAN, 10, {11, 12, 13, 14, 15}},
        {CO_EQUALS, 5, {5}},
        {CO_LESS_THAN, 3, {1, 2}},
    };
    for (const Case& c : cases) {
        PSOnCountObserver* observer = PSOnCountObserver::create();
        observer->setCompare(c.compare);
        observer->setThreshold(c.threshold);
        observer->notifyStart();
        // Without the emission flag this particle must not raise the count. It is offered before
        // the loop so that a wrong count would shift the expected positions: "equals 5" would then
        // be true at 4.
        PSParticle3D old;
        EXPECT_FALSE(observer->observe(&old, 0.1f)) << "a particle past its emission frame is not counted";
        EXPECT_FALSE(observer->observe(nullptr, 0.1f));
        std::vector<int> trueAt;
        // One object is enough for all 15, since the observer counts calls with a flagged particle
        // and not distinct particles.
        PSParticle3D particle;
        for (int i = 1; i <= 15; ++i) {
            if (observer->observe(&emitted(particle), 0.1f)) {
                trueAt.push_back(i);
            }
        }
        EXPECT_EQ(trueAt, c.trueAt) << c.compare;
    }
}

TEST_F(PSObserverKindsTest, TimeComparesAgeOrTimeSinceStartWithOnePercentEquality) {
    PSOnTimeObserver* age = PSOnTimeObserver::create();
    age->setCompare(CO_EQUALS);
    age->setThreshold(2.0f);
    PSParticle3D particle;
    particle.totalTimeToLive = 5.0f;
    const struct {
        float age;
        bool expected;
    } ages[] = {{1.985f, true}, {1.97f, false}, {2.0f, true}, {2.019f, true}, {2.03f, false}};
    for (const auto& row : ages) {
        // Age is the total life minus what is left, so 1.985 s is written as 3.015 s remaining.
        // Equality allows about 0.02 around the threshold of 2: 1.985 and 2.019 lie inside, 1.97
        // and 2.03 outside.
        particle.timeToLive = 5.0f - row.age;
        EXPECT_EQ(age->observe(&particle, 0.1f), row.expected) << row.age;
    }
    EXPECT_FALSE(age->observe(nullptr, 0.1f));

    pstest::RecordingHandler* handler = nullptr;
    PSOnTimeObserver* since = watched(PSOnTimeObserver::create(), &handler);
    since->setThreshold(2.0f);
    since->setSinceStartSystem(true);
    // A technique without an emitter stays empty, so the handler can only be reached through the
    // per-frame path, which passes no particle.
    PSParticleSystem3D* system = technique(10);
    system->addObserver(since);
    system->startParticleSystem();
    system->prepare();
    // The observer looks before the clock advances, so over the seven frames it reads 0, 0.5, 1,
    // 1.5, 2, 2.5 and 3 s. Exactly 2 s is not greater than the threshold, which leaves two hits.
    for (int i = 0; i < 7; ++i) {
        since->preUpdateObserver(0.5f);
        system->advanceSystem(0.5f);
    }
    EXPECT_EQ(handler->particles, (std::vector<PSParticle3D*>{nullptr, nullptr}))
        << "at 2.5 s and 3 s, once a frame with no particle while the system is empty";
    // The clock of the system stands at 3.5 s and is not reset by starting the observer alone.
    // Both of the next frames therefore meet the condition, but only one adds a call: 2 + 1 = 3.
    since->setObserveUntilEvent(true);
    since->notifyStart();
    since->preUpdateObserver(0.5f);
    since->preUpdateObserver(0.5f);
    EXPECT_EQ(handler->particles.size(), 3u) << "with observe until event only once";
}

TEST_F(PSObserverKindsTest, PositionComparesWithTheThresholdTimesTheObserverScale) {
    struct Case {
        int compare;
        float y;
        bool expected;
    };
    const Case cases[] = {
        {CO_GREATER_THAN, 1.0f, false}, {CO_GREATER_THAN, 3.0f, true},
        {CO_EQUALS, 2.0f, true},        {CO_EQUALS, 2.01f, false},
        {CO_LESS_THAN, 1.0f, true},
    };
    for (const Case& c : cases) {
        PSOnPositionObserver* observer = PSOnPositionObserver::create();
        // Only the y axis gets a comparison. The extreme x and z values below must have no
        // influence on the result.
        observer->setComparePositionY(c.compare);
        observer->setPositionYThreshold(1.0f);
        // The scale applies to a threshold that is already set: 1 x 2 gives a limit of 2 on y.
        // Equality is much tighter here than for times, since 2.01 no longer counts as 2.
        observer->notifyRescaled(Vec3(1, 2, 1));
        PSParticle3D particle;
        particle.position = Vec3(-100, c.y, 100);
        EXPECT_EQ(observer->observe(&particle, 0.1f), c.expected) << c.compare << " " << c.y;
    }
    // With no axis compared the result is false, not true for want of a failing comparison.
    PSOnPositionObserver* unset = PSOnPositionObserver::create();
    PSParticle3D particle;
    EXPECT_FALSE(unset->observe(&particle, 0.1f)) << "no axis set";
    EXPECT_FALSE(unset->observe(nullptr, 0.1f));
}

TEST_F(PSObserverKindsTest, RandomFiresOncePerFrameByItsThreshold) {
    struct Case {
        float threshold;
        size_t lowest;
        size_t highest;
    };
    // A threshold of 1 can't be exceeded, so nothing may fire. A threshold of 0 is exceeded by
    // almost every draw, and the range leaves room for five frames in a thousand that miss.
    for (const Case& c : {Case{1.0f, 0, 0}, Case{0.0f, 995, 1000}}) {
        pstest::RecordingHandler* handler = nullptr;
        PSOnRandomObserver* observer = watched(PSOnRandomObserver::create(), &handler);
        observer->setThreshold(c.threshold);
        PSParticle3D particle;
        for (int frame = 0; frame < 1000; ++frame) {
            // The draw belongs to the frame, so this call is the one that runs the handlers. The
            // particle offered next must not add a second hit, which is why 1000 frames give at
            // most 1000 calls.
            observer->preUpdateObserver(0.02f);
            observer->updateObserver(&particle, 0.02f, true);
        }
        EXPECT_GE(handler->particles.size(), c.lowest);
        EXPECT_LE(handler->particles.size(), c.highest);
        for (PSParticle3D* seen : handler->particles) {
            EXPECT_EQ(seen, nullptr) << "the test runs per frame, never per particle";
        }
    }
}

TEST_F(PSObserverKindsTest, FlagKindsAndVelocityReadTheParticle) {
    PSParticle3D particle;
    // Two flags are set at once, so each kind has to pick out its own instead of comparing the
    // whole value. The emission flag is left out to give one kind that must say no.
    particle.eventFlags = PEF_EXPIRED | PEF_COLLIDED;
    // Of the two numbers used here, the first matches a flag the particle carries and the second
    // does not.
    PSOnEventFlagObserver* flag6 = PSOnEventFlagObserver::create();
    flag6->setEventFlag(6);
    PSOnEventFlagObserver* flag2 = PSOnEventFlagObserver::create();
    flag2->setEventFlag(2);
    EXPECT_TRUE(flag6->observe(&particle, 0.1f));
    EXPECT_FALSE(flag2->observe(&particle, 0.1f));
    EXPECT_TRUE(PSOnExpireObserver::create()->observe(&particle, 0.1f));
    EXPECT_TRUE(PSOnCollisionObserver::create()->observe(&particle, 0.1f));
    EXPECT_FALSE(PSOnEmissionObserver::create()->observe(&particle, 0.1f));
    for (PSObserver* kind : std::vector<PSObserver*>{flag6, PSOnExpireObserver::create(),
                                                     PSOnEmissionObserver::create(), PSOnVelocityObserver::create()}) {
        EXPECT_FALSE(kind->observe(nullptr, 0.1f));
    }

    // The present length and both recorded original values agree at 100, so the speed under test
    // is 100. Thresholds 1 away on either side count as equal, those 2 away do not.
    particle.direction = Vec3(0, 100, 0);
    particle.originalVelocity = 100.0f;
    particle.originalScaledDirectionLength = 100.0f;
    const struct {
        float threshold;
        bool expected;
    } rows[] = {{101.0f, true}, {99.0f, true}, {102.0f, false}, {98.0f, false}};
    for (const auto& row : rows) {
        PSOnVelocityObserver* velocity = PSOnVelocityObserver::create();
        velocity->setCompare(CO_EQUALS);
        velocity->setThreshold(row.threshold);
        EXPECT_EQ(velocity->observe(&particle, 0.1f), row.expected) << row.threshold;
    }
}

TEST_F(PSObserverKindsTest, QuotaFiresForTheParticlesOfTheFrameAfterTheQuotaIsReached) {
    pstest::RecordingHandler* handler = nullptr;
    PSOnQuotaObserver* observer = watched(PSOnQuotaObserver::create(), &handler);
    observer->setParticleTypeToObserve(ParticleKind::VISUAL);
    // 6000 a second over a 60th of a second is 100 particles, exactly the quota, and a life of 10
    // s keeps them all for the next frame. Reaching the quota during the first update does not
    // fire in that update; the second one fires once for each live particle.
    PSParticleSystem3D* system = technique(100, pointEmitter(6000, 10));
    system->addObserver(observer);
    system->startParticleSystem();
    system->update(1.0f / 60.0f);
    EXPECT_EQ(system->getAliveParticleCount(), 100);
    EXPECT_TRUE(handler->particles.empty());
    system->update(1.0f / 60.0f);
    EXPECT_EQ(handler->particles.size(), 100u);
}

TEST_F(PSObserverKindsTest, ClearFiresOnceEachTimeTheSystemEmpties) {
    pstest::RecordingHandler* handler = nullptr;
    PSOnClearObserver* observer = watched(PSOnClearObserver::create(), &handler);
    // Emission ends after 0.2 s and each particle lives 0.25 s, so the system is empty at about
    // half a second, well within the 1.5 s that the 30 frames cover. The many empty frames that
    // follow must not fire again.
    PSPointEmitter* emitter = pointEmitter(10, 0.25f);
    emitter->setDuration(new PSDynamicAttributeFixed(0.2f));
    PSParticleSystem3D* system = technique(10, emitter);
    system->addObserver(observer);
    for (int run = 1; run <= 2; ++run) {
        system->startParticleSystem();
        for (int frame = 0; frame < 30; ++frame) {
            system->update(0.05f);
        }
        // The handler is not reset between the runs, so the expected list holds one null per run
        // so far: one after the first, two after the second.
        EXPECT_EQ(handler->particles, std::vector<PSParticle3D*>(static_cast<size_t>(run), nullptr)) << run;
    }
}

TEST_F(PSObserverKindsTest, CopiesTakeTheSettingsAndNewHandlers) {
    PSOnCountObserver* observer = PSOnCountObserver::create();
    observer->setName("counter");
    observer->setObserverType("OnCount");
    observer->setThreshold(7);
    observer->setCompare(CO_EQUALS);
    observer->setObserverInterval(0.5f);
    observer->setEnabled(false);
    PSEventHandler* handler = PSEventHandlerRegistry::getInstance()->createEventHandler("DoScale");
    handler->setEventHandlerType("DoScale");
    static_cast<PSDoScaleEventHandler*>(handler)->setScaleFraction(0.7f);
    observer->addEventHandler(handler);
    // Copying fills an object that already exists, so the target is made first from the type name.
    // The static cast further down relies on that name yielding a count observer.
    PSObserver* copy = PSObserverRegistry::getInstance()->createObserver("OnCount");
    observer->copyAttributesTo(copy);
    auto* count = static_cast<PSOnCountObserver*>(copy);
    EXPECT_EQ(count->getName(), "counter");
    EXPECT_EQ(count->getThreshold(), 7u);
    EXPECT_EQ(count->getCompare(), CO_EQUALS);
    EXPECT_FLOAT_EQ(count->getObserverInterval(), 0.5f);
    EXPECT_FALSE(count->isEnabled());
    ASSERT_EQ(count->getEventHandlers().size(), 1u);
    // Handlers are duplicated, not shared. The copy needs its own object with the same fraction,
    // and the parent of that object must be the new observer instead of the one it was copied
    // from.
    auto* scale = dynamic_cast<PSDoScaleEventHandler*>(count->getEventHandlers()[0]);
    ASSERT_NE(scale, nullptr);
    EXPECT_NE(scale, handler);
    EXPECT_FLOAT_EQ(scale->getScaleFraction(), 0.7f);
    EXPECT_EQ(scale->getParentObserver(), copy);
}

} // namespace
} // namespace engine
