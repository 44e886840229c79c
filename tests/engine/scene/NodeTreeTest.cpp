/*
 * Exercises the scene-graph node through small trees: adding and removing children, draw order,
 * dirty flags, camera masks, normalized positions, pattern search and ownership. LoggingNode
 * children append their events to a shared CallLog, and comparing the whole list checks both the
 * order and the absence of calls. Nodes from create() stay alive through the current autorelease
 * pool, so a test that checks reference counts first retains what it needs and then clears the
 * pool. Draw order rests on two values, the local z and an arrival number taken from a global
 * counter. Because that counter is shared by the whole process, its starting value is checked in a
 * process of its own.
 */
#include "NodeTestSupport.h"

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

#include <unistd.h>

#include <functional>
#include <map>
#include <regex>

namespace engine {
namespace testing_nodes {
namespace {

class NodeTreeTest : public NodeFixture {};

TEST_F(NodeTreeTest, AddChildFormsSetTagOrNameAndParent) {
    Node* parent = Node::create();
    Node* plain = Node::create();
    // Name, tag and z are set before adding, so that the checks show which of them each addChild
    // form overwrites. The one-argument form must keep all three, including the z of 3, which
    // would otherwise fall back to 0.
    plain->setName("own");
    plain->setTag(7);
    plain->setLocalZOrder(3);
    Node* tagged = Node::create();
    tagged->setName("keeps");
    Node* named = Node::create();
    named->setTag(9);

    parent->addChild(plain);
    // The tag form must leave the name "keeps" alone, and the name form below must leave the tag 9
    // alone.
    parent->addChild(tagged, 1, 42);
    parent->addChild(named, 2, std::string("given"));

    EXPECT_EQ(parent->getChildrenCount(), 3);
    EXPECT_EQ(plain->getParent(), parent);
    EXPECT_EQ(plain->getLocalZOrder(), 3);
    EXPECT_EQ(plain->getName(), "own");
    EXPECT_EQ(plain->getTag(), 7);
    EXPECT_EQ(tagged->getTag(), 42);
    EXPECT_EQ(tagged->getName(), "keeps");
    EXPECT_EQ(named->getName(), "given");
    EXPECT_EQ(named->getTag(), 9);
    EXPECT_EQ(named->getLocalZOrder(), 2);

    EXPECT_EQ(parent->getChildByTag(42), tagged);
    EXPECT_EQ(parent->getChildByName("given"), named);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    EXPECT_EQ(parent->getChildByTag(1234), nullptr);
}

TEST_F(NodeTreeTest, ChildListHoldsOneReference) {
    Node* child = Node::create();
    // The reference from create() belongs to the pool. Retaining before the clear takes the count
    // from 1 to 2 and then back to 1; without the retain, the clear would destroy the child.
    child->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Only the test's reference is left on the child.
    ASSERT_EQ(child->getReferenceCount(), 1u);

    Node* holder = Node::create();
    holder->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 2u);
    // Removal gives back the parent's reference, so the count goes from 2 to 1. The test's own
    // reference keeps the child readable for the checks that follow.
    holder->removeChild(child, true);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

TEST_F(NodeTreeTest, GetChildByTagMinusOneFindsFirstUntaggedChild) {
    Node* parent = Node::create();
    Node* tagged = Node::create();
    Node* untagged = Node::create();
    parent->addChild(tagged, 0, 5);
    parent->addChild(untagged);
    // A child that was never tagged carries INVALID_TAG, so this is an ordinary match and not a
    // failed lookup: the child with tag 5 is passed over and the first untagged one is returned.
    EXPECT_EQ(parent->getChildByTag(Node::INVALID_TAG), untagged);
}

TEST_F(NodeTreeTest, RemovalsByPointerTagNameAndAll) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* stranger = Node::create();
    parent->addChild(a, 0, 1);
    parent->addChild(b, 0, std::string("bee"));
    parent->addChild(c);

    // Three misses in a row: a node that is not a child, an unknown tag and an unknown name. None
    // may disturb the three children.
    parent->removeChild(stranger, true);
    parent->removeChildByTag(99, true);
    parent->removeChildByName("nobody", true);
    EXPECT_EQ(parent->getChildrenCount(), 3);

    parent->removeChildByTag(1, true);
    EXPECT_EQ(a->getParent(), nullptr);
    parent->removeChildByName("bee", true);
    EXPECT_EQ(b->getParent(), nullptr);
    ASSERT_EQ(parent->getChildrenCount(), 1);

    c->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(c->getParent(), nullptr);
    // Without a parent it is a no-op.
    c->removeFromParent();

    // Both nodes can be added again because their removal cleared the parent pointer; addChild
    // refuses a node that still has a parent. The pool has kept them alive in the meantime.
    parent->addChild(a);
    parent->addChild(b);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST_F(NodeTreeTest, DestroyedParentOrphansChildrenWithoutExitCalls) {
    CallLog log;
    Node* parent = Node::create();
    parent->retain();
    LoggingNode* child = LoggingNode::create("child", &log);
    child->retain();
    parent->addChild(child);
    // After the clear the parent has only the test's reference, while the child has two: the
    // test's and the parent's.
    PoolManager::getInstance()->getCurrentPool()->clear();

    // This drops the last reference and destroys the parent. The child must be left with a null
    // parent instead of a dangling pointer, and its count must fall from 2 to 1. The log stays
    // empty, so the destruction sends it neither exit nor cleanup events.
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_TRUE(log.empty());
    child->release();
}

// Visit order of draws, recorded through LoggingNode.
class VisitOrderTest : public NodeFixture {
protected:
    // Starts from the identity matrix with no parent flags, so the translation in m[12] and m[13]
    // and the flags seen in draw come from the tree itself.
    void visit(Node* root) { root->visit(director->getRenderer(), Mat4::IDENTITY, 0); }
    CallLog log;
};

TEST_F(VisitOrderTest, NegativeChildrenBeforeDrawOthersAfterInArrivalOrder) {
    LoggingNode* parent = LoggingNode::create("parent", &log);
    // The children are added out of order on purpose. Sorting by z gives -5, -1, 0, 0, 2, with the
    // parent drawn after the negative ones; a child at 0 therefore draws over its parent. The two
    // zeros keep the order in which they were added.
    parent->addChild(LoggingNode::create("zeroA", &log), 0);
    parent->addChild(LoggingNode::create("minus", &log), -1);
    parent->addChild(LoggingNode::create("zeroB", &log), 0);
    parent->addChild(LoggingNode::create("two", &log), 2);
    parent->addChild(LoggingNode::create("minus5", &log), -5);

    visit(parent);
    EXPECT_EQ(log,
              (CallLog{"minus5 draw", "minus draw", "parent draw", "zeroA draw", "zeroB draw", "two draw"}));
}

TEST_F(VisitOrderTest, ChangingZOrderGivesNewOrderOfArrival) {
    LoggingNode* parent = LoggingNode::create("parent", &log);
    LoggingNode* a = LoggingNode::create("A", &log);
    LoggingNode* b = LoggingNode::create("B", &log);
    parent->addChild(a, 0);
    parent->addChild(b, 0);

    // Going to 1 and back to 0 is not neutral: a real change of z takes a new arrival number. A
    // ends with the same z as B but a later arrival, and so draws after it.
    a->setLocalZOrder(1);
    a->setLocalZOrder(0);
    visit(parent);
    EXPECT_EQ(log, (CallLog{"parent draw", "B draw", "A draw"}));
}

TEST_F(VisitOrderTest, SettingTheSameZOrderChangesNothing) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a, 4);
    parent->addChild(b, 4);
    const uint32_t arrival = a->getOrderOfArrival();
    const uint32_t counter = Node::getGlobalOrderOfArrival();

    // A already has z 4, so the call must neither renumber the node nor advance the global
    // counter. Otherwise, repeating a setter would reorder siblings of equal z.
    a->setLocalZOrder(4);
    EXPECT_EQ(a->getOrderOfArrival(), arrival);
    EXPECT_EQ(Node::getGlobalOrderOfArrival(), counter);

    // setZOrder works on the same value as setLocalZOrder. This is a real change, so A takes the
    // next number, one above the counter saved before.
    a->setZOrder(5);
    EXPECT_EQ(a->getZOrder(), 5);
    EXPECT_EQ(a->getOrderOfArrival(), counter + 1);
}

TEST_F(VisitOrderTest, ReorderChildSortsLazily) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a, 0);
    parent->addChild(b, 0);
    // Only the z is recorded here; the list keeps its old order until it is sorted. Code that
    // indexes getChildren() right after a reorder must call sortAllChildren() first.
    parent->reorderChild(b, -1);
    EXPECT_EQ(parent->getChildren().at(0), a);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildren().at(0), b);
    EXPECT_EQ(b->getLocalZOrder(), -1);
}

TEST_F(VisitOrderTest, LocalZOrderSharesKeyWithArrivalAcrossTheIntRange) {
    struct Case {
        int z;
    };
    // The ends of the int range and the values around zero must read back exactly, with the
    // arrival number untouched by the write.
    for (const Case c : {Case{INT32_MIN}, Case{-1}, Case{0}, Case{1}, Case{INT32_MAX}}) {
        Node* node = Node::create();
        node->updateOrderOfArrival();
        const uint32_t arrival = node->getOrderOfArrival();
        // Unlike setLocalZOrder with a changed value, this setter takes no new arrival number,
        // which is why the saved one must still match.
        node->_setLocalZOrder(c.z);
        EXPECT_EQ(node->getLocalZOrder(), c.z);
        EXPECT_EQ(node->getOrderOfArrival(), arrival);
    }
    Node* parent = Node::create();
    Node* low = Node::create();
    Node* high = Node::create();
    // The high node goes in first, so arrival order alone would give the wrong answer. The pair is
    // also the widest possible: a comparison that subtracted the two values as 32-bit ints would
    // overflow.
    parent->addChild(high, INT32_MAX);
    parent->addChild(low, INT32_MIN);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildren().at(0), low);
}

TEST_F(VisitOrderTest, InvisibleNodeSkipsItsSubtreeAndKeepsChildFlagsPending) {
    LoggingNode* root = LoggingNode::create("root", &log);
    LoggingNode* parent = LoggingNode::create("parent", &log);
    LoggingNode* child = LoggingNode::create("child", &log);
    root->addChild(parent);
    parent->addChild(child);
    // The first visit uses up the dirty state of the new nodes and gives the child a model-view
    // without translation. The 0 expected further down is this old value.
    visit(root);
    log.clear();

    parent->setVisible(false);
    // The move happens below a hidden parent. The next visit stops at that parent, so the child's
    // matrix stays stale and the change must remain pending instead of being lost.
    child->setPosition(10, 20);
    visit(root);
    EXPECT_EQ(log, (CallLog{"root draw"}));
    EXPECT_EQ(child->getModelViewTransform().m[12], 0.0f);

    log.clear();
    parent->setVisible(true);
    visit(root);
    EXPECT_EQ(log, (CallLog{"root draw", "parent draw", "child draw"}));
    // The move made while hidden arrives now, although nothing touched the child since.
    EXPECT_EQ(child->getModelViewTransform().m[12], 10.0f);
    EXPECT_EQ(child->getModelViewTransform().m[13], 20.0f);
    // Becoming visible marked the parent's transform dirty.
    EXPECT_EQ(parent->lastDrawFlags & Node::kFlagTransformDirty, Node::kFlagTransformDirty);
}

TEST_F(VisitOrderTest, FlagsReportOnlyWhatChanged) {
    LoggingNode* root = LoggingNode::create("root", &log);
    LoggingNode* child = LoggingNode::create("child", &log);
    root->addChild(child);
    // New nodes start with both transform and size marked as changed, so the first draw reports
    // both flags.
    visit(root);
    EXPECT_EQ(child->lastDrawFlags, Node::kFlagTransformDirty | Node::kFlagContentSizeDirty);

    // The previous visit consumed the flags. With no change in between, the draw must see 0.
    visit(root);
    EXPECT_EQ(child->lastDrawFlags, 0u);

    // A new size moves the anchor offset too, so the transform is marked with it.
    root->setContentSize(Size(5, 5));
    visit(root);
    EXPECT_EQ(child->lastDrawFlags, Node::kFlagTransformDirty | Node::kFlagContentSizeDirty);

    child->setContentSize(Size(2, 2));
    visit(root);
    EXPECT_EQ(child->lastDrawFlags, Node::kFlagTransformDirty | Node::kFlagContentSizeDirty);
    // Flags travel down the tree only: the child's new size is not reported to the root's draw.
    EXPECT_EQ(root->lastDrawFlags, 0u);

    // Moving the root changes the child's model-view too, so the child gets the transform flag.
    // Its size is unaffected, and that flag stays clear.
    root->setPosition(1, 1);
    visit(root);
    EXPECT_EQ(child->lastDrawFlags, Node::kFlagTransformDirty);
}

TEST_F(VisitOrderTest, CameraMaskSkipsDrawButStillVisitsChildren) {
    Camera* camera = Camera::create();
    ASSERT_EQ(camera->getCameraFlag(), 1);
    LoggingNode* root = LoggingNode::create("root", &log);
    LoggingNode* hidden = LoggingNode::create("hidden", &log);
    LoggingNode* seen = LoggingNode::create("seen", &log);
    root->addChild(hidden);
    hidden->addChild(seen);
    // The camera's flag is 1 and this mask is 2; they share no bit (1 & 2 = 0), so the node is not
    // drawn for this camera. Passing false leaves the child at its default mask of 1, which does
    // match.
    hidden->setCameraMask(2, false);
    hidden->setPosition(5, 0);

    Camera::setVisitingCamera(camera);
    visit(root);
    // The visiting camera is static state that outlives the call. Without this reset the second
    // visit, and later tests, would still be filtered by it.
    Camera::setVisitingCamera(nullptr);

    EXPECT_EQ(log, (CallLog{"root draw", "seen draw"}));
    // The skipped node's model-view was not recomputed for this pass.
    EXPECT_EQ(hidden->getModelViewTransform().m[12], 0.0f);
    EXPECT_TRUE(seen->isVisitableByVisitingCamera());

    // Outside a camera pass every node is visitable, and the pending change lands.
    log.clear();
    visit(root);
    EXPECT_EQ(log, (CallLog{"root draw", "hidden draw", "seen draw"}));
    EXPECT_EQ(hidden->getModelViewTransform().m[12], 5.0f);
}

TEST_F(VisitOrderTest, SetCameraMaskReachesChildrenOnlyWhenAsked) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // Without the flag only the parent changes and the child stays at the default 1. With it, as
    // in the second call, the new mask replaces the child's.
    parent->setCameraMask(4, false);
    EXPECT_EQ(parent->getCameraMask(), 4);
    EXPECT_EQ(child->getCameraMask(), 1);
    parent->setCameraMask(8, true);
    EXPECT_EQ(child->getCameraMask(), 8);
}

TEST_F(VisitOrderTest, NormalizedPositionFollowsParentContentSize) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->setContentSize(Size(200, 100));
    parent->addChild(child);
    // The position is now a fraction of the parent's content size, worked out during the visit:
    // 0.5 x 200 = 100 and 0.5 x 100 = 50.
    child->setPositionNormalized(Vec2(0.5f, 0.5f));
    EXPECT_EQ(child->getNormalizedPosition(), Vec2(0.5f, 0.5f));

    visit(parent);
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));

    // The fraction stays in force, so the next visit recomputes it without another call on the
    // child: 0.5 x 400 = 200 and 0.5 x 40 = 20.
    parent->setContentSize(Size(400, 40));
    visit(parent);
    EXPECT_EQ(child->getPosition(), Vec2(200, 20));
}

TEST_F(VisitOrderTest, SetPositionLeavesNormalizedModeOnlyWhenThePositionChanges) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->setContentSize(Size(200, 100));
    parent->addChild(child);
    child->setPositionNormalized(Vec2(0.5f, 0.5f));
    // Computes (100, 50), the position that the next step sets again by hand.
    visit(parent);

    // The position the normalized mode computed: the mode stays on.
    child->setPosition(100, 50);
    // With the mode still on, the new size gives 0.5 x 20 = 10 and 0.5 x 10 = 5. Had it been
    // switched off, the child would have stayed at (100, 50).
    parent->setContentSize(Size(20, 10));
    visit(parent);
    EXPECT_EQ(child->getPosition(), Vec2(10, 5));

    // Another position turns it off.
    child->setPosition(3, 4);
    // If the fraction still applied, this size would move the child to (30, 30).
    parent->setContentSize(Size(60, 60));
    visit(parent);
    EXPECT_EQ(child->getPosition(), Vec2(3, 4));
}

TEST_F(VisitOrderTest, NormalizedPositionWithoutParentKeepsPosition) {
    Node* orphan = Node::create();
    orphan->setPosition(7, 8);
    orphan->setPositionNormalized(Vec2(0.5f, 0.5f));
    // With no parent there is no size to take a fraction of, so the visit must leave (7, 8) as it
    // is.
    visit(orphan);
    EXPECT_EQ(orphan->getPosition(), Vec2(7, 8));
}

TEST_F(VisitOrderTest, VisitWithoutArgumentsUsesTheDirectorsModelViewTop) {
    LoggingNode* node = LoggingNode::create("node", &log);
    Mat4 top;
    Mat4::createTranslation(3, 4, 0, &top);
    // visit() without arguments takes this matrix as the parent transform, so the node's own (1,
    // 1) is added to (3, 4) and gives (4, 5).
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, top);
    node->setPosition(1, 1);
    node->visit();
    EXPECT_EQ(log, (CallLog{"node draw"}));
    EXPECT_EQ(node->getModelViewTransform().m[12], 4.0f);
    EXPECT_EQ(node->getModelViewTransform().m[13], 5.0f);
    // The visit leaves the stack as it found it.
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), top);
}

TEST_F(VisitOrderTest, DrawThatRemovesASiblingDoesNotBreakTheVisit) {
    class Remover : public LoggingNode {
    public:
        Remover(CallLog* log, Node* victim) : LoggingNode("remover", log), _victim(victim) {}
        void draw(Renderer* r, const Mat4& t, uint32_t f) override {
            LoggingNode::draw(r, t, f);
            // Shrinks the parent's child list while the parent's visit is walking it.
            _victim->removeFromParent();
        }
        Node* _victim;
    };
    LoggingNode* parent = LoggingNode::create("parent", &log);
    LoggingNode* victim = LoggingNode::create("victim", &log);
    // Built with new because LoggingNode::create would return a plain LoggingNode without the
    // overridden draw. The autorelease call then hands the reference to the pool.
    auto* remover = new Remover(&log, victim);
    remover->autorelease();
    // At -1 the remover draws before the parent and the victim at 1 would draw after it, so the
    // victim is gone before its turn. The pool still holds the victim, so the pointer in the
    // remover stays valid.
    parent->addChild(remover, -1);
    parent->addChild(victim, 1);
    visit(parent);
    // Removal runs the victim's cleanup but no exit events, as this tree was never entered. There
    // must be no "victim draw".
    EXPECT_EQ(log, (CallLog{"remover draw", "victim cleanup", "parent draw"}));
    EXPECT_EQ(parent->getChildrenCount(), 1);
}

TEST(NodeOrderOfArrivalTest, FirstChildEverAddedGetsOne) {
    // Run in a fresh process so that no earlier test has bumped the counter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The "threadsafe" style starts the test binary again instead of just forking, and a plain
    // fork would inherit the advanced counter. The result comes back through the exit code, 0 only
    // if both values are 1.
    EXPECT_EXIT(
        {
            Node* parent = Node::create();
            Node* child = Node::create();
            parent->addChild(child);
            _exit(child->getOrderOfArrival() == 1 && Node::getGlobalOrderOfArrival() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- tags, names and enumeration ---------------------------------------

class NodeNamesTest : public NodeFixture {
protected:
    // All nodes get z 0, so children stay in the order they were added and the expected lists can
    // rely on it.
    Node* add(Node* parent, const std::string& name) {
        Node* node = Node::create();
        parent->addChild(node, 0, name);
        return node;
    }
    // Names of the nodes the callback sees, stopping at stopAt (if given).
    CallLog enumerate(Node* root, const std::string& pattern, const std::string& stopAt = "") {
        CallLog seen;
        root->enumerateChildren(pattern, [&](Node* node) {
            // Nodes that share a name are told apart by their label. The stop value is compared
            // with this recorded text, so it has to be a label where the node has one.
            seen.push_back(labels.count(node) ? labels[node] : node->getName());
            // Returning true ends the whole enumeration. The node is recorded before the test, so
            // the one that stops the search is still in the result.
            return !stopAt.empty() && seen.back() == stopAt;
        });
        return seen;
    }
    // Distinct texts for nodes with equal names; a node without an entry is reported by its name.
    std::map<Node*, std::string> labels;
};

TEST_F(NodeNamesTest, NameLookupAndDescription) {
    Node* parent = Node::create();
    Node* first = add(parent, "twin");
    add(parent, "twin");
    EXPECT_EQ(parent->getChildByName("twin"), first);
    // The lookup has to follow the current name: the first twin is found under its new name and no
    // longer under the old one.
    first->setName("renamed");
    EXPECT_EQ(parent->getChildByName("renamed"), first);
    EXPECT_NE(parent->getChildByName("twin"), first);

    Node* node = Node::create();
    node->setTag(5);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 5");
    EXPECT_EQ(Node::create()->getDescription(), "<Node | Tag = -1");
}

TEST_F(NodeNamesTest, DoubleSlashSearchesDepthFirstUntilTheCallbackStops) {
    Node* root = Node::create();
    // "other" does not match "//item" itself, but the search still has to go through it to reach
    // item-b1 and item-b1x.
    Node* a = add(root, "item");
    Node* b = add(root, "other");
    Node* c = add(root, "item");
    labels[a] = "item-a";
    labels[c] = "item-c";
    Node* a1 = add(a, "item");
    labels[a1] = "item-a1";
    Node* b1 = add(b, "item");
    labels[b1] = "item-b1";
    Node* b1x = add(b1, "item");
    labels[b1x] = "item-b1x";

    // The matching direct children of a node come before anything deeper, which is why item-c
    // precedes item-a1.
    EXPECT_EQ(enumerate(root, "//item"), (CallLog{"item-a", "item-c", "item-a1", "item-b1", "item-b1x"}));
    EXPECT_EQ(enumerate(root, "//item", "item-a1"), (CallLog{"item-a", "item-c", "item-a1"}));
    // Without the slashes only the direct children are searched.
    EXPECT_EQ(enumerate(root, "item"), (CallLog{"item-a", "item-c"}));
}

TEST_F(NodeNamesTest, PatternTable) {
    Node* root = Node::create();
    for (const char* name : {"ax", "bx", "cx", "dx", "abc", "ab"}) {
        add(root, name);
    }
    Node* a = add(root, "a");
    add(a, "b");
    add(a, "c");
    // Holds a second "b" under a name made of a letter and a digit. That gives "b/.." and "//b"
    // two hits each, while "a/b" finds only the one below "a".
    Node* deep = add(root, "k9");
    add(deep, "b");

    struct Case {
        const char* pattern;
        CallLog expected;
    };
    // Each segment is a regular expression that must match a whole name: "ab" does not pick up
    // "abc", and "[a-c]x" leaves out "dx". Results come in child order, so "a.*" lists "a" last.
    const Case cases[] = {
        {"[a-c]x", {"ax", "bx", "cx"}},
        {"ab", {"ab"}},
        {"a.*", {"ax", "abc", "ab", "a"}},
        {"a/b", {"b"}},
        {"a/.*", {"b", "c"}},
        // "/.." puts an alphanumeric segment in front of what is left.
        {"b/..", {"b", "b"}},
        {"zz", {}},
        // Fewer than three characters: taken as it is, not recursive.
        {"//", {}},
        {"//b", {"b", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enumerate(root, c.pattern), c.expected) << c.pattern;
    }
}

TEST_F(NodeNamesTest, InvalidSegmentRaisesTheRegexError) {
    Node* root = Node::create();
    add(root, "x");
    // The exception from the regex library passes out of enumerateChildren to the caller. The
    // child "x" is needed for the pattern to be compiled at all.
    EXPECT_THROW(enumerate(root, "[unclosed"), std::regex_error);
    // A node without children never compiles the pattern.
    EXPECT_NO_THROW(enumerate(Node::create(), "[unclosed"));
}

TEST_F(NodeNamesTest, CallbackMayRemoveTheMatchedChild) {
    Node* root = Node::create();
    for (const char* name : {"keep", "drop", "keep", "drop"}) {
        add(root, name);
    }
    int removed = 0;
    root->enumerateChildren("drop", [&](Node* node) {
        // The list shrinks under the running enumeration. Both "drop" nodes must still be reached,
        // so a removal may not make the walk skip a later child; returning false lets it go on.
        node->removeFromParent();
        ++removed;
        return false;
    });
    EXPECT_EQ(removed, 2);
    ASSERT_EQ(root->getChildrenCount(), 2);
    for (Node* child : root->getChildren()) {
        EXPECT_EQ(child->getName(), "keep");
    }
}

TEST_F(NodeNamesTest, UserObjectIsRetainedBeforeTheOldOneIsReleased) {
    Node* node = Node::create();
    Node* object = Node::create();
    node->retain();
    object->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // The node takes its own reference, so once the test releases its one the node is the only
    // owner, with a count of 1. That gives the repeated call below its point: releasing first
    // would bring the count to 0.
    node->setUserObject(object);
    object->release();
    ASSERT_EQ(object->getReferenceCount(), 1u);
    // Setting the object already held must not free it on the way.
    node->setUserObject(object);
    EXPECT_EQ(node->getUserObject(), object);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    // This releases the last reference, so the object must not be used after this line.
    node->setUserObject(nullptr);
    EXPECT_EQ(node->getUserObject(), nullptr);
    node->release();

    int data = 3;
    Node* holder = Node::create();
    // User data is a plain pointer, here to a local variable, and comes back exactly as given.
    holder->setUserData(&data);
    EXPECT_EQ(holder->getUserData(), &data);
}

TEST_F(NodeNamesTest, GetSceneFindsTheRootScene) {
    Scene* scene = Scene::create();
    Node* layer = Node::create();
    Node* leaf = Node::create();
    scene->addChild(layer);
    layer->addChild(leaf);
    // A scene at the root gets null for itself; only the nodes below it find it.
    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(layer->getScene(), scene);
    EXPECT_EQ(leaf->getScene(), scene);

    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    // The topmost node here is not a Scene, so there is nothing to return.
    EXPECT_EQ(child->getScene(), nullptr);
}

TEST_F(NodeTreeTest, AddChildRefusesNullAdoptedAndAncestorNodes) {
    Node* root = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    root->addChild(child);
    child->addChild(grandchild);
    Node* otherParent = Node::create();

    struct Case {
        const char* name;
        std::function<void()> add;
        const char* logged;
    };
    // The lambdas run one at a time in the loop, on the same tree. This works because each refused
    // call leaves the tree as it was. The last two rows add nodes without a parent, so the parent
    // check cannot catch them; accepting them would close a loop in the tree.
    const Case cases[] = {
        {"null, own z", [&] { root->addChild(nullptr); }, "null child"},
        {"null, given z", [&] { root->addChild(nullptr, 1); }, "null child"},
        {"null, tag form", [&] { root->addChild(nullptr, 1, 5); }, "null child"},
        {"already has a parent", [&] { otherParent->addChild(grandchild); }, "already has a parent"},
        {"itself", [&] { otherParent->addChild(otherParent, 0, 1); }, "below itself"},
        {"its ancestor", [&] { grandchild->addChild(root, 0, std::string("loop")); }, "below itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal is reported on standard output. The capture must end before the next round
        // starts one, since only one can be active at a time.
        testing::internal::CaptureStdout();
        c.add();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        // The same checks follow each row, so a refusal that had already linked one side would
        // show up at once.
        EXPECT_EQ(root->getParent(), nullptr);
        EXPECT_EQ(root->getChildrenCount(), 1);
        EXPECT_EQ(grandchild->getParent(), child);
        EXPECT_EQ(grandchild->getChildrenCount(), 0);
        EXPECT_EQ(otherParent->getChildrenCount(), 0);
    }
}

} // namespace
} // namespace testing_nodes
} // namespace engine
