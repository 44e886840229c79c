#pragma once

// Depends on: nothing of the game; the physics world (Box2D) is only named
// here and used in the .cpp. It sits with the board because the level's
// configuration owns the world and drops its waiting changes when the world
// goes; the level objects and the level ask for their changes through it.

#include <functional>

class b2Body;
class b2World;

namespace engine {
class Ref;
} // namespace engine

// Bodies change only while the world is free: not inside its step (Box2D
// locks it) and not inside a ray cast, which walks the broad-phase tree a
// destroyed body would change. A change asked for meanwhile waits in a list
// per world, the holder kept alive, and runs when the level calls
// applyPendingWorldChanges after the step or when the ray cast's scope ends.
bool isWorldFree(b2World* world);
void whenWorldIsFree(b2World* world, engine::Ref* holder, std::function<void()> change);
void applyPendingWorldChanges(b2World* world);
// The world is going away: its waiting changes are dropped unrun.
void dropPendingWorldChanges(b2World* world);
// The body stops pointing at its object at once and leaves the world as
// soon as the world is free.
void destroyBodyWhenFree(b2World* world, b2Body* body);

// Marks a ray cast (or any query) of the world as running.
class WorldQueryScope {
public:
    explicit WorldQueryScope(b2World* world);
    ~WorldQueryScope();
    WorldQueryScope(const WorldQueryScope&) = delete;
    WorldQueryScope& operator=(const WorldQueryScope&) = delete;

private:
    b2World* _world;
};
