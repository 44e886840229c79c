/*
 * Gives the node tests a common fixture and two recording helpers. The fixture holds the director
 * and, after each test, empties the autorelease pool around the director's purge. The logging node
 * notes each draw and lifecycle call before passing lifecycle calls on to the base class, and the
 * counting action runs until something removes it. Both helpers are autoreleased, so a test that
 * needs one beyond the pool's next clearing must retain it or hand it to an owner.
 */
#pragma once

#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace engine {
namespace testing_nodes {

using CallLog = std::vector<std::string>;

// Every test starts with a fresh director and leaves nothing behind.
class NodeFixture : public ::testing::Test {
protected:
    void SetUp() override { director = Director::getInstance(); }

    void TearDown() override {
        // The first clear releases the test's objects while the director still exists; the second
        // picks up whatever the purge itself left in the pool.
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    Director* director = nullptr;
};

// A node that writes its draws and lifecycle calls to a shared log as
// "<label> <event>".
class LoggingNode : public Node {
public:
    static LoggingNode* create(const std::string& label, CallLog* log) {
        auto* node = new (std::nothrow) LoggingNode(label, log);
        node->autorelease();
        return node;
    }

    void draw(Renderer*, const Mat4&, uint32_t flags) override {
        lastDrawFlags = flags;
        add("draw");
    }
    void onEnter() override {
        // Logged before the base call, so anything that call logs in turn comes later in the list.
        add("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        add("enterDone");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        add("exitStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        add("exit");
        Node::onExit();
    }
    void cleanup() override {
        add("cleanup");
        Node::cleanup();
    }
    void update(float dt) override {
        updates.push_back(dt);
        Node::update(dt);
    }

    using Node::draw;

    std::vector<float> updates;
    uint32_t lastDrawFlags = 0;
    int colorUpdates = 0;

protected:
    LoggingNode(std::string label, CallLog* log) : _label(std::move(label)), _log(log) {}

    void updateColor() override { ++colorUpdates; }

    void add(const std::string& event) {
        // A null log is allowed, for tests that read only the recorded flags or counters.
        if (_log) {
            _log->push_back(_label + " " + event);
        }
    }

    std::string _label;
    // Not owned: the log must outlive every call that writes to it.
    CallLog* _log;
};

// An action that never finishes and counts its steps.
class CountingAction : public Action {
public:
    static CountingAction* create() {
        auto* action = new (std::nothrow) CountingAction();
        action->autorelease();
        return action;
    }
    bool isDone() const override { return false; }
    void step(float) override { ++steps; }

    int steps = 0;
};

} // namespace testing_nodes
} // namespace engine
