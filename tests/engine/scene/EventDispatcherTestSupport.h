/*
 * Test support that turns listener callbacks into text, so a test can compare the order and
 * content of calls with an expected list. The fixture's helpers build listeners whose callbacks
 * append to one shared log; events then go through the dispatcher, and the log shows who was
 * called and when. SetUp must have run first, because the helpers use the director and dispatcher
 * pointers it fills in. The touch set supplies the touches that such events point to.
 */
#pragma once

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/EventTouch.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace testing_events {

using CallLog = std::vector<std::string>;

// Each test gets a fresh director (and so a fresh dispatcher), enabled.
class DispatcherFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        dispatcher->setEnabled(true);
    }

    // The first clear drops autoreleased nodes and listeners while the director still exists. The
    // second takes whatever the purge itself put into the pool, so nothing is carried into the
    // next test.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A new scene made the director's running scene at once.
    Scene* runScene() {
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        // Swaps the scene in here instead of leaving it to a main loop pass, so nodes added to it
        // belong to a running scene without a frame being drawn.
        director->setNextScene();
        return scene;
    }

    // A node added to parent (when given) with a local z-order.
    static Node* makeNode(Node* parent, int localZOrder = 0) {
        Node* node = Node::create();
        if (parent) {
            parent->addChild(node, localZOrder);
        }
        return node;
    }

    // A custom listener that appends tag to the log for every event.
    EventListenerCustom* addFixed(const std::string& eventName, int priority, const std::string& tag) {
        // The tag is captured by copy because the caller's string may be gone when the event
        // arrives. The captured fixture pointer means the listener must not fire after the fixture
        // is destroyed.
        auto* listener =
            EventListenerCustom::create(eventName, [this, tag](EventCustom*) { log.push_back(tag); });
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // Same logging as addFixed, but the call order comes from the node's place in the scene graph
    // instead of a number.
    EventListenerCustom* addOnNode(const std::string& eventName, Node* node, const std::string& tag) {
        auto* listener =
            EventListenerCustom::create(eventName, [this, tag](EventCustom*) { log.push_back(tag); });
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // A one-by-one touch listener logging "<tag> <phase> <touch id>".
    EventListenerTouchOneByOne* makeTouchListener(const std::string& tag, bool claim, bool swallow) {
        // The claim value is what onTouchBegan returns, so it decides whether this listener
        // receives the later phases of that touch. The listener is returned unregistered; the test
        // has to add it to the dispatcher.
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, tag, claim](Touch* touch, Event*) {
            log.push_back(tag + " began " + std::to_string(touch->getID()));
            return claim;
        };
        listener->onTouchMoved = [this, tag](Touch* touch, Event*) {
            log.push_back(tag + " moved " + std::to_string(touch->getID()));
        };
        listener->onTouchEnded = [this, tag](Touch* touch, Event*) {
            log.push_back(tag + " ended " + std::to_string(touch->getID()));
        };
        listener->onTouchCancelled = [this, tag](Touch* touch, Event*) {
            log.push_back(tag + " cancelled " + std::to_string(touch->getID()));
        };
        return listener;
    }

    // An all-at-once listener logging "<tag> <phase> <ids...>".
    EventListenerTouchAllAtOnce* makeAllAtOnceListener(const std::string& tag) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase. The phase is kept as a bare pointer, which works because
        // the callers below pass string literals. With tag "a" and touches 0 and 1, the began
        // callback logs "a began 0 1".
        auto logger = [this, tag](const char* phase) {
            return [this, tag, phase](const std::vector<Touch*>& touches, Event*) {
                std::string entry = tag + " " + phase;
                for (Touch* touch : touches) {
                    entry += " " + std::to_string(touch->getID());
                }
                log.push_back(entry);
            };
        };
        listener->onTouchesBegan = logger("began");
        listener->onTouchesMoved = logger("moved");
        listener->onTouchesEnded = logger("ended");
        listener->onTouchesCancelled = logger("cancelled");
        return listener;
    }

    // The event lives on the stack and holds only touch pointers, so the touches must outlive this
    // call.
    void sendTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
        EventTouch event;
        event._eventCode = code;
        event._touches = touches;
        dispatcher->dispatchEvent(&event);
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    // No helper clears this, so entries from several events in one test add up in call order.
    CallLog log;
};

// Touches numbered 0..n-1, as the GL view would hand them over.
class TouchSet {
public:
    // Touch i sits at x = 10 * i, y = 5, so touch 3 is at (30, 5).
    explicit TouchSet(int count) : _touches(static_cast<size_t>(count)) {
        for (int i = 0; i < count; ++i) {
            _touches[static_cast<size_t>(i)].setTouchInfo(i, 10.0f * static_cast<float>(i), 5.0f);
        }
    }
    Touch* operator[](int i) { return &_touches[static_cast<size_t>(i)]; }
    std::vector<Touch*> all() {
        std::vector<Touch*> list;
        for (Touch& touch : _touches) {
            list.push_back(&touch);
        }
        return list;
    }

private:
    // Sized once in the constructor and not resized afterwards, so the pointers handed out stay
    // valid as long as the set lives.
    std::vector<Touch> _touches;
};

} // namespace testing_events
} // namespace engine
