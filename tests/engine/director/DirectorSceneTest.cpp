/*
 * Queues scene changes on the director, runs frames and compares the exact sequence of life-cycle
 * calls that recording scenes append to the fixture's shared log. A switch of the running scene
 * happens inside the frame after the request, so tests ask for a change, run a frame and then read
 * the log. Scenes that leave the stack without being the expected outgoing one get their calls at
 * once, before that frame. Clearing the log between steps limits each expected list to one step.
 * Once the stack is empty a frame ends the director, and from then on it may only be looked up
 * through getInstanceIfExists.
 */
#include "DirectorTestSupport.h"

namespace engine {
namespace testing_director {
namespace {

class SceneStackTest : public DirectorFixture {
protected:
    RecordingScene* scene(const std::string& name) { return RecordingScene::create(name, &log); }
    RecordingTransition* transition(const std::string& name) {
        return RecordingTransition::create(name, &log);
    }

    // One frame, after which the log only shows what the next step causes.
    void frame() { director->mainLoop(1.0f / 60); }
    void frameAndClear() {
        frame();
        log.clear();
    }
};

TEST_F(SceneStackTest, RunWithSceneEntersAtTheNextFrame) {
    auto* a = scene("A");
    director->runWithScene(a);
    // The scene is only pending here: neither the running scene nor the log may change until a
    // frame performs the switch.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(log.empty());

    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(log, (CallLog{"A.enter", "A.enterDone"}));
    // runWithScene starts the animation: that frame took no time.
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
}

TEST_F(SceneStackTest, PushCoversWithoutCleanupAndPopRestores) {
    auto* a = scene("A");
    director->runWithScene(a);
    frameAndClear();

    director->pushScene(scene("B"));
    // The flag describes the queued switch, so it is read before the frame. A push keeps the
    // covered scene intact, and A.cleanup must therefore be absent from the list below.
    EXPECT_FALSE(director->isSendCleanupToScene());
    frame();
    EXPECT_EQ(log, (CallLog{"A.exitStart", "A.exit", "B.enter", "B.enterDone"}));
    log.clear();

    director->popScene();
    EXPECT_TRUE(director->isSendCleanupToScene());
    frame();
    // The pop took B off the stack and the earlier frame drained its creation reference, so B dies
    // within the switch, before A enters again.
    EXPECT_EQ(log, (CallLog{"B.exitStart", "B.exit", "B.cleanup", "B.destroyed", "A.enter", "A.enterDone"}));
    EXPECT_EQ(director->getRunningScene(), a);
}

TEST_F(SceneStackTest, ReplaceCleansUpTheOutgoingScene) {
    director->runWithScene(scene("A"));
    frameAndClear();

    auto* c = scene("C");
    director->replaceScene(c);
    frame();
    EXPECT_EQ(log, (CallLog{"A.exitStart", "A.exit", "A.cleanup", "A.destroyed", "C.enter", "C.enterDone"}));
    EXPECT_EQ(director->getRunningScene(), c);

    // C replaced A on the stack: popping it empties the stack.
    director->popScene();
    frame();
    // With nothing left to run, the frame ends the director. The fixture's director pointer must
    // not be used after this point.
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
}

TEST_F(SceneStackTest, ReplaceBeforeAnySceneRunsActsAsRunWithScene) {
    auto* a = scene("A");
    director->replaceScene(a);
    // Half a second goes in, yet the delta below is zero: the frame that starts the animation
    // discards the time it is given.
    director->mainLoop(0.5f);
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(log, (CallLog{"A.enter", "A.enterDone"}));
}

TEST_F(SceneStackTest, ReplaceWithThePendingSceneDoesNothing) {
    director->runWithScene(scene("A"));
    frameAndClear();
    auto* b = scene("B");
    director->replaceScene(b);
    // Asking again for the scene that is already pending must not evict it. An eviction would show
    // at once as B.cleanup in the still empty log.
    director->replaceScene(b);
    EXPECT_TRUE(log.empty());
    frame();
    EXPECT_EQ(log, (CallLog{"A.exitStart", "A.exit", "A.cleanup", "A.destroyed", "B.enter", "B.enterDone"}));
}

TEST_F(SceneStackTest, ReplacingAPendingSceneCleansItUp) {
    director->runWithScene(scene("A"));
    frameAndClear();
    // The stack is A, B with B pending. The replace exchanges only the top, giving A, C.
    director->pushScene(scene("B"));
    director->replaceScene(scene("C"));
    // B never ran: it only gets its cleanup, and the stack let it go.
    EXPECT_EQ(log, (CallLog{"B.cleanup"}));
    // This drops the creation reference. B.destroyed as the last entry then proves that nothing
    // else holds B, while C survives the same clear because it is retained as the next scene.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(log.back(), "B.destroyed");
    log.clear();
    frame();
    // A is cleaned up but not destroyed: it still lies on the stack under C.
    EXPECT_EQ(log, (CallLog{"A.exitStart", "A.exit", "A.cleanup", "C.enter", "C.enterDone"}));
}

TEST_F(SceneStackTest, PoppingTheLastSceneEndsTheDirector) {
    // The listeners also hear the first frame, whose events frameAndClear drops along with A's
    // enter calls.
    recordEngineEvents();
    director->runWithScene(scene("A"));
    frameAndClear();
    director->popScene();
    // Popping the last scene only marks the end; the director lives until the next frame.
    EXPECT_NE(Director::getInstanceIfExists(), nullptr);
    frame();
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
    // There is no exitStart and no event of a scene switch, update or draw: this frame ends the
    // director instead of running.
    EXPECT_EQ(log, (CallLog{"A.exit", "A.cleanup", "A.destroyed", Director::EVENT_RESET}));
}

TEST_F(SceneStackTest, WorkQueuedForAFrameThatNeverComesDoesNotKeepTheLastSceneAlive) {
    // A queued function holding the scene, as a layer's deferred build does.
    struct Holder {
        explicit Holder(Ref* held) : held(held) { held->retain(); }
        // Each copy takes a reference of its own, so however often the function wrapper copies the
        // capture, every destructor has one to give back.
        Holder(const Holder& other) : held(other.held) { held->retain(); }
        Holder& operator=(const Holder&) = delete;
        ~Holder() { held->release(); }
        Ref* held;
    };
    Scene* last = scene("A");
    director->runWithScene(last);
    frameAndClear();
    bool ran = false;
    // The queued function keeps A alive for as long as it exists. A.destroyed can only appear
    // below if the ending director discards the function without running it.
    director->getScheduler()->performFunctionInEngineThread([holder = Holder(last), &ran] { ran = true; });
    director->popScene();
    frame();
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(log, (CallLog{"A.exit", "A.cleanup", "A.destroyed"}));
}

TEST_F(SceneStackTest, PopToLevelOneWithFourScenes) {
    director->runWithScene(scene("S0"));
    frame();
    // The frame after each push makes every scene run before it is covered, which leaves S3
    // running above S0, S1 and S2.
    for (const char* name : {"S1", "S2", "S3"}) {
        director->pushScene(scene(name));
        frame();
    }
    log.clear();

    // Level 1 is the number of scenes to keep, so only S0 stays. The scenes leave from the top
    // down: S3, S2, S1.
    director->popToSceneStackLevel(1);
    // The running top is popped silently; the covered ones are not running.
    EXPECT_EQ(log, (CallLog{"S2.cleanup", "S2.destroyed", "S1.cleanup", "S1.destroyed"}));
    EXPECT_TRUE(director->isSendCleanupToScene());
    log.clear();

    frame();
    EXPECT_EQ(log,
              (CallLog{"S3.exitStart", "S3.exit", "S3.cleanup", "S3.destroyed", "S0.enter", "S0.enterDone"}));
}

TEST_F(SceneStackTest, PopToLevelEdges) {
    director->runWithScene(scene("S0"));
    frame();
    director->pushScene(scene("S1"));
    frameAndClear();

    // The stack is two deep: 2 is its present depth, 5 lies above it and -1 is no depth at all.
    // None of them may change anything.
    for (int level : {2, 5, -1}) {
        director->popToSceneStackLevel(level);
        frame();
        EXPECT_TRUE(log.empty()) << "level " << level;
        ASSERT_NE(Director::getInstanceIfExists(), nullptr) << "level " << level;
    }

    // Level 0 keeps no scene and ends the director just as popping the last one does.
    director->popToSceneStackLevel(0);
    frame();
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
}

TEST_F(SceneStackTest, PopToLevelExitsAStillRunningCoveredScene) {
    director->runWithScene(scene("S0"));
    frame();
    director->pushScene(scene("S1"));
    frame();
    // S2 is pending, so the top of the stack is not the running S1.
    director->pushScene(scene("S2"));
    log.clear();

    director->popToSceneStackLevel(1);
    // S2 never ran and gets only its cleanup. S1 is below the top but still running, so it gets an
    // exit first.
    EXPECT_EQ(log, (CallLog{"S2.cleanup", "S1.exit", "S1.cleanup"}));
    log.clear();
    frame();
    // S1 is still the running scene: it leaves at the switch once more. S2
    // was only held by the frame's pool.
    EXPECT_EQ(log, (CallLog{"S1.exitStart", "S1.exit", "S1.cleanup", "S1.destroyed", "S0.enter",
                            "S0.enterDone", "S2.destroyed"}));
}

TEST_F(SceneStackTest, TransitionsTakeOverTheLifeCycleCalls) {
    director->runWithScene(scene("A"));
    frameAndClear();

    // Switching to a transition: the running scene gets no exit calls.
    director->replaceScene(transition("T"));
    frame();
    EXPECT_EQ(log, (CallLog{"A.destroyed", "T.enter", "T.enterDone"}));
    log.clear();

    // Switching away from a transition: the new scene gets no enter calls.
    auto* b = scene("B");
    director->replaceScene(b);
    frame();
    EXPECT_EQ(log, (CallLog{"T.exitStart", "T.exit", "T.cleanup", "T.destroyed"}));
    EXPECT_EQ(director->getRunningScene(), b);
    // B is the running scene but was never entered: that call belongs to the transition, and this
    // one did not make it.
    EXPECT_FALSE(b->isRunning());
}

TEST_F(SceneStackTest, SwitchIsFramedBySetNextSceneEvents) {
    recordEngineEvents();
    director->runWithScene(scene("A"));
    // Called directly rather than through a frame, so that no update or draw events mix with the
    // two that frame the switch.
    director->setNextScene();
    EXPECT_EQ(log, (CallLog{Director::EVENT_BEFORE_SET_NEXT_SCENE, "A.enter", "A.enterDone",
                            Director::EVENT_AFTER_SET_NEXT_SCENE}));
}

TEST_F(SceneStackTest, NullScenesAreIgnored) {
    director->runWithScene(nullptr);
    director->pushScene(nullptr);
    director->replaceScene(nullptr);
    // Popping an empty stack before anything has run is ignored too, and must not end the director
    // as popping the last scene does.
    director->popScene();
    frame();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_NE(Director::getInstanceIfExists(), nullptr);
}

} // namespace
} // namespace testing_director
} // namespace engine
