/*
 * Checks the armature records, the conversions between poses and matrices, and the collider
 * detector, each in a suite of its own. A record test fills a few records by hand, runs an
 * operation on them and reads the fields back, often presetting the target with odd values so that
 * an unwanted write would show. Records that count references are held by Owned, or released by
 * hand where the test follows the counts itself. The detector tests feed contours in, move them
 * with matrices and empty the autorelease pool before they end.
 */
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/ColliderDetector.h"
#include "engine/editor/armature/TransformUtils.h"
#include "engine/foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace editor {
namespace {

constexpr float kRecordTolerance = 1e-4f;

// Holds one reference and gives it back at the end of the test.
template <class T> struct Owned {
    T* object = new T();
    ~Owned() { object->release(); }
    T* operator->() const { return object; }
    T* get() const { return object; }
};

struct SkewCase {
    float difference;
    float expected;
};

TEST(ArmatureDatasTest, SubtractWithLimitStepsSkewsOnceTowardsHalfATurn) {
    // One step is a whole turn: 4 lies above pi and becomes 4 - 6.2831855 = -2.2831855, while 3 is
    // left alone. 10 becomes 3.7168145, still above pi, as the step is taken once and not
    // repeated.
    const SkewCase cases[] = {{4.0f, -2.2831855f}, {-4.0f, 2.2831855f}, {3.0f, 3.0f}, {10.0f, 3.7168145f}};
    for (const SkewCase& c : cases) {
        BaseData from, to, result;
        to.skewX = c.difference;
        to.skewY = c.difference;
        result.subtract(&from, &to, true);
        EXPECT_NEAR(result.skewX, c.expected, kRecordTolerance) << c.difference;
        EXPECT_NEAR(result.skewY, c.expected, kRecordTolerance) << c.difference;

        BaseData unlimited;
        unlimited.subtract(&from, &to, false);
        EXPECT_FLOAT_EQ(unlimited.skewX, c.difference);
    }
}

TEST(ArmatureDatasTest, SubtractGivesFieldDifferencesAndKeepsZOrderAndTweenRotate) {
    BaseData from, to, result;
    from.x = 1; from.y = 2; from.scaleX = 1; from.scaleY = 2;
    to.x = 4; to.y = -3; to.scaleX = 3; to.scaleY = 1;
    result.zOrder = 7;
    result.tweenRotate = 0.5f;
    result.subtract(&from, &to, false);
    EXPECT_FLOAT_EQ(result.x, 3);
    EXPECT_FLOAT_EQ(result.y, -5);
    EXPECT_FLOAT_EQ(result.scaleX, 2);
    EXPECT_FLOAT_EQ(result.scaleY, -1);
    EXPECT_EQ(result.zOrder, 7);
    EXPECT_FLOAT_EQ(result.tweenRotate, 0.5f);
}

TEST(ArmatureDatasTest, SubtractCarriesColourOnlyWhenOneRecordHasIt) {
    struct Case {
        bool resultHas, fromHas, toHas;
    };
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (const Case& c : cases) {
        BaseData from, to, result;
        result.hasColor = c.resultHas;
        from.hasColor = c.fromHas;
        to.hasColor = c.toHas;
        // The colours differ in every case, so the zeros expected when no flag is set must come
        // from the flags and not from equal channels.
        from.setColor(engine::Color4B(200, 100, 50, 255));
        to.setColor(engine::Color4B(100, 150, 50, 55));
        result.subtract(&from, &to, false);
        const bool any = c.resultHas || c.fromHas || c.toHas;
        EXPECT_EQ(result.hasColor, any);
        // Channel differences are signed: 100 - 200 = -100 and, for alpha, 55 - 255 = -200. The
        // record's channels are therefore wider than a byte.
        EXPECT_EQ(result.r, any ? -100 : 0);
        EXPECT_EQ(result.g, any ? 50 : 0);
        EXPECT_EQ(result.b, 0);
        EXPECT_EQ(result.a, any ? -200 : 0);
    }
}

TEST(ArmatureDatasTest, SubtractAddsWholeTurnsOfTheTargetsTweenRotate) {
    BaseData from, to, result;
    // One whole turn is added to skewX and taken from skewY. This happens after the limiting,
    // which would otherwise fold 6.28 back to 0.
    to.tweenRotate = 1.0f;
    result.subtract(&from, &to, true);
    EXPECT_NEAR(result.skewX, 6.2831855f, kRecordTolerance);
    EXPECT_NEAR(result.skewY, -6.2831855f, kRecordTolerance);
}

TEST(ArmatureDatasTest, ColourSetterLeavesTheFlagAndGetterNarrows) {
    BaseData data;
    // Storing a colour does not switch it on: a caller that wants it used has to set hasColor as
    // well.
    data.setColor(engine::Color4B(1, 2, 3, 4));
    EXPECT_FALSE(data.hasColor);
    EXPECT_EQ(data.r, 1);
    EXPECT_EQ(data.a, 4);
    data.r = 300;
    const engine::Color4B color = data.getColor();
    EXPECT_EQ(color.r, uint8_t(300));
    EXPECT_EQ(color.g, 2);
}

TEST(ArmatureDatasTest, FrameCopyTakesTimingAndEasingButKeepsIndexAndNames) {
    Owned<FrameData> source;
    source->x = 5;
    source->duration = 4;
    source->displayIndex = 2;
    source->tweenEasing = 3;
    source->isTween = false;
    source->blendFunc = {0x302u, 1u};
    source->easingParamCount = 2;
    source->easingParams = new float[2]{0.25f, 0.75f};
    source->frameIndex = 9;
    source->eventName = "step";

    Owned<FrameData> target;
    target->frameIndex = 3;
    target->eventName = "own";
    target->soundName = "ding";
    target->copy(source.get());
    EXPECT_FLOAT_EQ(target->x, 5);
    EXPECT_EQ(target->duration, 4);
    EXPECT_EQ(target->displayIndex, 2);
    EXPECT_EQ(target->tweenEasing, 3);
    EXPECT_FALSE(target->isTween);
    EXPECT_EQ(target->blendFunc, (engine::BlendFunc{0x302u, 1u}));
    ASSERT_EQ(target->easingParamCount, 2);
    // The parameters are copied into an array of the target's own. A shared pointer would leave
    // both records answerable for one array.
    ASSERT_NE(target->easingParams, source->easingParams);
    EXPECT_FLOAT_EQ(target->easingParams[1], 0.75f);
    EXPECT_EQ(target->frameIndex, 3);
    EXPECT_EQ(target->eventName, "own");
    EXPECT_EQ(target->soundName, "ding");

    // A source without parameters frees the target's.
    Owned<FrameData> plain;
    target->copy(plain.get());
    EXPECT_EQ(target->easingParamCount, 0);
    EXPECT_EQ(target->easingParams, nullptr);
}

TEST(ArmatureDatasTest, FrameCopyFromAPlainRecordTakesOnlyThePose) {
    BaseData pose;
    pose.skewX = 1.5f;
    Owned<FrameData> target;
    target->duration = 6;
    target->copy(&pose);
    EXPECT_FLOAT_EQ(target->skewX, 1.5f);
    EXPECT_EQ(target->duration, 6);
}

TEST(ArmatureDatasTest, SpriteDisplayCopyTakesTheSkinOnlyFromASprite) {
    Owned<SpriteDisplayData> sprite;
    sprite->displayName = "arm.png";
    sprite->skinData.x = 12;
    Owned<SpriteDisplayData> target;
    target->skinData.y = 4;
    target->copy(sprite.get());
    EXPECT_EQ(target->displayName, "arm.png");
    EXPECT_FLOAT_EQ(target->skinData.x, 12);
    EXPECT_FLOAT_EQ(target->skinData.y, 0);

    Owned<ArmatureDisplayData> armature;
    armature->displayName = "Hat";
    // Set again for the opposite case: an armature source leaves the skin pose alone, so 12 and 4
    // both survive, while the name and the type are taken over.
    target->skinData.y = 4;
    target->copy(armature.get());
    EXPECT_EQ(target->displayName, "Hat");
    EXPECT_EQ(target->displayType, CS_DISPLAY_ARMATURE);
    EXPECT_FLOAT_EQ(target->skinData.x, 12);
    EXPECT_FLOAT_EQ(target->skinData.y, 4);
}

TEST(ArmatureDatasTest, DisplayKindsStartWithTheirTypes) {
    Owned<DisplayData> plain;
    Owned<SpriteDisplayData> sprite;
    Owned<ArmatureDisplayData> armature;
    Owned<ParticleDisplayData> particle;
    EXPECT_EQ(plain->displayType, CS_DISPLAY_MAX);
    EXPECT_EQ(sprite->displayType, CS_DISPLAY_SPRITE);
    EXPECT_EQ(armature->displayType, CS_DISPLAY_ARMATURE);
    EXPECT_EQ(particle->displayType, CS_DISPLAY_PARTICLE);
}

TEST(ArmatureDatasTest, ASecondBoneOfOneNameReplacesAndReleasesTheFirst) {
    Owned<ArmatureData> armature;
    auto* first = new BoneData();
    first->name = "arm";
    first->retain(); // watched
    armature->addBoneData(first);
    first->release();
    // Created 1, watched 2, added 3, released 2: what is left is the test's reference and the
    // armature's.
    EXPECT_EQ(first->getReferenceCount(), 2u);

    auto* second = new BoneData();
    second->name = "arm";
    armature->addBoneData(second);
    second->release();
    // Replacing gives the armature's reference back, 2 - 1 = 1. The watching reference keeps the
    // record alive for this reading.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(armature->getBoneData("arm"), second);
    EXPECT_EQ(armature->getBoneData("leg"), nullptr);
    first->release();
}

TEST(ArmatureDatasTest, AMovementAddedTwiceIsKeptLatestAndListedTwice) {
    Owned<AnimationData> animation;
    auto* first = new MovementData();
    first->name = "walk";
    animation->addMovement(first);
    first->release();
    auto* second = new MovementData();
    second->name = "walk";
    animation->addMovement(second);
    second->release();
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(animation->getMovementCount(), 1);
    // Records are looked up by name and replaced, but the name list grows with each addMovement
    // call. Its length is therefore not the number of movements once a name repeats.
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "walk"}));
    EXPECT_EQ(animation->getMovement("run"), nullptr);
}

TEST(ArmatureDatasTest, RecordDefaults) {
    Owned<FrameData> frame;
    // keyFrame in the support header leaves duration and isTween unset, so its key frames rely on
    // these two defaults.
    EXPECT_EQ(frame->duration, 1);
    EXPECT_TRUE(frame->isTween);
    EXPECT_EQ(frame->blendFunc, (engine::BlendFunc{1u, 0x303u}));
    Owned<MovementData> movement;
    EXPECT_TRUE(movement->loop);
    EXPECT_FLOAT_EQ(movement->scale, 1.0f);
    Owned<TextureData> texture;
    EXPECT_FLOAT_EQ(texture->pivotX, 0.5f);
    Owned<ArmatureData> armature;
    // Below 0.3, from which the armature tests find the rest pose added to the key frames; Rig
    // therefore sets a version of its own.
    EXPECT_FLOAT_EQ(armature->dataVersion, 0.1f);
}

// Compares the six pose fields and nothing else. Skews are compared as plain numbers, so the same
// angle a whole turn away counts as different.
void expectPose(const BaseData& actual, const BaseData& expected) {
    EXPECT_NEAR(actual.x, expected.x, kRecordTolerance);
    EXPECT_NEAR(actual.y, expected.y, kRecordTolerance);
    EXPECT_NEAR(actual.skewX, expected.skewX, kRecordTolerance);
    EXPECT_NEAR(actual.skewY, expected.skewY, kRecordTolerance);
    EXPECT_NEAR(actual.scaleX, expected.scaleX, kRecordTolerance);
    EXPECT_NEAR(actual.scaleY, expected.scaleY, kRecordTolerance);
}

BaseData pose(float x, float y, float skewX, float skewY, float scaleX, float scaleY) {
    BaseData data;
    data.x = x;
    data.y = y;
    data.skewX = skewX;
    data.skewY = skewY;
    data.scaleX = scaleX;
    data.scaleY = scaleY;
    return data;
}

TEST(TransformUtilsTest, MatrixRoundTripsRestoreThePose) {
    // Scales are positive and skews stay inside a quarter turn either way: a matrix cannot tell a
    // negative scale from a half turn, so such poses might not come back as they went in.
    const BaseData poses[] = {pose(0, 0, 0, 0, 1, 1), pose(10, -4, 0.3f, -0.3f, 2, 0.5f),
                              pose(-3, 7, 1.2f, 0.4f, 0.75f, 1.5f), pose(1, 1, -1.4f, 1.3f, 3, 3)};
    for (const BaseData& p : poses) {
        engine::AffineTransform affine;
        TransformUtils::nodeToMatrix(p, affine);
        BaseData back;
        TransformUtils::matrixToNode(affine, back);
        expectPose(back, p);

        engine::Mat4 matrix;
        TransformUtils::nodeToMatrix(p, matrix);
        // Mat4 stores its columns one after another, so the affine a, d and ty are found at 0, 5
        // and 13; 10 is the z scale, which a flat pose leaves at 1.
        EXPECT_FLOAT_EQ(matrix.m[0], affine.a);
        EXPECT_FLOAT_EQ(matrix.m[5], affine.d);
        EXPECT_FLOAT_EQ(matrix.m[13], affine.ty);
        EXPECT_FLOAT_EQ(matrix.m[10], 1.0f);
        BaseData fromMat;
        TransformUtils::matrixToNode(matrix, fromMat);
        expectPose(fromMat, p);
    }
}

TEST(TransformUtilsTest, OppositeSkewsGiveRotationAndScaleOnly) {
    const BaseData p = pose(0, 0, 0.5f, -0.5f, 2, 3);
    engine::AffineTransform m;
    TransformUtils::nodeToMatrix(p, m);
    // With equal and opposite skews a * c = 6 sin cos and b * d = -6 sin cos, so their sum is 0.
    // Here a is about 1.755 and b about -0.959.
    EXPECT_NEAR(m.a, 2 * std::cos(0.5f), kRecordTolerance);
    EXPECT_NEAR(m.b, -2 * std::sin(0.5f), kRecordTolerance);
    EXPECT_NEAR(m.c, 3 * std::sin(0.5f), kRecordTolerance);
    EXPECT_NEAR(m.d, 3 * std::cos(0.5f), kRecordTolerance);
    // No shear: the two axes stay perpendicular.
    EXPECT_NEAR(m.a * m.c + m.b * m.d, 0.0f, kRecordTolerance);
}

TEST(TransformUtilsTest, APoseEqualToItsParentBecomesTheIdentity) {
    BaseData node = pose(12, -5, 0.7f, 0.2f, 1.5f, 0.8f);
    node.zOrder = 4;
    const BaseData parent = node;
    TransformUtils::transformFromParent(node, parent);
    expectPose(node, pose(0, 0, 0, 0, 1, 1));
    EXPECT_EQ(node.zOrder, 4);
}

TEST(TransformUtilsTest, AChildPoseIsRewrittenRelativeToItsParent) {
    // Parent turned a quarter and moved: the child at (10, 20) in the parent's
    // space sits 10 along the parent's y axis (which points to -x).
    BaseData node = pose(10, 20, 0, 0, 1, 1);
    // This quarter turn maps the parent's x axis to (0, -1), by the signs of the rotation test
    // above. The child's offset is (0, 20 - 10) = (0, 10), which is -10 along that axis and 0
    // along the other.
    const BaseData parent = pose(10, 10, 1.5707964f, -1.5707964f, 1, 1);
    TransformUtils::transformFromParent(node, parent);
    EXPECT_NEAR(node.x, -10, 1e-3f);
    EXPECT_NEAR(node.y, 0, 1e-3f);
}

TEST(TransformUtilsTest, ConcatThenSubRestoresTheTarget) {
    BaseData target = pose(1, 2, 0.1f, 0.2f, 1, 2);
    const BaseData before = target;
    const BaseData source = pose(-4, 3, 0.5f, -0.25f, 0.5f, 1);
    TransformUtils::nodeConcat(target, source);
    // nodeConcat adds field by field, scales included: 1 + -4 = -3 and 2 + 1 = 3. It is no matrix
    // product, which is why nodeSub can undo it by plain subtraction.
    EXPECT_FLOAT_EQ(target.x, -3);
    EXPECT_FLOAT_EQ(target.scaleY, 3);
    TransformUtils::nodeSub(target, source);
    expectPose(target, before);
}

// The caller receives the creation reference and has to release it once an owner has taken the
// contour.
ContourData* contourOf(std::initializer_list<engine::Vec2> points) {
    auto* contour = new ContourData();
    for (const engine::Vec2& p : points) {
        contour->addVertex(p);
    }
    return contour;
}

TEST(ColliderDetectorTest, AContourOfNPointsGivesNZeroPointsUntilTheFirstUpdate) {
    ColliderDetector* detector = ColliderDetector::create(nullptr);
    ASSERT_NE(detector, nullptr);
    detector->retain();
    ContourData* triangle = contourOf({{0, 0}, {2, 0}, {2, 2}});
    // A contour without points still gets a body, so bodies and contours keep the same indices.
    ContourData* empty = contourOf({});
    engine::Vector<ContourData*> contours;
    contours.pushBack(triangle);
    contours.pushBack(empty);
    triangle->release();
    empty->release();
    detector->addContourDataList(contours);

    const auto& bodies = detector->getColliderBodyList();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies.at(0)->getContourData(), triangle);
    // Adding a contour sizes the calculated list to match it; the points themselves are filled in
    // by updateTransform.
    ASSERT_EQ(bodies.at(0)->getCalculatedVertexList().size(), 3u);
    EXPECT_EQ(bodies.at(1)->getCalculatedVertexList().size(), 0u);
    for (const engine::Vec2& p : bodies.at(0)->getCalculatedVertexList()) {
        EXPECT_EQ(p, engine::Vec2(0, 0));
    }
    detector->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ColliderDetectorTest, AnInactiveDetectorKeepsItsPointsAndAnActiveOneFollowsTheTransform) {
    ColliderDetector* detector = ColliderDetector::create(nullptr);
    detector->retain();
    ContourData* contour = contourOf({{1, 0}, {0, 1}});
    detector->addContourData(contour);
    contour->release();
    ColliderBody* body = detector->getColliderBodyList().at(0);

    engine::Mat4 moved;
    moved.m[12] = 5;
    moved.m[13] = -2;
    // A new detector is inactive, so this update changes nothing.
    detector->updateTransform(moved);
    EXPECT_EQ(body->getCalculatedVertexList()[0], engine::Vec2(0, 0));

    detector->setActive(true);
    detector->updateTransform(moved);
    // m[12] and m[13] hold the translation: (1, 0) + (5, -2) = (6, -2) and (0, 1) + (5, -2) = (5,
    // -1).
    EXPECT_EQ(body->getCalculatedVertexList()[0], engine::Vec2(6, -2));
    EXPECT_EQ(body->getCalculatedVertexList()[1], engine::Vec2(5, -1));

    detector->setActive(false);
    engine::Mat4 elsewhere;
    elsewhere.m[12] = 100;
    detector->updateTransform(elsewhere);
    EXPECT_EQ(body->getCalculatedVertexList()[0], engine::Vec2(6, -2));

    detector->setActive(true);
    detector->updateTransform(elsewhere);
    // Each update starts from the contour's own points, not from the last result: 1 + 100 = 101,
    // where adding up would give 106.
    EXPECT_EQ(body->getCalculatedVertexList()[0], engine::Vec2(101, 0));

    // init empties the list and releases the bodies.
    detector->init();
    EXPECT_TRUE(detector->getColliderBodyList().empty());
    detector->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace editor
