#pragma once

#include "engine/renderer/CameraView.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class CameraBackgroundBrush;
class Scene;

namespace experimental {

// A viewport in pixels (or in fractions of a frame buffer): left, bottom, width, height.
struct Viewport {
    Viewport() = default;
    Viewport(float left, float bottom, float width, float height)
        : _left(left), _bottom(bottom), _width(width), _height(height) {}

    float _left = 0.0f;
    float _bottom = 0.0f;
    float _width = 1.0f;
    float _height = 1.0f;
};

class FrameBuffer;

} // namespace experimental

// A node that defines one rendering pass of a scene: a projection, a view
// taken from its own world transform, a viewport, an optional frame buffer, a
// background brush that prepares the pass and a 16-bit flag that nodes match
// against their camera mask.
class Camera : public Node, public CameraView {
public:
    enum class Type {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // A default camera for the director's window and projection, depth 0.
    static Camera* create();
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);

    // The camera whose pass is running, or null outside a camera pass.
    static Camera* getVisitingCamera() { return _visitingCamera; }
    // Set by the scene's render and by the event dispatcher's camera walk.
    static void setVisitingCamera(Camera* camera) {
        _visitingCamera = camera;
        CameraView::setVisiting(camera);
    }

    // The running scene's default camera, or null without a running scene.
    static Camera* getDefaultCamera();

    // The viewport of cameras without a frame buffer, in pixels; the GL view sets it.
    static const experimental::Viewport& getDefaultViewport() { return _defaultViewport; }
    static void setDefaultViewport(const experimental::Viewport& viewport) { _defaultViewport = viewport; }

    ~Camera() override;

    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return _type; }
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }
    int8_t getDepth() const { return _depth; }
    void setDepth(int8_t depth);
    // Cameras of a scene are drawn in ascending render order.
    int getRenderOrder() const;

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;
    void setAdditionalProjection(const Mat4& mat);

    // Orients the camera towards target; the position is unchanged.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // Screen point (GL orientation, depth -1 near to 1 far) to world space,
    // over the director's window size or an explicit viewport size.
    Vec3 unprojectGL(const Vec3& src) const;
    Vec3 unprojectGL(const Size& viewport, const Vec3& src) const;
    Vec2 projectGL(const Vec3& src) const;
    // The same through a given view-projection onto a window of that size.
    // Inline: culling projects a point for every node it tests.
    static Vec2 projectGL(const Mat4& viewProjection, const Size& winSize, const Vec3& src) {
        return CameraView::projectGL(viewProjection, winSize, src);
    }

    // How far in front of the camera the transform's translation lies, along
    // the viewing direction.
    float getDepthInView(const Mat4& transform) const;

    // False only for boxes certainly outside the view volume.
    bool isVisibleInFrustum(const AABB& aabb) const;

    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    // The pass: apply binds the frame buffer (if any) and sets the viewport,
    // clearBackground lets the brush prepare the buffers, restore undoes apply.
    void apply();
    void applyViewport();
    void clearBackground();
    void restore();

    // Retains the new brush and releases the old one; null draws no background.
    void setBackgroundBrush(CameraBackgroundBrush* clearBrush);
    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }

    // Drawing into a frame buffer: the viewport is then taken in fractions of
    // the frame buffer's size. Retains the new one and releases the old one.
    void setFrameBufferObject(experimental::FrameBuffer* fbo);
    experimental::FrameBuffer* getFrameBufferObject() const { return _fbo; }
    void setViewport(const experimental::Viewport& viewport) { _viewport = viewport; }
    const experimental::Viewport& getViewport() const { return _viewport; }

    // Registers with the scene's camera list (and leaves the old scene's).
    void setScene(Scene* scene);

    void onEnter() override;
    void onExit() override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // What the renderer asks of the visiting camera.
    float depthInView(const Mat4& transform) const override { return getDepthInView(transform); }
    bool cullsWith(Mat4* viewProjection) const override;

protected:
    Camera();

    static Camera* _visitingCamera;
    static experimental::Viewport _defaultViewport;

    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    Vec3 _up;
    Type _type = Type::PERSPECTIVE;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    bool _viewProjectionUpdated = false;
    unsigned short _cameraFlag = 1;
    mutable Frustum _frustum;
    mutable bool _frustumDirty = true;
    int8_t _depth = -1;
    CameraBackgroundBrush* _clearBrush = nullptr;
    experimental::Viewport _viewport;
    experimental::FrameBuffer* _fbo = nullptr;
    GLint _oldViewport[4] = {0, 0, 0, 0};
};

} // namespace engine
