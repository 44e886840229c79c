/*
 * Checks a node that keeps a second, protected list of children beside the ordinary one: how the
 * lists interleave in drawing and lifecycle calls, and which operations reach which list. Logging
 * nodes of both kinds write to one CallLog, so a single comparison covers the parent and both
 * lists. The tests call the lifecycle methods by hand and pair onEnter with onExit before the pool
 * lets the nodes go. Timers and actions advance only when a test updates the scheduler itself.
 */
#include "NodeTestSupport.h"

#include "engine/actions/ActionManager.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ProtectedNode.h"

namespace engine {
namespace testing_nodes {
namespace {

// A protected node that logs its draws and lifecycle calls like LoggingNode.
class LoggingProtectedNode : public ProtectedNode {
public:
    // The constructor is private, so instances come from here, with their first reference owned by
    // the autorelease pool.
    static LoggingProtectedNode* create(const std::string& label, CallLog* log) {
        auto* node = new (std::nothrow) LoggingProtectedNode(label, log);
        node->autorelease();
        return node;
    }

    void draw(Renderer*, const Mat4&, uint32_t) override { add("draw"); }
    // Logs before calling the base class, which passes the event on to the children. The node's
    // own line therefore comes ahead of theirs; onExit and cleanup do the same.
    void onEnter() override {
        add("enter");
        ProtectedNode::onEnter();
    }
    void onExit() override {
        add("exit");
        ProtectedNode::onExit();
    }
    void cleanup() override {
        add("cleanup");
        ProtectedNode::cleanup();
    }

private:
    LoggingProtectedNode(std::string label, CallLog* log) : _label(std::move(label)), _log(log) {}

    // Entries have the form "label event", and draws() relies on this when it looks for the ending
    // " draw".
    void add(const std::string& event) { _log->push_back(_label + " " + event); }

    std::string _label;
    // Borrowed, not owned: the log must outlive each call that still reaches the node.
    CallLog* _log;
};

class ProtectedNodeTest : public NodeFixture {
protected:
    void visit(Node* root) { root->visit(director->getRenderer(), Mat4::IDENTITY, 0); }
    // Stands in for one frame of the main loop and advances both scheduled callbacks and actions.
    void tick(float dt = 0.1f) { director->getScheduler()->update(dt); }

    // Only the draws, in order.
    CallLog draws() const {
        CallLog out;
        for (const std::string& line : log) {
            // The length check comes first because size() - 5 would wrap around for shorter lines.
            // In "self draw", 9 characters long, the comparison starts at index 4.
            if (line.size() > 5 && line.compare(line.size() - 5, 5, " draw") == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    CallLog log;
};

TEST_F(ProtectedNodeTest, VisitDrawsProtectedChildrenBetweenTheOrdinaryOnes) {
    LoggingProtectedNode* widget = LoggingProtectedNode::create("self", &log);
    // Added out of order: the visit sorts both lists.
    widget->addChild(LoggingNode::create("ordinary+1", &log), 1);
    // Each list is split at z 0 around the node's own draw, and the protected list lies inside the
    // ordinary one. Equal z values in the two lists therefore never compete: protected+1 draws
    // before ordinary+1.
    widget->addProtectedChild(LoggingNode::create("protected+1", &log), 1);
    widget->addChild(LoggingNode::create("ordinary-1", &log), -1);
    widget->addProtectedChild(LoggingNode::create("protected-1", &log), -1);

    visit(widget);
    EXPECT_EQ(draws(), (CallLog{"ordinary-1 draw", "protected-1 draw", "self draw", "protected+1 draw",
                                "ordinary+1 draw"}));

    // A z-order change of a protected child is sorted into its own list.
    log.clear();
    // The first visit sorted the list, so the first untagged entry is protected-1. Its z goes from
    // -1 to 2, which moves it past the node's own draw and behind protected+1, but not past
    // ordinary+1.
    widget->getProtectedChildByTag(Node::INVALID_TAG)->setLocalZOrder(2);
    visit(widget);
    EXPECT_EQ(draws(), (CallLog{"ordinary-1 draw", "self draw", "protected+1 draw", "protected-1 draw",
                                "ordinary+1 draw"}));
}

TEST_F(ProtectedNodeTest, ReorderProtectedChildMovesItAtTheNextVisit) {
    LoggingProtectedNode* widget = LoggingProtectedNode::create("self", &log);
    Node* a = LoggingNode::create("a", &log);
    Node* b = LoggingNode::create("b", &log);
    widget->addProtectedChild(a, 1, 10);
    widget->addProtectedChild(b, 2, 20);
    // Moves a from 1 to 3, past b at 2. The visit then sorts the protected list before drawing it.
    widget->reorderProtectedChild(a, 3);
    visit(widget);
    EXPECT_EQ(draws(), (CallLog{"self draw", "b draw", "a draw"}));
    EXPECT_EQ(a->getLocalZOrder(), 3);
}

TEST_F(ProtectedNodeTest, OrdinaryChildOperationsDoNotSeeProtectedChildren) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    Node* child = Node::create();
    // The two children get different tags, so a lookup that searched the wrong list would find
    // something instead of null.
    widget->addProtectedChild(part, 0, 7);
    widget->addChild(child, 0, 8);

    EXPECT_EQ(widget->getChildByTag(7), nullptr);
    EXPECT_EQ(widget->getProtectedChildByTag(7), part);
    EXPECT_EQ(widget->getProtectedChildByTag(8), nullptr);
    EXPECT_EQ(widget->getChildrenCount(), 1);
    // getParent() gives the same answer for both kinds of child, so it cannot tell which list
    // holds a node.
    EXPECT_EQ(part->getParent(), widget);

    widget->removeAllChildren();
    EXPECT_EQ(widget->getChildrenCount(), 0);
    EXPECT_EQ(widget->getProtectedChildByTag(7), part);
    EXPECT_EQ(part->getParent(), widget);

    // The ordinary removal does not reach it either.
    widget->removeChild(part);
    EXPECT_EQ(part->getParent(), widget);

    // Protected children leave through their own removal calls, which also clear the parent
    // pointer.
    widget->removeProtectedChildByTag(7);
    EXPECT_EQ(widget->getProtectedChildByTag(7), nullptr);
    EXPECT_EQ(part->getParent(), nullptr);
}

TEST_F(ProtectedNodeTest, AddProtectedChildTakesTagAndGlobalZOrderButNotTheName) {
    ProtectedNode* widget = ProtectedNode::create();
    widget->setGlobalZOrder(5.0f);
    Node* part = Node::create();
    part->setName("kept");
    part->setTag(3);
    part->setLocalZOrder(4);
    widget->addProtectedChild(part);
    EXPECT_EQ(part->getTag(), 3);
    EXPECT_EQ(part->getLocalZOrder(), 4);
    EXPECT_EQ(part->getName(), "kept");
    // The part never set this value itself: it takes over the widget's global z when it is added.
    EXPECT_EQ(part->getGlobalZOrder(), 5.0f);

    // Later changes are passed on as well, and a child added afterwards starts with the current
    // value, -2.
    widget->setGlobalZOrder(-2.0f);
    EXPECT_EQ(part->getGlobalZOrder(), -2.0f);

    Node* second = Node::create();
    widget->addProtectedChild(second, 6, 9);
    EXPECT_EQ(second->getLocalZOrder(), 6);
    EXPECT_EQ(second->getTag(), 9);
    EXPECT_EQ(second->getGlobalZOrder(), -2.0f);
}

TEST_F(ProtectedNodeTest, AddProtectedChildRefusesChildrenThatWouldBreakTheTree) {
    ProtectedNode* widget = ProtectedNode::create();
    ProtectedNode* inner = ProtectedNode::create();
    widget->addProtectedChild(inner);
    Node* owned = Node::create();
    // The unnamed parent stays in the pool, so owned keeps a parent for the whole test.
    Node::create()->addChild(owned);

    struct Case {
        const char* what;
        ProtectedNode* parent;
        Node* child;
    };
    // In the last row inner already sits below widget, so adding widget to it would close a loop
    // in the tree.
    const std::vector<Case> cases = {
        {"null", widget, nullptr},
        {"already has a parent", widget, owned},
        {"the node itself", widget, widget},
        {"an ancestor", inner, widget},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        // The bad child goes through all three forms of the call, and none of them may link it.
        c.parent->addProtectedChild(c.child);
        c.parent->addProtectedChild(c.child, 1);
        c.parent->addProtectedChild(c.child, 1, 2);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ProtectedNode::addProtectedChild"), std::string::npos) << c.what;
        // The null row has no child whose parent could be checked.
        if (c.child) {
            EXPECT_NE(c.child->getParent(), c.parent) << c.what;
        }
    }
    EXPECT_EQ(widget->getParent(), nullptr);
    EXPECT_EQ(inner->getProtectedChildByTag(Node::INVALID_TAG), nullptr);
}

TEST_F(ProtectedNodeTest, ProtectedChildrenFollowOpacityAndColourEvenWithoutCascade) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    Node* child = Node::create();
    widget->addProtectedChild(part);
    widget->addChild(child);
    // Both children get the same opacity of their own, so any difference below comes from the list
    // they are in.
    child->setOpacity(200);
    part->setOpacity(200);

    widget->setOpacity(128);
    widget->setColor(Color3B(255, 0, 128));
    EXPECT_EQ(part->getDisplayedOpacity(), 100); // 200 x 128 / 255 = 100.4
    EXPECT_EQ(part->getDisplayedColor(), Color3B(255, 0, 128));
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);

    // Cascade on, then off: ordinary children go back to their own values,
    // protected ones to theirs too.
    widget->setCascadeOpacityEnabled(true);
    widget->setCascadeColorEnabled(true);
    // Cascading brings the ordinary child to the same 200 x 128 / 255, cut to 100.
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
    widget->setCascadeOpacityEnabled(false);
    widget->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    // The part shows its own 200 only until the widget's next opacity change, which is pushed to
    // it again even with cascade off.
    EXPECT_EQ(part->getDisplayedOpacity(), 200);
    EXPECT_EQ(part->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(widget->getDisplayedOpacity(), 128);

    // Still following while cascade is off.
    widget->setOpacity(51);
    EXPECT_EQ(part->getDisplayedOpacity(), 40); // 200 x 51 / 255
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
}

TEST_F(ProtectedNodeTest, CameraMaskReachesBothListsOnlyWhenAskedTo) {
    struct Case {
        bool applyChildren;
        unsigned short expectedForChildren;
    };
    // With the flag set, the mask 4 reaches both lists and the grandchild below the protected
    // child. Without it, all of them keep the default 1.
    for (const Case& c : {Case{true, 4}, Case{false, 1}}) {
        ProtectedNode* widget = ProtectedNode::create();
        Node* part = Node::create();
        Node* child = Node::create();
        Node* grandchild = Node::create();
        widget->addProtectedChild(part);
        part->addChild(grandchild);
        widget->addChild(child);
        widget->setCameraMask(4, c.applyChildren);
        EXPECT_EQ(widget->getCameraMask(), 4);
        EXPECT_EQ(part->getCameraMask(), c.expectedForChildren) << c.applyChildren;
        EXPECT_EQ(grandchild->getCameraMask(), c.expectedForChildren) << c.applyChildren;
        EXPECT_EQ(child->getCameraMask(), c.expectedForChildren) << c.applyChildren;
    }
}

TEST_F(ProtectedNodeTest, ProtectedChildrenShareTheLifecycleAfterTheOrdinaryOnes) {
    LoggingProtectedNode* widget = LoggingProtectedNode::create("self", &log);
    widget->addProtectedChild(LoggingNode::create("part", &log));
    widget->addChild(LoggingNode::create("child", &log));

    // For each event the ordinary child comes before the protected one. The widget has no
    // "enterDone" or "exitStart" line because LoggingProtectedNode does not override those two
    // calls.
    widget->onEnter();
    widget->onEnterTransitionDidFinish();
    widget->onExitTransitionDidStart();
    widget->onExit();
    widget->cleanup();
    EXPECT_EQ(log, (CallLog{"self enter", "child enter", "part enter", "child enterDone", "part enterDone",
                            "child exitStart", "part exitStart", "self exit", "child exit", "part exit",
                            "self cleanup", "child cleanup", "part cleanup"}));

    // Added to a running node whose transition has finished: entered at once.
    log.clear();
    widget->onEnter();
    widget->onEnterTransitionDidFinish();
    log.clear();
    Node* late = LoggingNode::create("late", &log);
    // The widget is already running, so adding must catch up on both enter events; otherwise the
    // new child would never receive them.
    widget->addProtectedChild(late);
    EXPECT_EQ(log, (CallLog{"late enter", "late enterDone"}));
    EXPECT_TRUE(late->isRunning());

    log.clear();
    // Removal from a running node sends the exit events first and then, since cleanup is asked
    // for, the cleanup.
    widget->removeProtectedChild(late, true);
    EXPECT_EQ(log, (CallLog{"late exitStart", "late exit", "late cleanup"}));
    widget->onExit();
}

TEST_F(ProtectedNodeTest, DestroyingTheNodeStopsItsProtectedChildrensWork) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    // The part must outlive the widget, because its timers and actions are checked after the
    // widget is gone. The action is retained below for the same reason: its step count is read at
    // the end.
    part->retain();
    widget->addProtectedChild(part);
    widget->onEnter();
    int fired = 0;
    part->schedule([&](float) { ++fired; }, "timer");
    CountingAction* action = CountingAction::create();
    action->retain();
    part->runAction(action);
    tick();
    tick();
    const int firedBefore = fired;
    const int stepsBefore = action->steps;
    // Shows that the timer and the action really ran; otherwise the unchanged counts at the end
    // would prove nothing.
    EXPECT_GT(firedBefore, 0);
    EXPECT_GT(stepsBefore, 0);
    widget->onExit();

    // The pool held the widget's only reference.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(part), 0);
    // Entered again elsewhere, it has nothing left to run.
    part->onEnter();
    tick();
    tick();
    // Work that had only been paused would resume on entering, so equal counts show that it was
    // removed.
    EXPECT_EQ(fired, firedBefore);
    EXPECT_EQ(action->steps, stepsBefore);
    part->onExit();
    part->release();
    action->release();
}

TEST_F(ProtectedNodeTest, RemovingAllProtectedChildrenExitsAndReleasesThem) {
    LoggingProtectedNode* widget = LoggingProtectedNode::create("self", &log);
    Node* a = LoggingNode::create("a", &log);
    Node* b = LoggingNode::create("b", &log);
    a->retain();
    widget->addProtectedChild(a);
    widget->addProtectedChild(b);
    widget->onEnter();
    // Drops the enter events, leaving only what the removal itself causes.
    log.clear();

    // With false, the children still receive their exit events but no cleanup. Each child finishes
    // both events before the next one starts.
    widget->removeAllProtectedChildrenWithCleanup(false);
    EXPECT_EQ(log, (CallLog{"a exitStart", "a exit", "b exitStart", "b exit"}));
    EXPECT_EQ(widget->getProtectedChildByTag(Node::INVALID_TAG), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2u); // ours and the autorelease pool's
    widget->onExit();
    a->release();
}

} // namespace
} // namespace testing_nodes
} // namespace engine
