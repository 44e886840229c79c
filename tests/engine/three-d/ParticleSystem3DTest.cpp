// The simple 3-D particle system without GL: the pool's two lists and its
// cursor, the start / stop / pause state machine, the component slots, and
// the renderer's shared state block.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Scheduler.h"
#include "engine/three-d/ParticleSystem3D.h"
#include "tests/engine/scene/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

// Notes which systems ask to be drawn instead of drawing them, so a test can check the call
// without a GL context.
class RecordingRender : public Particle3DRender {
public:
    static RecordingRender* create() {
        auto* render = new (std::nothrow) RecordingRender();
        // The caller gets no reference of its own to release. The render lives until the
        // autorelease pool is cleared, or longer if a system retains it.
        render->autorelease();
        return render;
    }
    void render(Renderer*, const Mat4&, ParticleSystem3D* system) override { rendered.push_back(system); }
    std::vector<ParticleSystem3D*> rendered;
};

// Writes "<label> <particle index>" for every particle it is called with.
class LoggingAffector : public Particle3DAffector {
public:
    LoggingAffector(std::string label, std::vector<std::string>* log) : _label(std::move(label)), _log(log) {}
    void updateAffector(Particle3D* particle, float) override {
        _log->push_back(_label + " " + std::to_string(particle->userDefs["index"]));
    }

private:
    std::string _label;
    std::vector<std::string>* _log;
};

// Writes into the same kind of log as the affectors. When both share one log, the order of the
// calls between them can be read from it.
class LoggingEmitter : public Particle3DEmitter {
public:
    explicit LoggingEmitter(std::vector<std::string>* log) : _log(log) {}
    void updateEmitter(Particle3D* particle, float) override {
        _log->push_back("emitter " + std::to_string(particle->userDefs["index"]));
    }

private:
    // Borrowed, not owned: the log has to outlive any update of the system that holds this
    // emitter.
    std::vector<std::string>* _log;
};

class ParticleSystem3DTest : public testing_nodes::NodeFixture {
protected:
    // The system is handed to the autorelease pool, so tests use the pointer freely and must not
    // release it.
    static ParticleSystem3D* makeSystem() {
        auto* system = new ParticleSystem3D();
        system->init();
        system->autorelease();
        return system;
    }
};

// A pool of n particles, indexed 0..n-1 through their user values, all active.
struct ActivePool {
    // Adding puts a particle into the free list, and taking moves the first free one to the end of
    // the active list. The second loop therefore leaves the active list in index order, 0 to n-1,
    // and the free list empty.
    explicit ActivePool(int n) {
        for (int i = 0; i < n; ++i) {
            auto* particle = new Particle3D();
            particle->userDefs["index"] = i;
            pool.add(particle);
        }
        for (int i = 0; i < n; ++i) {
            pool.takeParticle();
        }
    }
    // The particles here come from new and belong to the pool. Tests that add particles from the
    // stack call forgetAll instead.
    ~ActivePool() { pool.deleteAll(); }

    std::vector<int> activeIndices() const {
        std::vector<int> indices;
        for (Particle3D* particle : pool.getActiveDataList()) {
            indices.push_back(particle->userDefs.at("index"));
        }
        return indices;
    }

    ParticlePool pool;
};

TEST(ParticlePoolTest, TakingFromAnEmptyFreeListGivesNullAndChangesNothing) {
    ActivePool all(2);
    // Both particles are already active, so a third request finds nothing free. The pool neither
    // creates a particle nor takes back an active one.
    EXPECT_EQ(all.pool.takeParticle(), nullptr);
    EXPECT_EQ(all.pool.getActiveParticleCount(), 2u);
    EXPECT_EQ(all.pool.getFreeParticleCount(), 0u);

    ParticlePool empty;
    // A pool that has never held a particle must answer null to all three calls, so a loop over
    // first and next ends before its first turn.
    EXPECT_EQ(empty.takeParticle(), nullptr);
    EXPECT_EQ(empty.first(), nullptr);
    EXPECT_EQ(empty.next(), nullptr);
}

TEST(ParticlePoolTest, TakingMovesTheFirstFreeParticleToTheEndOfTheActiveList) {
    ParticlePool pool;
    Particle3D a, b, c;
    pool.add(&a);
    pool.add(&b);
    pool.add(&c);
    EXPECT_EQ(pool.takeParticle(), &a);
    EXPECT_EQ(pool.takeParticle(), &b);
    EXPECT_EQ(pool.getActiveDataList().back(), &b);
    EXPECT_EQ(pool.getFreeDataList().front(), &c);
    // Two particles are active and c is still free. They are appended in the order in which they
    // were active, a and then b, which gives c, a, b.
    pool.releaseAll();
    // Released particles go behind the one still free.
    EXPECT_EQ(pool.getFreeDataList(), (ParticlePool::List{&c, &a, &b}));
    // The particles live on the stack, so the pool has to drop its pointers without deleting them.
    // They are destroyed before the pool, which was declared first.
    pool.forgetAll();
}

TEST(ParticlePoolTest, ReleasingDuringAPassVisitsEveryOtherParticleOnce) {
    // "visited" is what the pass must see, including the particles it releases, and "left" is what
    // stays active afterwards, in the old order.
    struct Case {
        const char* what;
        std::vector<int> release;
        std::vector<int> visited;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"the first", {0}, {0, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"a middle one", {2}, {0, 1, 2, 3, 4}, {0, 1, 3, 4}},
        {"the last", {4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3}},
        {"first, middle and last", {0, 2, 4}, {0, 1, 2, 3, 4}, {1, 3}},
        {"two in a row", {1, 2}, {0, 1, 2, 3, 4}, {0, 3, 4}},
        {"all", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActivePool all(5);
        std::vector<int> visited;
        // Releasing the current particle takes it out of the list being walked, so next has to
        // carry on from the gap. For "two in a row", 1 is released and next gives 2, that is
        // released and next gives 3. A cursor that moved one step too far would skip 2 and leave
        // it active.
        for (Particle3D* p = all.pool.first(); p; p = all.pool.next()) {
            const int index = p->userDefs["index"];
            visited.push_back(index);
            if (std::find(c.release.begin(), c.release.end(), index) != c.release.end()) {
                // Applies to the particle that first or next returned last, so it belongs before
                // the call to next.
                all.pool.releaseCurrent();
            }
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(all.activeIndices(), c.left);
        EXPECT_EQ(all.pool.getFreeParticleCount(), c.release.size());
    }
}

TEST_F(ParticleSystem3DTest, ANewSystemIsStoppedEnabledEmptyAndDrawsNothing) {
    ParticleSystem3D* system = makeSystem();
    EXPECT_EQ(system->getState(), ParticleSystem3D::State::STOP);
    EXPECT_TRUE(system->isEnabled());
    EXPECT_FALSE(system->isKeepLocal());
    EXPECT_EQ(system->getParticleQuota(), 0u);
    EXPECT_EQ(system->getBlendFunc().src, 0x0302u);
    EXPECT_EQ(system->getBlendFunc().dst, 0x0303u);
    EXPECT_EQ(system->getAliveParticleCount(), 0);

    RecordingRender* render = RecordingRender::create();
    system->setRender(render);
    // A call to the render would leave the system in its list, so an empty list shows that a
    // stopped system without particles does not reach it.
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(render->rendered.empty());
}

TEST_F(ParticleSystem3DTest, StartStopPauseAndResumeFollowTheStateTable) {
    using S = ParticleSystem3D::State;
    enum Op { START, STOP, PAUSE, RESUME };
    struct Case {
        S from;
        Op op;
        S to;
    };
    // All twelve pairs of three states and four operations are listed. Pausing or resuming a
    // stopped system does nothing, so resume is no substitute for start, while start also wakes a
    // paused system.
    const Case cases[] = {
        {S::STOP, START, S::RUNNING},   {S::STOP, STOP, S::STOP},       {S::STOP, PAUSE, S::STOP},
        {S::STOP, RESUME, S::STOP},     {S::RUNNING, START, S::RUNNING}, {S::RUNNING, STOP, S::STOP},
        {S::RUNNING, PAUSE, S::PAUSE},  {S::RUNNING, RESUME, S::RUNNING}, {S::PAUSE, START, S::RUNNING},
        {S::PAUSE, STOP, S::STOP},      {S::PAUSE, PAUSE, S::PAUSE},     {S::PAUSE, RESUME, S::RUNNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << int(c.from) << " op " << c.op);
        ParticleSystem3D* system = makeSystem();
        RecordingRender* render = RecordingRender::create();
        system->setRender(render);
        // A paused system can be reached just by way of a running one, so that case starts first
        // and then pauses.
        if (c.from != S::STOP) {
            system->startParticleSystem();
        }
        if (c.from == S::PAUSE) {
            system->pauseParticleSystem();
        }
        ASSERT_EQ(system->getState(), c.from);
        switch (c.op) {
        case START: system->startParticleSystem(); break;
        case STOP: system->stopParticleSystem(); break;
        case PAUSE: system->pauseParticleSystem(); break;
        case RESUME: system->resumeParticleSystem(); break;
        }
        EXPECT_EQ(system->getState(), c.to);
        // The renderer shows exactly while the system is not stopped.
        EXPECT_EQ(render->isVisible(), c.to != S::STOP || c.from == S::STOP);
        // Ends the schedule of a system that is still running or paused, so nothing is carried
        // into the next case.
        system->stopParticleSystem();
    }
}

TEST_F(ParticleSystem3DTest, UpdateRunsTheEmitterThenEveryAffectorOnEveryParticleWhileRunning) {
    std::vector<std::string> log;
    ParticleSystem3D* system = makeSystem();
    auto* emitter = new LoggingEmitter(&log);
    system->setEmitter(emitter);
    // The system holds its own reference after setEmitter, so the test gives up the one it got
    // from new. The affectors below are handled the same way.
    emitter->release();
    for (const char* label : {"a", "b"}) {
        auto* affector = new LoggingAffector(label, &log);
        system->addAffector(affector);
        affector->release();
    }
    Particle3D particles[2];
    for (int i = 0; i < 2; ++i) {
        particles[i].userDefs["index"] = i;
        system->getParticlePool().add(&particles[i]);
        // Moves the particle just added from the free to the active list, since an update passes
        // over active particles.
        system->getParticlePool().takeParticle();
    }
    // Calls update directly, without the scheduler, so the empty log shows that the state itself
    // holds the work back.
    system->update(0.1f);
    EXPECT_TRUE(log.empty()) << "stopped";

    // Running in a scene: the scheduler's frame reaches it.
    system->onEnter();
    system->startParticleSystem();
    director->getScheduler()->update(0.1f);
    // The order is particle by particle: the emitter and then a and b handle particle 0 before
    // particle 1 is touched. Affectors run in the order in which they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"emitter 0", "a 0", "b 0", "emitter 1", "a 1", "b 1"}));

    log.clear();
    system->pauseParticleSystem();
    director->getScheduler()->update(0.1f);
    EXPECT_TRUE(log.empty()) << "paused";
    // Resumes first, so that the stop is made from the running state.
    system->resumeParticleSystem();
    system->stopParticleSystem();
    director->getScheduler()->update(0.1f);
    EXPECT_TRUE(log.empty()) << "stopped: no longer scheduled";
    system->onExit();
    // The particles are on this function's stack, while the system lives on in the autorelease
    // pool. Without this call its pool would keep pointers to destroyed particles.
    system->getParticlePool().forgetAll();
}

TEST_F(ParticleSystem3DTest, TheSameAffectorTwiceKeepsOneEntryAndOneReference) {
    ParticleSystem3D* system = makeSystem();
    auto* affector = new Particle3DAffector();
    system->addAffector(affector);
    system->addAffector(affector);
    system->addAffector(nullptr);
    EXPECT_EQ(system->getAffectors().size(), 1u);
    // One reference is the test's own from new and the other is the system's. A second retain for
    // the repeated add would make it 3, and a single removal would then leak the affector. The
    // null add is ignored.
    EXPECT_EQ(affector->getReferenceCount(), 2u);
    EXPECT_EQ(affector->_particleSystem, system);
    system->removeAllAffector();
    // Removal returns the system's reference, which leaves the test's own to be released by hand.
    EXPECT_EQ(affector->getReferenceCount(), 1u);
    affector->release();
}

TEST_F(ParticleSystem3DTest, SettingTheSameRendererAgainChangesNothing) {
    ParticleSystem3D* system = makeSystem();
    RecordingRender* render = RecordingRender::create();
    system->setRender(render);
    // Taken after the first set, so it already includes the system's reference and must stay the
    // same when the same render is set again.
    const unsigned int count = render->getReferenceCount();
    system->setRender(render);
    EXPECT_EQ(render->getReferenceCount(), count);
    EXPECT_EQ(system->getRender(), render);
    EXPECT_EQ(render->_particleSystem, system);

    RecordingRender* second = RecordingRender::create();
    system->setRender(second);
    // Replacing the render returns the system's reference. The first render can still be read here
    // because the autorelease pool has not been cleared.
    EXPECT_EQ(render->getReferenceCount(), count - 1);
    system->setRender(nullptr);
    EXPECT_EQ(system->getRender(), nullptr);
}

TEST_F(ParticleSystem3DTest, CopiedRenderersShareOneStateBlock) {
    RecordingRender* a = RecordingRender::create();
    RecordingRender* b = RecordingRender::create();
    // The block starts without depth testing although the flag says true.
    EXPECT_TRUE(a->isDepthTest());
    EXPECT_FALSE(a->getStateBlock()->isDepthTest());
    EXPECT_FALSE(a->getStateBlock()->isCullFace());
    EXPECT_TRUE(a->getStateBlock()->isBlend());

    // Write flag, scale and visibility are all moved away from their defaults on one side before
    // the copy, so each check on the other side can fail if its value is not carried over.
    a->setDepthWrite(true);
    a->notifyRescaled(Vec3(2, 3, 4));
    a->notifyStop();
    // Read before the copy, so the one extra reference afterwards is that of the second render,
    // which now holds this block too.
    const unsigned int references = a->getStateBlock()->getReferenceCount();
    a->copyAttributesTo(b);
    EXPECT_EQ(a->getStateBlock(), b->getStateBlock());
    EXPECT_EQ(a->getStateBlock()->getReferenceCount(), references + 1);
    EXPECT_TRUE(b->isDepthWrite());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(b->getRendererScale(), Vec3(2, 3, 4));

    // After a copy the two renders are no longer independent: setting a state on either one writes
    // into the common block and so changes how the other is drawn.
    b->setDepthTest(true);
    EXPECT_TRUE(a->getStateBlock()->isDepthTest()) << "one block draws both";
    b->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(a->getStateBlock()->getBlendDst(), BlendFunc::ADDITIVE.dst);
}

} // namespace
} // namespace engine
