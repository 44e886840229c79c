/*
 * Turns a scene node into a rendering pass: it builds a projection, derives the view from the
 * node's world transform, and sets up the frame buffer and viewport around the pass. The matrices
 * and the frustum are cached behind dirty flags, which a new projection or a changed world
 * transform raises and the next query clears. apply saves the GL viewport that restore puts back,
 * so the two go in pairs. A change of depth or frame buffer, or joining a scene, marks that
 * scene's camera order dirty.
 */
#include "engine/scene/Camera.h"

#include "engine/scene/CameraBackgroundBrush.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/scene/Scene.h"
#include "engine/renderer/EngineServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine {

Camera* Camera::_visitingCamera = nullptr;
experimental::Viewport Camera::_defaultViewport;

Camera::Camera() {
    // Every pass starts from a depth buffer reset to the far plane.
    _clearBrush = CameraBackgroundBrush::createDepthBrush(1.0f);
    // The factory returns an autoreleased brush, so the camera takes its own reference. Without a
    // current GL context there is no brush, and clearBackground then does nothing.
    if (_clearBrush) {
        _clearBrush->retain();
    }
}

Camera::~Camera() {
    if (_fbo) {
        _fbo->release();
        _fbo = nullptr;
    }
    if (_clearBrush) {
        _clearBrush->release();
        _clearBrush = nullptr;
    }
}

Camera* Camera::getDefaultCamera() {
    // Without a director there is no running scene and so no default camera.
    Scene* scene = hasEngineServices() ? services().runningScene : nullptr;
    return scene ? scene->getDefaultCamera() : nullptr;
}

Camera* Camera::create() {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) {
        return nullptr;
    }
    camera->initDefault();
    camera->autorelease();
    // A new camera starts at depth -1; 0 puts the default one after such cameras in the window
    // slot.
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
    const EngineServices& engine = services();
    const Size size = engine.winSize;
    // Without a window there is nothing to fit a projection to yet.
    if (size.width <= 0.0f || size.height <= 0.0f) {
        return true;
    }
    switch (engine.projection) {
    case ProjectionKind::_3D: {
        const float zeye = engine.zEye;
        // The far plane lies half a window height beyond the z = 0 plane: with an eye at 500 and a
        // height of 600 it is 500 + 300 = 800.
        initPerspective(60, size.width / size.height, 10, zeye + size.height / 2.0f);
        const Vec3 eye(size.width / 2.0f, size.height / 2.0f, zeye);
        const Vec3 center(size.width / 2.0f, size.height / 2.0f, 0.0f);
        const Vec3 up(0.0f, 1.0f, 0.0f);
        // The eye has to be placed before lookAt, which takes the viewing direction from the
        // current position.
        setPosition3D(eye);
        lookAt(center, up);
        break;
    }
    case ProjectionKind::_2D:
        // One world unit covers one window unit, with the origin in the lower left corner.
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
    _viewProjectionDirty = true;
    _frustumDirty = true;
    _type = Type::PERSPECTIVE;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    // Left and bottom are fixed at 0, so the two zoom values are the width and height of the
    // visible area, measured from the camera's position.
    Mat4::createOrthographicOffCenter(0, _zoom[0], 0, _zoom[1], _nearPlane, _farPlane, &_projection);
    _viewProjectionDirty = true;
    _frustumDirty = true;
    _type = Type::ORTHOGRAPHIC;
    return true;
}

void Camera::setDepth(int8_t depth) {
    if (_depth != depth) {
        _depth = depth;
        if (_scene) {
            _scene->_cameraOrderDirty = true;
        }
    }
}

int Camera::getRenderOrder() const {
    // Cameras drawing into the window share slot 127; within a slot the depth decides.
    const int slot = _fbo ? static_cast<int>(_fbo->getFID()) : 127;
    // The depth spans -128 to 127, so slots cannot overlap. Frame buffer 2 at depth -1 gives 511
    // and a window camera at depth 0 gives 32512, so the frame buffer is drawn first.
    return slot * 256 + _depth;
}

const Mat4& Camera::getViewMatrix() const {
    const Mat4 viewInv = getNodeToWorldTransform();
    // The world transform is compared byte by byte with the one last inverted, so a camera that
    // has not moved costs no new inversion.
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewProjectionDirty = true;
        _frustumDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

bool Camera::cullsWith(Mat4* viewProjection) const {
    Scene* scene = services().runningScene;
    // Only the running scene's default camera takes part in culling; for others the output matrix
    // is left untouched.
    if (!scene || this != scene->getDefaultCamera()) {
        return false;
    }
    *viewProjection = getViewProjectionMatrix();
    return true;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called for its side effect: it refreshes _view and raises the dirty flag when the node has
    // moved, so it must come before the test.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& mat) {
    // Multiplying on the left applies mat after the existing projection. Repeated calls add up
    // until an init method replaces the projection.
    _projection = mat * _projection;
    _viewProjectionDirty = true;
    // The planes come from the view-projection: they are stale as well.
    _frustumDirty = true;
    getViewProjectionMatrix();
}

void Camera::lookAt(const Vec3& lookAtPos, const Vec3& up) {
    Vec3 upv = up;
    upv.normalize();
    Vec3 zaxis;
    // The camera looks along its own negative z, so its z axis points from the target back to the
    // eye. The position is the local one, so the target is taken in the parent's space. With the
    // eye at (0, 0, 10) and the target at the origin, z is (0, 0, 1), x is (1, 0, 0) and y is (0,
    // 1, 0): no rotation.
    Vec3::subtract(getPosition3D(), lookAtPos, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    // up must not be parallel to the viewing direction, or this product is zero and gives no x
    // axis.
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    Mat4 rotation;
    // The three axes become the columns of the rotation.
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
    return unprojectGL(services().winSize, src);
}

Vec3 Camera::unprojectGL(const Size& viewport, const Vec3& src) const {
    // Maps window coordinates to the range -1 to 1: on a viewport 960 wide, x = 240 gives -0.5. A
    // src.z of 0 lands on the near plane and 1 on the far one. Neither viewport side may be zero.
    Vec4 screen(src.x / viewport.width * 2.0f - 1.0f, src.y / viewport.height * 2.0f - 1.0f,
                src.z * 2.0f - 1.0f, 1.0f);
    const Mat4 inversed = getViewProjectionMatrix().getInversed();
    inversed.transformVector(&screen);
    // Inverting a perspective projection leaves w different from 1, so the point is divided by it;
    // with a w of zero it is returned undivided.
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    return Vec3(screen.x, screen.y, screen.z);
}

Vec2 Camera::projectGL(const Vec3& src) const {
    return projectGL(getViewProjectionMatrix(), services().winSize, src);
}

float Camera::getDepthInView(const Mat4& transform) const {
    // Inverted afresh, which leaves the cached view and its dirty flags alone.
    const Mat4 view = getNodeToWorldTransform().getInversed();
    const float tx = transform.m[12];
    const float ty = transform.m[13];
    const float tz = transform.m[14];
    // This is the third row of the view matrix applied to the translation. View z is negative in
    // front of the camera, hence the sign: an unrotated camera at z = 10 sees the origin at depth
    // 10.
    return -(view.m[2] * tx + view.m[6] * ty + view.m[10] * tz + view.m[14]);
}

bool Camera::isVisibleInFrustum(const AABB& aabb) const {
    // Refresh the view first: a camera moved since the last query must not be
    // tested against the planes of its old place.
    getViewProjectionMatrix();
    if (_frustumDirty) {
        _frustum.initFrustum(this);
        _frustumDirty = false;
    }
    return !_frustum.isOutOfFrustum(aabb);
}

void Camera::apply() {
    _viewProjectionUpdated = _transformUpdated;
    if (_fbo) {
        _fbo->applyFBO();
    }
    applyViewport();
}

void Camera::applyViewport() {
    // There is one slot for the saved viewport, so a second apply before restore would overwrite
    // the first one's value.
    glGetIntegerv(GL_VIEWPORT, _oldViewport);
    if (_fbo) {
        const float width = static_cast<float>(_fbo->getWidth());
        const float height = static_cast<float>(_fbo->getHeight());
        // A left of 0.5 in a buffer 512 wide starts at pixel 256. Window cameras ignore _viewport
        // and use the shared default.
        glViewport(
            static_cast<GLint>(_viewport._left * width), static_cast<GLint>(_viewport._bottom * height),
            static_cast<GLsizei>(_viewport._width * width), static_cast<GLsizei>(_viewport._height * height));
    } else {
        glViewport(static_cast<GLint>(_defaultViewport._left), static_cast<GLint>(_defaultViewport._bottom),
                   static_cast<GLsizei>(_defaultViewport._width),
                   static_cast<GLsizei>(_defaultViewport._height));
    }
}

void Camera::clearBackground() {
    if (_clearBrush) {
        _clearBrush->drawBackground(this);
    }
}

void Camera::restore() {
    if (_fbo) {
        _fbo->restoreFBO();
    }
    glViewport(_oldViewport[0], _oldViewport[1], _oldViewport[2], _oldViewport[3]);
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* clearBrush) {
    // Retaining before releasing keeps the brush alive when the current one is set again.
    if (clearBrush) {
        clearBrush->retain();
    }
    if (_clearBrush) {
        _clearBrush->release();
    }
    _clearBrush = clearBrush;
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* fbo) {
    if (fbo) {
        fbo->retain();
    }
    if (_fbo) {
        _fbo->release();
    }
    _fbo = fbo;
    // The frame buffer is part of the render order.
    if (_scene) {
        _scene->_cameraOrderDirty = true;
    }
}

void Camera::setScene(Scene* scene) {
    if (_scene == scene) {
        return;
    }
    if (_scene) {
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) {
            // Erasing keeps the others in their relative order, so the list needs no new sort.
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
    // A scene given earlier through setScene is kept; otherwise it is looked up from the node.
    if (_scene == nullptr) {
        if (Scene* scene = getScene()) {
            setScene(scene);
        }
    }
    Node::onEnter();
}

void Camera::onExit() {
    // Leaves the scene's list, so that entering again looks the scene up anew.
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
