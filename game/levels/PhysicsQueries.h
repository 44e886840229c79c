#pragma once

// Depends on: the level objects; the physics world (Box2D) is only named
// here and used in the .cpp.
//
// What the level objects ask the physics world: who touches whom, who hangs
// on whom, and the switches between solid, sensor and filtered fixtures. A
// body's user data is its level object, or nothing for the map's shapes.

#include <functional>
#include <list>

class b2Body;
class b2Fixture;
class b2World;

namespace engine {
class __Array;
class Node;
class Ref;
} // namespace engine

class BeamBalanceConnector;
class Connector;
class LevelObject;
class Player;
class UserInputObject;

// The collision categories and masks every level object uses. Two fixtures
// collide when each one's category meets the other's mask.
struct CollisionFilter {
    unsigned short category;
    unsigned short mask;
};

namespace collision {
constexpr CollisionFilter kFreeObject{0x0001, 0xFFFF};
constexpr CollisionFilter kBlock{0x0001, 0xFEFF};
constexpr CollisionFilter kNoCollision{0x0001, 0x0000};
constexpr CollisionFilter kDragged{0x0002, 0xFFFF};
constexpr CollisionFilter kChainLink{0x0010, 0x0006};
constexpr CollisionFilter kLeftWall{0x0011, 0xFDFB};
constexpr CollisionFilter kRightWall{0x0011, 0xFDFA};
constexpr CollisionFilter kFloor{0x0011, 0xFFFB};
constexpr CollisionFilter kPowerUp{0x0020, 0x0100};
constexpr CollisionFilter kPlayer{0x0100, 0xFFF8};
constexpr CollisionFilter kPlayerSensor{0x0100, 0x0200};
constexpr CollisionFilter kSwitchedOff{0x0000, 0x0000};
constexpr CollisionFilter kOnBeamBalance{0x0004, 0xFFFE};
constexpr CollisionFilter kConnectorSensor{0x0200, 0xFFFF};
constexpr CollisionFilter kBeamBalance{0x0200, 0xEFF8};
constexpr CollisionFilter kFireShield{0x0210, 0x0001};
constexpr CollisionFilter kMapShape{0x1000, 0xFFF8};
constexpr CollisionFilter kRestingFloor{0x1000, 0x0003};
constexpr CollisionFilter kFinishLine{0x1100, 0x0100};
} // namespace collision

void setCollisionFilter(b2Fixture* fixture, unsigned short category, unsigned short mask);
inline void setCollisionFilter(b2Fixture* fixture, const CollisionFilter& filter) {
    setCollisionFilter(fixture, filter.category, filter.mask);
}
void setBodySensor(b2Body* body, bool sensor);
// Whether the body has a first fixture and it is no sensor.
bool hasSolidFirstFixture(b2Body* body);

UserInputObject* getTouchingUserInputObject(LevelObject* object);
LevelObject* getTouchingLevelObject(LevelObject* object);
Connector* getTouchingConnector(LevelObject* object);
Connector* getAcceptingConnector(LevelObject* object);
b2Body* getTouchingStaticBody(LevelObject* object);
bool areTouchedConnectorsOccupied(b2Body* body);
bool arePlayerTouchedConnectorsOccupied(Player* player);
// Depth-first over the joint graph; `visited` collects the objects seen.
BeamBalanceConnector* findBeamBalanceConnector(LevelObject* object, engine::__Array* visited);
std::list<UserInputObject*> getUserInputObjectsWithTag(engine::Node* level, int tag);
std::list<Connector*> getAllConnectors(b2World* world);
std::list<UserInputObject*> getAllUserInputObjects(b2World* world);
// The first Player among the world's bodies.
Player* findPlayer(b2World* world);
Connector* getNextFreeConnectorAhead(b2World* world);
float computeDensity(UserInputObject* object);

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
