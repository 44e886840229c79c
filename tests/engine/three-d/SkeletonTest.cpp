// Skeletons from bone records and the weighted blending of animation values
// into bone matrices; no GL.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/three-d/Skeleton3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

// Makes bone trees from nested records and compares their order, lookups and matrices with values
// worked out by hand. Animation values go in through setAnimationValue, wait in the bone as blend
// states told apart by tag, and are merged into the local matrix when the world matrix is next
// asked for, which also empties them. World matrices then build on the parent's, so a change to
// one bone moves the bones below it. Apart from the blending cases the transforms are pure
// translations, whose world values are plain sums.
Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// Children are built first, as arguments, so one nested call makes a whole tree. The pointers are
// handed on to a parent's list or to NodeDatas.
NodeData* record(const std::string& id, const Mat4& transform, std::vector<NodeData*> children = {}) {
    auto* node = new NodeData();
    node->id = id;
    node->transform = transform;
    node->children = std::move(children);
    return node;
}

// Compares the 16 elements one by one with a small tolerance for float products, so a failure
// names the element that is off.
void expectMatNear(const Mat4& got, const Mat4& expected, const std::string& what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(got.m[i], expected.m[i], 1e-5f) << what << " element " << i;
    }
}

class SkeletonTest : public ::testing::Test {
protected:
    // Empties the pool after each test so that its skeletons and bones do not pile up. This body
    // runs before the records member is destroyed.
    ~SkeletonTest() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A(B(C), D), with A at (1, 0, 0), B at (0, 2, 0), C at (0, 0, 3), D at (4, 0, 0).
    Skeleton3D* tree() {
        // Each call appends another root to the shared records, so a test should call this once; a
        // second call would give a skeleton with two roots named A.
        records.skeleton.push_back(record("A", translation(1, 0, 0),
                                          {record("B", translation(0, 2, 0), {record("C", translation(0, 0, 3))}),
                                           record("D", translation(4, 0, 0))}));
        return Skeleton3D::create(records.skeleton);
    }

    NodeDatas records;
};

// A bone is listed after its children, so index 0 is C, the deepest bone of the first branch, and
// the root A comes last.
TEST_F(SkeletonTest, BonesComeInPostOrderUnderTheirRecordedRoots) {
    Skeleton3D* skeleton = tree();
    ASSERT_NE(skeleton, nullptr);
    std::vector<std::string> names;
    for (Bone3D* bone : skeleton->getBones()) {
        names.push_back(bone->getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C", "B", "D", "A"}));
    ASSERT_EQ(skeleton->getRootCount(), 1);
    EXPECT_EQ(skeleton->getRootBone(0)->getName(), "A");
    EXPECT_EQ(skeleton->getBoneByName("C"), skeleton->getBoneByIndex(0));
    EXPECT_EQ(skeleton->getBoneByName("C")->getParentBone(), skeleton->getBoneByName("B"));
    EXPECT_EQ(skeleton->getBoneByName("missing"), nullptr);
}

// The bones are listed as Y (the child), X, Y (the root). Both candidates carry the same name, so
// the parent tells which one was found.
TEST_F(SkeletonTest, TheFirstBoneInPostOrderAnswersADuplicateName) {
    // X(Y) and a second root named Y: the child Y comes first.
    records.skeleton.push_back(record("X", Mat4::IDENTITY, {record("Y", translation(1, 0, 0))}));
    records.skeleton.push_back(record("Y", translation(2, 0, 0)));
    Skeleton3D* skeleton = Skeleton3D::create(records.skeleton);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getBoneByName("Y")->getParentBone(), skeleton->getBoneByName("X"));
}

// With translations alone a bone's world position is the sum along its path: C is (1, 0, 0) + (0,
// 2, 0) + (0, 0, 3) = (1, 2, 3), while D skips B and C.
TEST_F(SkeletonTest, RestPosesComposeIntoWorldMatricesFromTheRootDown) {
    Skeleton3D* skeleton = tree();
    skeleton->updateBoneWorldMatrix();
    struct Case {
        const char* bone;
        Mat4 local;
        Mat4 world;
    };
    const std::vector<Case> cases = {
        {"A", translation(1, 0, 0), translation(1, 0, 0)},
        {"B", translation(0, 2, 0), translation(1, 2, 0)},
        {"C", translation(0, 0, 3), translation(1, 2, 3)},
        {"D", translation(4, 0, 0), translation(5, 0, 0)},
    };
    for (const Case& c : cases) {
        Bone3D* bone = skeleton->getBoneByName(c.bone);
        expectMatNear(bone->getLocalMat(), c.local, std::string(c.bone) + " local");
        expectMatNear(bone->getWorldMat(), c.world, std::string(c.bone) + " world");
    }
}

TEST_F(SkeletonTest, BlendStatesMakeTheLocalMatrix) {
    // A quaternion stores half the angle, so a turn of 90 degrees takes the sine and cosine of 45:
    // about (0, 0, 0.7071, 0.7071).
    const float quarterTurnZ[4] = {0.0f, 0.0f, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)};
    const float identity[4] = {0, 0, 0, 1};
    // The same rotation as identity with the opposite sign, which matters once quaternions are
    // summed.
    const float minusIdentity[4] = {0, 0, 0, -1};
    // One call of setAnimationValue; writes with different tags count as separate states to blend.
    struct Write {
        float translation[3];
        const float* rotation;
        float weight;
        int tag;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        Vec3 translation;
        Vec3 scale;
        float rotationZ; // the rotation about z in radians
    };
    // Weights are divided by their total. In the flip case 1, 3 and 4 become 0.125, 0.375 and 0.5:
    // w runs 0.125, then 0.125 - 0.375 = -0.25, which opposes the first rotation, then -0.25 -
    // 0.3536 = -0.6036, with z at -0.3536. The signs cancel in the quotient.
    const std::vector<Case> cases = {
        {"one state is taken whole, unweighted", {{{2, 3, 4}, quarterTurnZ, 0.25f, 1}}, Vec3(2, 3, 4), Vec3(1, 1, 1),
         1.5707963f},
        {"two equal weights average", {{{0, 0, 0}, identity, 1.0f, 1}, {{2, 0, 0}, identity, 1.0f, 2}},
         Vec3(1, 0, 0), Vec3(1, 1, 1), 0.0f},
        {"weights share by their total", {{{0, 0, 0}, identity, 3.0f, 1}, {{4, 0, 0}, identity, 1.0f, 2}},
         Vec3(1, 0, 0), Vec3(1, 1, 1), 0.0f},
        {"rotations blend and are normalised", {{{0, 0, 0}, quarterTurnZ, 1.0f, 1}, {{0, 0, 0}, identity, 1.0f, 2}},
         Vec3(0, 0, 0), Vec3(1, 1, 1), 0.7853982f},
        // After the first two the sum points away from the first rotation, so
        // the third is added with its sign flipped: 2 atan(0.3536 / 0.6036).
        {"a state is flipped when the sum opposes the first rotation",
         {{{0, 0, 0}, identity, 1.0f, 1}, {{0, 0, 0}, minusIdentity, 3.0f, 2}, {{0, 0, 0}, quarterTurnZ, 4.0f, 3}},
         Vec3(0, 0, 0), Vec3(1, 1, 1), 2.0f * std::atan(0.35355339f / 0.60355339f)},
        {"a second write of a tag replaces its first", {{{9, 9, 9}, identity, 1.0f, 1}, {{1, 2, 3}, identity, 1.0f, 1}},
         Vec3(1, 2, 3), Vec3(1, 1, 1), 0.0f},
    };
    for (const Case& c : cases) {
        Bone3D* bone = Bone3D::create("bone");
        for (const Write& w : c.writes) {
            // The small number is cast to a pointer merely to serve as a tag; this test never
            // points it at an object. A null scale leaves the scale at 1.
            bone->setAnimationValue(w.translation, w.rotation, nullptr, reinterpret_cast<const void*>(
                                                                           static_cast<intptr_t>(w.tag)),
                                    w.weight);
        }
        // The bone has no parent, so its world matrix equals its blended local one. This call does
        // the blending and must come before the check that the states are gone.
        const Mat4& world = bone->getWorldMat();
        Vec3 scale;
        Quaternion rotation;
        Vec3 translationOut;
        world.decompose(&scale, &rotation, &translationOut);
        EXPECT_NEAR(translationOut.x, c.translation.x, 1e-5f) << c.name;
        EXPECT_NEAR(translationOut.y, c.translation.y, 1e-5f) << c.name;
        EXPECT_NEAR(translationOut.z, c.translation.z, 1e-5f) << c.name;
        EXPECT_NEAR(scale.x, c.scale.x, 1e-5f) << c.name;
        // For a turn about z with scale 1, elements 0 and 1 are the cosine and sine of the angle,
        // so atan2 gives it back.
        EXPECT_NEAR(std::atan2(world.m[1], world.m[0]), c.rotationZ, 1e-4f) << c.name;
        EXPECT_TRUE(bone->getBlendStates().empty()) << c.name << ": states are consumed";
    }
}

// The weights 1 and -1 cancel, so there is no total to share by. The expected result is a matrix
// of zeros with 1 in the last element, which sends every point to the origin and holds no
// infinities or NaNs.
TEST_F(SkeletonTest, WeightsSummingToZeroCollapseTheBoneToTheOrigin) {
    Bone3D* bone = Bone3D::create("bone");
    const float t[3] = {5, 5, 5};
    bone->setAnimationValue(t, nullptr, nullptr, reinterpret_cast<const void*>(1), 1.0f);
    bone->setAnimationValue(t, nullptr, nullptr, reinterpret_cast<const void*>(2), -1.0f);
    const Mat4& world = bone->getWorldMat();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(world.m[i], i == 15 ? 1.0f : 0.0f) << "element " << i;
    }
}

// The value (7, 0, 0) replaces B's resting (0, 2, 0), so with A at 1 the world position is 8 along
// x.
TEST_F(SkeletonTest, ABoneWithoutNewValuesKeepsItsLastAnimatedMatrix) {
    Skeleton3D* skeleton = tree();
    Bone3D* b = skeleton->getBoneByName("B");
    const float t[3] = {7, 0, 0};
    b->setAnimationValue(t, nullptr, nullptr, this, 1.0f);
    skeleton->updateBoneWorldMatrix();
    expectMatNear(b->getWorldMat(), translation(8, 0, 0), "animated");
    // The first update used up the state, so this one has nothing to blend; B must stay at (8, 0,
    // 0) and not return to its rest place (1, 2, 0).
    skeleton->updateBoneWorldMatrix();
    expectMatNear(b->getWorldMat(), translation(8, 0, 0), "next frame");
    expectMatNear(skeleton->getBoneByName("C")->getWorldMat(), translation(8, 0, 3), "child follows");
}

// Adding a child that is already there changes nothing.
TEST_F(SkeletonTest, AddingAChildTwiceKeepsOneEntry) {
    Bone3D* parent = Bone3D::create("p");
    Bone3D* child = Bone3D::create("c");
    parent->addChildBone(child);
    parent->addChildBone(child);
    EXPECT_EQ(parent->getChildBones().size(), 1);
}

} // namespace
} // namespace engine
