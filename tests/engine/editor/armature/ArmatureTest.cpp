// Armatures and bones on fixed steps: the bone tree, the pose composition,
// the bounding box and the transform flags.

#include "tests/engine/editor/armature/ArmatureRuntimeSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace editor {
namespace armaturetest {
namespace {

// hand -> arm -> body, listed children first, plus a second top bone.
Rig chainRig(const std::string& name = "chain") {
    Rig rig;
    rig.name = name;
    // The hand comes first although its parent is not made yet, so creation has to follow parent
    // names and not list order. Offsets add up along the chain: 10 for the arm and 10 + 5 = 15 for
    // the hand.
    rig.bones = {boneRecord("hand", "arm", 5.0f, 0.0f, {spriteDisplay("")}),
                 boneRecord("arm", "body", 10.0f, 0.0f, {spriteDisplay("")}),
                 boneRecord("body", "", 0.0f, 0.0f, {spriteDisplay("")}),
                 boneRecord("tail", "", -3.0f, 0.0f, {spriteDisplay("")})};
    // A single key frame at 0 for each bone leaves them all in their rest poses. Some movement is
    // needed, as an armature without one is refused.
    rig.movements = {movementRecord("idle", 10, 0, true,
                                    {track("hand", {keyFrame(0, 0.0f)}), track("arm", {keyFrame(0, 0.0f)}),
                                     track("body", {keyFrame(0, 0.0f)}), track("tail", {keyFrame(0, 0.0f)})})};
    return rig;
}

TEST_F(ArmatureRuntimeTest, BonesAreCreatedAfterTheirParentsWhateverTheOrder) {
    Armature* armature = build(chainRig());
    ASSERT_NE(armature, nullptr);
    struct Case {
        const char* bone;
        const char* parent;
    };
    const Case cases[] = {{"hand", "arm"}, {"arm", "body"}, {"body", nullptr}, {"tail", nullptr}};
    for (const Case& c : cases) {
        Bone* bone = armature->getBone(c.bone);
        ASSERT_NE(bone, nullptr) << c.bone;
        // As a scene node each bone hangs directly from the armature; the tree of bones is kept
        // apart, through getParentBone and the top bone list.
        EXPECT_EQ(bone->getParent(), armature) << c.bone;
        if (c.parent) {
            EXPECT_EQ(bone->getParentBone(), armature->getBone(c.parent)) << c.bone;
            EXPECT_EQ(armature->getTopBoneList().getIndex(bone), -1) << c.bone;
        } else {
            EXPECT_EQ(bone->getParentBone(), nullptr) << c.bone;
            EXPECT_GE(armature->getTopBoneList().getIndex(bone), 0) << c.bone;
        }
    }
    EXPECT_EQ(armature->getTopBoneList().size(), 2);
    EXPECT_EQ(armature->getChildrenCount(), 4);
}

// Parent names come from files: a chain that loops back is cut where it
// closes instead of recursing without end.
TEST_F(ArmatureRuntimeTest, ParentLoopsStillBuildATree) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> bones;  // name, parent
    };
    // A bone that is its own parent, two that name each other, and a loop of three with d hanging
    // from it. In each case one link is dropped, and the bone that loses it becomes the single top
    // bone.
    const Case cases[] = {
        {"self", {{"a", "a"}}},
        {"pair", {{"a", "b"}, {"b", "a"}}},
        {"triangle", {{"a", "b"}, {"b", "c"}, {"c", "a"}, {"d", "c"}}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.name = c.name;
        for (const auto& bone : c.bones) {
            rig.bones.push_back(boneRecord(bone.first, bone.second));
        }
        rig.movements = {movementRecord("idle", 10, 0, true, {track("a", {keyFrame(0, 0.0f)})})};
        Armature* armature = build(rig);
        ASSERT_NE(armature, nullptr) << c.name;
        EXPECT_EQ(armature->getTopBoneList().size(), 1) << c.name;
        for (const auto& bone : c.bones) {
            Bone* made = armature->getBone(bone.first);
            ASSERT_NE(made, nullptr) << c.name << " " << bone.first;
            int depth = 0;
            for (Bone* up = made->getParentBone(); up; up = up->getParentBone()) {
                // In a tree of n bones a bone has at most n - 1 bones above it. A remaining loop
                // would reach n and stop the walk here instead of running on for good.
                ASSERT_LT(++depth, static_cast<int>(c.bones.size())) << c.name << " " << bone.first;
            }
        }
    }
}

TEST_F(ArmatureRuntimeTest, EmptyArmatureIsRegisteredAsNewArmature) {
    // Creating without a name files fresh records with the manager, and the armature uses these
    // same objects, as the pointer comparisons show.
    Armature* armature = Armature::create();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_EQ(armature->getArmatureData(), manager()->getArmatureData("new_armature"));
    ASSERT_NE(manager()->getAnimationData("new_armature"), nullptr);
    EXPECT_EQ(armature->getAnimation()->getAnimationData(), manager()->getAnimationData("new_armature"));
}

TEST_F(ArmatureRuntimeTest, InitWithoutDataOrMovementIsRefused) {
    Rig noMovement = chainRig("still");
    // The bones stay, so it is the lack of movements that makes create() fail for this name, not
    // the lack of data.
    noMovement.movements.clear();
    noMovement.registerWith(manager());
    EXPECT_EQ(Armature::create("nothing-of-that-name"), nullptr);
    EXPECT_EQ(Armature::create("still"), nullptr);

    Armature* armature = Armature::create();
    ASSERT_NE(armature, nullptr);
    // The refusal comes before the armature takes the new name, so it is still called
    // new_armature.
    EXPECT_FALSE(armature->init("still"));
    EXPECT_EQ(armature->getName(), "new_armature");
}

TEST_F(ArmatureRuntimeTest, BoneTheDataLacksGetsDefaultData) {
    Armature* armature = build(chainRig());
    // The rig has no record named stray, so the bone gets data of its own, without a parent bone
    // or displays.
    Bone* stray = armature->createBone("stray");
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->getParentBone(), nullptr);
    EXPECT_TRUE(stray->getBoneData()->displayDataList.empty());
    EXPECT_EQ(armature->getBone("stray"), stray);
}

TEST_F(ArmatureRuntimeTest, DetachingWithAnEmptyParentNameStopsUpdatesOfTheBone) {
    Armature* armature = build(chainRig());
    Bone* arm = armature->getBone("arm");
    Bone* body = armature->getBone("body");
    // The arm leaves the body's children but does not join the top bones. Updates run from the top
    // bones downwards, so nothing reaches it until it gets a parent again.
    armature->changeBoneParent(arm, "");
    EXPECT_EQ(arm->getParentBone(), nullptr);
    EXPECT_EQ(body->getChildren().getIndex(arm), -1);
    EXPECT_EQ(armature->getTopBoneList().getIndex(arm), -1);

    // Nobody updates it any more: the flag set here is never cleared.
    arm->setTransformDirty(true);
    step(armature, 3);
    EXPECT_TRUE(arm->isTransformDirty());
    EXPECT_FALSE(body->isTransformDirty());

    armature->changeBoneParent(arm, "tail");
    EXPECT_EQ(arm->getParentBone(), armature->getBone("tail"));
    // One step is enough: the tail is a top bone and passes the update on to its new child, which
    // clears the flag.
    step(armature, 1);
    EXPECT_FALSE(arm->isTransformDirty());
}

TEST_F(ArmatureRuntimeTest, RemovingABoneTakesItOutOfEveryList) {
    Armature* armature = build(chainRig());
    Bone* arm = armature->getBone("arm");
    Bone* hand = armature->getBone("hand");
    // With true the hand below the arm loses its parent and its display too, yet it stays a child
    // node of the armature: 4 - 1 = 3 children. arm may be freed by this call and is not used
    // after it.
    armature->removeBone(arm, true);
    EXPECT_EQ(armature->getBone("arm"), nullptr);
    EXPECT_EQ(armature->getChildrenCount(), 3);
    EXPECT_EQ(hand->getParentBone(), nullptr);
    EXPECT_EQ(hand->getDisplayRenderNode(), nullptr);
    step(armature, 2);
}

TEST_F(ArmatureRuntimeTest, ZeroSizedDisplaysLeaveTheBoundingBoxAndAnchorAlone) {
    addFrame("box.png", engine::Color4B(255, 255, 255, 255), 8);
    struct Case {
        const char* name;
        bool withBox;
        engine::Rect expected;
    };
    // Untextured skins have no size; at the armature's origin they add nothing.
    const Case cases[] = {{"onlyEmpty", false, engine::Rect(0.0f, 0.0f, 0.0f, 0.0f)},
                          {"emptyAndBox", true, engine::Rect(16.0f, 6.0f, 8.0f, 8.0f)}};
    for (const Case& c : cases) {
        Rig rig;
        rig.name = c.name;
        rig.bones = {boneRecord("empty", "", 0.0f, 0.0f, {spriteDisplay("")}),
                     boneRecord("box", "", 20.0f, 10.0f, {spriteDisplay(c.withBox ? "box.png" : "")})};
        rig.movements = {movementRecord("idle", 10, 0, true,
                                        {track("empty", {keyFrame(0, 0.0f)}), track("box", {keyFrame(0, 0.0f)})})};
        // Both bones now sit at the armature's origin without a size, which is the case that
        // expects an empty box. The records have to be changed before build() reads them.
        if (!c.withBox) {
            rig.bones.back()->x = 0.0f;
            rig.bones.back()->y = 0.0f;
        }
        Armature* armature = build(rig);
        ASSERT_NE(armature, nullptr) << c.name;
        // The box skin covers 20 - 4 = 16 to 24 by 6 to 14. Had the sizeless skin at the origin
        // been merged in, the box would start at (0, 0) and measure 24 x 14.
        const engine::Rect box = armature->getBoundingBox();
        EXPECT_TRUE(box.equals(c.expected)) << c.name << ": " << box.getMinX() << ", " << box.getMinY() << ", "
                                            << box.size.width << " x " << box.size.height;
        if (!c.withBox) {
            // The anchor is an offset divided by the size; with a size of 0 it has to be left as
            // it was.
            EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, 0.0f);
            EXPECT_FLOAT_EQ(armature->getAnchorPoint().y, 0.0f);
        }
    }
}

TEST_F(ArmatureRuntimeTest, BoundingBoxMergesShownDisplaysAndSetsTheAnchor) {
    addFrame("box.png", engine::Color4B(255, 255, 255, 255), 8);
    Rig rig;
    rig.name = "boxes";
    rig.bones = {boneRecord("a", "", 0.0f, 0.0f, {spriteDisplay("box.png")}),
                 boneRecord("b", "", 20.0f, 10.0f, {spriteDisplay("box.png")}),
                 boneRecord("c", "", 0.0f, 0.0f, {spriteDisplay("")})};
    rig.movements = {movementRecord("idle", 10, 0, true,
                                    {track("a", {keyFrame(0, 0.0f)}), track("b", {keyFrame(0, 0.0f)}),
                                     track("c", {keyFrame(0, 0.0f)})})};
    Armature* armature = build(rig);
    ASSERT_NE(armature, nullptr);
    // Skins are centred on their bones: a covers -4..4, b 16..24 by 6..14.
    const engine::Rect box = armature->getBoundingBox();
    EXPECT_FLOAT_EQ(box.getMinX(), -4.0f);
    EXPECT_FLOAT_EQ(box.getMinY(), -4.0f);
    EXPECT_FLOAT_EQ(box.getMaxX(), 24.0f);
    EXPECT_FLOAT_EQ(box.getMaxY(), 14.0f);
    // 24 - -4 = 28 wide and 14 - -4 = 18 high. The armature's origin lies 4 in from the left and
    // bottom edges, so the anchor is 4 / 28 and 4 / 18.
    EXPECT_FLOAT_EQ(armature->getContentSize().width, 28.0f);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().x, 4.0f / 28.0f);
    EXPECT_FLOAT_EQ(armature->getAnchorPoint().y, 4.0f / 18.0f);
    EXPECT_FLOAT_EQ(armature->getAnchorPointInPoints().x, 4.0f);
}

TEST_F(ArmatureRuntimeTest, TransformStaysDirtyUntilTheNextUpdate) {
    Armature* armature = build(chainRig());
    // Reading the transform and stepping once settles the flag, so the change below is the one
    // that sets it.
    armature->getNodeToParentTransform();
    step(armature, 1);
    armature->getNodeToParentTransform();
    EXPECT_FALSE(armature->getArmatureTransformDirty());
    armature->setPosition(5.0f, 5.0f);
    armature->getNodeToParentTransform();
    EXPECT_TRUE(armature->getArmatureTransformDirty());
    // The second read has no matrix left to work out, but it must not clear the flag, which is for
    // the next update to see and clear.
    armature->getNodeToParentTransform();
    EXPECT_TRUE(armature->getArmatureTransformDirty());
    step(armature, 1);
    EXPECT_FALSE(armature->getArmatureTransformDirty());
}

TEST_F(ArmatureRuntimeTest, RestPoseIsAddedFromDataVersionPointThree) {
    struct Case {
        float version;
        float expectedX;
    };
    // From 0.3 on the rest pose and the key frame add up, 10 + 5 = 15; below that the key frame's
    // 5 stands alone.
    const Case cases[] = {{0.3f, 15.0f}, {0.5f, 15.0f}, {0.2f, 5.0f}, {0.1f, 5.0f}};
    int n = 0;
    for (const Case& c : cases) {
        Rig rig;
        rig.name = "version" + std::to_string(n++);
        rig.version = c.version;
        rig.bones = {boneRecord("b", "", 10.0f, 0.0f, {spriteDisplay("")})};
        rig.movements = {movementRecord("idle", 10, 0, true, {track("b", {keyFrame(0, 5.0f)})})};
        Armature* armature = build(rig);
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("idle");
        step(armature, 1);
        EXPECT_FLOAT_EQ(armature->getBone("b")->getWorldInfo()->x, c.expectedX) << c.version;
    }
}

TEST_F(ArmatureRuntimeTest, NodeOffsetsOfAParentBoneReachItsChildBones) {
    Armature* armature = build(chainRig());
    armature->getAnimation()->play("idle");
    step(armature, 1);
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");
    Bone* hand = armature->getBone("hand");
    EXPECT_FLOAT_EQ(arm->getWorldInfo()->x, 10.0f);
    EXPECT_FLOAT_EQ(hand->getWorldInfo()->x, 15.0f);

    // Moving the parent node moves the whole chain, though the child tweens stand still.
    body->setPosition(7.0f, 2.0f);
    // Marks the body for recomposition at the next step; arm and hand follow it, to 10 + 7 = 17
    // and 15 + 7 = 22.
    body->setTransformDirty(true);
    step(armature, 1);
    EXPECT_FLOAT_EQ(arm->getWorldInfo()->x, 17.0f);
    EXPECT_FLOAT_EQ(arm->getWorldInfo()->y, 2.0f);
    EXPECT_FLOAT_EQ(hand->getWorldInfo()->x, 22.0f);

    // A quarter turn of the body turns the arm's offset with it.
    body->setRotation(90.0f);
    body->setTransformDirty(true);
    step(armature, 1);
    // Rotation is clockwise and in degrees: the arm's offset (10, 0) turns to (0, -10) and is
    // added to the body's (7, 2), giving (7, -8).
    EXPECT_NEAR(arm->getWorldInfo()->x, 7.0f, 1e-4f);
    EXPECT_NEAR(arm->getWorldInfo()->y, 2.0f - 10.0f, 1e-4f);
    EXPECT_NEAR(arm->getNodeToArmatureTransform().m[12], 7.0f, 1e-4f);
}

TEST_F(ArmatureRuntimeTest, RemovingAChildBoneRecursivelyClearsTheSubtree) {
    Armature* armature = build(chainRig());
    armature->getAnimation()->play("idle");
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");
    Bone* hand = armature->getBone("hand");
    ASSERT_NE(arm->getDisplayRenderNode(), nullptr);
    ASSERT_NE(hand->getDisplayRenderNode(), nullptr);

    // The arm is already the body's child; adding it again must not list it twice.
    body->addChildBone(arm);
    EXPECT_EQ(body->getChildren().size(), 1);

    // Recursion goes down from the arm: the hand is detached and both lose their displays, while
    // the body above keeps its own.
    body->removeChildBone(arm, true);
    EXPECT_EQ(arm->getParentBone(), nullptr);
    EXPECT_EQ(hand->getParentBone(), nullptr);
    EXPECT_TRUE(arm->getChildren().empty());
    EXPECT_EQ(arm->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(hand->getDisplayRenderNode(), nullptr);
    EXPECT_NE(body->getDisplayRenderNode(), nullptr);
}

TEST_F(ArmatureRuntimeTest, ColourCascadesToEveryBoneAndTintsWithTheKeyFrame) {
    Rig rig;
    rig.name = "tint";
    FrameData* red = keyFrame(0, 0.0f);
    red->hasColor = true;
    red->r = 255;
    red->g = 0;
    red->b = 127;
    red->a = 128;
    rig.bones = {boneRecord("plain", "", 0.0f, 0.0f, {spriteDisplay("")}),
                 boneRecord("tinted", "plain", 0.0f, 0.0f, {spriteDisplay("")})};
    rig.movements = {movementRecord("idle", 10, 0, true,
                                    {track("plain", {keyFrame(0, 0.0f)}), track("tinted", {red})})};
    Armature* armature = build(rig);
    armature->getAnimation()->play("idle");
    step(armature, 1);
    // Set after the step and checked without another one, so the colours have to reach the
    // displays at once.
    armature->setColor(engine::Color3B(200, 100, 50));
    armature->setOpacity(200);

    struct Case {
        const char* bone;
        engine::Color3B color;
        uint8_t opacity;
    };
    // Channels are multiplied and divided by 255 in whole numbers: 50 * 127 / 255 = 24 and 200 *
    // 128 / 255 = 100. The plain bone has no key colour and shows the armature's values.
    const Case cases[] = {{"plain", engine::Color3B(200, 100, 50), 200},
                          {"tinted", engine::Color3B(200, 0, 50 * 127 / 255), uint8_t(200 * 128 / 255)}};
    for (const Case& c : cases) {
        engine::Node* display = armature->getBone(c.bone)->getDisplayRenderNode();
        ASSERT_NE(display, nullptr) << c.bone;
        EXPECT_EQ(display->getColor(), c.color) << c.bone;
        EXPECT_EQ(display->getOpacity(), c.opacity) << c.bone;
    }
}

TEST_F(ArmatureRuntimeTest, ArmatureOutlivesTheReplacementOfItsDataRecord) {
    Armature* armature = build(chainRig("reloaded"));
    armature->getAnimation()->play("idle");
    // Loading the same names again replaces (and releases) the manager's records.
    chainRig("reloaded").registerWith(manager());
    // The manager now has another record, so the armature depends on its own reference to the old
    // one. Playing and reading dataVersion below would otherwise touch freed memory.
    ASSERT_NE(armature->getArmatureData(), manager()->getArmatureData("reloaded"));
    armature->getAnimation()->play("idle");
    step(armature, 3);
    EXPECT_FLOAT_EQ(armature->getArmatureData()->dataVersion, 0.3f);
}

TEST_F(ArmatureRuntimeTest, LocalZOrderFromKeyFramesReordersOnlyOnChange) {
    Rig rig;
    rig.name = "layers";
    FrameData* front = keyFrame(0, 0.0f);
    front->zOrder = 5;
    rig.bones = {boneRecord("back", "", 0.0f, 0.0f, {spriteDisplay("")}),
                 boneRecord("front", "", 0.0f, 0.0f, {spriteDisplay("")})};
    rig.movements = {movementRecord("idle", 10, 0, true,
                                    {track("back", {keyFrame(0, 0.0f)}), track("front", {front})})};
    Armature* armature = build(rig);
    armature->getAnimation()->play("idle");
    // play() applies the first key frame at once, so the order is set before any step.
    EXPECT_EQ(armature->getBone("front")->getLocalZOrder(), 5);
    armature->sortAllChildren();
    EXPECT_EQ(armature->getChildren().back(), armature->getBone("front"));
}

// A bone's order is its own plus its key frame's; a damaged file may give
// each any int, and the sum stops at int's range instead of overflowing.
TEST_F(ArmatureRuntimeTest, LocalZOrderOfBoneAndKeyFrameStopsAtIntRange) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int bone;
        int frame;
        int expected;
    };
    // kMax + 1 and kMin - 1 stop at the ends of the range. kMax + kMin lies inside it and gives
    // 2147483647 - 2147483648 = -1, so the limit applies to the sum and not to large parts as
    // such.
    const Case cases[] = {{2, 3, 5}, {kMax, 1, kMax}, {kMax, kMax, kMax}, {kMin, -1, kMin}, {kMax, kMin, -1}};
    int n = 0;
    for (const Case& c : cases) {
        Rig rig;
        rig.name = "deep" + std::to_string(n++);
        BoneData* bone = boneRecord("bone", "", 0.0f, 0.0f, {spriteDisplay("")});
        bone->zOrder = c.bone;
        FrameData* frame = keyFrame(0, 0.0f);
        frame->zOrder = c.frame;
        rig.bones = {bone};
        rig.movements = {movementRecord("idle", 10, 0, true, {track("bone", {frame})})};
        Armature* armature = build(rig);
        armature->getAnimation()->play("idle");
        EXPECT_EQ(armature->getBone("bone")->getLocalZOrder(), c.expected) << c.bone << " + " << c.frame;
    }
}

} // namespace
} // namespace armaturetest
} // namespace editor
