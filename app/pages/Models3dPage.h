#pragma once

// The "models3d" page: the generator's models seen through a perspective
// camera and lit by a direction, a point and an ambient light. The jointed
// character walks with a sword in its right hand and cross-fades to its
// other clip on any key; a half-transparent cube stands beside it; a box
// falls onto the floor through the physics world, its debug lines on; and a
// small agent walks over the navigation mesh to where the floor is clicked.

#include "engine/actions/ActionInterval.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Scene.h"

#include <string>

namespace engine {
class Camera;
class NavAgent;
class NavMesh;
class Physics3DWorld;
class Sprite3D;
} // namespace engine

namespace demo {

struct PageContext;

class Models3dPage : public engine::Scene {
public:
    // The camera flag of the page's 3-D nodes.
    static constexpr unsigned short kCameraFlag = 2;

    // Autoreleased; null when a model cannot be read from assetDir/models.
    static Models3dPage* create(const std::string& assetDir);

    // The character's clip changes: the next one fades in over the old.
    void switchClip();
    const std::string& getClipName() const { return _clipName; }
    // A click at a point of the window (GL points): the agent walks to where
    // it meets the floor; false when it misses the mesh.
    bool clickAt(const engine::Vec2& location);

    engine::Sprite3D* getCharacter() const { return _character; }
    engine::Sprite3D* getSword() const { return _sword; }
    engine::Sprite3D* getGlassCube() const { return _glass; }
    engine::Sprite3D* getFallingBox() const { return _fallingBox; }
    engine::NavAgent* getAgent() const { return _agent; }
    engine::Camera* getCamera() const { return _camera; }

protected:
    Models3dPage() = default;
    bool initWithAssets(const std::string& assetDir);

private:
    void playClip(const std::string& name);

    std::string _modelFolder;
    std::string _clipName;
    engine::Camera* _camera = nullptr;
    engine::Sprite3D* _character = nullptr;
    engine::Sprite3D* _sword = nullptr;
    engine::Sprite3D* _glass = nullptr;
    engine::Sprite3D* _fallingBox = nullptr;
    engine::NavAgent* _agent = nullptr;
    engine::NavMesh* _navMesh = nullptr;
    engine::ActionInterval* _clipAction = nullptr;
    // Clips fading out, kept until they are dropped.
    engine::Vector<engine::ActionInterval*> _fadingClips;
    int _switches = 0;
};

engine::Scene* createModels3dPage(const PageContext& context);

} // namespace demo
