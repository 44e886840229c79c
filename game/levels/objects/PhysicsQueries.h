#pragma once

// Depends on: the level objects and the world's deferred changes
// (WorldChanges.h, which the queries respect); the physics world (Box2D) is
// only named here and used in the .cpp.
//
// What the level objects ask the physics world: who touches whom, who hangs
// on whom, and the switches between solid, sensor and filtered fixtures. A
// body's user data is its level object, or nothing for the map's shapes.

#include "game/levels/board/WorldChanges.h"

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
// A block just made by a join: it meets only what is dragged onto it.
constexpr CollisionFilter kJustJoined{0x0001, 0x0002};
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
// Brings the world's contacts up to where its bodies are now, moving
// nothing: a step of no time. A body moved by hand (a dragged object
// follows the finger) meets what it now overlaps only at the world's next
// step but one, so a question about what it touches, asked at once, would
// be answered for where it was. Nothing happens while the world is not free.
void updateContacts(b2World* world);

UserInputObject* getTouchingUserInputObject(LevelObject* object);
LevelObject* getTouchingLevelObject(LevelObject* object);
Connector* getTouchingConnector(LevelObject* object);
Connector* getAcceptingConnector(LevelObject* object);
b2Body* getTouchingStaticBody(LevelObject* object);
bool areTouchedConnectorsOccupied(b2Body* body);
bool arePlayerTouchedConnectorsOccupied(Player* player);
// The first connector that holds hanging objects (the beam balance),
// depth-first over the joint graph; `visited` collects the objects seen.
Connector* findBeamBalanceConnector(LevelObject* object, engine::__Array* visited);
// The beam balance reached over the joints from any level object the object
// touches, in contact order: a weight dropped on a pan touches its chain or
// what hangs there, and often a loose weight lying by it as well.
Connector* getTouchingBeamBalanceConnector(LevelObject* object);
std::list<UserInputObject*> getUserInputObjectsWithTag(engine::Node* level, int tag);
std::list<Connector*> getAllConnectors(b2World* world);
std::list<UserInputObject*> getAllUserInputObjects(b2World* world);
// The first Player among the world's bodies.
Player* findPlayer(b2World* world);
Connector* getNextFreeConnectorAhead(b2World* world);
float computeDensity(UserInputObject* object);

