/*
 * Checks what happens to an event between being sent and reaching callbacks: the order of
 * listeners, stopping, the claiming and swallowing of touches, and the walk over the cameras. Many
 * callbacks append a tag to the fixture's shared log, which is then compared with the exact
 * expected sequence. Touch tests register their listeners first and then send the phases of one
 * TouchSet in order, because a claim made in BEGAN decides who hears the later phases. Several
 * callbacks change the dispatcher or the scene while it delivers, and some of those tests arrange
 * the references beforehand so that lifetimes can be checked.
 */
#include "EventDispatcherTestSupport.h"

#include "engine/events/EventAcceleration.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/scene/Camera.h"

#include <stdexcept>

namespace engine {
namespace testing_events {
namespace {

using Code = EventTouch::EventCode;

// Nothing in the engine sends pointer events; this listener stands in for
// one so that their delivery path can be checked.
class PointerListener : public EventListener {
public:
    static PointerListener* create(const std::function<void(Event*)>& callback) {
        auto* listener = new PointerListener();
        listener->init(static_cast<Type>(4), "__eng_mouse", callback);
        listener->autorelease();
        return listener;
    }
    bool checkAvailable() override { return true; }
    PointerListener* clone() override { return create(_onEvent); }
};

using EventDispatcherDeliveryTest = DispatcherFixture;

TEST_F(EventDispatcherDeliveryTest, StopAtTheSceneGraphKeepsAboveZeroListenersOut) {
    Scene* scene = runScene();
    Node* node = makeNode(scene);
    addFixed("e", -10, "fixed -10");
    addFixed("e", 10, "fixed 10");
    auto* stopper = EventListenerCustom::create("e", [this](EventCustom* event) {
        log.push_back("node");
        event->stopPropagation();
    });
    dispatcher->addEventListenerWithSceneGraphPriority(stopper, node);

    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"fixed -10", "node"}));
}

TEST_F(EventDispatcherDeliveryTest, AReusedEventIsDeliveredAfreshEachTime) {
    int deliveries = 0;
    auto* first = EventListenerCustom::create("frame", [&](EventCustom* event) {
        log.push_back("first");
        // Stops the first delivery only, so that the second one, with the same event object, can
        // show whether the stop was carried over.
        if (++deliveries == 1) {
            event->stopPropagation();
        }
    });
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    addFixed("frame", 2, "second");

    EventCustom event("frame"); // the director keeps such events for the whole run
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(log, (CallLog{"first"}));
    // The flag stays set after the delivery, so the next dispatch has to clear it, or the walk
    // would end after "first" again.
    EXPECT_TRUE(event.isStopped());

    log.clear();
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(log, (CallLog{"first", "second"}));

    // A stop set before sending belongs to no delivery either.
    log.clear();
    event.stopPropagation();
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(log, (CallLog{"first", "second"}));
}

TEST_F(EventDispatcherDeliveryTest, DisabledDispatcherIgnoresEvents) {
    addFixed("e", 1, "fixed");
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(log.empty());
    dispatcher->setEnabled(true);
    // One entry in the log after this: the event sent while disabled was dropped, not queued.
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"fixed"}));
}

TEST_F(EventDispatcherDeliveryTest, CustomEventsGoByNameWithUserDataAndTarget) {
    Scene* scene = runScene();
    Node* node = makeNode(scene);
    int payload = 7;
    std::vector<std::pair<void*, Node*>> seen;
    auto record = [&](EventCustom* event) {
        seen.emplace_back(event->getUserData(), event->getCurrentTarget());
    };
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("score", record), 1);
    dispatcher->addEventListenerWithSceneGraphPriority(EventListenerCustom::create("score", record), node);
    addFixed("other", 1, "other");

    dispatcher->dispatchCustomEvent("nobody_listens", &payload);
    EXPECT_TRUE(seen.empty());

    dispatcher->dispatchCustomEvent("score", &payload);
    ASSERT_EQ(seen.size(), 2u);
    // The node listener runs ahead of the fixed one at priority 1 and sees its node as the target.
    // A fixed listener belongs to no node and sees null.
    EXPECT_EQ(seen[0], std::make_pair(static_cast<void*>(&payload), node));
    EXPECT_EQ(seen[1], std::make_pair(static_cast<void*>(&payload), static_cast<Node*>(nullptr)));
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherDeliveryTest, KeyboardAndAccelerationEventsReachTheirListeners) {
    runScene();
    std::vector<std::string> calls;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("released " + std::to_string(static_cast<int>(code)));
    };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&](Acceleration* acc, Event*) {
            calls.push_back("acceleration " + std::to_string(static_cast<int>(acc->z)));
        }),
        1);

    EventKeyboard back(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher->dispatchEvent(&back);
    Acceleration reading;
    reading.z = -1.0;
    EventAcceleration tilt(reading);
    dispatcher->dispatchEvent(&tilt);
    EXPECT_EQ(calls, (std::vector<std::string>{"released 6", "acceleration -1"}));
}

TEST_F(EventDispatcherDeliveryTest, ACustomEventNamedLikeATouchIdReachesNoTouchCallback) {
    runScene();
    auto* touch = makeTouchListener("touch", true, false);
    // The custom event below takes a touch listener id for its name. It must not end up in the
    // touch callback, which would be handed an event without touches.
    dispatcher->addEventListenerWithFixedPriority(touch, 1);
    EXPECT_NO_THROW(dispatcher->dispatchCustomEvent("__eng_touch_one_by_one"));
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherDeliveryTest, ACallbackThatThrowsLeavesTheDispatcherUsable) {
    bool thrown = false;
    auto* thrower = EventListenerCustom::create("e", [&](EventCustom*) {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("boom");
        }
    });
    dispatcher->addEventListenerWithFixedPriority(thrower, 1);
    // The exception passes through the dispatcher to the caller. If the delivery still counted as
    // in progress after that, the next registration would be put off and "late" would miss the
    // following event.
    EXPECT_THROW(dispatcher->dispatchCustomEvent("e"), std::runtime_error);

    addFixed("e", 2, "late"); // registered at once: no delivery is in progress
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"late"}));
}

// --- touches ---------------------------------------------------------------

TEST_F(EventDispatcherDeliveryTest, UnclaimedTouchGetsNoMovesOrEnd) {
    Scene* scene = runScene();
    // The first flag is what the began callback returns and the second whether claimed touches are
    // swallowed. With false here the touch is not claimed, so MOVED and ENDED find no one to go
    // to.
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchListener("l", false, false), makeNode(scene));
    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    sendTouches(Code::MOVED, touches.all());
    sendTouches(Code::ENDED, touches.all());
    EXPECT_EQ(log, (CallLog{"l began 0"}));
}

TEST_F(EventDispatcherDeliveryTest, ClaimsWithoutSwallowingShareTheTouch) {
    Scene* scene = runScene();
    Node* below = makeNode(scene);
    Node* above = makeNode(scene);
    auto* lower = makeTouchListener("lower", true, false);
    auto* upper = makeTouchListener("upper", true, false);
    dispatcher->addEventListenerWithSceneGraphPriority(lower, below);
    // Both nodes have the same z order, so the later sibling is drawn on top and its listener is
    // asked first.
    dispatcher->addEventListenerWithSceneGraphPriority(upper, above);

    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    // The claim is held from BEGAN until ENDED has been delivered, and it is what makes MOVED
    // reach the listener.
    EXPECT_EQ(upper->getClaimedTouches(), std::vector<Touch*>{touches[0]});
    sendTouches(Code::MOVED, touches.all());
    sendTouches(Code::ENDED, touches.all());
    EXPECT_EQ(log, (CallLog{"upper began 0", "lower began 0", "upper moved 0", "lower moved 0",
                            "upper ended 0", "lower ended 0"}));
    EXPECT_TRUE(upper->getClaimedTouches().empty());
    EXPECT_TRUE(lower->getClaimedTouches().empty());
}

TEST_F(EventDispatcherDeliveryTest, SwallowedTouchIsHiddenFromLaterAndAllAtOnceListeners) {
    Scene* scene = runScene();
    Node* below = makeNode(scene);
    Node* above = makeNode(scene);

    // The upper listener claims (and swallows) only touch 0.
    auto* upper = makeTouchListener("upper", true, true);
    upper->onTouchBegan = [this](Touch* touch, Event*) {
        log.push_back("upper began " + std::to_string(touch->getID()));
        // Touch 0 is claimed and, with swallowing on, goes no further. Touch 1 is refused, so it
        // passes on to "lower" and then to "all".
        return touch->getID() == 0;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(upper, above);
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchListener("lower", true, false), below);
    dispatcher->addEventListenerWithFixedPriority(makeAllAtOnceListener("all"), 1);

    TouchSet touches(2);
    sendTouches(Code::BEGAN, touches.all());
    // The touches are worked off one after the other: touch 0 ends at "upper", then touch 1 goes
    // through both one-by-one listeners. The all-at-once listener comes after that and gets a
    // single call with what is left.
    EXPECT_EQ(log, (CallLog{"upper began 0", "upper began 1", "lower began 1", "all began 1"}));

    log.clear();
    sendTouches(Code::MOVED, touches.all());
    EXPECT_EQ(log, (CallLog{"upper moved 0", "lower moved 1", "all moved 1"}));

    log.clear();
    sendTouches(Code::CANCELLED, touches.all());
    EXPECT_EQ(log, (CallLog{"upper cancelled 0", "lower cancelled 1", "all cancelled 1"}));
    EXPECT_TRUE(upper->getClaimedTouches().empty());
}

TEST_F(EventDispatcherDeliveryTest, CloneCarriesTheClaimedTouches) {
    runScene();
    auto* listener = makeTouchListener("l", true, true);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    TouchSet touches(2);
    sendTouches(Code::BEGAN, touches.all());
    ASSERT_EQ(listener->getClaimedTouches().size(), 2u);

    // The copy takes over the claims in the order in which they were made, yet it is not
    // registered, so it gets no events until someone adds it.
    EventListenerTouchOneByOne* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_EQ(copy->getClaimedTouches(), (std::vector<Touch*>{touches[0], touches[1]}));
}

TEST_F(EventDispatcherDeliveryTest, SwallowingWorksWithoutAllAtOnceListeners) {
    Scene* scene = runScene();
    Node* below = makeNode(scene);
    Node* above = makeNode(scene);
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchListener("lower", true, false), below);
    // With nobody listening for all touches at once, the one-by-one pass alone has to honour the
    // swallowing: "upper" takes both touches in BEGAN, so "lower" sees neither of them in either
    // phase.
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchListener("upper", true, true), above);

    TouchSet touches(2);
    sendTouches(Code::BEGAN, touches.all());
    sendTouches(Code::ENDED, touches.all());
    EXPECT_EQ(log, (CallLog{"upper began 0", "upper began 1", "upper ended 0", "upper ended 1"}));
}

TEST_F(EventDispatcherDeliveryTest, AllAtOnceListenersGetEveryUnswallowedTouchInOrder) {
    Scene* scene = runScene();
    Node* node = makeNode(scene);
    dispatcher->addEventListenerWithFixedPriority(makeAllAtOnceListener("after"), 3);
    dispatcher->addEventListenerWithSceneGraphPriority(makeAllAtOnceListener("node"), node);
    dispatcher->addEventListenerWithFixedPriority(makeAllAtOnceListener("before"), -3);
    // Swallowing is on, but began returns false, and an unclaimed touch is not swallowed. The
    // listener has priority 1 and still runs ahead of "before" at -3, because the one-by-one
    // listeners are served before the all-at-once ones.
    dispatcher->addEventListenerWithFixedPriority(makeTouchListener("watcher", false, true), 1);

    TouchSet touches(3);
    sendTouches(Code::BEGAN, touches.all());
    // Three touches give the watcher three calls, but each all-at-once listener just one with all
    // three. Among the latter the usual order holds: below zero, scene graph, above zero.
    EXPECT_EQ(log, (CallLog{"watcher began 0", "watcher began 1", "watcher began 2", "before began 0 1 2",
                            "node began 0 1 2", "after began 0 1 2"}));
}

TEST_F(EventDispatcherDeliveryTest, RemovedInsideBeganNeitherClaimsNorSwallows) {
    Scene* scene = runScene();
    Node* below = makeNode(scene);
    Node* above = makeNode(scene);
    auto* upper = makeTouchListener("upper", true, true);
    upper->onTouchBegan = [&](Touch* touch, Event*) {
        log.push_back("upper began " + std::to_string(touch->getID()));
        // The listener is unregistered before its callback returns true, so the claim is not
        // recorded and the touch goes on to "lower" and "all".
        dispatcher->removeEventListener(upper);
        return true;
    };
    // Keeps the listener alive past its own removal, since it is examined after the event.
    upper->retain();
    dispatcher->addEventListenerWithSceneGraphPriority(upper, above);
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchListener("lower", true, false), below);
    dispatcher->addEventListenerWithFixedPriority(makeAllAtOnceListener("all"), 1);

    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    EXPECT_EQ(log, (CallLog{"upper began 0", "lower began 0", "all began 0"}));
    EXPECT_TRUE(upper->getClaimedTouches().empty());
    // Drops the pool's reference from create. The one left is the test's own, which shows that the
    // dispatcher gave its reference back.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(upper->getReferenceCount(), 1u);
    upper->release();
}

TEST_F(EventDispatcherDeliveryTest, StoppingDuringTheFirstTouchEndsTheWholeEvent) {
    Scene* scene = runScene();
    Node* below = makeNode(scene);
    Node* above = makeNode(scene);
    auto* upper = makeTouchListener("upper", true, false);
    upper->onTouchBegan = [&](Touch* touch, Event* event) {
        log.push_back("upper began " + std::to_string(touch->getID()));
        // Unlike a swallow, which takes one touch from the later listeners, a stop ends
        // everything: "lower" and "all" get nothing, and touch 1 is not offered to "upper" either.
        event->stopPropagation();
        addFixed("later", 1, "added while stopping");
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(upper, above);
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchListener("lower", true, false), below);
    dispatcher->addEventListenerWithFixedPriority(makeAllAtOnceListener("all"), 1);

    TouchSet touches(2);
    sendTouches(Code::BEGAN, touches.all());
    EXPECT_EQ(log, (CallLog{"upper began 0"}));

    // The stop flushed the changes made by the callback.
    log.clear();
    dispatcher->dispatchCustomEvent("later");
    EXPECT_EQ(log, (CallLog{"added while stopping"}));
}

TEST_F(EventDispatcherDeliveryTest, AllAtOnceListenerCanStopTheEvent) {
    runScene();
    auto* first = makeAllAtOnceListener("first");
    first->onTouchesBegan = [this](const std::vector<Touch*>&, Event* event) {
        log.push_back("first");
        event->stopPropagation();
    };
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    dispatcher->addEventListenerWithFixedPriority(makeAllAtOnceListener("second"), 2);
    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    EXPECT_EQ(log, (CallLog{"first"}));
}

TEST_F(EventDispatcherDeliveryTest, DisabledAndPausedListenersAreSkipped) {
    Scene* scene = runScene();
    Node* below = makeNode(scene);
    Node* above = makeNode(scene);
    auto* lower = makeTouchListener("lower", false, false);
    lower->setEnabled(false);
    auto* upper = makeTouchListener("upper", false, false);
    upper->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("upper");
        lower->setEnabled(true); // too late for this walk
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(lower, below);
    dispatcher->addEventListenerWithSceneGraphPriority(upper, above);
    auto* paused = makeTouchListener("paused", false, false);
    dispatcher->addEventListenerWithFixedPriority(paused, 1);
    // Unlike "lower", this one is not switched on again, so neither of the two sends may log
    // "paused".
    paused->setPaused(true);

    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    EXPECT_EQ(log, (CallLog{"upper"}));
    log.clear();
    sendTouches(Code::BEGAN, touches.all());
    EXPECT_EQ(log, (CallLog{"upper", "lower began 0"}));
}

TEST_F(EventDispatcherDeliveryTest, WithoutARunningSceneTouchesReachOnlyFixedListeners) {
    Node* node = makeNode(nullptr);
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchListener("node", false, false), node);
    // A listener on a node outside the running scene starts paused. Without this call its silence
    // would prove nothing about the missing scene.
    dispatcher->resumeEventListenersForTarget(node);
    dispatcher->addEventListenerWithFixedPriority(makeTouchListener("below", false, false), -1);
    dispatcher->addEventListenerWithFixedPriority(makeTouchListener("above", false, false), 1);

    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    EXPECT_EQ(log, (CallLog{"below began 0", "above began 0"}));

    // A custom event walks the scene-graph list without any scene.
    log.clear();
    addOnNode("e", node, "custom on node");
    // Needed a second time, because the listener added just above starts paused as well.
    dispatcher->resumeEventListenersForTarget(node);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"custom on node"}));
}

TEST_F(EventDispatcherDeliveryTest, TouchWithoutTouchListenersDoesNotFlush) {
    runScene();
    auto* adder = EventListenerCustom::create("e", [&](EventCustom*) {
        TouchSet touches(1);
        sendTouches(Code::BEGAN, touches.all());
        // Comes after the nested touch event. It is put off only if that event left the outer
        // delivery marked as in progress; otherwise "late" could run in this same walk, behind the
        // adder.
        addFixed("e", 2, "late");
    });
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(log.empty());
    // "late" from the first delivery runs now. The adder, at priority 1, registers another one
    // before it, but that one waits again, so the log holds a single entry.
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"late"}));
}

// --- cameras -------------------------------------------------------------

TEST_F(EventDispatcherDeliveryTest, PointerEventsWalkEveryCameraFromTheLast) {
    Scene* scene = runScene();
    Camera* extra = Camera::create();
    scene->addChild(extra);
    ASSERT_EQ(scene->getCameras().size(), 2u);
    Camera* defaultCamera = scene->getCameras()[0];
    Node* node = makeNode(scene);

    std::vector<Camera*> visiting;
    auto record = [&](Event*) { visiting.push_back(Camera::getVisitingCamera()); };
    dispatcher->addEventListenerWithSceneGraphPriority(PointerListener::create(record), node);
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event* event) { record(event); };
    dispatcher->addEventListenerWithSceneGraphPriority(keyboard, node);

    Event pointer(Event::Type::MOUSE);
    dispatcher->dispatchEvent(&pointer);
    // One listener, two calls: the scene-graph listeners are walked once for each camera, from the
    // last in the list to the first. While a walk runs, its camera is the visiting one.
    EXPECT_EQ(visiting, (std::vector<Camera*>{extra, defaultCamera}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    visiting.clear();
    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&key);
    // Keyboard events are not tied to a camera, so the listener is called once and no visiting
    // camera is set.
    EXPECT_EQ(visiting, (std::vector<Camera*>{nullptr}));
}

TEST_F(EventDispatcherDeliveryTest, CameraFlagsAndVisibilityChooseTheWalks) {
    Scene* scene = runScene();
    Camera* second = Camera::create();
    // A camera takes in a node when its flag shares a bit with the node's mask. Mask 2 matches
    // flag 2 alone; mask 3 is 1 | 2 and also matches the default camera, which has bit 1 but not
    // bit 2.
    second->setCameraFlag(2);
    scene->addChild(second);
    Camera* hidden = Camera::create();
    hidden->setCameraFlag(2);
    hidden->setVisible(false);
    scene->addChild(hidden);

    Node* onlySecond = makeNode(scene);
    onlySecond->setCameraMask(2);
    Node* both = makeNode(scene);
    both->setCameraMask(3);
    std::vector<std::pair<std::string, Camera*>> calls;
    auto listen = [&](Node* node, const std::string& tag) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&calls, tag](Touch*, Event*) {
            calls.emplace_back(tag, Camera::getVisitingCamera());
            return false;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    };
    listen(onlySecond, "only second");
    listen(both, "both");

    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    Camera* first = scene->getDefaultCamera();
    // The hidden camera comes last in the list and is passed over, then second is walked with both
    // nodes and the default camera with just one. "both" leads because its node is the later
    // sibling.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, Camera*>>{
                         {"both", second}, {"only second", second}, {"both", first}}));
}

TEST_F(EventDispatcherDeliveryTest, CameraRemovedDuringTheWalkIsStillWalkedSafely) {
    Scene* scene = runScene();
    Camera* doomed = Camera::create();
    scene->addChild(doomed);
    Camera* last = Camera::create();
    scene->addChild(last);
    PoolManager::getInstance()->getCurrentPool()->clear(); // the scene holds the only references

    Node* node = makeNode(scene);
    int calls = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        if (++calls == 1) {
            // Takes away the scene's reference, the last one the test leaves, while the cameras
            // are still being walked. The walk has to hold references of its own to reach this
            // camera next.
            doomed->removeFromParent();
        }
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);

    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    EXPECT_EQ(calls, 3); // last, doomed, the default camera
    EXPECT_EQ(scene->getCameras().size(), 2u);
}

TEST_F(EventDispatcherDeliveryTest, NodeDestroyedInsideItsOwnTouchCallback) {
    Scene* scene = runScene();
    Node* doomed = makeNode(scene);
    // Drawn beneath the doomed node because of z -1, so it is asked second, after that node is
    // gone.
    Node* below = makeNode(scene, -1);
    // Leaves the scene as sole owner of both nodes, so that removeFromParent in the callback
    // really destroys one. The listeners are created afterwards, so the pool still holds a
    // reference to the running one.
    PoolManager::getInstance()->getCurrentPool()->clear();

    auto* listener = makeTouchListener("doomed", true, false);
    listener->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("doomed began");
        doomed->removeFromParent(); // destroys the node and unregisters the listener
        // Returning true no longer claims the touch, so ENDED goes to "below" only.
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, doomed);
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchListener("below", true, false), below);

    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    sendTouches(Code::ENDED, touches.all());
    EXPECT_EQ(log, (CallLog{"doomed began", "below began 0", "below ended 0"}));
}

TEST_F(EventDispatcherDeliveryTest, ListenerRemovedInMovedIsReleasedAfterTheTouchEvent) {
    Scene* scene = runScene();
    Node* node = makeNode(scene);
    auto* listener = makeTouchListener("l", true, false);
    listener->onTouchMoved = [&](Touch*, Event*) {
        log.push_back("moved");
        dispatcher->removeEventListener(listener);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    listener->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    TouchSet touches(1);
    sendTouches(Code::BEGAN, touches.all());
    sendTouches(Code::MOVED, touches.all());
    // The dispatcher's reference is gone once the MOVED event is over, not only at the next event.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    sendTouches(Code::ENDED, touches.all());
    EXPECT_EQ(log, (CallLog{"l began 0", "moved"}));
    // The claim of a removed listener is left as it was.
    EXPECT_EQ(listener->getClaimedTouches().size(), 1u);
    listener->release();
}

} // namespace
} // namespace testing_events
} // namespace engine
