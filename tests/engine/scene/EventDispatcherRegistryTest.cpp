/*
 * Checks how listeners are kept: the order in which they are called, when registration, pausing
 * and removal take effect, and who holds a reference to them. Tags in the shared log show the call
 * order, reference counts show ownership, and a few tests use a dispatcher subclass of their own
 * to look at the stored lists. Changes to the lists made while an event is being delivered are put
 * off until the outermost delivery ends, so several tests send the same event twice and compare.
 * Some clear the autorelease pool before counting references, because it still holds one for each
 * object from create.
 */
#include "EventDispatcherTestSupport.h"

#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/scene/ProtectedNode.h"

#include <tuple>
#include <vector>

namespace engine {
namespace testing_events {
namespace {

// Exposes the registry's bookkeeping to the tests that check it.
class InspectableDispatcher : public EventDispatcher {
public:
    // The position in the list of fixed listeners where the priorities above zero begin, or -1
    // when the id has no entry. It is read after a delivery, which sorts the list first.
    ssize_t gt0Index(const std::string& id) {
        auto it = _listenerMap.find(id);
        return it == _listenerMap.end() ? -1 : it->second->getGt0Index();
    }
    bool hasEntry(const std::string& id) const { return _listenerMap.count(id) != 0; }
    // Gives the dirty bits as a number, 0 when the order is up to date, and -1 for an id without a
    // flag, so the two cases stay apart.
    int dirtyFlag(const std::string& id) const {
        auto it = _priorityDirtyFlagMap.find(id);
        return it == _priorityDirtyFlagMap.end() ? -1 : static_cast<int>(it->second);
    }
    // Counts what the lists hold, including listeners that are removed but not yet taken out, so
    // it can differ from the number that are registered.
    size_t listed(const std::string& id) {
        auto it = _listenerMap.find(id);
        return it == _listenerMap.end() ? 0 : it->second->size();
    }
};

using EventDispatcherRegistryTest = DispatcherFixture;

TEST_F(EventDispatcherRegistryTest, FixedPrioritiesAscendKeepingRegistrationOrder) {
    auto* inspectable = new InspectableDispatcher();
    inspectable->setEnabled(true);
    for (const auto& entry :
         std::vector<std::pair<int, std::string>>{{5, "5 first"}, {-3, "-3"}, {5, "5 second"}}) {
        const std::string tag = entry.second;
        inspectable->addEventListenerWithFixedPriority(
            EventListenerCustom::create("tick", [this, tag](EventCustom*) { log.push_back(tag); }),
            entry.first);
    }
    inspectable->dispatchCustomEvent("tick");
    EXPECT_EQ(log, (CallLog{"-3", "5 first", "5 second"}));
    // Sorted by priority the list is -3, 5, 5, so the part above zero starts at index 1.
    EXPECT_EQ(inspectable->gt0Index("tick"), 1);
    inspectable->release();
}

TEST_F(EventDispatcherRegistryTest, ListenerOrderIsBelowZeroThenSceneGraphThenAboveZero) {
    Scene* scene = runScene();
    Node* a = makeNode(scene);
    Node* b = makeNode(scene);
    addFixed("e", 10, "fixed 10");
    addOnNode("e", a, "node a");
    addFixed("e", -10, "fixed -10");
    addOnNode("e", b, "node b");
    addFixed("e", -1, "fixed -1");
    addFixed("e", 1, "fixed 1");

    dispatcher->dispatchCustomEvent("e");
    // Fixed listeners ascend by number within each group, but the scene graph runs against the
    // draw order: b, the later sibling, lies over a and is called first.
    EXPECT_EQ(log, (CallLog{"fixed -10", "fixed -1", "node b", "node a", "fixed 1", "fixed 10"}));
}

TEST_F(EventDispatcherRegistryTest, SceneGraphOrderFollowsDrawOrderAndGlobalZ) {
    // scene
    //   back (z 0)
    //     under (local z -1, drawn before back)
    //     over (local z 2)
    //   front (z 1)
    //   raised (z -5, global z 1: above everything of global z 0)
    Scene* scene = runScene();
    Node* back = makeNode(scene, 0);
    Node* under = makeNode(back, -1);
    Node* over = makeNode(back, 2);
    Node* front = makeNode(scene, 1);
    Node* raised = makeNode(scene, -5);
    raised->setGlobalZOrder(1.0f);

    // Registered in an order that matches neither the draw order nor its reverse, so only a sort
    // can give the expected result.
    addOnNode("e", under, "under");
    addOnNode("e", raised, "raised");
    addOnNode("e", back, "back");
    addOnNode("e", front, "front");
    addOnNode("e", over, "over");
    addOnNode("e", back, "back second");

    dispatcher->dispatchCustomEvent("e");
    // The reverse of the draw order under, back, over, front, raised. The two listeners on back
    // share one place in it and keep their registration order.
    EXPECT_EQ(log, (CallLog{"raised", "front", "over", "back", "back second", "under"}));
}

TEST_F(EventDispatcherRegistryTest, ZOrderChangesResortBeforeTheNextDelivery) {
    Scene* scene = runScene();
    Node* a = makeNode(scene, 0);
    Node* b = makeNode(scene, 0);
    Node* childOfA = makeNode(a, 0);
    addOnNode("e", a, "a");
    addOnNode("e", b, "b");
    addOnNode("e", childOfA, "a child");

    dispatcher->dispatchCustomEvent("e");
    // Drawn as a, a child, b, and called the other way round. No z order separates a from b yet,
    // so the order of adding decides.
    EXPECT_EQ(log, (CallLog{"b", "a child", "a"}));

    log.clear();
    a->setLocalZOrder(5); // a and its child now drawn over b
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"a child", "a", "b"}));

    log.clear();
    // Global z outranks local z: b with 2 goes above a, whose local z of 5 counts only among nodes
    // of equal global z.
    b->setGlobalZOrder(2.0f);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"b", "a child", "a"}));

    log.clear();
    childOfA->setLocalZOrder(-1); // drawn before its parent now
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"b", "a", "a child"}));
}

TEST_F(EventDispatcherRegistryTest, ProtectedChildrenTakeTheirPlaceInTheDrawOrder) {
    // scene
    //   back (z 0), standing for a full-screen touch layer
    //   panel (z 1, a protected node without listeners of its own)
    //     ordinary "ordinary below" (z -1) and "ordinary above" (z 1)
    //     protected "part A" (z -1) and "part B" (z 1)
    //       "inside B": an ordinary child of part B, as a widget in a scroll view
    Scene* scene = runScene();
    Node* back = makeNode(scene, 0);
    ProtectedNode* panel = ProtectedNode::create();
    scene->addChild(panel, 1);
    Node* ordinaryBelow = makeNode(panel, -1);
    Node* ordinaryAbove = makeNode(panel, 1);
    Node* partA = Node::create();
    Node* partB = Node::create();
    panel->addProtectedChild(partA, -1);
    panel->addProtectedChild(partB, 1);
    Node* insideB = makeNode(partB, 0);

    // Only protected children and the back listen to "p".
    const std::vector<std::tuple<const char*, Node*, const char*>> listeners = {
        {"e", back, "back"},
        {"e", ordinaryBelow, "ordinary below"},
        {"e", ordinaryAbove, "ordinary above"},
        {"e", partA, "part A"},
        {"e", partB, "part B"},
        {"e", insideB, "inside B"},
        {"p", partA, "part A"},
        {"p", back, "back"},
        {"p", insideB, "inside B"},
    };
    for (const auto& listener : listeners) {
        addOnNode(std::get<0>(listener), std::get<1>(listener), std::get<2>(listener));
    }

    auto deliver = [&](const std::string& name) {
        log.clear();
        dispatcher->dispatchCustomEvent(name);
        return log;
    };
    // The reverse of the draw order back, ordinary below, part A, part B, inside B, ordinary
    // above. At equal z, an ordinary child below zero is drawn before the protected ones, and one
    // above zero after them.
    EXPECT_EQ(deliver("e"),
              (CallLog{"ordinary above", "inside B", "part B", "part A", "ordinary below", "back"}));
    EXPECT_EQ(deliver("p"), (CallLog{"inside B", "part A", "back"}));

    // At z 5 part A now covers part B, but it stays under "ordinary above" with z 1: protected and
    // ordinary children are not merged by number alone.
    panel->reorderProtectedChild(partA, 5);
    EXPECT_EQ(deliver("e"),
              (CallLog{"ordinary above", "part A", "inside B", "part B", "ordinary below", "back"}));

    // Moving the panel under the back re-sorts listeners reached only
    // through protected children.
    panel->setLocalZOrder(-1);
    EXPECT_EQ(deliver("p"), (CallLog{"back", "part A", "inside B"}));

    // The panel has no listener itself, so the silence of the five beneath it shows that the
    // recursive form also goes down to protected children and their children.
    dispatcher->pauseEventListenersForTarget(panel, true);
    EXPECT_EQ(deliver("e"), (CallLog{"back"}));
    dispatcher->resumeEventListenersForTarget(panel, true);
    EXPECT_EQ(deliver("p"), (CallLog{"back", "part A", "inside B"}));
    dispatcher->removeEventListenersForTarget(panel, true);
    EXPECT_EQ(deliver("e"), (CallLog{"back"}));
    EXPECT_EQ(deliver("p"), (CallLog{"back"}));
}

TEST_F(EventDispatcherRegistryTest, ListenerOfANodeOutsideTheRunningSceneStartsPaused) {
    Scene* scene = runScene();
    Node* parent = makeNode(nullptr);
    Node* child = makeNode(parent);
    auto* listener = addOnNode("e", child, "child");
    // Registration succeeds even though the node is not running; only delivery is held back.
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_TRUE(listener->isPaused());

    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(log.empty());

    scene->addChild(parent); // enter resumes the listeners and marks the order dirty
    EXPECT_FALSE(listener->isPaused());
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"child"}));

    parent->removeFromParentAndCleanup(false); // exit pauses again
    EXPECT_TRUE(listener->isPaused());
}

TEST_F(EventDispatcherRegistryTest, IncompleteOrMisusedListenersAreRefused) {
    Scene* scene = runScene();
    Node* node = makeNode(scene);

    auto* noBegan = EventListenerTouchOneByOne::create();
    // An end callback alone is not enough. Without began nothing could claim a touch, so the
    // listener is refused.
    noBegan->onTouchEnded = [](Touch*, Event*) {};
    dispatcher->addEventListenerWithSceneGraphPriority(noBegan, node);
    EXPECT_FALSE(noBegan->isRegistered());
    // Just the pool's reference: a refused listener is not retained by the dispatcher.
    EXPECT_EQ(noBegan->getReferenceCount(), 1u);

    auto* keyboard = EventListenerKeyboard::create();
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    EXPECT_FALSE(keyboard->isRegistered());

    auto* acceleration = EventListenerAcceleration::create(nullptr);
    dispatcher->addEventListenerWithFixedPriority(acceleration, 1);
    EXPECT_FALSE(acceleration->isRegistered());

    // The new listener is returned even though it was refused for its missing callback, so a
    // non-null result does not mean that it is registered.
    EventListenerCustom* custom = dispatcher->addCustomEventListener("e", nullptr);
    ASSERT_NE(custom, nullptr);
    EXPECT_FALSE(custom->isRegistered());

    // A fixed priority of 0, a null node and a second registration are refused too.
    auto* zero = EventListenerCustom::create("e", [](EventCustom*) {});
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
    dispatcher->addEventListenerWithSceneGraphPriority(zero, nullptr);
    EXPECT_FALSE(zero->isRegistered());
    // The earlier refusals left no trace: the same listener is accepted with a valid priority, and
    // the count rises from 1 to 2.
    dispatcher->addEventListenerWithFixedPriority(zero, 3);
    ASSERT_TRUE(zero->isRegistered());
    EXPECT_EQ(zero->getReferenceCount(), 2u);
    // Both attempts leave the registration as it was. A second retain would show as a count of 3,
    // and a changed place as a priority other than 3.
    dispatcher->addEventListenerWithFixedPriority(zero, 4);
    dispatcher->addEventListenerWithSceneGraphPriority(zero, node);
    EXPECT_EQ(zero->getReferenceCount(), 2u);
    EXPECT_EQ(zero->getFixedPriority(), 3);

    dispatcher->removeEventListener(zero);
    EXPECT_FALSE(zero->isRegistered());
    EXPECT_EQ(zero->getReferenceCount(), 1u);
    dispatcher->removeEventListener(zero); // not registered: nothing
    dispatcher->removeEventListener(nullptr);
    EXPECT_EQ(zero->getReferenceCount(), 1u);
}

TEST_F(EventDispatcherRegistryTest, AddCustomEventListenerRegistersAtPriorityOne) {
    addFixed("e", 2, "fixed 2");
    addFixed("e", -1, "fixed -1");
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener("e", [this](EventCustom*) { log.push_back("custom"); });
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->isRegistered());
    EXPECT_EQ(listener->getFixedPriority(), 1);
    EXPECT_EQ(listener->getReferenceCount(), 2u); // the pool's and the dispatcher's

    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"fixed -1", "custom", "fixed 2"}));
}

TEST_F(EventDispatcherRegistryTest, ListenerRemovedDuringDeliveryIsReleasedAtTheEnd) {
    // Captured by reference, because it gets its value only after the callback that removes it has
    // been built.
    EventListenerCustom* second = nullptr;
    int firstCalls = 0;
    auto* first = EventListenerCustom::create("e", [&](EventCustom*) {
        ++firstCalls;
        dispatcher->removeEventListener(second);
        dispatcher->removeEventListener(second); // twice: still released once
    });
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    second = addFixed("e", 2, "second");
    // Together with the dispatcher's reference this makes two after the pool is cleared. The
    // callback removes the listener twice, and a second release would bring the count to 0 instead
    // of 1.
    second->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(second->getReferenceCount(), 2u);

    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(second->isRegistered());
    EXPECT_EQ(second->getReferenceCount(), 1u); // only the test's own reference is left
    second->release();
}

TEST_F(EventDispatcherRegistryTest, RemovedListenerStaysListedUntilTheFlush) {
    auto* inspectable = new InspectableDispatcher();
    inspectable->setEnabled(true);
    EventListenerCustom* victim = nullptr;
    size_t listedDuring = 0;
    auto* remover = EventListenerCustom::create("e", [&](EventCustom*) {
        inspectable->removeEventListener(victim);
        listedDuring = inspectable->listed("e");
    });
    victim = EventListenerCustom::create("e", [this](EventCustom*) { log.push_back("victim"); });
    inspectable->addEventListenerWithFixedPriority(remover, -1);
    inspectable->addEventListenerWithFixedPriority(victim, 1);

    inspectable->dispatchCustomEvent("e");
    // Removal in the middle of a walk only marks the listener and leaves it in the list, so the
    // walk's positions stay valid. The flush afterwards brings the count from 2 to 1.
    EXPECT_EQ(listedDuring, 2u);
    EXPECT_EQ(inspectable->listed("e"), 1u);
    EXPECT_TRUE(log.empty());
    inspectable->release();
}

TEST_F(EventDispatcherRegistryTest, ListenerAddedDuringDeliveryWaitsForTheNextOne) {
    bool added = false;
    addFixed("e", 1, "first");
    auto* adder = EventListenerCustom::create("e", [&](EventCustom*) {
        if (!added) {
            added = true;
            // Priority 5 lies behind the adder, so this listener could still be reached in the
            // current walk if it were listed at once.
            addFixed("e", 5, "late");
            EXPECT_TRUE(log.back() == "first");
        }
    });
    dispatcher->addEventListenerWithFixedPriority(adder, 2);

    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"first"}));
    log.clear();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"first", "late"}));
}

TEST_F(EventDispatcherRegistryTest, ListenerAddedAndRemovedDuringDeliveryNeverRuns) {
    EventListenerCustom* late = nullptr;
    auto* adder = EventListenerCustom::create("e", [&](EventCustom*) {
        if (!late) {
            late = addFixed("e", 5, "late");
            late->retain();
            // The listener is still waiting to be listed, so the removal has to find it there as
            // well. The second dispatch shows that it was not added later.
            dispatcher->removeEventListener(late);
        }
    });
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("e");
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(late->isRegistered());
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(late->getReferenceCount(), 1u);
    late->release();
}

TEST_F(EventDispatcherRegistryTest, OnlyTheOutermostDeliveryFlushes) {
    int outerCalls = 0;
    auto* outer = EventListenerCustom::create("outer", [&](EventCustom*) {
        ++outerCalls;
        if (outerCalls == 1) {
            dispatcher->dispatchCustomEvent("inner");
        }
    });
    dispatcher->addEventListenerWithFixedPriority(outer, 1);
    auto* inner = EventListenerCustom::create("inner", [&](EventCustom*) {
        log.push_back("inner");
        // Made in a nested delivery, so it waits not just for "inner" but for "outer" to end.
        addFixed("inner", 2, "added inside");
    });
    dispatcher->addEventListenerWithFixedPriority(inner, 1);

    dispatcher->dispatchCustomEvent("outer");
    EXPECT_EQ(log, (CallLog{"inner"}));
    log.clear();
    // With this one left in, it would log again and add another listener, hiding whether the first
    // addition arrived.
    dispatcher->removeEventListener(inner);
    dispatcher->dispatchCustomEvent("inner");
    EXPECT_EQ(log, (CallLog{"added inside"}));
}

TEST_F(EventDispatcherRegistryTest, RemovingByIdDuringAnotherDeliveryKeepsTheReferenceUntilTidied) {
    EventListenerCustom* other = addFixed("other", 1, "other");
    other->retain();
    auto* remover = EventListenerCustom::create(
        "e", [&](EventCustom*) { dispatcher->removeCustomEventListeners("other"); });
    dispatcher->addEventListenerWithFixedPriority(remover, 1);
    PoolManager::getInstance()->getCurrentPool()->clear();

    dispatcher->dispatchCustomEvent("e");
    // Marked as removed at once, but the end of the "e" delivery does not tidy the list of
    // "other".
    EXPECT_FALSE(other->isRegistered());
    EXPECT_EQ(other->getReferenceCount(), 2u); // still listed under "other"

    dispatcher->dispatchCustomEvent("other"); // the flush tidies "other"
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(other->getReferenceCount(), 1u);
    other->release();
}

TEST_F(EventDispatcherRegistryTest, PauseResumeAndRemoveForTarget) {
    Scene* scene = runScene();
    Node* parent = makeNode(scene);
    Node* child = makeNode(parent);
    Node* grandchild = makeNode(child);
    addOnNode("e", parent, "parent");
    addOnNode("e", child, "child");
    addOnNode("e", grandchild, "grandchild");

    auto deliver = [&] {
        log.clear();
        dispatcher->dispatchCustomEvent("e");
        return log;
    };
    ASSERT_EQ(deliver(), (CallLog{"grandchild", "child", "parent"}));

    dispatcher->pauseEventListenersForTarget(parent, false);
    EXPECT_EQ(deliver(), (CallLog{"grandchild", "child"}));
    dispatcher->pauseEventListenersForTarget(parent, true);
    EXPECT_TRUE(deliver().empty());
    // Without recursion the grandchild stays paused, so only the child answers.
    dispatcher->resumeEventListenersForTarget(child, false);
    EXPECT_EQ(deliver(), (CallLog{"child"}));
    dispatcher->resumeEventListenersForTarget(parent, true);
    EXPECT_EQ(deliver(), (CallLog{"grandchild", "child", "parent"}));

    // Removes the child's own listener only: the grandchild below it goes on receiving.
    dispatcher->removeEventListenersForTarget(child, false);
    EXPECT_EQ(deliver(), (CallLog{"grandchild", "parent"}));
    dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_TRUE(deliver().empty());
}

TEST_F(EventDispatcherRegistryTest, PauseAndRemoveReachListenersAddedDuringDelivery) {
    Scene* scene = runScene();
    Node* node = makeNode(scene);
    EventListenerCustom* late = nullptr;
    auto* adder = EventListenerCustom::create("e", [&](EventCustom*) {
        if (!late) {
            // Not listed yet while "e" is being delivered, so pausing, resuming and removing by
            // node must also look through the listeners that are waiting.
            late = addOnNode("e", node, "late");
            dispatcher->pauseEventListenersForTarget(node);
            EXPECT_TRUE(late->isPaused());
            dispatcher->resumeEventListenersForTarget(node);
            EXPECT_FALSE(late->isPaused());
            dispatcher->removeEventListenersForTarget(node);
            EXPECT_FALSE(late->isRegistered());
            EXPECT_EQ(late->getAssociatedNode(), nullptr);
        }
    });
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    dispatcher->dispatchCustomEvent("e");
    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherRegistryTest, DestroyedNodeTakesItsListenersAlong) {
    Scene* scene = runScene();
    Node* node = makeNode(scene);
    EventListenerCustom* listener = addOnNode("e", node, "node");
    listener->retain();
    // Leaves the node owned by the scene alone, and the listener by the dispatcher and the test.
    PoolManager::getInstance()->getCurrentPool()->clear();

    node->removeFromParent(); // the last reference: the node is destroyed
    EXPECT_FALSE(listener->isRegistered());
    // The listener outlives its node here, so a link left behind would point at a destroyed
    // object.
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(log.empty());
    listener->release();
}

TEST_F(EventDispatcherRegistryTest, SceneGraphSortWaitsForARunningScene) {
    auto* inspectable = new InspectableDispatcher();
    inspectable->setEnabled(true);
    Node* root = makeNode(nullptr);
    root->retain();
    Node* a = makeNode(root);
    Node* b = makeNode(root); // drawn over a
    for (Node* node : {a, b}) {
        const std::string tag = node == a ? "a" : "b";
        inspectable->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("e", [this, tag](EventCustom*) { log.push_back(tag); }), node);
        // Both nodes are outside the running scene, so their listeners start paused and would miss
        // the first delivery.
        inspectable->resumeEventListenersForTarget(node);
    }

    inspectable->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"a", "b"})); // no scene: registration order
    // The mark for the scene-graph order is still set: without a scene the sort is put off, not
    // dropped.
    EXPECT_EQ(inspectable->dirtyFlag("e"), 2);

    Scene* scene = runScene();
    scene->addChild(root);
    log.clear();
    inspectable->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"b", "a"}));
    EXPECT_EQ(inspectable->dirtyFlag("e"), 0);

    root->removeFromParent();
    // This dispatcher is separate from the fixture's, so the listeners are taken out by hand while
    // the nodes they refer to still exist.
    inspectable->removeEventListenersForTarget(root, true);
    root->release();
    inspectable->release();
}

TEST_F(EventDispatcherRegistryTest, ListenersOfNodesOutsideTheSceneComeLast) {
    Scene* scene = runScene();
    Node* inside = makeNode(scene);
    Node* outside = makeNode(nullptr);
    // Registered first and still called last, since a node that the scene does not contain has no
    // place in the draw order.
    addOnNode("e", outside, "outside");
    addOnNode("e", inside, "inside");
    dispatcher->resumeEventListenersForTarget(outside);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(log, (CallLog{"inside", "outside"}));
}

TEST_F(EventDispatcherRegistryTest, RemoveAllKeepsInternalIdsUntilDestruction) {
    auto* inspectable = new InspectableDispatcher();
    inspectable->setEnabled(true);
    auto* internal = EventListenerCustom::create("event_renderer_recreated", [](EventCustom*) {});
    auto* ordinary = EventListenerCustom::create("e", [](EventCustom*) {});
    inspectable->addEventListenerWithFixedPriority(internal, 1);
    inspectable->addEventListenerWithFixedPriority(ordinary, 1);
    // The test keeps both listeners alive, so their counts can still be read after the dispatcher
    // has let go: 2 while registered, 1 after.
    internal->retain();
    ordinary->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    inspectable->removeAllEventListeners();
    EXPECT_TRUE(internal->isRegistered());
    EXPECT_EQ(internal->getReferenceCount(), 2u);
    EXPECT_FALSE(ordinary->isRegistered());
    EXPECT_EQ(ordinary->getReferenceCount(), 1u);
    EXPECT_FALSE(inspectable->hasEntry("e"));

    // Destruction is what finally unregisters the internal listener and releases it.
    inspectable->release();
    EXPECT_FALSE(internal->isRegistered());
    EXPECT_EQ(internal->getReferenceCount(), 1u);
    internal->release();
    ordinary->release();
}

TEST_F(EventDispatcherRegistryTest, RemoveCustomEventListenersByName) {
    addFixed("a", 1, "a1");
    // The name covers listeners below zero, above zero and on a node, so all three have to go
    // while "b" stays.
    addFixed("a", -1, "a0");
    addFixed("b", 1, "b");
    Scene* scene = runScene();
    addOnNode("a", makeNode(scene), "a node");

    dispatcher->removeCustomEventListeners("a");
    dispatcher->dispatchCustomEvent("a");
    dispatcher->dispatchCustomEvent("b");
    EXPECT_EQ(log, (CallLog{"b"}));
}

} // namespace
} // namespace testing_events
} // namespace engine
