/*
 * Pins down how a node turns position, rotation, scale, skew and anchor point into matrices, and
 * how those combine through its ancestors. Most tests set a few properties, read a matrix or
 * convert a point, and compare with values worked out by hand or with a second node built another
 * way. Others visit a node and read the flags passed to draw, to see when a setter marks the
 * transform. In the matrices, elements 12, 13 and 14 hold the translation and 0, 5 and 10 the
 * diagonal. Exact comparison is used where the arithmetic gives exact floats, and a tolerance
 * elsewhere.
 */
#include "NodeTestSupport.h"

#include "engine/scene/Camera.h"

#include <cmath>
#include <functional>

namespace engine {
namespace testing_nodes {
namespace {

class NodeTransformTest : public NodeFixture {
protected:
    static void expectMatNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
        // Compares element by element, so a failure names the index that differs.
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
        }
    }
};

TEST_F(NodeTransformTest, DefaultsAfterConstruction) {
    Node* node = Node::create();
    EXPECT_EQ(node->getScale(), 1.0f);
    EXPECT_EQ(node->getScaleZ(), 1.0f);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    EXPECT_EQ(node->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(node->getContentSize(), Size::ZERO);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getTag(), -1);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    EXPECT_EQ(node->getCameraMask(), 1);
    // With every part at its default the product is exactly the identity, so no tolerance is
    // needed.
    EXPECT_EQ(node->getNodeToParentTransform(), Mat4::IDENTITY);
}

TEST_F(NodeTransformTest, TranslationFollowsAnchorPointTable) {
    struct Case {
        Vec2 anchor;
        bool ignoreAnchor;
        float tx, ty;
    };
    // The anchor's share of the size is taken off the position: for (0.5, 0.5), 100 - 0.5 * 40 =
    // 80 and 50 - 0.5 * 20 = 40. For (1, 1) it is 60 and 30. When the anchor is ignored, the
    // translation stays at (100, 50) whatever the anchor.
    const Case cases[] = {
        {Vec2(0.5f, 0.5f), false, 80, 40}, {Vec2(0.5f, 0.5f), true, 100, 50}, {Vec2(0, 0), false, 100, 50},
        {Vec2(1, 1), false, 60, 30},       {Vec2(1, 0), true, 100, 50},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setPosition(Vec2(100, 50));
        node->setContentSize(Size(40, 20));
        node->setAnchorPoint(c.anchor);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        EXPECT_EQ(node->isIgnoreAnchorPointForPosition(), c.ignoreAnchor);
        const Mat4& m = node->getNodeToParentTransform();
        EXPECT_EQ(m.m[12], c.tx) << c.anchor.x << "," << c.anchor.y << " ignore " << c.ignoreAnchor;
        EXPECT_EQ(m.m[13], c.ty) << c.anchor.x << "," << c.anchor.y << " ignore " << c.ignoreAnchor;
    }
}

TEST_F(NodeTransformTest, AnchorPointInPointsTracksSizeAndAnchor) {
    Node* node = Node::create();
    // The size is set after the anchor here and the anchor after the size below, so either setter
    // must refresh the product. First 0.25 * 40 = 10 and 0.5 * 20 = 10, then the full size.
    node->setAnchorPoint(Vec2(0.25f, 0.5f));
    node->setContentSize(Size(40, 20));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(10, 10));
    node->setAnchorPoint(Vec2(1, 1));
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(40, 20));
}

TEST_F(NodeTransformTest, SkewTable) {
    struct Case {
        float skewX, skewY;
        float m1, m4;
    };
    // The tangent of 45 degrees is 1. Skew X puts it in element 4, where y feeds into x, and skew
    // Y in element 1, where x feeds into y. The diagonal stays 1.
    const Case cases[] = {
        {45, 0, 0, 1},
        {0, 45, 1, 0},
        {45, 45, 1, 1},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);
        const Mat4& m = node->getNodeToParentTransform();
        EXPECT_FLOAT_EQ(m.m[1], c.m1);
        EXPECT_FLOAT_EQ(m.m[4], c.m4);
        EXPECT_EQ(m.m[0], 1.0f);
        EXPECT_EQ(m.m[5], 1.0f);
    }
}

TEST_F(NodeTransformTest, ScaleTable) {
    Node* node = Node::create();
    // The two-argument form leaves the Z scale at 1, while the one-argument form below sets all
    // three axes.
    node->setScale(2, 3);
    Mat4 m = node->getNodeToParentTransform();
    EXPECT_EQ(m.m[0], 2.0f);
    EXPECT_EQ(m.m[5], 3.0f);
    EXPECT_EQ(m.m[10], 1.0f);
    EXPECT_EQ(node->getScaleZ(), 1.0f);

    node->setScale(4);
    m = node->getNodeToParentTransform();
    EXPECT_EQ(m.m[0], 4.0f);
    EXPECT_EQ(m.m[5], 4.0f);
    EXPECT_EQ(m.m[10], 4.0f);

    node->setScaleX(0.5f);
    node->setScaleY(-1);
    node->setScaleZ(2);
    m = node->getNodeToParentTransform();
    EXPECT_EQ(m.m[0], 0.5f);
    EXPECT_EQ(m.m[5], -1.0f);
    EXPECT_EQ(m.m[10], 2.0f);
}

// A node's own matrix is its position, then its rotation, scale and skew,
// then the shift by its anchor point: the same as a chain of nodes that each
// do one of those parts.
TEST_F(NodeTransformTest, LocalMatrixIsTheChainOfItsParts) {
    struct Case {
        const char* name;
        Vec3 position;
        float rotationX, rotationY;
        Vec3 scale;
        float skewX, skewY;
        Vec2 anchor;
        bool ignoreAnchor;
    };
    const Case cases[] = {
        {"position only", {10, -4, 0}, 0, 0, {1, 1, 1}, 0, 0, {0, 0}, false},
        {"anchor", {10, 20, 0}, 0, 0, {1, 1, 1}, 0, 0, {0.5f, 0.25f}, false},
        {"scale and anchor", {3, 4, 0}, 0, 0, {2, -3, 1}, 0, 0, {0.5f, 0.5f}, false},
        {"skew, scale and anchor", {3, 4, 0}, 0, 0, {2, 0.5f, 1}, 20, -10, {0.5f, 1}, false},
        {"rotation, depth and every other part", {-7, 9, 5}, 30, 30, {1.5f, 2, 4}, 15, 5, {0.25f, 0.75f}, false},
        {"rotation skew", {1, 2, 0}, 30, -45, {2, 2, 1}, 0, 0, {0.5f, 0.5f}, false},
        {"anchor ignored for the position", {8, 6, 0}, 45, 45, {2, 3, 1}, 0, 10, {0.5f, 0.5f}, true},
    };
    const Size size(40, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        node->setContentSize(size);
        node->setAnchorPoint(c.anchor);
        node->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        node->setPosition3D(c.position);
        node->setRotationSkewX(c.rotationX);
        node->setRotationSkewY(c.rotationY);
        node->setScaleX(c.scale.x);
        node->setScaleY(c.scale.y);
        node->setScaleZ(c.scale.z);
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);

        // For the (0.5, 0.5) anchor and the 40 by 24 size this is (20, 12).
        const Vec2 anchorInPoints(c.anchor.x * size.width, c.anchor.y * size.height);
        Node* moved = Node::create();
        Vec3 position = c.position;
        // An ignored anchor still serves as the pivot for rotation, scale and skew; it just no
        // longer moves the node. The chain's last link always shifts by minus the anchor, so the
        // first link adds it back: position (8, 6) becomes (28, 18).
        if (c.ignoreAnchor) {
            position.x += anchorInPoints.x;
            position.y += anchorInPoints.y;
        }
        moved->setPosition3D(position);
        Node* turned = Node::create();
        turned->setRotationSkewX(c.rotationX);
        turned->setRotationSkewY(c.rotationY);
        Node* scaled = Node::create();
        scaled->setScaleX(c.scale.x);
        scaled->setScaleY(c.scale.y);
        scaled->setScaleZ(c.scale.z);
        Node* skewed = Node::create();
        skewed->setSkewX(c.skewX);
        skewed->setSkewY(c.skewY);
        Node* shifted = Node::create();
        shifted->setPosition(-anchorInPoints);
        // The order of parenting is the order of multiplication, from position outermost to anchor
        // shift innermost. Swapping two links, such as scale and skew, would give a different
        // matrix in the mixed cases.
        moved->addChild(turned);
        turned->addChild(scaled);
        scaled->addChild(skewed);
        skewed->addChild(shifted);

        // The first link has no parent, so the last link's world transform is the product of the
        // five parts. The looser tolerance leaves room for the rounding of that longer chain.
        expectMatNear(node->getNodeToParentTransform(), shifted->getNodeToWorldTransform(), 1e-4f);
    }
}

TEST_F(NodeTransformTest, PositiveRotationTurnsClockwise) {
    Node* node = Node::create();
    node->setRotation(90);
    EXPECT_EQ(node->getRotationSkewX(), 90.0f);
    EXPECT_EQ(node->getRotationSkewY(), 90.0f);
    // With y pointing up, a clockwise quarter turn takes (1, 0) to (0, -1).
    const Vec2 p = node->convertToWorldSpace(Vec2(1, 0));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, -1.0f, 1e-6f);
    // Clockwise is a negative turn about Z, so the quaternion uses half of -90 degrees: z =
    // sin(-45) and w = cos(-45).
    const Quaternion q = node->getRotationQuat();
    EXPECT_NEAR(q.z, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
}

TEST_F(NodeTransformTest, SetRotationComparesOnlyTheXPart) {
    Node* node = Node::create();
    node->setRotationSkewX(30);
    node->setRotationSkewY(10);
    const Mat4 before = node->getNodeToParentTransform();
    // The X part is already 30, so the call counts as no change, and the Y part keeps its 10.
    node->setRotation(30);
    EXPECT_EQ(node->getRotationSkewY(), 10.0f);
    EXPECT_EQ(node->getNodeToParentTransform(), before);
}

TEST_F(NodeTransformTest, RotationSkewMixesTheFirstTwoRows) {
    Node* node = Node::create();
    node->setRotationX(30);
    EXPECT_EQ(node->getRotationX(), 30.0f);
    EXPECT_EQ(node->getRotationY(), 0.0f);
    // The quaternion leaves the Z rotation out when the two parts differ.
    const Quaternion q = node->getRotationQuat();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    // The X part of the rotation governs the second column and the Y part the first. With X at 30
    // and Y at 0, the first column stays (1, 0) while the second becomes (sin 30, cos 30), that is
    // (0.5, 0.866).
    const Mat4& m = node->getNodeToParentTransform();
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[1], 0.0f);
    EXPECT_FLOAT_EQ(m.m[4], 0.5f);
    EXPECT_FLOAT_EQ(m.m[5], std::cos(30.0f * 0.017453292f));
}

TEST_F(NodeTransformTest, QuaternionAndAnglesRoundTrip) {
    struct Case {
        Vec3 angles;
    };
    // Different angle triples can describe one rotation. These are triples that the way back from
    // the quaternion returns unchanged, so the angles themselves can be compared.
    const Case cases[] = {{Vec3(10, 20, 30)}, {Vec3(-45, 5, 0)}, {Vec3(0, 0, -120)}, {Vec3(0, 60, 0)}};
    for (const Case& c : cases) {
        Node* source = Node::create();
        source->setRotation3D(c.angles);
        EXPECT_EQ(source->getRotation3D(), c.angles);
        Node* copy = Node::create();
        copy->setRotationQuat(source->getRotationQuat());
        const Vec3 back = copy->getRotation3D();
        EXPECT_NEAR(back.x, c.angles.x, 1e-3f);
        EXPECT_NEAR(back.y, c.angles.y, 1e-3f);
        EXPECT_NEAR(back.z, c.angles.z, 1e-3f);
        // A quaternion has no skew between the axes, so setting one leaves both rotation parts
        // equal.
        EXPECT_EQ(copy->getRotationSkewX(), copy->getRotationSkewY());
        expectMatNear(copy->getNodeToParentTransform(), source->getNodeToParentTransform());
    }
}

TEST_F(NodeTransformTest, RotationTurnedBackOrReplacedLeavesNoTrace) {
    // Each case ends at a rotation a fresh node reaches directly; the
    // transforms must agree, whatever the quaternion went through.
    struct Case {
        const char* label;
        std::function<void(Node*)> steps;
        std::function<void(Node*)> direct;
    };
    const Case cases[] = {
        {"turned and turned back", [](Node* n) { n->setRotation(30); n->setRotation(0); }, [](Node*) {}},
        {"a quaternion, then none",
         [](Node* n) {
             // The quaternion holds the half angle, so this is a turn of 0.8 radians about Z.
             n->setRotationQuat(Quaternion(0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)));
             n->setRotationQuat(Quaternion());
         },
         [](Node*) {}},
        {"unrotated, then turned", [](Node* n) { n->setRotation(0); n->setRotation(45); },
         [](Node* n) { n->setRotation(45); }},
        {"3-D angles to nothing", [](Node* n) { n->setRotation3D(Vec3(10, 20, 30)); n->setRotation3D(Vec3()); },
         [](Node*) {}},
    };
    // The size, anchor and position are all non-zero, so a leftover rotation would show in the
    // translation as well as in the upper elements.
    auto placed = [] {
        Node* node = Node::create();
        node->setContentSize(Size(10, 6));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(7, 3);
        return node;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* node = placed();
        c.steps(node);
        Node* fresh = placed();
        c.direct(fresh);
        expectMatNear(node->getNodeToParentTransform(), fresh->getNodeToParentTransform());
    }
}

TEST_F(NodeTransformTest, ParentToNodeIsTheCachedInverse) {
    Node* node = Node::create();
    node->setPosition(10, -4);
    node->setRotation(33);
    node->setScale(2, 0.5f);
    // Rotation and uneven scale together make this a real inverse, not just a negated translation.
    const Mat4 product = node->getNodeToParentTransform() * node->getParentToNodeTransform();
    expectMatNear(product, Mat4::IDENTITY);

    // A singular transform leaves its inverse as the matrix itself.
    node->setScale(0);
    EXPECT_EQ(node->getParentToNodeTransform(), node->getNodeToParentTransform());

    // The affine form carries over element 12 as tx, even when the matrix is singular.
    AffineTransform a = node->getParentToNodeAffineTransform();
    EXPECT_EQ(a.tx, node->getParentToNodeTransform().m[12]);
}

TEST_F(NodeTransformTest, AdditionalTransformAddsAndRestores) {
    Node* node = Node::create();
    node->setPosition(100, 50);
    // Held by value, so later changes to the node cannot alter what the restored transform is
    // compared with.
    const Mat4 base = node->getNodeToParentTransform();

    Mat4 extra;
    Mat4::createTranslation(5, 7, 0, &extra);
    node->setAdditionalTransform(extra);
    const Mat4& with = node->getNodeToParentTransform();
    // The extra translation adds to the position: 100 + 5 and 50 + 7.
    EXPECT_EQ(with.m[12], 105.0f);
    EXPECT_EQ(with.m[13], 57.0f);

    node->setAdditionalTransform(nullptr);
    EXPECT_EQ(node->getNodeToParentTransform(), base);

    // A geometry change while an extra matrix is in force is applied beneath it.
    node->setAdditionalTransform(&extra);
    // This read builds the matrix with the extra part included. The position change that follows
    // must then start again from the node's own parts: x is 0 + 5 = 5, not 105 from the old
    // position nor 10 from adding the extra twice.
    node->getNodeToParentTransform();
    node->setPosition(0, 0);
    EXPECT_EQ(node->getNodeToParentTransform().m[12], 5.0f);
}

TEST_F(NodeTransformTest, GivenTransformHoldsUntilAGeometrySetter) {
    Node* node = Node::create();
    Mat4 given;
    Mat4::createScale(3, 3, 3, &given);
    node->setNodeToParentTransform(given);
    EXPECT_EQ(node->getNodeToParentTransform(), given);
    node->setSkewX(0); // unchanged value: nothing is marked
    EXPECT_EQ(node->getNodeToParentTransform(), given);
    // A changed value makes the node rebuild from its own properties. The given scale of 3 is
    // lost, element 0 returns to 1, and only the new x remains.
    node->setPositionX(1);
    EXPECT_EQ(node->getNodeToParentTransform().m[0], 1.0f);
    EXPECT_EQ(node->getNodeToParentTransform().m[12], 1.0f);
}

TEST_F(NodeTransformTest, WorldTransformsComposeThroughAncestors) {
    Node* grand = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grand->addChild(parent);
    parent->addChild(child);
    grand->setPosition(10, 0);
    parent->setPosition(0, 5);
    parent->setScale(2);
    child->setPosition(1, 1);

    // From the inside out, (1, 1) is doubled by the parent's scale to (2, 2), moved by (0, 5) to
    // (2, 7), then by (10, 0) to (12, 7).
    const Vec2 world = child->convertToWorldSpace(Vec2::ZERO);
    EXPECT_EQ(world, Vec2(12, 7));
    EXPECT_EQ(child->getNodeToWorldTransform().m[12], 12.0f);
    const AffineTransform affine = child->getNodeToWorldAffineTransform();
    EXPECT_EQ(affine.tx, 12.0f);
    EXPECT_EQ(affine.ty, 7.0f);
    EXPECT_EQ(affine.a, 2.0f);

    EXPECT_EQ(child->getNodeToParentTransformFromAncestor(parent), child->getNodeToParentTransform());
    // The ancestor's own transform is left out: the result is in its space, so its x of 10 is
    // missing and the translation is (2, 7).
    const Mat4 upToGrand = child->getNodeToParentTransformFromAncestor(grand);
    EXPECT_EQ(upToGrand.m[12], 2.0f);
    EXPECT_EQ(upToGrand.m[13], 7.0f);
    const AffineTransform affineUpToGrand = child->getNodeToParentAffineTransformFromAncestor(grand);
    EXPECT_EQ(affineUpToGrand.tx, 2.0f);
    EXPECT_EQ(affineUpToGrand.ty, 7.0f);

    EXPECT_EQ(child->convertToNodeSpace(Vec2(12, 7)), Vec2::ZERO);
    // The inverse undoes the translation under the scale of 2: -12 / 2 = -6 and -7 / 2 = -3.5.
    const AffineTransform inverse = child->getWorldToNodeAffineTransform();
    EXPECT_EQ(inverse.tx, -6.0f);
    EXPECT_EQ(inverse.ty, -3.5f);
    expectMatNear(child->getWorldToNodeTransform() * child->getNodeToWorldTransform(), Mat4::IDENTITY);
}

TEST_F(NodeTransformTest, NodeAndWorldSpaceConversionsRoundTrip) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setRotation(17);
    parent->setPosition(-30, 12);
    child->setScale(1.5f, 0.75f);
    child->setSkewX(10);
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setContentSize(Size(64, 32));
    child->setPosition(8, 9);

    // The parent's rotation and the child's skew, uneven scale and anchor all take part. The
    // tolerance is wider because coordinates as large as 1024 carry larger float errors.
    for (const Vec2& point : {Vec2(0, 0), Vec2(100, -50), Vec2(3.5f, 1024)}) {
        const Vec2 back = child->convertToWorldSpace(child->convertToNodeSpace(point));
        EXPECT_NEAR(back.x, point.x, 1e-3f);
        EXPECT_NEAR(back.y, point.y, 1e-3f);
    }
}

TEST_F(NodeTransformTest, BoundingBoxInParentSpace) {
    Node* node = Node::create();
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(100, 50);
    node->setScale(2);
    // Doubling the size gives 80 by 40, and the anchor keeps the centre at (100, 50), so the
    // corner is at 100 - 40 = 60 and 50 - 20 = 30.
    const Rect box = node->getBoundingBox();
    EXPECT_EQ(box.origin, Vec2(60, 30));
    EXPECT_EQ(box.size, Size(80, 40));
    EXPECT_EQ(node->boundingBox().origin, box.origin);
}

TEST_F(NodeTransformTest, PositionAccessorsAndAliases) {
    Node* node = Node::create();
    node->setPosition3D(Vec3(1, 2, 3));
    EXPECT_EQ(node->getPosition3D(), Vec3(1, 2, 3));
    // Vertex Z and position Z are the same value, so the new 9 replaces the 3 set above and
    // reaches element 14.
    node->setVertexZ(9);
    EXPECT_EQ(node->getPositionZ(), 9.0f);
    EXPECT_EQ(node->getNodeToParentTransform().m[14], 9.0f);
    node->setPositionY(-4);
    float x = 0, y = 0;
    node->getPosition(&x, &y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, -4.0f);
    EXPECT_EQ(node->getPositionX(), 1.0f);
}

// Each setter marks the transform only when its value changes; the next visit
// reports it through the flags handed to draw.
TEST_F(NodeTransformTest, SettersMarkTransformOnlyOnChange) {
    struct Case {
        const char* name;
        std::function<void(Node*)> sameValue;
        std::function<void(Node*)> newValue;
    };
    const Case cases[] = {
        {"position", [](Node* n) { n->setPosition(0, 0); }, [](Node* n) { n->setPosition(1, 0); }},
        {"positionZ", [](Node* n) { n->setPositionZ(0); }, [](Node* n) { n->setPositionZ(1); }},
        {"scale", [](Node* n) { n->setScale(1); }, [](Node* n) { n->setScale(2); }},
        {"scaleXY", [](Node* n) { n->setScale(1, 1); }, [](Node* n) { n->setScale(1, 2); }},
        {"scaleZ", [](Node* n) { n->setScaleZ(1); }, [](Node* n) { n->setScaleZ(2); }},
        {"skewY", [](Node* n) { n->setSkewY(0); }, [](Node* n) { n->setSkewY(3); }},
        {"rotation", [](Node* n) { n->setRotation(0); }, [](Node* n) { n->setRotation(3); }},
        {"rotation3D", [](Node* n) { n->setRotation3D(Vec3(0, 0, 0)); },
         [](Node* n) { n->setRotation3D(Vec3(1, 0, 0)); }},
        {"rotationSkewY", [](Node* n) { n->setRotationSkewY(0); }, [](Node* n) { n->setRotationSkewY(5); }},
        {"anchor", [](Node* n) { n->setAnchorPoint(Vec2(0, 1e-9f)); },
         [](Node* n) { n->setAnchorPoint(Vec2(0.5f, 0)); }},
        {"ignoreAnchor", [](Node* n) { n->ignoreAnchorPointForPosition(false); },
         [](Node* n) { n->ignoreAnchorPointForPosition(true); }},
        {"normalized", [](Node* n) { n->setNormalizedPosition(Vec2(1e-9f, 0)); },
         [](Node* n) { n->setNormalizedPosition(Vec2(0.25f, 0)); }},
        {"visible", [](Node* n) { n->setVisible(true); },
         [](Node* n) {
             // Hiding and showing again is the change under test. It must end visible, because the
             // flags are recorded only when draw runs.
             n->setVisible(false);
             n->setVisible(true);
         }},
    };
    for (const Case& c : cases) {
        LoggingNode* node = LoggingNode::create("n", nullptr);
        // A new node starts out marked. This first visit uses the marks up, so the next one
        // reports only what sameValue did. The parent flags passed are 0, so nothing is inherited.
        node->visit(director->getRenderer(), Mat4::IDENTITY, 0);
        c.sameValue(node);
        node->visit(director->getRenderer(), Mat4::IDENTITY, 0);
        EXPECT_EQ(node->lastDrawFlags, 0u) << c.name;
        c.newValue(node);
        node->visit(director->getRenderer(), Mat4::IDENTITY, 0);
        EXPECT_EQ(node->lastDrawFlags, Node::kFlagTransformDirty) << c.name;
    }

    // A content size within FLT_EPSILON is the same size; another one marks
    // the content size.
    LoggingNode* node = LoggingNode::create("n", nullptr);
    node->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    node->setContentSize(Size(1e-9f, 0));
    node->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    EXPECT_EQ(node->lastDrawFlags, 0u);
    node->setContentSize(Size(3, 4));
    node->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    // A new size raises the transform flag too, since the anchor's offset in points depends on the
    // size.
    EXPECT_EQ(node->lastDrawFlags, Node::kFlagTransformDirty | Node::kFlagContentSizeDirty);
}

TEST_F(NodeTransformTest, ScreenPointInRectTable) {
    director->setWinSizeInPoints(Size(1024, 512));
    Camera* camera = Camera::createPerspective(60, 2, 1, 100);
    // Replaces the perspective projection with an orthographic one exactly as large as the window,
    // so one screen point equals one world unit and the expected hits can be read straight from
    // the input points.
    camera->initOrthographic(1024, 512, -1024, 1024);
    const Rect rect(0, 0, 100, 50);

    // A missing camera, a zero width and a negative height each give false. The hit pointer may be
    // null, as it is here.
    EXPECT_FALSE(isScreenPointInRect(Vec2(10, 10), nullptr, Mat4::IDENTITY, rect, nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(10, 10), camera, Mat4::IDENTITY, Rect(0, 0, 0, 50), nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(10, 10), camera, Mat4::IDENTITY, Rect(0, 0, 100, -1), nullptr));

    struct Case {
        Vec2 point;
        bool inside;
    };
    // The edges count as inside: (0, 0) and (100, 50) are hits, while x = 101 is one unit too far.
    const Case cases[] = {
        {Vec2(50, 25), true}, {Vec2(0, 0), true},     {Vec2(100, 50), true},
        {Vec2(0, 25), true},  {Vec2(101, 25), false}, {Vec2(50, 60), false},
    };
    for (const Case& c : cases) {
        Vec3 hit;
        EXPECT_EQ(isScreenPointInRect(c.point, camera, Mat4::IDENTITY, rect, &hit), c.inside)
            << c.point.x << "," << c.point.y;
        // The hit point is filled in for misses too, so it is checked in every case. It lies on
        // the rectangle's plane, z = 0.
        EXPECT_NEAR(hit.x, c.point.x, 1e-3f);
        EXPECT_NEAR(hit.y, c.point.y, 1e-3f);
        EXPECT_NEAR(hit.z, 0.0f, 1e-3f);
    }

    // The local space of a node moved by (50, 0): world (60, 10) is local (10, 10).
    Node* node = Node::create();
    node->setPosition(50, 0);
    EXPECT_TRUE(isScreenPointInRect(Vec2(60, 10), camera, node->getWorldToNodeTransform(), Rect(0, 0, 20, 20),
                                    nullptr));
    // World (40, 10) is local (-10, 10), left of the rectangle, although the same numbers
    // untransformed would not be inside either axis's lower bound by mistake: only the shift by 50
    // makes x negative.
    EXPECT_FALSE(isScreenPointInRect(Vec2(40, 10), camera, node->getWorldToNodeTransform(),
                                     Rect(0, 0, 20, 20), nullptr));
}

} // namespace
} // namespace testing_nodes
} // namespace engine
