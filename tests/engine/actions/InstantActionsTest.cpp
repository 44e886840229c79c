/*
 * Tests CallFunc, an action of zero duration that calls a stored function, both stepped by hand
 * and driven by an ActionManager. A start clears the done state, and a step passes 1 to update,
 * which makes the call and marks the action done. Most actions here are left to the autorelease
 * pool, so a test that clears the pool midway must first retain what it still needs. The last test
 * installs a script engine that can take the update before the function gets it.
 */
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/ScriptSupport.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace engine {
namespace {

// Gives each test a live node and a manager of its own. Both are held by one reference that
// TearDown gives back.
class InstantActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance();
        node = Node::create();
        // The pool owns what create() returns, so this reference keeps the node alive when a test
        // clears the pool. The manager comes from new and already carries its reference.
        node->retain();
        manager = new ActionManager();
    }

    // The manager goes first, while the node its actions may point to still exists. The pool is
    // cleared before the director is purged, and again afterwards for objects that the purge left
    // in it.
    void TearDown() override {
        manager->release();
        node->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    Node* node = nullptr;
    ActionManager* manager = nullptr;
};

TEST_F(InstantActionsTest, StepCallsTheFunctionOnceAndIsDone) {
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->getDuration(), 0.0f);
    call->startWithTarget(node);
    EXPECT_FALSE(call->isDone());
    EXPECT_EQ(calls, 0);
    // The time passed makes no difference to an action without duration: one step finishes it, be
    // it 123 or 0.
    call->step(123.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(call->isDone());
}

TEST_F(InstantActionsTest, RunsWithoutANodeToo) {
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    ASSERT_NE(call, nullptr);
    call->startWithTarget(nullptr);
    call->step(0.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(call->isDone());
    EXPECT_EQ(call->getTarget(), nullptr);
}

// update isn't guarded by the done state, so four direct calls run the function four times, even
// without a start. Making just one call per run is up to whoever drives the action.
TEST_F(InstantActionsTest, EveryUpdateCallsTheFunctionWhateverItsValue) {
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    ASSERT_NE(call, nullptr);
    for (float t : {0.0f, 0.5f, 1.0f, -3.0f}) {
        call->update(t);
    }
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(call->isDone());
}

TEST_F(InstantActionsTest, EachStartMakesItCallableAgain) {
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    ASSERT_NE(call, nullptr);
    for (int round = 1; round <= 3; ++round) {
        call->startWithTarget(node);
        EXPECT_FALSE(call->isDone());
        call->step(0.016f);
        EXPECT_TRUE(call->isDone());
        EXPECT_EQ(calls, round);
    }
}

// Calling an empty std::function throws std::bad_function_call, so the action has to check for it,
// also when execute is called directly or on a clone.
TEST_F(InstantActionsTest, EmptyFunctionIsASilentNoOp) {
    CallFunc* call = CallFunc::create(std::function<void()>());
    ASSERT_NE(call, nullptr);
    call->startWithTarget(node);
    call->step(0.0f);
    EXPECT_TRUE(call->isDone());
    call->execute();

    CallFunc* copy = call->clone();
    ASSERT_NE(copy, nullptr);
    copy->startWithTarget(node);
    copy->step(0.0f);
    EXPECT_TRUE(copy->isDone());
}

// A function call has no opposite, so reverse gives another copy that makes the same call rather
// than undoing it.
TEST_F(InstantActionsTest, CloneAndReverseCallTheSameFunction) {
    std::vector<int> log;
    CallFunc* call = CallFunc::create([&log] { log.push_back(7); });
    ASSERT_NE(call, nullptr);
    call->setTag(5);
    CallFunc* copy = call->clone();
    CallFunc* reversed = call->reverse();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(reversed, nullptr);
    EXPECT_NE(copy, call);
    EXPECT_NE(reversed, call);
    EXPECT_NE(reversed, copy);

    for (CallFunc* action : {copy, reversed}) {
        // A fresh action that has never been started.
        EXPECT_EQ(action->getTarget(), nullptr);
        EXPECT_FALSE(action->isDone());
        action->startWithTarget(node);
        action->step(0.0f);
        EXPECT_TRUE(action->isDone());
    }
    EXPECT_EQ(log, (std::vector<int>{7, 7}));
    // The original did not run.
    EXPECT_FALSE(call->isDone());
}

TEST_F(InstantActionsTest, CloneCarriesItsOwnCopyOfTheFunction) {
    auto counter = std::make_shared<int>(0);
    CallFunc* call = CallFunc::create([counter] { ++*counter; });
    ASSERT_NE(call, nullptr);
    call->retain();
    CallFunc* copy = call->clone();
    ASSERT_NE(copy, nullptr);
    copy->retain();
    // Drops the pool's references and leaves only the two retains, so the release below really
    // destroys the original.
    PoolManager::getInstance()->getCurrentPool()->clear();

    call->release();
    copy->update(1.0f);
    EXPECT_EQ(*counter, 1);
    // Two owners remain, the local variable and the lambda inside the copy. A third would mean
    // that the destroyed original had left its capture behind.
    EXPECT_EQ(counter.use_count(), 2);
    copy->release();
}

TEST_F(InstantActionsTest, DestroyingTheActionDestroysWhatTheFunctionCaptured) {
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    CallFunc* call = CallFunc::create([captured] { (void)captured; });
    ASSERT_NE(call, nullptr);
    // From here the lambda stored in the action is the only owner; the weak pointer watches
    // without keeping the value alive.
    captured.reset();
    EXPECT_FALSE(watch.expired());
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(watch.expired());
}

TEST_F(InstantActionsTest, RunByTheManagerItCallsOnTheFirstPassAndIsGoneAfter) {
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    ASSERT_NE(call, nullptr);
    // Adding starts the action but doesn't step it, so the call waits for the next update. That
    // same update also removes the finished action.
    manager->addAction(call, node, false);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->update(0.016f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    manager->update(0.016f);
    EXPECT_EQ(calls, 1);
}

// The function changes the manager's list while update is walking it. The running action must
// survive until its step returns, and the later one, added second, must no longer be reached.
TEST_F(InstantActionsTest, FunctionMayRemoveEveryActionOfItsNode) {
    int calls = 0;
    int laterCalls = 0;
    ActionManager* m = manager;
    Node* n = node;
    CallFunc* call = CallFunc::create([&calls, m, n] {
        ++calls;
        m->removeAllActionsFromTarget(n);
    });
    CallFunc* later = CallFunc::create([&laterCalls] { ++laterCalls; });
    ASSERT_NE(call, nullptr);
    ASSERT_NE(later, nullptr);
    manager->addAction(call, node, false);
    manager->addAction(later, node, false);
    manager->update(0.016f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    manager->update(0.016f);
    EXPECT_EQ(calls, 1);
}

TEST_F(InstantActionsTest, FunctionMayRemoveItsOwnAction) {
    int calls = 0;
    ActionManager* m = manager;
    CallFunc* call = nullptr;
    // call is captured by reference because it is still null while the lambda is being built; a
    // copy would hand null to removeAction.
    call = CallFunc::create([&calls, &call, m] {
        ++calls;
        m->removeAction(call);
    });
    ASSERT_NE(call, nullptr);
    manager->addAction(call, node, false);
    manager->update(0.016f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

// A script engine that takes every action update it is offered.
class GreedyScriptEngine : public ScriptEngineProtocol {
public:
    int getScriptType() override { return kScriptTypeTracked; }
    void removeScriptObjectByObject(Ref*) override {}
    int sendEvent(ScriptEvent* event) override {
        if (event->type == kScriptActionEvent) {
            ++offered;
            auto* data = static_cast<ActionObjectScriptData*>(event->data);
            if (data != nullptr && data->param != nullptr) {
                lastValue = *static_cast<float*>(data->param);
            }
            // A nonzero result claims the update, so the action skips its own function.
            return 1;
        }
        return 0;
    }

    int offered = 0;
    // Starts at a value the test doesn't send, so a received 1 can't be mistaken for the initial
    // state.
    float lastValue = -1.0f;
};

TEST_F(InstantActionsTest, ATrackingScriptEngineIsOfferedTheUpdateFirst) {
    auto* engine = new GreedyScriptEngine();
    // The engine must be in place before create, because the action settles at creation whether it
    // will ask one. A claimed update leaves the action not done as well as uncalled.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    ASSERT_NE(call, nullptr);
    call->startWithTarget(node);
    call->step(0.5f);
    EXPECT_EQ(engine->offered, 1);
    EXPECT_EQ(engine->lastValue, 1.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(call->isDone());
    ScriptEngineManager::getInstance()->removeScriptEngine();

    // Actions made without an engine installed never ask one.
    auto* later = new GreedyScriptEngine();
    // Created between removing one engine and installing the next, so it runs its function
    // directly although an engine is present when it steps.
    CallFunc* plain = CallFunc::create([&calls] { ++calls; });
    ScriptEngineManager::getInstance()->setScriptEngine(later);
    plain->startWithTarget(node);
    plain->step(0.0f);
    EXPECT_EQ(later->offered, 0);
    EXPECT_EQ(calls, 1);
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

} // namespace
} // namespace engine
