/*
 * Checks how bones, skins and skeletons keep track of one another as the node tree changes, and
 * how readers and scene files build them. Adding a child files it with its bone as a child bone or
 * a skin, and adding it under a skeleton also files the whole subtree there by name. From those
 * records come name lookup, draw order, bounding boxes and the passing down of blend and colour.
 * Lookup keeps one bone per name, while a bone's link to its root skeleton is set even when its
 * name is already taken, so the two have to be checked separately.
 */
#include "engine/editor/timeline/BoneNode.h"

#include "engine/editor/SceneLoader.h"
#include "engine/editor/readers/BoneNodeReader.h"
#include "engine/editor/timeline/SkeletonNode.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Sprite.h"

#include "tests/engine/editor/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace editor {
namespace timeline {
namespace {

using BoneNodeTest = testing_editor::EditorFixture;

BoneNode* bone(const std::string& name) {
    BoneNode* b = BoneNode::create();
    // The name is set before the bone gets a parent, so a skeleton files it under this name
    // straight away.
    b->setName(name);
    return b;
}

std::vector<std::string> namesOf(const engine::Vector<BoneNode*>& bones) {
    // Keeps the order of the bones, so tests can compare an ordering as plain strings.
    std::vector<std::string> names;
    for (BoneNode* b : bones) {
        names.push_back(b->getName());
    }
    return names;
}

TEST_F(BoneNodeTest, NewBonesAndSkeletonsHaveTheirDefaults) {
    BoneNode* b = BoneNode::create();
    EXPECT_FLOAT_EQ(b->getRackLength(), 50.0f);
    EXPECT_FLOAT_EQ(b->getRackWidth(), 20.0f);
    EXPECT_EQ(b->getRackColor(), engine::Color4F(1, 1, 1, 1));
    // In decimal these are 770 and 771, the form in which the reader test below writes them.
    EXPECT_EQ(b->getBlendFunc(), (engine::BlendFunc{0x0302, 0x0303}));
    EXPECT_FALSE(b->isRackShown());
    EXPECT_EQ(b->getRootSkeleton(), nullptr);
    EXPECT_NE(b->getGLProgramState(), nullptr);

    // The length is cut to a whole number, 12. The tip is then at (12, 0), and vertex 0 lies a
    // tenth of the length along and half the width of 20 down: (1.2, -10).
    b->setRackLength(12.9f);
    EXPECT_FLOAT_EQ(b->getRackLength(), 12.0f);
    EXPECT_EQ(b->getRackVertices()[3], engine::Vec2(12.0f, 0.0f));
    EXPECT_EQ(b->getRackVertices()[0], engine::Vec2(1.2f, -10.0f));
    b->setContentSize(engine::Size(10, 10));
    b->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // The rack starts at the anchor point, here 0.5 × 10 = 5 on both axes.
    EXPECT_EQ(b->getRackVertices()[1], engine::Vec2(5.0f, 5.0f));

    SkeletonNode* s = SkeletonNode::create();
    EXPECT_FLOAT_EQ(s->getRackLength(), 20.0f);
    EXPECT_FLOAT_EQ(s->getRackWidth(), 20.0f);
    EXPECT_FALSE(s->isRackShown());
    // A skeleton is its own root, while a fresh bone has none.
    EXPECT_EQ(s->getRootSkeleton(), s);
    // Its rack reaches half of 20 out from the centre, hence the tens.
    EXPECT_EQ(s->getSkeletonRackVertices()[5], engine::Vec2(-10.0f, 0.0f));
    EXPECT_EQ(s->getSkeletonRackVertices()[0], engine::Vec2(0.0f, -10.0f));
}

TEST_F(BoneNodeTest, ChildrenAreFiledAsBonesOrSkins) {
    BoneNode* b = BoneNode::create();
    engine::Sprite* skin = engine::Sprite::create();
    BoneNode* child = bone("child");
    b->addChild(skin);
    // The overload with z order and name has to file the child just as the plain one does.
    b->addChild(child, 2, "named");
    EXPECT_EQ(b->getSkins().size(), 1);
    EXPECT_EQ(b->getSkins().at(0), skin);
    EXPECT_EQ(b->getChildBones().size(), 1);
    EXPECT_EQ(b->getChildren().size(), 2);
    // Skins take the bone's blend function.
    EXPECT_EQ(skin->getBlendFunc(), b->getBlendFunc());

    b->removeAllChildren();
    // Clearing all children at once does not touch the two filing lists, so both still count one
    // entry; removeChild, used below, does unfile the skin.
    EXPECT_EQ(b->getSkins().size(), 1);
    EXPECT_EQ(b->getChildBones().size(), 1);

    BoneNode* other = BoneNode::create();
    engine::Sprite* s2 = engine::Sprite::create();
    other->addChild(s2);
    // A sprite that was never a child must not disturb the list.
    other->removeChild(engine::Sprite::create());
    EXPECT_EQ(other->getSkins().size(), 1);
    other->removeChild(s2);
    EXPECT_TRUE(other->getSkins().empty());
    EXPECT_TRUE(other->getChildren().empty());
}

TEST_F(BoneNodeTest, SubtreesAreFiledInTheSkeletonFirstNameWins) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* arm = bone("arm");
    skeleton->addChild(arm);
    BoneNode* upper = bone("upper");
    BoneNode* hand = bone("hand");
    BoneNode* finger = bone("finger");
    // The three bones are joined while still detached, so adding the top one to the arm has to
    // file the whole chain: with the arm that makes 4 entries.
    hand->addChild(finger);
    upper->addChild(hand);
    arm->addChild(upper);
    EXPECT_EQ(skeleton->getAllSubBonesMap().size(), 4u);
    EXPECT_EQ(finger->getRootSkeleton(), skeleton);
    BoneNode* twin = bone("hand");
    // The second "hand" gets no entry, so the map stays at 4 and lookup still finds the first, but
    // the twin does learn its root skeleton.
    upper->addChild(twin);
    EXPECT_EQ(skeleton->getAllSubBonesMap().size(), 4u);
    EXPECT_EQ(skeleton->getBoneNode("hand"), hand);
    EXPECT_EQ(twin->getRootSkeleton(), skeleton);
    EXPECT_EQ(hand->getRootSkeleton(), skeleton);

    // Renames move the entry, unless the new name is taken.
    upper->setName("forearm");
    EXPECT_EQ(skeleton->getBoneNode("forearm"), upper);
    EXPECT_EQ(skeleton->getBoneNode("upper"), nullptr);
    // The bone itself takes the new name, yet its entry stays under "forearm" because "arm" is in
    // use. From here on its name and its key in the map differ.
    upper->setName("arm");
    EXPECT_EQ(upper->getName(), "arm");
    EXPECT_EQ(skeleton->getBoneNode("arm"), arm);
    EXPECT_EQ(skeleton->getBoneNode("forearm"), upper);

    // Unfiling the twin leaves the first bone's entry alone.
    upper->removeChild(twin);
    EXPECT_EQ(skeleton->getBoneNode("hand"), hand);
    EXPECT_EQ(twin->getRootSkeleton(), nullptr);
    // Removing a bone unfiles everything below it too: hand and finger go, and the entries for
    // "arm" and "forearm" remain.
    upper->removeChild(hand);
    EXPECT_EQ(skeleton->getBoneNode("hand"), nullptr);
    EXPECT_EQ(skeleton->getBoneNode("finger"), nullptr);
    EXPECT_EQ(finger->getRootSkeleton(), nullptr);
    EXPECT_EQ(skeleton->getAllSubBonesMap().size(), 2u);
}

TEST_F(BoneNodeTest, ADestroyedSkeletonLeavesNoBonePointingAtIt) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->retain();
    BoneNode* first = bone("same");
    // This bone loses the contest for the name and has no entry in the map. Clearing links by
    // walking the map alone would miss it, and it is the one that outlives the skeleton.
    BoneNode* second = bone("same");
    BoneNode* below = bone("below");
    second->addChild(below);
    skeleton->addChild(first);
    skeleton->addChild(second);
    // Holding this bone also keeps its child alive, so both can be asked for their root after the
    // skeleton is gone.
    second->retain();
    EXPECT_EQ(skeleton->getBoneNode("same"), first);
    EXPECT_EQ(below->getRootSkeleton(), skeleton);
    skeleton->release();
    // The pool still holds a reference to objects made by create, so the skeleton is destroyed
    // here and not at the release above. The pointers skeleton and first must not be used from
    // this point.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(second->getRootSkeleton(), nullptr);
    EXPECT_EQ(below->getRootSkeleton(), nullptr);
    second->release();
}

TEST_F(BoneNodeTest, OrderedBonesFollowVisibilityAndZ) {
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* a = bone("a");
    BoneNode* b = bone("b");
    BoneNode* c = bone("c");
    BoneNode* d = bone("d");
    skeleton->addChild(a);
    skeleton->addChild(b);
    a->addChild(c);
    c->addChild(d);
    skeleton->refreshBoneOrder();
    // With equal z the order goes level by level: a and b first, then c, then d. Going depth first
    // would have put b last.
    EXPECT_EQ(namesOf(skeleton->getOrderedBones()), (std::vector<std::string>{"a", "b", "c", "d"}));

    // Hiding a bone drops its whole subtree from the list, so d goes with c, and the list has to
    // be rebuilt.
    c->setVisible(false);
    EXPECT_TRUE(skeleton->areBonesDirty());
    skeleton->refreshBoneOrder();
    EXPECT_EQ(namesOf(skeleton->getOrderedBones()), (std::vector<std::string>{"a", "b"}));

    c->setVisible(true);
    skeleton->refreshBoneOrder();
    // A z change leaves the set of bones as it is and only asks for a sort. The sort runs across
    // the whole tree: d moves ahead of its own ancestors, while the bones at z 0 keep their order.
    d->setLocalZOrder(-1);
    EXPECT_FALSE(skeleton->areBonesDirty());
    EXPECT_TRUE(skeleton->isBoneOrderDirty());
    skeleton->refreshBoneOrder();
    EXPECT_EQ(namesOf(skeleton->getOrderedBones()), (std::vector<std::string>{"d", "a", "b", "c"}));
    // Setting the same z still asks for a sort.
    d->setLocalZOrder(-1);
    EXPECT_TRUE(skeleton->isBoneOrderDirty());
}

TEST_F(BoneNodeTest, SkinsAreShownAndBoxed) {
    BoneNode* b = BoneNode::create();
    engine::Sprite* s1 = engine::Sprite::create();
    s1->setName("one");
    s1->setContentSize(engine::Size(10, 10));
    s1->setPosition(20, 0);
    engine::Sprite* s2 = engine::Sprite::create();
    s2->setName("two");
    s2->setContentSize(engine::Size(4, 4));
    b->addSkin(s1, true);
    // The last argument hides the other skins, so s1 goes dark although it was added as shown.
    b->addSkin(s2, true, true);
    EXPECT_FALSE(s1->isVisible());
    EXPECT_EQ(b->getVisibleSkins().size(), 1);
    // The 4 by 4 skin is centred on the bone's origin, so its box starts at -2.
    EXPECT_EQ(b->getVisibleSkinsBox(), engine::Rect(-2, -2, 4, 4));
    b->showSkin("one", false);
    EXPECT_TRUE(s2->isVisible());
    // The first skin covers 15 to 25 across and -5 to 5 up. Joined with -2 to 2, that gives 27 by
    // 10 from (-2, -5).
    EXPECT_EQ(b->getVisibleSkinsBox(), engine::Rect(-2, -5, 27, 10));
    b->showSkin(s2, true);
    EXPECT_FALSE(s1->isVisible());
    b->setPosition(100, 0);
    // The bounding box is in the parent's space, so the bone's x of 100 moves -2 to 98.
    EXPECT_EQ(b->getBoundingBox(), engine::Rect(98, -2, 4, 4));

    // No visible skin: zero, even with the rack shown inside a skeleton.
    SkeletonNode* skeleton = SkeletonNode::create();
    BoneNode* bare = BoneNode::create();
    skeleton->addChild(bare);
    skeleton->setRackShown(true);
    bare->setRackShown(true);
    EXPECT_EQ(bare->getVisibleSkinsBox(), engine::Rect::ZERO);
    engine::Sprite* s3 = engine::Sprite::create();
    s3->setContentSize(engine::Size(4, 4));
    s3->setPosition(60, 0);
    bare->addChild(s3);
    // Once a skin is visible, the shown rack counts as well: 0 to 50 across and 0 to 20 up. The
    // skin covers 58 to 62 and -2 to 2, so the union is 62 wide and 22 high.
    EXPECT_EQ(bare->getVisibleSkinsBox(), engine::Rect(0, -2, 62, 22));
}

TEST_F(BoneNodeTest, SkeletonBoxesJoinTheBonesSkinsInItsSpace) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(50, 50);
    EXPECT_EQ(skeleton->getBoundingBox(), engine::Rect(50, 50, 0, 0));
    BoneNode* b = BoneNode::create();
    b->setPosition(10, 0);
    skeleton->addChild(b);
    BoneNode* c = BoneNode::create();
    c->setPosition(0, 10);
    b->addChild(c);
    engine::Sprite* skin = engine::Sprite::create();
    skin->setContentSize(engine::Size(2, 2));
    c->addChild(skin);
    // The two bone offsets add up to (10, 10), so the skin covers 9 to 11 on each axis; the
    // skeleton's position of 50 makes that 59.
    EXPECT_EQ(skeleton->getBoundingBox(), engine::Rect(59, 59, 2, 2));
}

TEST_F(BoneNodeTest, BlendAndColourReachTheSkins) {
    BoneNode* b = BoneNode::create();
    engine::Sprite* skin = engine::Sprite::create();
    b->addChild(skin);
    skin->setBlendFunc(engine::BlendFunc{1, 1});
    // Setting the value the bone already has is not passed on, so the skin keeps the blend given
    // to it directly. A real change, as below, overwrites it.
    b->setBlendFunc(b->getBlendFunc());
    EXPECT_EQ(skin->getBlendFunc(), (engine::BlendFunc{1, 1}));
    b->setBlendFunc(engine::BlendFunc{1, 0});
    EXPECT_EQ(skin->getBlendFunc(), (engine::BlendFunc{1, 0}));

    b->setCascadeOpacityEnabled(true);
    b->setOpacity(100);
    // The opacity handed down from a parent is not mixed in: the bone shows its own 100, not a
    // share of 7, and its skin follows.
    b->updateDisplayedOpacity(7);
    EXPECT_EQ(b->getDisplayedOpacity(), 100);
    EXPECT_EQ(skin->getDisplayedOpacity(), 100);
    b->setCascadeColorEnabled(true);
    b->setColor(engine::Color3B(10, 20, 30));
    b->updateDisplayedColor(engine::Color3B(1, 1, 1));
    EXPECT_EQ(skin->getDisplayedColor(), b->getDisplayedColor());
    // Switching the cascade off gives the skin back its own full opacity.
    b->setCascadeOpacityEnabled(false);
    EXPECT_EQ(skin->getDisplayedOpacity(), 255);
}

TEST_F(BoneNodeTest, ReadersApplyLengthAndBlendThenTheCommonOptions) {
    struct Case {
        const char* xml;
        float length;
        engine::BlendFunc blend;
    };
    // An absent length gives 0, not the 50 of a fresh bone, and 33.7 is cut to 33. Each half of
    // the blend has its own default, 1 and 771, so a lone source of 770 still pairs with 771.
    const Case cases[] = {
        {R"(<AbstractNodeData Name="b"/>)", 0.0f, {1, 771}},
        {R"(<AbstractNodeData Name="b" Length="33.7"><BlendFunc Src="770"/></AbstractNodeData>)", 33.0f, {770, 771}},
        {R"(<AbstractNodeData Name="b"><BlendFunc Src="1" Dst="1"/></AbstractNodeData>)", 0.0f, {1, 1}},
    };
    for (const Case& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        const auto* options =
            testing_editor::tableFromXml<flat::BoneOptions>(BoneNodeReader::getInstance(), c.xml, &builder);
        ASSERT_NE(options, nullptr);
        ASSERT_NE(options->blendFunc(), nullptr);
        auto* made = dynamic_cast<BoneNode*>(
            BoneNodeReader::getInstance()->createNodeWithFlatBuffers(testing_editor::asTable(options)));
        ASSERT_NE(made, nullptr) << c.xml;
        EXPECT_FLOAT_EQ(made->getRackLength(), c.length);
        EXPECT_EQ(made->getBlendFunc(), c.blend);
        EXPECT_EQ(made->getName(), "b");
    }
    // An absent length is not written.
    flatbuffers::FlatBufferBuilder builder;
    const auto* bare = testing_editor::tableFromXml<flat::BoneOptions>(BoneNodeReader::getInstance(),
                                                                       "<AbstractNodeData/>", &builder);
    // The presence of the field is asked for directly, because reading the length would give the
    // default whether or not it was stored.
    EXPECT_FALSE(flatbuffers::IsFieldPresent(bare, flat::BoneOptions::VT_LENGTH));

    // The skeleton reader converts the same way and makes a skeleton.
    flatbuffers::FlatBufferBuilder b1, b2;
    const char* xml = R"(<AbstractNodeData Name="s" Length="5"/>)";
    testing_editor::tableFromXml<flat::BoneOptions>(BoneNodeReader::getInstance(), xml, &b1);
    const auto* skeletonOptions =
        testing_editor::tableFromXml<flat::BoneOptions>(SkeletonNodeReader::getInstance(), xml, &b2);
    // Comparing whole buffers covers every field at once, including ones this test does not name.
    EXPECT_EQ(std::vector<uint8_t>(b1.GetBufferPointer(), b1.GetBufferPointer() + b1.GetSize()),
              std::vector<uint8_t>(b2.GetBufferPointer(), b2.GetBufferPointer() + b2.GetSize()));
    engine::Node* skeleton =
        SkeletonNodeReader::getInstance()->createNodeWithFlatBuffers(testing_editor::asTable(skeletonOptions));
    EXPECT_NE(dynamic_cast<SkeletonNode*>(skeleton), nullptr);

    // Applying the bone's own options alone leaves the common ones.
    BoneNode* existing = BoneNode::create();
    existing->setName("kept");
    existing->setPosition(4, 5);
    // The options carry the name "s", so a changed name would show that the common options had
    // been applied as well.
    BoneNodeReader::getInstance()->setPropsWithFlatBuffers(existing, testing_editor::asTable(skeletonOptions));
    EXPECT_EQ(existing->getName(), "kept");
    EXPECT_EQ(existing->getPosition(), engine::Vec2(4, 5));
    EXPECT_FLOAT_EQ(existing->getRackLength(), 5.0f);
}

TEST_F(BoneNodeTest, SceneFilesBuildSkeletonsOfBones) {
    editor_files::NodeRecord root;
    root.className = "SkeletonNode";
    root.options.name = "body";
    root.boneLength = 30.0f;
    editor_files::NodeRecord arm;
    arm.className = "BoneNode";
    arm.options.name = "arm";
    arm.blendFunc = std::make_pair(1, 1);
    // This copies the record, so the arm has to be filled in completely before it is added.
    root.children = {arm};
    const std::string file = writeScene("skeleton.esb", {}, &root);
    auto* skeleton = dynamic_cast<SkeletonNode*>(engine::SceneLoader::createNode(file));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_FLOAT_EQ(skeleton->getRackLength(), 30.0f);
    // Finding the arm by name shows that the loader attached it in a way that files it in the
    // skeleton.
    BoneNode* filed = skeleton->getBoneNode("arm");
    ASSERT_NE(filed, nullptr);
    EXPECT_FLOAT_EQ(filed->getRackLength(), 0.0f);
    EXPECT_EQ(filed->getBlendFunc(), (engine::BlendFunc{1, 1}));
}

} // namespace
} // namespace timeline
} // namespace editor
