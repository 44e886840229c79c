#pragma once

#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;
class Renderer;

// The root node of one screen. It keeps the cameras that look at it (each
// registers itself when it enters the scene and leaves the list when it
// exits), a default camera of its own and the lights inside it, and renders
// itself once per visible camera, in camera order.
class Scene : public Node {
public:
    // A new autoreleased scene as large as the director's window.
    static Scene* create();

    ~Scene() override;
    std::string getDescription() const override;
    using Node::removeAllChildren;
    // Removes every child except the default camera.
    void removeAllChildren() override;
    bool init() override;

    // One view: the several-views form with one eye transform and projection.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection);
    // A complete pass per visible camera: its projection, viewport and
    // background, a visit of the scene, then the renderer draws what was queued.
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int viewCount);

    // The registered cameras by ascending render order (registration order
    // among equals), re-sorted only after a registration changed the order.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    const std::vector<BaseLight*>& getLights() const { return _lights; }

    // No physics world or navigation mesh is ever attached to a scene.
    void stepPhysicsAndNavigation(float deltaTime) { (void)deltaTime; }

    // Refits the default camera to the director's projection and window size.
    void onProjectionChanged(EventCustom* event);

protected:
    Scene();

    friend class BaseLight;
    friend class Camera;

    // Not retained: cameras and lights add and remove themselves.
    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _event = nullptr;
    std::vector<BaseLight*> _lights;

private:
    // Storage for the copy of the camera list that render walks.
    std::vector<Camera*> _camerasToRender;
};

} // namespace engine
