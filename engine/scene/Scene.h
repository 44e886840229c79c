#pragma once

#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {

class Camera;
class Renderer;

// The root node of one screen. It keeps the cameras that look at it (each
// registers itself when it enters) and a default camera of its own.
class Scene : public Node {
public:
    static Scene* create();

    ~Scene() override;
    std::string getDescription() const override;
    using Node::removeAllChildren;
    void removeAllChildren() override;
    bool init() override;

    // The registered cameras in render order, sorted first when marked dirty.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }

    // One pass per visible camera: visit under that camera, then render.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection);
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int viewCount);

    // No physics world or navigation mesh is attached to a scene here.
    void stepPhysicsAndNavigation(float deltaTime) { (void)deltaTime; }

protected:
    Scene();

    friend class Camera;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
};

} // namespace engine
