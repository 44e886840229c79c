// Node's transforms: the local matrix and its caches, the node-to-world
// chain, conversions between spaces and screen-point hit tests.

#include "engine/scene/Node.h"

#include "engine/math/MathBase.h"
#include "engine/math/MathUtil.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Touch.h"

#include <cmath>
#include <cstring>

namespace engine {

using MathUtil::Float4;
using MathUtil::loadFloat4;
using MathUtil::storeFloat4;

namespace {

// A point of the plane z = 0 through a matrix, back in the plane.
Vec2 pointThrough(const Mat4& transform, const Vec2& point) {
    Vec3 out;
    transform.transformPoint(Vec3(point.x, point.y, 0), &out);
    return Vec2(out.x, out.y);
}

} // namespace

// ---------------------------------------------------------------------------
// Transforms

Mat4 Node::transform(const Mat4& parentTransform) {
    Mat4 out;
    transformInto(parentTransform, &out);
    return out;
}

void Node::transformInto(const Mat4& parentTransform, Mat4* out) {
    const Mat4& local = this->getNodeToParentTransform();
    // Most nodes hang under a parent that adds nothing (a scene, a layer at
    // the origin): the product would be the node's own matrix, to the sign
    // of a zero, so it is not worked out.
    if (std::memcmp(parentTransform.m, Mat4::IDENTITY.m, sizeof(Mat4::IDENTITY.m)) == 0) {
        *out = local;
    } else {
        Mat4::multiply(parentTransform, local, out);
    }
}

void Node::computeNodeToParentTransform(Mat4& out) const {
    float x = _position.x;
    float y = _position.y;
    float z = _positionZ;

    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    const bool needsSkewMatrix = (_skewX != 0.0f || _skewY != 0.0f);

    // Starts as the identity, which is what the identity quaternion gives.
    Mat4 rotation;
    if (!_rotationQuatIsIdentity) {
        Mat4::createRotation(_rotationQuat, &rotation);
    }

    if (_rotationZ_X != _rotationZ_Y) {
        // Rotation skew: the two Z parts turn the X and Y axes separately.
        const float radiansX = -(_rotationZ_X * MATH_DEG_TO_RAD_FACTOR);
        const float radiansY = -(_rotationZ_Y * MATH_DEG_TO_RAD_FACTOR);
        const float cx = std::cos(radiansX);
        const float sx = std::sin(radiansX);
        const float cy = std::cos(radiansY);
        const float sy = std::sin(radiansY);

        const float m0 = rotation.m[0], m1 = rotation.m[1], m4 = rotation.m[4], m5 = rotation.m[5],
                    m8 = rotation.m[8], m9 = rotation.m[9];
        rotation.m[0] = cy * m0 - sx * m1;
        rotation.m[4] = cy * m4 - sx * m5;
        rotation.m[8] = cy * m8 - sx * m9;
        rotation.m[1] = sy * m0 + cx * m1;
        rotation.m[5] = sy * m4 + cx * m5;
        rotation.m[9] = sy * m8 + cx * m9;
    }

    // Translation times a pure rotation is the rotation with the
    // translation in its last column; writing it directly saves a full
    // matrix product per node and frame. The rows are worked on whole and
    // each stored once: a row written a float at a time and read back whole
    // right after (the model-view copy does) waits for the stores to drain.
    Float4 r0 = loadFloat4(rotation.m);
    Float4 r1 = loadFloat4(rotation.m + 4);
    Float4 r2 = loadFloat4(rotation.m + 8);
    const float w = rotation.m[15];

    if (_scaleX != 1.f) {
        r0 *= Float4{_scaleX, _scaleX, _scaleX, 1.f};
    }
    if (_scaleY != 1.f) {
        r1 *= Float4{_scaleY, _scaleY, _scaleY, 1.f};
    }
    if (_scaleZ != 1.f) {
        r2 *= Float4{_scaleZ, _scaleZ, _scaleZ, 1.f};
    }

    if (needsSkewMatrix) {
        const float skewMatArray[16] = {1,
                                        std::tan(_skewY * MATH_DEG_TO_RAD_FACTOR),
                                        0,
                                        0,
                                        std::tan(_skewX * MATH_DEG_TO_RAD_FACTOR),
                                        1,
                                        0,
                                        0,
                                        0,
                                        0,
                                        1,
                                        0,
                                        0,
                                        0,
                                        0,
                                        1};
        const Mat4 skewMatrix(skewMatArray);
        // Every row is written here: nothing of the rotation is kept but r0..r2 and w.
        Mat4 unskewed;
        storeFloat4(unskewed.m, r0);
        storeFloat4(unskewed.m + 4, r1);
        storeFloat4(unskewed.m + 8, r2);
        storeFloat4(unskewed.m + 12, Float4{x, y, z, w});
        // The skew leaves the last column as it is.
        const Mat4 skewed = unskewed * skewMatrix;
        r0 = loadFloat4(skewed.m);
        r1 = loadFloat4(skewed.m + 4);
        r2 = loadFloat4(skewed.m + 8);
    }

    if (!_anchorPointInPoints.isZero()) {
        const float ax = _anchorPointInPoints.x;
        const float ay = _anchorPointInPoints.y;
        x += r0[0] * -ax + r1[0] * -ay;
        y += r0[1] * -ax + r1[1] * -ay;
        z += r0[2] * -ax + r1[2] * -ay;
    }

    storeFloat4(out.m, r0);
    storeFloat4(out.m + 4, r1);
    storeFloat4(out.m + 8, r2);
    storeFloat4(out.m + 12, Float4{x, y, z, w});
}

const Mat4& Node::getNodeToParentTransform() const {
    if (_transformDirty) {
        computeNodeToParentTransform(_transform);
    }

    if (_additionalTransform) {
        // [1] holds the transform without the extra matrix.
        if (_transformDirty) {
            _additionalTransform[1] = _transform;
        }
        if (_transformUpdated) {
            _transform = _additionalTransform[1] * _additionalTransform[0];
        }
    }

    _transformDirty = _additionalTransformDirty = false;
    return _transform;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
    if (_additionalTransform) {
        _additionalTransform[1] = transform;
    }
}

void Node::setAdditionalTransform(const Mat4& additionalTransform) {
    setAdditionalTransform(&additionalTransform);
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform == nullptr) {
        if (_additionalTransform) {
            _transform = _additionalTransform[1];
        }
        delete[] _additionalTransform;
        _additionalTransform = nullptr;
    } else {
        if (!_additionalTransform) {
            _additionalTransform = new Mat4[2];
            _additionalTransform[1] = _transform;
        }
        _additionalTransform[0] = *additionalTransform;
    }
    _transformUpdated = _additionalTransformDirty = _inverseDirty = true;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform ret;
    affineTransformFromMat4(getNodeToParentTransform(), &ret);
    return ret;
}

Mat4 Node::getNodeToParentTransformFromAncestor(Node* ancestor) const {
    Mat4 t(this->getNodeToParentTransform());
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->getParent()) {
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToParentAffineTransformFromAncestor(Node* ancestor) const {
    AffineTransform t(this->getNodeToParentAffineTransform());
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->getParent()) {
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform ret;
    affineTransformFromMat4(getParentToNodeTransform(), &ret);
    return ret;
}

Mat4 Node::getNodeToWorldTransform() const {
    return getNodeToParentTransformFromAncestor(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    return getNodeToParentAffineTransformFromAncestor(nullptr);
}

Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return pointThrough(getWorldToNodeTransform(), worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return pointThrough(getNodeToWorldTransform(), nodePoint);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

Rect Node::getBoundingBox() const {
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

bool isScreenPointInRect(const Vec2& pt, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* p) {
    if (nullptr == camera || rect.size.width <= 0 || rect.size.height <= 0) {
        return false;
    }

    // The ray from the near to the far plane through the point, in local space.
    Vec3 Pn(pt.x, pt.y, -1), Pf(pt.x, pt.y, 1);
    Pn = camera->unprojectGL(Pn);
    Pf = camera->unprojectGL(Pf);
    worldToLocal.transformPoint(&Pn);
    worldToLocal.transformPoint(&Pf);

    const Vec3 E = Pf - Pn;
    const Vec3 A = Vec3(rect.origin.x, rect.origin.y, 0);
    const Vec3 B(rect.size.width, 0, 0);
    const Vec3 C(0, rect.size.height, 0);
    Vec3 N;
    Vec3::cross(B, C, &N);

    const float d = N.dot(E);
    if (d == 0.0f) {
        return false;
    }
    const float t = (N.dot(A) - N.dot(Pn)) / d;
    const Vec3 P = Pn + Vec3(E.x * t, E.y * t, E.z * t);
    if (p) {
        *p = P;
    }
    return rect.containsPoint(Vec2(P.x, P.y));
}

} // namespace engine
