/*
 * Nodes are taken through entering, exiting and cleanup by hand, and the tests watch what follows
 * the running state: timers, actions, event listeners and the calls passed on to children. Time
 * moves only when a test calls tick, so each expected count can be worked out from the ticks
 * before it. Most order checks compare a log that LoggingNode fills. The colour tests need no
 * running scene; they check how displayed values are derived from a node's own values and those of
 * its parent.
 */
#include "NodeTestSupport.h"

#include "engine/actions/ActionManager.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace testing_nodes {
namespace {

class NodeLifecycleTest : public NodeFixture {
protected:
    // A scene made the running scene at once.
    Scene* runScene() {
        // runWithScene alone leaves the scene waiting for the next frame. Setting it by hand makes
        // it enter now and finish its transition, and the tests that add children rely on both.
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        director->setNextScene();
        return scene;
    }
    // This one call drives timers and actions alike, because the director's action manager is
    // itself updated by this scheduler.
    void tick(float dt = 0.1f) { director->getScheduler()->update(dt); }

    CallLog log;
};

TEST_F(NodeLifecycleTest, SubtreeEntersParentFirstAndRunsChildrenFirst) {
    LoggingNode* parent = LoggingNode::create("parent", &log);
    LoggingNode* child = LoggingNode::create("child", &log);
    parent->addChild(child);
    // The flags start with the value opposite to the expected one, so a callback that is never
    // called fails the test too.
    bool parentRunningWhenChildEntered = true;
    bool childRunningWhenParentCallback = true;
    // Entering a parent runs its callback, then enters the children, and marks the parent as
    // running last. Neither side therefore sees the other as running during its own callback. Code
    // in an enter callback must not rely on isRunning() of a parent or child.
    child->setOnEnterCallback([&] { parentRunningWhenChildEntered = parent->isRunning(); });
    parent->setOnEnterCallback([&] { childRunningWhenParentCallback = child->isRunning(); });

    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    EXPECT_EQ(log, (CallLog{"parent enter", "child enter", "parent enterDone", "child enterDone"}));
    EXPECT_FALSE(parentRunningWhenChildEntered);
    EXPECT_FALSE(childRunningWhenParentCallback);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(child->isTransitionFinished());

    log.clear();
    bool childRunningWhenParentExited = false;
    // On the way out the parent's callback comes before the children exit, so they can still be
    // used from it.
    parent->setOnExitCallback([&] { childRunningWhenParentExited = child->isRunning(); });
    parent->onExitTransitionDidStart();
    parent->onExit();
    parent->cleanup();
    EXPECT_EQ(log, (CallLog{"parent exitStart", "child exitStart", "parent exit", "child exit",
                            "parent cleanup", "child cleanup"}));
    EXPECT_TRUE(childRunningWhenParentExited);
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
}

TEST_F(NodeLifecycleTest, AllFourCallbacksAreCalledAndReadable) {
    Node* node = Node::create();
    CallLog calls;
    node->setOnEnterCallback([&] { calls.push_back("enter"); });
    node->setOnEnterTransitionDidFinishCallback([&] { calls.push_back("enterDone"); });
    node->setOnExitTransitionDidStartCallback([&] { calls.push_back("exitStart"); });
    node->setOnExitCallback([&] { calls.push_back("exit"); });
    // A callback converts to true when it holds a function, so these lines prove that the setters
    // stored something before it is called.
    EXPECT_TRUE(node->getOnEnterCallback());
    EXPECT_TRUE(node->getOnExitCallback());
    EXPECT_TRUE(node->getOnEnterTransitionDidFinishCallback());
    EXPECT_TRUE(node->getOnExitTransitionDidStartCallback());
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    EXPECT_EQ(calls, (CallLog{"enter", "enterDone", "exitStart", "exit"}));
}

TEST_F(NodeLifecycleTest, ChildAddedToRunningParentEntersAtOnce) {
    Scene* scene = runScene();
    // Both are preconditions for the log below: a running parent makes the child enter, and a
    // finished transition makes enterDone follow at once.
    ASSERT_TRUE(scene->isRunning());
    ASSERT_TRUE(scene->isTransitionFinished());
    LoggingNode* child = LoggingNode::create("child", &log);
    scene->addChild(child);
    EXPECT_EQ(log, (CallLog{"child enter", "child enterDone"}));
    EXPECT_TRUE(child->isRunning());

    // Removing it with cleanup: exit calls, then cleanup.
    log.clear();
    scene->removeChild(child, true);
    EXPECT_EQ(log, (CallLog{"child exitStart", "child exit", "child cleanup"}));
    EXPECT_FALSE(child->isRunning());
}

TEST_F(NodeLifecycleTest, ChildAddedDuringParentsEnterFinishesWithParentsPass) {
    // This node adds a child from inside its own onEnter. After the base call it is running, but
    // its transition is not finished, so the child enters immediately and waits for the parent's
    // pass to get enterDone. A second "late enterDone" would mean it was told twice.
    class Spawner : public LoggingNode {
    public:
        Spawner(CallLog* log) : LoggingNode("spawner", log) {}
        void onEnter() override {
            // The base call has to come first. Before it the node is not running, and the new
            // child would be entered by the normal pass over the children instead of by addChild.
            LoggingNode::onEnter();
            addChild(LoggingNode::create("late", _log));
        }
    };
    Scene* scene = runScene();
    auto* spawner = new Spawner(&log);
    spawner->autorelease();
    scene->addChild(spawner);
    EXPECT_EQ(log, (CallLog{"spawner enter", "late enter", "spawner enterDone", "late enterDone"}));
}

// A timer spends its first active tick arming itself and fires from the second on. While the node
// is not running the timer is paused, so ticks do not even count towards arming.
TEST_F(NodeLifecycleTest, TimersAreActiveOnlyWhileRunning) {
    Node* node = Node::create();
    int fired = 0;
    node->schedule([&](float) { ++fired; }, "count");
    // Paused from the start: the timer is not even armed.
    tick();
    tick();
    EXPECT_EQ(fired, 0);

    node->onEnter();
    tick(); // arms the timer
    EXPECT_EQ(fired, 0);
    tick();
    EXPECT_EQ(fired, 1);

    node->onExit();
    tick();
    EXPECT_EQ(fired, 1);

    node->onEnter();
    // Pausing keeps the timer's state. It was armed before the exit, so this first tick after
    // entering again fires at once.
    tick();
    EXPECT_EQ(fired, 2);

    node->unschedule("count");
    tick();
    EXPECT_EQ(fired, 2);
    node->onExit();
}

// Update calls have no arming tick, unlike timers: the first tick after entering already delivers
// its full 0.25. That value is exact in binary, so the vectors can be compared for equality.
TEST_F(NodeLifecycleTest, ScheduleUpdateCallsUpdateOnlyWhileRunning) {
    LoggingNode* node = LoggingNode::create("node", &log);
    node->scheduleUpdate();
    tick(0.25f);
    EXPECT_TRUE(node->updates.empty());
    node->onEnter();
    tick(0.25f);
    EXPECT_EQ(node->updates, (std::vector<float>{0.25f}));
    node->unscheduleUpdate();
    tick(0.25f);
    EXPECT_EQ(node->updates.size(), 1u);
    node->onExit();
}

TEST_F(NodeLifecycleTest, ScheduleWrappersTable) {
    class Ticker : public Node {
    public:
        static Ticker* create() {
            auto* t = new Ticker();
            t->autorelease();
            return t;
        }
        void onTick(float) { ++ticks; }
        int ticks = 0;
    };
    Ticker* node = Ticker::create();
    node->onEnter();

    // With ticks of 0.1 s the first arms the timers, the second brings them to 0.1 and the third
    // to 0.2, past the delay of 0.15. Both one-shot timers fire there and must stay silent for the
    // three ticks left. One is identified by its selector, the other by its key.
    node->scheduleOnce(ENG_SCHEDULE_SELECTOR(Ticker::onTick), 0.15f);
    int onceKeyed = 0;
    node->scheduleOnce([&](float) { ++onceKeyed; }, 0.15f, "once");
    int every = 0;
    node->schedule([&](float) { ++every; }, 0.2f, "every");
    for (int i = 0; i < 6; ++i) {
        tick(0.1f);
    }
    EXPECT_EQ(node->ticks, 1);
    EXPECT_EQ(onceKeyed, 1);
    // Armed on the first tick, then 0.5 s: two firings of 0.2 s.
    EXPECT_EQ(every, 2);

    // The one-shot timer is gone, so the same selector can be scheduled again. It starts as a new
    // timer: one tick to arm, one to fire.
    node->schedule(ENG_SCHEDULE_SELECTOR(Ticker::onTick), 0.0f);
    tick(0.1f);
    tick(0.1f);
    EXPECT_EQ(node->ticks, 2);
    node->unschedule(ENG_SCHEDULE_SELECTOR(Ticker::onTick));
    // The cast picks the selector overload, as a bare nullptr would also fit the one taking a key.
    // A null selector has to be accepted and change nothing.
    node->unschedule(static_cast<SEL_SCHEDULE>(nullptr));
    tick(0.1f);
    EXPECT_EQ(node->ticks, 2);

    const int everyBefore = every;
    // Shows that the repeating timer was still alive up to here. Otherwise the equality below
    // would hold for a timer that had stopped by itself.
    EXPECT_GT(everyBefore, 2);
    node->unscheduleAllCallbacks();
    // 0.5 s is more than two intervals, enough for a surviving timer to fire.
    tick(0.5f);
    EXPECT_EQ(every, everyBefore);
    node->onExit();
}

// The node is still running when it is cleaned up, so the silence afterwards comes from removal
// and not from pausing. Two ticks are needed, since a surviving timer would use the first to arm.
TEST_F(NodeLifecycleTest, CleanupStopsTimersAndActions) {
    Node* node = Node::create();
    node->onEnter();
    int fired = 0;
    node->schedule([&](float) { ++fired; }, "t");
    CountingAction* action = CountingAction::create();
    node->runAction(action);
    node->cleanup();
    tick();
    tick();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(action->steps, 0);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(node), 0);
    node->onExit();
}

// An action may be started on a node that is not running; it is registered and can be found by
// tag, but is held until the node enters. It then steps on the first tick, with no arming, and
// goes on from its old count after an exit and a new entry.
TEST_F(NodeLifecycleTest, ActionsRunOnlyWhileRunning) {
    Node* node = Node::create();
    CountingAction* action = CountingAction::create();
    action->setTag(12);
    EXPECT_EQ(node->runAction(action), action);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(node->getActionByTag(12), action);
    EXPECT_EQ(node->getActionByTag(13), nullptr);
    tick();
    EXPECT_EQ(action->steps, 0);

    node->onEnter();
    tick();
    EXPECT_EQ(action->steps, 1);
    node->onExit();
    tick();
    EXPECT_EQ(action->steps, 1);
    node->onEnter();
    tick();
    EXPECT_EQ(action->steps, 2);

    node->stopAction(action);
    EXPECT_EQ(node->getActionByTag(12), nullptr);
    CountingAction* other = CountingAction::create();
    node->runAction(other);
    node->stopAllActions();
    tick();
    EXPECT_EQ(other->steps, 0);
    node->onExit();
}

TEST_F(NodeLifecycleTest, RemovedWithoutCleanupKeepsItsWorkPausedUntilAddedAgain) {
    Scene* scene = runScene();
    LoggingNode* node = LoggingNode::create("node", &log);
    // Removal takes away the scene's reference, so the test holds its own until the node has been
    // added again. The release at the end balances it.
    node->retain();
    scene->addChild(node);
    int fired = 0;
    node->schedule([&](float) { ++fired; }, "t");
    CountingAction* action = CountingAction::create();
    node->runAction(action);
    tick();
    EXPECT_EQ(fired, 0); // arming tick
    EXPECT_EQ(action->steps, 1);
    tick();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(action->steps, 2);

    log.clear();
    // Passing false leaves out cleanup, so timers and actions stay registered but paused. With
    // true they would be gone, and adding the node again would not bring them back.
    scene->removeChild(node, false);
    EXPECT_EQ(log, (CallLog{"node exitStart", "node exit"}));
    tick();
    tick();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(action->steps, 2);

    scene->addChild(node);
    tick();
    // The timer fires on the first tick after the return because it was armed before the removal;
    // the action steps from 2 to 3.
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(action->steps, 3);
    node->release();
}

TEST_F(NodeLifecycleTest, ListenersFollowTheRunningState) {
    Scene* scene = runScene();
    director->getEventDispatcher()->setEnabled(true);
    Node* node = Node::create();
    node->retain();
    int heard = 0;
    auto* listener = EventListenerCustom::create("ping", [&](EventCustom*) { ++heard; });
    // Scene graph priority ties the listener to the node: it is deaf until the node enters and
    // again after it exits. An event sent in between is lost, not stored, which is why the count
    // stays at 1 at the end.
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);

    director->getEventDispatcher()->dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 0);

    scene->addChild(node);
    director->getEventDispatcher()->dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 1);

    scene->removeChild(node, false);
    director->getEventDispatcher()->dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 1);
    node->release();
}

TEST_F(NodeLifecycleTest, ReplacingServicesDetachesFromTheOldOnes) {
    Node* node = Node::create();
    node->onEnter();
    int fired = 0;
    node->schedule([&](float) { ++fired; }, "t");
    CountingAction* action = CountingAction::create();
    node->runAction(action);

    auto* scheduler = new Scheduler();
    auto* manager = new ActionManager();
    // Replacing a service drops the node's work from the old one and does not carry it over.
    // Whoever swaps a scheduler or action manager has to schedule timers and start actions again.
    node->setScheduler(scheduler);
    node->setActionManager(manager);
    EXPECT_EQ(node->getScheduler(), scheduler);
    EXPECT_EQ(node->getActionManager(), manager);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(node), 0);
    tick();
    tick();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(action->steps, 0);

    // Setting the same objects again changes nothing.
    node->setScheduler(scheduler);
    node->setActionManager(manager);
    // One reference belongs to the test, from new, and one to the node. Setting the same object
    // again must not take a third, or the scheduler would never be freed.
    EXPECT_EQ(scheduler->getReferenceCount(), 2u);
    node->onExit();
    node->cleanup();
    scheduler->release();
    manager->release();
}

// --- colour and opacity ------------------------------------------------

class NodeColorTest : public NodeFixture {};

TEST_F(NodeColorTest, OpacityCascadeTable) {
    struct Case {
        uint8_t parent;
        uint8_t child;
        uint8_t displayed;
    };
    // The displayed opacity is parent * child / 255, cut off and not rounded: 128 * 100 / 255 =
    // 50.2 gives 50, and 254 * 1 / 255 = 0.996 gives 0. The last row is the one that would fail
    // with rounding.
    const Case cases[] = {{128, 255, 128}, {128, 100, 50}, {255, 77, 77}, {0, 200, 0}, {254, 1, 0}};
    for (const Case& c : cases) {
        Node* parent = Node::create();
        Node* child = Node::create();
        parent->addChild(child);
        parent->setCascadeOpacityEnabled(true);
        // The child is set before the parent, so the parent's change has to be pushed down to it.
        // The child's own opacity is kept apart from the displayed one, which is what lets
        // switching the cascade off restore it.
        child->setOpacity(c.child);
        parent->setOpacity(c.parent);
        EXPECT_EQ(child->getDisplayedOpacity(), c.displayed) << int(c.parent) << " x " << int(c.child);
        EXPECT_EQ(child->getOpacity(), c.child);

        parent->setCascadeOpacityEnabled(false);
        EXPECT_EQ(child->getDisplayedOpacity(), c.child);
        EXPECT_EQ(parent->getDisplayedOpacity(), c.parent);
    }
}

TEST_F(NodeColorTest, ColorCascadeScalesEachChannel) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setColor(Color3B(200, 100, 255));
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(128, 255, 0));
    // Per channel: 200 * 128 / 255 = 100.4 gives 100, 100 * 255 / 255 stays 100, and 255 * 0 gives
    // 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 100, 0));
    EXPECT_EQ(child->getColor(), Color3B(200, 100, 255));
}

TEST_F(NodeColorTest, TurningColorCascadeOffResetsChildrenButNotTheNodeItself) {
    Node* grand = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grand->addChild(parent);
    parent->addChild(child);
    grand->setCascadeColorEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(200, 200, 200));
    child->setColor(Color3B(100, 100, 100));
    grand->setColor(Color3B(128, 128, 128));
    // The scaling builds up by level: 200 * 128 / 255 gives 100 for the parent, then 100 * 100 /
    // 255 gives 39 for the child.
    ASSERT_EQ(parent->getDisplayedColor(), Color3B(100, 100, 100));
    ASSERT_EQ(child->getDisplayedColor(), Color3B(39, 39, 39));

    parent->setCascadeColorEnabled(false);
    // Both values are 100, for different reasons. The child is back at its own colour, while the
    // parent is still scaled by the grandparent, whose cascade remains on.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 100, 100));
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(100, 100, 100));
}

TEST_F(NodeColorTest, ChildAddedUnderCascadingParentTakesItsDisplayedValues) {
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(255, 0, 51));
    parent->setOpacity(51);
    Node* child = Node::create();
    // Nothing is set after this call, so addChild itself has to apply the parent's displayed
    // values. The new child is white and opaque, and therefore takes them unchanged.
    parent->addChild(child);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 51));
    EXPECT_EQ(child->getDisplayedOpacity(), 51);
}

TEST_F(NodeColorTest, CascadeStopsAtANodeWithoutIt) {
    CallLog log;
    Node* root = Node::create();
    LoggingNode* middle = LoggingNode::create("middle", &log);
    LoggingNode* leaf = LoggingNode::create("leaf", &log);
    root->addChild(middle);
    middle->addChild(leaf);
    root->setCascadeOpacityEnabled(true);
    // Counted after the cascade was switched on, as that may cause updates of its own. The
    // comparison then covers setOpacity alone: the middle node takes the value but, with its own
    // cascade off, does not pass it on to the leaf.
    const int leafUpdates = leaf->colorUpdates;
    root->setOpacity(100);
    EXPECT_EQ(middle->getDisplayedOpacity(), 100);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
    EXPECT_EQ(leaf->colorUpdates, leafUpdates);
    EXPECT_GT(middle->colorUpdates, 0);
    // Unchanged flags do nothing.
    const int middleUpdates = middle->colorUpdates;
    root->setCascadeOpacityEnabled(true);
    EXPECT_EQ(middle->colorUpdates, middleUpdates);
    EXPECT_FALSE(middle->isOpacityModifyRGB());
}

// --- hooks that later parts complete -----------------------------------

TEST_F(NodeLifecycleTest, ComponentHooksReportNothingWithoutAContainer) {
    // A plain node has neither components nor a shader program. Lookups must give null, removals
    // false, even for a null component, and removing everything or updating must simply return.
    Node* node = Node::create();
    EXPECT_EQ(node->getComponent("any"), nullptr);
    EXPECT_FALSE(node->removeComponentByName("any"));
    EXPECT_FALSE(node->removeComponent(nullptr));
    node->removeAllComponents();
    node->update(0.1f);
    EXPECT_EQ(node->getGLProgramState(), nullptr);
    EXPECT_EQ(node->getGLProgram(), nullptr);
}

} // namespace
} // namespace testing_nodes
} // namespace engine
