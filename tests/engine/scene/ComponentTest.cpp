/*
 * Checks how a node stores components by name and passes its lifecycle and updates on to them.
 * Logging components write each callback into one log held by the fixture, so a test can compare
 * the order of calls as well as their number, and two hooks let it change the set of components
 * from inside a callback. Updates arrive either through the director's scheduler, which calls
 * running nodes, or by a direct call to the node's update. Nodes entered through the fixture's
 * helper are exited and released at teardown; other nodes are balanced by the test itself or left
 * to the pool.
 */
#include "NodeTestSupport.h"

#include "engine/foundation/Scheduler.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentContainer.h"

#include <algorithm>
#include <functional>

namespace engine {
namespace testing_nodes {
namespace {

// A component that logs its callbacks as "<name> <event>" and runs an
// optional action from its update.
class LoggingComponent : public Component {
public:
    static LoggingComponent* create(const std::string& name, CallLog* log) {
        auto* component = new (std::nothrow) LoggingComponent(log);
        component->setName(name);
        component->autorelease();
        return component;
    }

    void update(float) override {
        add("update");
        // The event is logged before the hook runs, so the entry exists even if the hook removes
        // this component or its owner.
        if (onUpdate) {
            onUpdate(this);
        }
    }
    void onEnter() override { add("enter"); }
    void onExit() override { add("exit"); }
    void onAdd() override { add("add"); }
    void onRemove() override {
        add("remove");
        if (onRemoved) {
            onRemoved(this);
        }
    }

    std::function<void(LoggingComponent*)> onUpdate;
    std::function<void(LoggingComponent*)> onRemoved;

private:
    explicit LoggingComponent(CallLog* log) : _log(log) {}

    void add(const std::string& event) { _log->push_back(getName() + " " + event); }

    // Not owned. The log must outlive the component, because a removal caused by the owner's
    // destruction still writes to it.
    CallLog* _log;
};

class ComponentTest : public NodeFixture {
protected:
    void tick(float dt = 0.1f) { director->getScheduler()->update(dt); }

    // A node that runs, so that its scheduled update is called by tick().
    Node* runningNode() {
        Node* node = Node::create();
        node->onEnter();
        _entered.push_back(node);
        // Keeps the node alive even if the test drains the pool; TearDown gives this reference
        // back.
        node->retain();
        return node;
    }

    void TearDown() override {
        for (Node* node : _entered) {
            // A test may have exited the node itself, and a second onExit would not be balanced by
            // an onEnter.
            if (node->isRunning()) {
                node->onExit();
            }
            node->release();
        }
        NodeFixture::TearDown();
    }

    CallLog log;

private:
    std::vector<Node*> _entered;
};

TEST_F(ComponentTest, ANewComponentIsEnabledNamelessAndOwnerless) {
    Component* component = Component::create();
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->isEnabled());
    EXPECT_EQ(component->getName(), "");
    EXPECT_EQ(component->getOwner(), nullptr);
    EXPECT_TRUE(component->serialize(nullptr));
}

TEST_F(ComponentTest, AddFindAndRemoveByNameOrObject) {
    Node* node = Node::create();
    LoggingComponent* a = LoggingComponent::create("a", &log);
    LoggingComponent* b = LoggingComponent::create("b", &log);
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_TRUE(node->addComponent(b));
    EXPECT_EQ(node->getComponent("a"), a);
    EXPECT_EQ(node->getComponent("b"), b);
    EXPECT_EQ(node->getComponent("c"), nullptr);
    EXPECT_EQ(a->getOwner(), node);
    EXPECT_EQ(a->getReferenceCount(), 2u); // the pool's and the container's

    EXPECT_TRUE(node->removeComponentByName("a"));
    EXPECT_FALSE(node->removeComponentByName("a"));
    // The pool's reference keeps the component readable after the container has dropped its own,
    // so the count goes from 2 to 1.
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_TRUE(node->removeComponent(b));
    EXPECT_FALSE(node->removeComponent(b));
    EXPECT_EQ(log, (CallLog{"a add", "b add", "a remove", "b remove"}));
}

TEST_F(ComponentTest, DuplicateNameIsRefusedButTheUpdateIsScheduledAnyway) {
    Node* node = runningNode();
    LoggingComponent* first = LoggingComponent::create("same", &log);
    LoggingComponent* second = LoggingComponent::create("same", &log);
    EXPECT_TRUE(node->addComponent(first));
    // The refused component gets no owner and no onAdd call, which is why the log below holds a
    // single entry.
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(node->getComponent("same"), first);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(log, (CallLog{"same add"}));

    // A refused add still schedules the update.
    auto* bare = LoggingNode::create("bare", nullptr);
    bare->retain();
    bare->onEnter();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(bare->addComponent(nullptr));
    ::testing::internal::GetCapturedStdout();
    // The null component was refused, yet one tick gives the node one update: scheduling does not
    // wait for the add to succeed.
    tick();
    EXPECT_EQ(bare->updates.size(), 1u);
    bare->onExit();
    bare->release();
}

TEST_F(ComponentTest, NullAndAlreadyOwnedComponentsAreRefusedWithALogLine) {
    Node* node = Node::create();
    Node* otherNode = Node::create();
    LoggingComponent* owned = LoggingComponent::create("owned", &log);
    otherNode->addComponent(owned);
    // Drops the entry of the accepted add, so that the last check sees only what the refused ones
    // cause.
    log.clear();

    struct Case {
        const char* what;
        Component* component;
    };
    for (const Case& c : {Case{"null", nullptr}, Case{"owned elsewhere", owned}}) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(node->addComponent(c.component)) << c.what;
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Looks for the function's name alone, so the rest of the message may be reworded freely.
        EXPECT_NE(out.find("ComponentContainer::add"), std::string::npos) << c.what;
    }
    EXPECT_EQ(owned->getOwner(), otherNode);
    EXPECT_EQ(otherNode->getComponent("owned"), owned);
    EXPECT_EQ(node->getComponent("owned"), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(ComponentTest, RemoveAllStopsTheUpdateButRemovingTheLastOneDoesNot) {
    struct Case {
        const char* what;
        std::function<void(Node*)> remove;
        // Whether the node itself is still updated after the removal. One tick runs before it and
        // one after, so true expects 2 updates in all and false leaves the total at 1.
        bool stillUpdated;
    };
    const std::vector<Case> cases = {
        {"removeAllComponents", [](Node* n) { n->removeAllComponents(); }, false},
        {"removeComponentByName", [](Node* n) { n->removeComponentByName("only"); }, true},
    };
    for (const Case& c : cases) {
        auto* node = LoggingNode::create("node", nullptr);
        node->retain();
        node->onEnter();
        node->addComponent(LoggingComponent::create("only", &log));
        tick();
        ASSERT_EQ(node->updates.size(), 1u) << c.what;
        c.remove(node);
        tick();
        EXPECT_EQ(node->updates.size(), c.stillUpdated ? 2u : 1u) << c.what;
        node->onExit();
        node->release();
    }
}

TEST_F(ComponentTest, ComponentsFollowTheOwnersLifecycleAndUpdates) {
    Node* node = Node::create();
    node->retain();
    LoggingComponent* component = LoggingComponent::create("c", &log);
    node->addComponent(component);
    component->setEnabled(false); // stored only: still called
    tick();
    EXPECT_EQ(log, (CallLog{"c add"})) << "no update before the node runs";

    node->onEnter();
    tick();
    node->onExit();
    // This tick adds nothing to the log, which shows that leaving the scene stops the updates too.
    tick();
    EXPECT_EQ(log, (CallLog{"c add", "c enter", "c update", "c exit"}));

    // Added to a running node: onAdd only, onEnter at the next entry.
    log.clear();
    node->onEnter();
    LoggingComponent* late = LoggingComponent::create("late", &log);
    node->addComponent(late);
    EXPECT_EQ(log.back(), "late add");
    EXPECT_EQ(std::count(log.begin(), log.end(), "late enter"), 0);
    node->onExit();
    node->onEnter();
    EXPECT_EQ(std::count(log.begin(), log.end(), "late enter"), 1);
    node->onExit();
    node->release();
}

TEST_F(ComponentTest, AnOwnerRemovedFromItsParentDuringUpdateSurvivesTheLoop) {
    Node* parent = runningNode();
    Node* node = Node::create();
    parent->addChild(node);
    LoggingComponent* a = LoggingComponent::create("a", &log);
    LoggingComponent* b = LoggingComponent::create("b", &log);
    // Shared by both hooks, so whichever component is updated first drops the owner and the other
    // one leaves it alone. The test therefore does not depend on the container's order.
    bool removed = false;
    auto dropOwner = [&](LoggingComponent* self) {
        if (!removed) {
            removed = true;
            // The parent held the last reference outside the pool.
            PoolManager::getInstance()->getCurrentPool()->clear();
            // With the pool drained, this would destroy the owner, and with it the container being
            // walked, unless the update holds a reference of its own until the walk is over.
            self->getOwner()->removeFromParent();
        }
    };
    a->onUpdate = dropOwner;
    b->onUpdate = dropOwner;
    node->addComponent(a);
    node->addComponent(b);
    tick();
    // Both components ran whichever went first; the owner went afterwards.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a update"), 1);
    // After the tick only the log and the parent are examined, because the components may have
    // been destroyed together with their owner.
    EXPECT_EQ(std::count(log.begin(), log.end(), "b update"), 1);
    EXPECT_EQ(parent->getChildrenCount(), 0);
}

TEST_F(ComponentTest, CallbacksThatAddOrRemoveComponentsDoNotBreakTheWalk) {
    struct Case {
        const char* what;
        // Run from the update of whichever of x and y goes first.
        std::function<void(Node*, LoggingComponent*)> change;
    };
    const std::vector<Case> cases = {
        {"removes itself", [](Node* n, LoggingComponent* self) { n->removeComponent(self); }},
        {"removes every component", [](Node* n, LoggingComponent*) { n->removeAllComponents(); }},
        {"adds a component",
         [this](Node* n, LoggingComponent*) { n->addComponent(LoggingComponent::create("z", &log)); }},
    };
    for (const Case& c : cases) {
        log.clear();
        Node* node = runningNode();
        bool changed = false;
        // Captures this iteration's locals by reference, so the node must not be updated again
        // once the iteration has ended.
        auto changeOnce = [&](LoggingComponent* self) {
            if (!changed) {
                changed = true;
                c.change(node, self);
            }
        };
        LoggingComponent* x = LoggingComponent::create("x", &log);
        LoggingComponent* y = LoggingComponent::create("y", &log);
        x->onUpdate = changeOnce;
        y->onUpdate = changeOnce;
        node->addComponent(x);
        node->addComponent(y);
        // Calls the node directly instead of ticking, so exactly one walk runs and nodes left from
        // earlier cases are not updated.
        node->update(0.1f);
        const auto updates =
            std::count(log.begin(), log.end(), "x update") + std::count(log.begin(), log.end(), "y update");
        // A lower bound only: if the first component removes every other one, the second may never
        // be reached, while in the other cases both can run.
        EXPECT_GE(updates, 1) << c.what;
        EXPECT_EQ(std::count(log.begin(), log.end(), "z update"), 0) << c.what << ": not in this walk";
        // A second walk over the changed set. The flag is already true, so nothing changes this
        // time and the walk just has to get through what the first one left.
        node->update(0.1f);
    }
}

TEST_F(ComponentTest, RemoveAllSurvivesComponentsThatRemoveOthers) {
    Node* node = runningNode();
    LoggingComponent* p = LoggingComponent::create("p", &log);
    LoggingComponent* q = LoggingComponent::create("q", &log);
    // Each removal callback tries to remove the other component and then itself again, so the
    // container changes while removeAllComponents is working through it. The counts of 1 below
    // show that neither component is told twice.
    auto removeOther = [node](LoggingComponent* self) {
        node->removeComponentByName(self->getName() == "p" ? "q" : "p");
        node->removeComponent(self);
    };
    p->onRemoved = removeOther;
    q->onRemoved = removeOther;
    node->addComponent(p);
    node->addComponent(q);
    node->removeAllComponents();
    EXPECT_EQ(std::count(log.begin(), log.end(), "p remove"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "q remove"), 1);
    // Both can still be read here because the pool has not been drained and holds a reference to
    // each.
    EXPECT_EQ(p->getOwner(), nullptr);
    EXPECT_EQ(q->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("p"), nullptr);
}

TEST_F(ComponentTest, ARenamedComponentIsNotFoundUnderEitherName) {
    Node* node = Node::create();
    LoggingComponent* renamed = LoggingComponent::create("before", &log);
    LoggingComponent* other = LoggingComponent::create("after", &log);
    node->addComponent(renamed);
    node->addComponent(other);
    // The container keeps the key it took when the component was added, so this one stays filed
    // under "before" while its own name now equals the key of the other.
    renamed->setName("after");

    // The lookup by the name "after" finds the other component. As that is not the object passed
    // in, the call returns false instead of removing the wrong one.
    EXPECT_FALSE(node->removeComponent(renamed)) << "looked up under its new name";
    EXPECT_EQ(node->getComponent("after"), other) << "the other component keeps its place";
    EXPECT_EQ(other->getOwner(), node);
    EXPECT_EQ(node->getComponent("before"), renamed);
    EXPECT_TRUE(node->removeComponentByName("before"));
    EXPECT_EQ(renamed->getOwner(), nullptr);
}

TEST_F(ComponentTest, DestroyingTheOwnerRemovesItsComponents) {
    Node* node = Node::create();
    node->retain();
    LoggingComponent* component = LoggingComponent::create("c", &log);
    // The test's own reference lets the component be inspected after its owner is gone. Pool,
    // container and test then hold 3 references in all, of which 1 is left at the end.
    component->retain();
    node->addComponent(component);
    node->release();
    // The pool still held a reference to the node, so the node is destroyed here and not by the
    // release above.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(log, (CallLog{"c add", "c remove"}));
    EXPECT_EQ(component->getOwner(), nullptr);
    EXPECT_EQ(component->getReferenceCount(), 1u);
    component->release();
}

} // namespace
} // namespace testing_nodes
} // namespace engine
