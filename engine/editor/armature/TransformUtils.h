#pragma once

// Pose records and matrices: a pose (position, skew X and Y in radians,
// scale X and Y) as an affine transform or a Mat4, and back; poses added and
// subtracted. Bones, tweens and displays use it every frame; the XML decoder
// uses it to make child-bone frames relative to their parent.

#include "engine/math/AffineTransform.h"
#include "engine/math/Mat4.h"

namespace editor {

class BaseData;

class TransformUtils {
public:
    // a = scaleX cos(skewY), b = scaleX sin(skewY), c = scaleY sin(skewX),
    // d = scaleY cos(skewX), tx = x, ty = y, in single precision.
    static void nodeToMatrix(const BaseData& node, engine::AffineTransform& matrix);
    static void nodeToMatrix(const BaseData& node, engine::Mat4& matrix);
    // The decomposition of nodeToMatrix; only the six pose fields change.
    static void matrixToNode(const engine::AffineTransform& matrix, BaseData& node);
    static void matrixToNode(const engine::Mat4& matrix, BaseData& node);
    // The node, given in the parent's space, rewritten relative to the parent.
    static void transformFromParent(BaseData& node, const BaseData& parentNode);
    // Adds (subtracts) the source's x, y, skews and scales to (from) the target's.
    static void nodeConcat(BaseData& target, const BaseData& source);
    static void nodeSub(BaseData& target, const BaseData& source);
};

} // namespace editor
