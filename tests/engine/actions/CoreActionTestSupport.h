#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace core_actions_test {

using EventLog = std::vector<std::string>;

// Every test starts with a fresh director (and so a fresh action manager)
// and leaves nothing behind.
class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        manager = director->getActionManager();
    }

    void TearDown() override {
        for (Node* node : _kept) {
            node->release();
        }
        _kept.clear();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Drains the autorelease pool, as the end of a frame does.
    static void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Holds one reference to the node until the test ends, so it outlives the
    // autorelease pool being drained by endFrame.
    template <class T> T* kept(T* node) {
        node->retain();
        _kept.push_back(node);
        return node;
    }

    Director* director = nullptr;
    ActionManager* manager = nullptr;

private:
    std::vector<Node*> _kept;
};

// An action driven by hand: it logs what the manager and composites do to it
// as "<name> <event>", can run a hook inside its step, and reports done when
// told to. Its destruction is logged too, so a test can see when the last
// reference goes.
class ProbeAction : public Action {
public:
    static ProbeAction* create(const std::string& name, EventLog* log) {
        auto* action = new (std::nothrow) ProbeAction(name, log);
        action->autorelease();
        return action;
    }

    ~ProbeAction() override { add("destroyed"); }

    ProbeAction* clone() const override { return create(_name, _log); }
    bool isDone() const override { return done; }
    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        add("start");
    }
    void stop() override {
        add("stop");
        Action::stop();
    }
    void step(float) override {
        add("step");
        ++steps;
        if (onStep) {
            onStep();
        }
    }

    bool done = false;
    int steps = 0;
    std::function<void()> onStep;

private:
    ProbeAction(std::string name, EventLog* log) : _name(std::move(name)), _log(log) {}

    void add(const std::string& event) {
        if (_log) {
            _log->push_back(_name + " " + event);
        }
    }

    std::string _name;
    EventLog* _log;
};

// An interval action that logs every start, update (with its fraction) and
// stop as "<name> <event>"; the values alone are kept in `values`.
class RecordingInterval : public ActionInterval {
public:
    static RecordingInterval* create(float duration, const std::string& name, EventLog* log) {
        auto* action = new (std::nothrow) RecordingInterval(name, log);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    RecordingInterval* clone() const override { return create(_duration, _name, _log); }
    RecordingInterval* reverse() const override { return create(_duration, _name + "'", _log); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        add("start");
    }
    void stop() override {
        add("stop");
        ActionInterval::stop();
    }
    void update(float t) override {
        values.push_back(t);
        char text[32];
        std::snprintf(text, sizeof text, "update %g", static_cast<double>(t));
        add(text);
    }

    std::vector<float> values;

private:
    RecordingInterval(std::string name, EventLog* log) : _name(std::move(name)), _log(log) {}

    void add(const std::string& event) {
        if (_log) {
            _log->push_back(_name + " " + event);
        }
    }

    std::string _name;
    EventLog* _log;
};

// A node that counts its own destruction.
class CountedNode : public Node {
public:
    static CountedNode* create(int* destroyed) {
        auto* node = new (std::nothrow) CountedNode(destroyed);
        node->autorelease();
        return node;
    }
    ~CountedNode() override {
        if (_destroyed) {
            ++*_destroyed;
        }
    }

private:
    explicit CountedNode(int* destroyed) : _destroyed(destroyed) {}

    int* _destroyed;
};

} // namespace core_actions_test
} // namespace engine
