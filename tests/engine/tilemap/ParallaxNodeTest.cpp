/*
 * Checks that a parallax node places each child at minus its own absolute position, plus that
 * position times the child's ratio, plus the child's offset. The position is set when the child is
 * added and again on each visit, so moves show up only after visiting the tree from the root. The
 * node keeps an array of ratio entries beside its list of children, and the tests watch that both
 * change together.
 */
#include "engine/tilemap/ParallaxNode.h"

#include "engine/foundation/__Array.h"
#include "tests/engine/tilemap/TileMapTestSupport.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using tilemaptest::DirectorScope;

class ParallaxNodeTest : public ::testing::Test {
protected:
    // Builds root, parent and parallax as a chain. The root alone is retained and the others live
    // through their parents, so the one release in TearDown frees the tree.
    void SetUp() override {
        root = Node::create();
        root->retain();
        parent = Node::create();
        parallax = ParallaxNode::create();
        root->addChild(parent);
        parent->addChild(parallax);
    }
    void TearDown() override { root->release(); }

    void visit() { root->visit(scope.director->getRenderer(), Mat4::IDENTITY, 0); }

    // As a member it exists before SetUp creates nodes and is destroyed after TearDown has
    // released them.
    DirectorScope scope;
    Node* root = nullptr;
    Node* parent = nullptr;
    ParallaxNode* parallax = nullptr;
};

TEST_F(ParallaxNodeTest, AChildFollowsTheAbsolutePositionTimesItsRatioPlusItsOffset) {
    parent->setPosition(50, 0);
    parallax->setPosition(100, 0);
    Node* child = Node::create();
    parallax->addChild(child, 1, Vec2(0.5f, 1.0f), Vec2(10, 20));
    EXPECT_EQ(parallax->absolutePosition(), Vec2(150, 0));
    // Adding places the child at once, without a visit. For x that is -150 + 150 * 0.5 + 10 = -65,
    // and for y it is 0 + 0 + 20 = 20.
    EXPECT_EQ(child->getPosition(), Vec2(-65, 20));
    EXPECT_EQ(child->getParent(), parallax);
    EXPECT_EQ(child->getLocalZOrder(), 1);

    // Moving does nothing until the next visit; ratios (0, 0), (1, 1) and
    // (0.25, 0.5) then stay put, move along and lag behind on screen.
    Node* fixed = Node::create();
    Node* along = Node::create();
    Node* lagging = Node::create();
    parallax->addChild(fixed, 0, Vec2(0, 0), Vec2::ZERO);
    parallax->addChild(along, 0, Vec2(1, 1), Vec2::ZERO);
    parallax->addChild(lagging, 0, Vec2(0.25f, 0.5f), Vec2(1, 2));
    visit();
    parallax->setPosition(-100, 40);
    EXPECT_EQ(child->getPosition(), Vec2(-65, 20));
    visit();
    // The parent's 50 plus the node's -100 gives -50 in x, and y is 0 + 40.
    const Vec2 absolute(-50, 40);
    // Adding the node's absolute position to the child's local one gives the place on screen, and
    // the minus term of the formula cancels out.
    auto onScreen = [&](Node* node) { return node->getPosition() + absolute; };
    EXPECT_EQ(onScreen(fixed), Vec2(0, 0));
    EXPECT_EQ(onScreen(along), absolute);
    // For ratio (0.25, 0.5) the scaled position is -50 * 0.25 = -12.5 and 40 * 0.5 = 20, to which
    // the offset (1, 2) is added.
    EXPECT_EQ(onScreen(lagging), Vec2(-12.5f + 1, 20 + 2));
    EXPECT_EQ(onScreen(child), Vec2(-25 + 10, 40 + 20));

    // An ancestor's move counts too.
    parent->setPosition(150, 0);
    visit();
    // The parent's 150 plus the unchanged -100 of the node gives 50, so the parallax node follows
    // without having been moved itself.
    const Vec2 moved(50, 40);
    EXPECT_EQ(fixed->getPosition() + moved, Vec2(0, 0));
    EXPECT_EQ(lagging->getPosition() + moved, Vec2(12.5f + 1, 20 + 2));
}

TEST_F(ParallaxNodeTest, RemovingAChildDropsItsRatioAndAddingItAgainMakesANewOne) {
    Node* child = Node::create();
    // Keeps the child alive after its removal, when its parent no longer holds it, so that it can
    // be checked and added again.
    child->retain();
    parallax->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2::ZERO);
    Node* other = Node::create();
    parallax->addChild(other, 0, Vec2(1, 1), Vec2::ZERO);
    ASSERT_EQ(parallax->getParallaxArray()->num, 2);

    parallax->removeChild(child, true);
    EXPECT_EQ(child->getParent(), nullptr);
    ASSERT_EQ(parallax->getParallaxArray()->num, 1);
    // The entry of the other child moves up to index 0, so an index into this array is not valid
    // across a removal.
    EXPECT_EQ(static_cast<PointObject*>(parallax->getParallaxArray()->arr[0])->getChild(), other);

    parallax->addChild(child, 0, Vec2(2, 2), Vec2(5, 5));
    ASSERT_EQ(parallax->getParallaxArray()->num, 2);
    auto* again = static_cast<PointObject*>(parallax->getParallaxArray()->arr[1]);
    EXPECT_EQ(again->getChild(), child);
    EXPECT_EQ(again->getRatio(), Vec2(2, 2));

    parallax->setPosition(10, 10);
    visit();
    // The new ratio 2 is used: -10 + 10 * 2 + 5 = 15. A leftover of the first entry would have
    // placed the child with ratio 0.5.
    EXPECT_EQ(child->getPosition(), Vec2(-10 + 20 + 5, -10 + 20 + 5));

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
    EXPECT_TRUE(parallax->getChildren().empty());
    // A visit with no children left must not touch entries of the removed ones.
    visit();
    child->release();
}

// The inherited ways to add a child carry no ratio. They must leave both the list of children and
// the array as they were, and so must a null child given with a ratio.
TEST_F(ParallaxNodeTest, ChildrenOfferedWithoutARatioAreNotAdded) {
    parallax->addChild(Node::create(), 0, 3);
    parallax->addChild(Node::create(), 0, std::string("named"));
    parallax->addChild(Node::create());
    parallax->addChild(Node::create(), 2);
    EXPECT_TRUE(parallax->getChildren().empty());
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
    parallax->addChild(nullptr, 0, Vec2(1, 1), Vec2::ZERO);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
}

TEST_F(ParallaxNodeTest, AChildItCannotTakeGetsNoRatioAndIsNotMoved) {
    // A child of another node, a child offered twice, and an ancestor of the
    // parallax node: none of them gains an entry or a new position, and the
    // visits that follow (after the other holder and its child are gone)
    // touch only the children the node holds.
    Node* holder = Node::create();
    // The test holds this node itself, so that it decides when the node and its child go away.
    holder->retain();
    Node* elsewhere = Node::create();
    holder->addChild(elsewhere);
    elsewhere->setPosition(7, 8);
    Node* twice = Node::create();
    parallax->addChild(twice, 0, Vec2(1, 1), Vec2::ZERO);
    // Gives the ancestor a position other than zero, so that an unwanted move of it would show.
    parent->setPosition(3, 4);

    struct Case {
        const char* label;
        Node* child;
        Node* expectedParent;
    };
    const Case cases[] = {{"child of another node", elsewhere, holder},
                          {"child offered twice", twice, parallax},
                          {"ancestor", parent, root}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Vec2 before = c.child->getPosition();
        parallax->addChild(c.child, 0, Vec2(0.5f, 0.5f), Vec2(100, 100));
        // The count stays at 1, the entry of the child that was added properly.
        EXPECT_EQ(parallax->getParallaxArray()->num, 1);
        EXPECT_EQ(c.child->getParent(), c.expectedParent);
        EXPECT_EQ(c.child->getPosition(), before);
    }

    holder->release();
    parallax->setPosition(20, 20);
    visit();
    parallax->removeChild(twice, true);
    // Removing the child once has to empty the array. An extra entry from the second offer would
    // still be counted here.
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
    parallax->setPosition(40, 40);
    visit();
}

} // namespace
} // namespace engine
