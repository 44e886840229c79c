/*
 * Keeps a camera's projection and derives its view from the node's world transform. The combined
 * matrix is cached and rebuilt on demand, when the projection was replaced or the node has moved;
 * projectGL and unprojectGL convert points through it. Entering a scene adds the camera to that
 * scene's list and leaving removes it, and depth changes mark the list for reordering.
 */
#include "engine/renderer/Camera.h"

#include "engine/foundation/Director.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine {

Camera* Camera::_visitingCamera = nullptr;
experimental::Viewport Camera::_defaultViewport;

Camera::Camera() = default;

Camera::~Camera() = default;

Camera* Camera::create() {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) {
        return nullptr;
    }
    camera->initDefault();
    camera->autorelease();
    camera->setDepth(0);
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) {
        return nullptr;
    }
    camera->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

bool Camera::initDefault() {
    const Size size = _director->getWinSize();
    // Without a window there is nothing to fit a projection to yet.
    if (size.width <= 0.0f || size.height <= 0.0f) {
        // This still counts as success; the camera keeps the projection and transform it was
        // constructed with.
        return true;
    }
    switch (_director->getProjection()) {
    case Director::Projection::_3D: {
        const float zeye = _director->getZEye();
        // The far plane lies half a window height behind the z = 0 plane that the camera faces.
        initPerspective(60, size.width / size.height, 10, zeye + size.height / 2.0f);
        const Vec3 eye(size.width / 2.0f, size.height / 2.0f, zeye);
        const Vec3 center(size.width / 2.0f, size.height / 2.0f, 0.0f);
        const Vec3 up(0.0f, 1.0f, 0.0f);
        // The position must be set first, because lookAt computes its direction from it.
        setPosition3D(eye);
        lookAt(center, up);
        break;
    }
    case Director::Projection::_2D:
        // One unit equals one window unit, with the origin at the lower left corner, so the camera
        // itself stays at the origin.
        initOrthographic(size.width, size.height, -1024, 1024);
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    default:
        break;
    }
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
    // Only the projection needs flagging here; getViewMatrix detects a changed view by itself.
    _viewProjectionDirty = true;
    _type = Type::PERSPECTIVE;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0, _zoom[0], 0, _zoom[1], _nearPlane, _farPlane, &_projection);
    _viewProjectionDirty = true;
    _type = Type::ORTHOGRAPHIC;
    return true;
}

void Camera::setDepth(int8_t depth) {
    if (_depth != depth) {
        _depth = depth;
        // Before the camera joins a scene there is no order to update; setScene marks it on
        // joining.
        if (_scene) {
            _scene->_cameraOrderDirty = true;
        }
    }
}

// Depth occupies the range below one slot step: depth 0 gives 32512 and depth -1 gives 32511.
int Camera::getRenderOrder() const {
    // No frame buffers are attached to cameras: they all share slot 127.
    return 127 * 256 + _depth;
}

// The view is the inverse of the node's world transform. Comparing that transform with the cached
// one avoids inverting again while nothing moved, and a difference also marks the combined matrix
// as stale.
const Mat4& Camera::getViewMatrix() const {
    const Mat4 viewInv = getNodeToWorldTransform();
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewProjectionDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called for its side effect: it refreshes _view and raises the dirty flag if the camera
    // moved. Without it a stale product would be returned.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& mat) {
    // mat is applied after the existing projection. Repeated calls accumulate until
    // initPerspective or initOrthographic replaces the projection.
    _projection = mat * _projection;
    _viewProjectionDirty = true;
    getViewProjectionMatrix();
}

// Turns the camera so that its negative z axis points at the target. The position must differ from
// the target, and up must not be parallel to the viewing direction, or the axes below have no
// defined direction.
void Camera::lookAt(const Vec3& lookAtPos, const Vec3& up) {
    Vec3 upv = up;
    upv.normalize();
    Vec3 zaxis;
    Vec3::subtract(getPosition3D(), lookAtPos, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    // Recomputed rather than taken from up, so the three axes are perpendicular even when up is
    // tilted towards the view.
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xaxis.x;
    rotation.m[1] = xaxis.y;
    rotation.m[2] = xaxis.z;
    rotation.m[3] = 0;
    rotation.m[4] = yaxis.x;
    rotation.m[5] = yaxis.y;
    rotation.m[6] = yaxis.z;
    rotation.m[7] = 0;
    rotation.m[8] = zaxis.x;
    rotation.m[9] = zaxis.y;
    rotation.m[10] = zaxis.z;
    rotation.m[11] = 0;

    Quaternion quaternion;
    Quaternion::createFromRotationMatrix(rotation, &quaternion);
    quaternion.normalize();
    setRotationQuat(quaternion);
}

Vec3 Camera::unprojectGL(const Vec3& src) const {
    return unprojectGL(_director->getWinSize(), src);
}

Vec3 Camera::unprojectGL(const Size& viewport, const Vec3& src) const {
    // Maps window coordinates and a 0 to 1 depth to the -1 to 1 range: the middle of the viewport
    // becomes 0, and depth 0 becomes -1.
    Vec4 screen(src.x / viewport.width * 2.0f - 1.0f, src.y / viewport.height * 2.0f - 1.0f,
                src.z * 2.0f - 1.0f, 1.0f);
    const Mat4 inversed = getViewProjectionMatrix().getInversed();
    inversed.transformVector(&screen);
    // The inverse projection leaves a scale in w that must be divided out; a zero w skips the
    // division.
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    return Vec3(screen.x, screen.y, screen.z);
}

Vec2 Camera::projectGL(const Vec3& src) const {
    Vec4 clipPos;
    getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.0f), &clipPos);
    const float ndcX = clipPos.x / clipPos.w;
    const float ndcY = clipPos.y / clipPos.w;
    const Size& size = _director->getWinSize();
    // Maps -1 to 1 back to window units from the lower left: in a window 800 wide, 0 lands at 400.
    return Vec2((ndcX + 1.0f) * 0.5f * size.width, (ndcY + 1.0f) * 0.5f * size.height);
}

// Moves the camera between scene lists; null only detaches it. Removing an entry leaves the others
// in sequence, so just an addition marks the order dirty.
void Camera::setScene(Scene* scene) {
    if (_scene == scene) {
        return;
    }
    if (_scene) {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) {
            cameras.erase(it);
        }
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = _scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            _scene->_cameraOrderDirty = true;
        }
    }
}

void Camera::onEnter() {
    // A scene assigned earlier through setScene is kept. Registration precedes Node::onEnter, so
    // the base class runs with the camera already listed.
    if (_scene == nullptr) {
        if (Scene* scene = getScene()) {
            setScene(scene);
        }
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Copied before Node::visit runs, so it records the flag as it stood when the visit began.
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
