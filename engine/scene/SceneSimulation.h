#pragma once

// What a scene steps and draws of a 3-D physics world and a navigation mesh.
// The scene graph cannot name the 3-D module above it, so it holds them
// through these interfaces, which the 3-D module's world and mesh implement.

#include "engine/foundation/Ref.h"

namespace engine {

class Renderer;

class ScenePhysics3DWorld : public Ref {
public:
    // One step of the simulation with the nodes kept in step around it.
    virtual void stepSimulate(float deltaTime) = 0;
    virtual bool isDebugDrawEnabled() const = 0;
    // Queues the world's debug lines.
    virtual void debugDraw(Renderer* renderer) = 0;
};

class SceneNavMesh : public Ref {
public:
    // Moves the agents and obstacles by the frame's time.
    virtual void update(float deltaTime) = 0;
    // Queues the mesh's debug picture when its debug drawing is on.
    virtual void debugDraw(Renderer* renderer) = 0;
};

} // namespace engine
