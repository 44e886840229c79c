/*
 * Converts poses, held as position, scale and two skew angles in radians, to 2D matrices and back.
 * termsOf and decompose hold the shared arithmetic, so the AffineTransform and Mat4 overloads
 * follow the same formulas. transformFromParent chains both directions to re-express a pose
 * relative to a parent, while nodeConcat and nodeSub work field by field without matrices.
 */
#include "engine/editor/armature/TransformUtils.h"

#include "engine/editor/armature/ArmatureDatas.h"

#include <cmath>

namespace editor {

namespace {

constexpr float kHalfPi = 1.5707964f;

// (a, b) is where a unit step along x lands, and (c, d) where a unit step along y lands.
struct Terms {
    float a, b, c, d;
};

Terms termsOf(const BaseData& node) {
    // The general formulas below give the same terms here, since cosine ignores the sign of the
    // angle and sine flips with it.
    if (node.skewX == -node.skewY) {
        // No shear: one sine and cosine serve all four terms.
        const float sine = std::sin(node.skewX);
        const float cosine = std::cos(node.skewX);
        return {node.scaleX * cosine, -node.scaleX * sine, node.scaleY * sine, node.scaleY * cosine};
    }
    return {node.scaleX * std::cos(node.skewY), node.scaleX * std::sin(node.skewY),
            node.scaleY * std::sin(node.skewX), node.scaleY * std::cos(node.skewX)};
}

// p1 is (0, 1) through the matrix less its translation, p2 is (1, 0).
void decompose(const engine::Vec2& p1, const engine::Vec2& p2, float a, float b, float c, float d, float tx,
               float ty, BaseData& node) {
    // p1 is scaleY times (sin skewX, cos skewX), so its angle is a quarter turn minus skewX. For
    // 0.3, atan2 gives about 1.2708, and the subtraction and negation bring back 0.3.
    node.skewX = -(std::atan2(p1.y, p1.x) - kHalfPi);
    node.skewY = std::atan2(p2.y, p2.x);
    // Scales are recovered as lengths and so are not negative; a mirrored axis shows up as a half
    // turn in its skew instead.
    node.scaleX = std::sqrt(a * a + b * b);
    node.scaleY = std::sqrt(c * c + d * d);
    node.x = tx;
    node.y = ty;
}

} // namespace

void TransformUtils::nodeToMatrix(const BaseData& node, engine::AffineTransform& matrix) {
    const Terms t = termsOf(node);
    matrix = engine::AffineTransform{t.a, t.b, t.c, t.d, node.x, node.y};
}

void TransformUtils::nodeToMatrix(const BaseData& node, engine::Mat4& matrix) {
    const Terms t = termsOf(node);
    // Starting from a fresh Mat4 keeps the caller's old values out of the entries not written
    // below.
    matrix = engine::Mat4();
    matrix.m[0] = t.a;
    matrix.m[1] = t.b;
    matrix.m[4] = t.c;
    matrix.m[5] = t.d;
    matrix.m[12] = node.x;
    matrix.m[13] = node.y;
}

void TransformUtils::matrixToNode(const engine::AffineTransform& matrix, BaseData& node) {
    const engine::Vec2 origin(matrix.tx, matrix.ty);
    const engine::Vec2 p1 = engine::PointApplyAffineTransform(engine::Vec2(0.0f, 1.0f), matrix) - origin;
    const engine::Vec2 p2 = engine::PointApplyAffineTransform(engine::Vec2(1.0f, 0.0f), matrix) - origin;
    decompose(p1, p2, matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty, node);
}

void TransformUtils::matrixToNode(const engine::Mat4& matrix, BaseData& node) {
    const engine::Vec2 origin(matrix.m[12], matrix.m[13]);
    const engine::Vec2 p1 = engine::PointApplyTransform(engine::Vec2(0.0f, 1.0f), matrix) - origin;
    const engine::Vec2 p2 = engine::PointApplyTransform(engine::Vec2(1.0f, 0.0f), matrix) - origin;
    decompose(p1, p2, matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12], matrix.m[13], node);
}

void TransformUtils::transformFromParent(BaseData& node, const BaseData& parentNode) {
    engine::AffineTransform self;
    engine::AffineTransform parent;
    nodeToMatrix(node, self);
    nodeToMatrix(parentNode, parent);
    // The parent's matrix is inverted, so neither of its scales may be zero. With an unrotated,
    // unscaled parent at (10, 0), a node at (15, 3) becomes (5, 3).
    self = engine::AffineTransformConcat(self, engine::AffineTransformInvert(parent));
    matrixToNode(self, node);
}

void TransformUtils::nodeConcat(BaseData& target, const BaseData& source) {
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    // Scales add rather than multiply, so source acts as an offset: 1 plus 0.5 gives 1.5.
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

// Undoes nodeConcat with the same source, up to rounding. Subtracting equal poses gives scale 0,
// which is a difference and not a drawable pose.
void TransformUtils::nodeSub(BaseData& target, const BaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

} // namespace editor
