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
class SceneNavMesh;
class ScenePhysics3DWorld;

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

    // A 3-D physics world and a navigation mesh (retained; null removes):
    // none unless the embedding sets them. Each frame the scene steps the
    // world, then the mesh, when present.
    void setPhysics3DWorld(ScenePhysics3DWorld* world);
    ScenePhysics3DWorld* getPhysics3DWorld() const { return _physics3DWorld; }
    void setNavMesh(SceneNavMesh* navMesh);
    SceneNavMesh* getNavMesh() const { return _navMesh; }
    // The camera the world's debug lines are drawn with after all cameras
    // (null: the default camera), and the one whose pass draws the mesh's
    // debug picture (null: none). Not retained.
    void setPhysics3DDebugCamera(Camera* camera) { _physics3DDebugCamera = camera; }
    void setNavMeshDebugCamera(Camera* camera) { _navMeshDebugCamera = camera; }
    void stepPhysicsAndNavigation(float deltaTime);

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
    ScenePhysics3DWorld* _physics3DWorld = nullptr;
    SceneNavMesh* _navMesh = nullptr;
    Camera* _physics3DDebugCamera = nullptr;
    Camera* _navMeshDebugCamera = nullptr;

private:
    // The world's debug lines, once per frame with its debug camera current.
    void drawPhysics3DDebug(Renderer* renderer, unsigned int viewCount);

    // Storage for the copy of the camera list that render walks.
    std::vector<Camera*> _camerasToRender;
};

} // namespace engine
