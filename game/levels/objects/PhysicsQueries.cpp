/*
 * Answers questions about the physics world for the level's objects: what a body touches, what it
 * hangs from, which connector is free. The touch queries share one walk over a body's contact list
 * and differ in the test they hand to it; the world-wide ones walk the body list and sort objects
 * by dynamic_cast. Contacts are as fresh as the last world step, so after moving a body by hand
 * updateContacts has to run before a touch query can see the change.
 */
#include "game/levels/objects/PhysicsQueries.h"

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Array.h"
#include "engine/scene/Node.h"
#include "game/base/GameLog.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// GetFilterData gives a copy to edit, so the group index stays as it was; the new bits take effect
// through SetFilterData, which also makes Box2D filter the fixture's existing contacts again.
void setCollisionFilter(b2Fixture* fixture, unsigned short category, unsigned short mask) {
    if (!fixture) return;
    b2Filter filter = fixture->GetFilterData();
    filter.categoryBits = category;
    filter.maskBits = mask;
    fixture->SetFilterData(filter);
}

// Only the head of the fixture list is looked at, which in Box2D is the fixture added last. A null
// body or one without fixtures counts as not solid.
bool hasSolidFirstFixture(b2Body* body) {
    const b2Fixture* fixture = body ? body->GetFixtureList() : nullptr;
    return fixture && !fixture->IsSensor();
}

// The body is woken only when a fixture really changes, so repeating the call with the same value
// leaves a sleeping body asleep.
void setBodySensor(b2Body* body, bool sensor) {
    if (!body) return;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        if (fixture->IsSensor() != sensor) {
            fixture->SetSensor(sensor);
            body->SetAwake(true);
        }
    }
}

void updateContacts(b2World* world) {
    // When the world is not free the contacts stay as the last step left them.
    if (!world || !isWorldFree(world)) return;
    // With no time the step only finds the pairs of moved bodies and tests
    // which of them touch; it solves nothing and moves nothing.
    world->Step(0.0f, 0, 0);
}

namespace {

// Walks the touching contacts of the object's body in list order and
// returns the first non-null answer of `pick`.
template <class Result, class Pick> Result* firstTouching(b2Body* body, Pick pick) {
    if (!body) return nullptr;
    for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
        // Box2D lists a contact as soon as the bounding boxes of two fixtures overlap, so the
        // shapes themselves may still be apart.
        if (!edge->contact->IsTouching()) continue;
        if (Result* found = pick(edge)) return found;
    }
    return nullptr;
}

// Both sides of a contact have level objects.
bool bothHaveObjects(b2Contact* contact) {
    return levelObjectOf(contact->GetFixtureA()->GetBody()) && levelObjectOf(contact->GetFixtureB()->GetBody());
}

// The next body is read after the visit, so visit must not destroy the body it is called for.
template <class Visit> void forEachBodyObject(b2World* world, Visit visit) {
    if (!world) return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        if (LevelObject* object = levelObjectOf(body)) visit(object);
    }
}

} // namespace

// Contacts with a circle on either side are passed over, even if the other body is a movable
// object.
UserInputObject* getTouchingUserInputObject(LevelObject* object) {
    return firstTouching<UserInputObject>(object ? object->getBody() : nullptr, [](b2ContactEdge* edge) {
        b2Contact* contact = edge->contact;
        if (contact->GetFixtureA()->GetType() == b2Shape::e_circle ||
            contact->GetFixtureB()->GetType() == b2Shape::e_circle) {
            return static_cast<UserInputObject*>(nullptr);
        }
        return dynamic_cast<UserInputObject*>(levelObjectOf(edge->other));
    });
}

LevelObject* getTouchingLevelObject(LevelObject* object) {
    return firstTouching<LevelObject>(object ? object->getBody() : nullptr, [](b2ContactEdge* edge) {
        return bothHaveObjects(edge->contact) ? levelObjectOf(edge->other) : nullptr;
    });
}

// Side A is tried before side B and neither is excluded, so an object that is itself a connector
// can be returned for its own contact.
Connector* getTouchingConnector(LevelObject* object) {
    return firstTouching<Connector>(object ? object->getBody() : nullptr, [](b2ContactEdge* edge) {
        b2Contact* contact = edge->contact;
        if (!bothHaveObjects(contact)) return static_cast<Connector*>(nullptr);
        if (auto* a = dynamic_cast<Connector*>(levelObjectOf(contact->GetFixtureA()->GetBody()))) return a;
        return dynamic_cast<Connector*>(levelObjectOf(contact->GetFixtureB()->GetBody()));
    });
}

// Goes on past connectors that refuse the object, so the result is the first willing one in
// contact order, not the nearest. An object that is no UserInputObject reaches acceptsObject as
// null.
Connector* getAcceptingConnector(LevelObject* object) {
    return firstTouching<Connector>(object ? object->getBody() : nullptr, [object](b2ContactEdge* edge) {
        b2Contact* contact = edge->contact;
        if (!bothHaveObjects(contact)) return static_cast<Connector*>(nullptr);
        for (b2Fixture* side : {contact->GetFixtureA(), contact->GetFixtureB()}) {
            auto* connector = dynamic_cast<Connector*>(levelObjectOf(side->GetBody()));
            if (connector && connector->acceptsObject(dynamic_cast<UserInputObject*>(object))) return connector;
        }
        return static_cast<Connector*>(nullptr);
    });
}

// Finds static bodies that carry no level object; a static body that belongs to one is passed
// over.
b2Body* getTouchingStaticBody(LevelObject* object) {
    return firstTouching<b2Body>(object ? object->getBody() : nullptr, [](b2ContactEdge* edge) {
        b2Body* other = edge->other;
        return other->GetType() == b2_staticBody && !levelObjectOf(other) ? other : nullptr;
    });
}

// One free connector among those touched is enough for false. A body that touches no connector
// gives true, so true alone does not prove that a connector is there; a null body gives false.
bool areTouchedConnectorsOccupied(b2Body* body) {
    if (!body) return false;
    for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (!contact->IsTouching() || !bothHaveObjects(contact)) continue;
        for (b2Fixture* side : {contact->GetFixtureA(), contact->GetFixtureB()}) {
            auto* connector = dynamic_cast<Connector*>(levelObjectOf(side->GetBody()));
            if (connector && !connector->isOccupied()) return false;
        }
    }
    return true;
}

// Both the player's own body and its support body have to pass, and a missing support body makes
// the answer false.
bool arePlayerTouchedConnectorsOccupied(Player* player) {
    if (!player) return false;
    return areTouchedConnectorsOccupied(player->getBody()) && areTouchedConnectorsOccupied(player->getSupportBody());
}

// Searches depth first along the joints for a connector that holds hanging objects, starting with
// the object itself. For a weight jointed to a block that is jointed to such a connector, it goes
// weight, block, connector and returns the last.
Connector* findBeamBalanceConnector(LevelObject* object, engine::__Array* visited) {
    if (!object) return nullptr;
    auto* connector = dynamic_cast<Connector*>(object);
    if (connector && connector->holdsHangingObjects()) return connector;
    // Each joint is listed on both of its bodies, so without this record the search would step
    // back to where it came from and never end. Pass an array whenever the object may have joints.
    if (visited) visited->addObject(object);
    b2Body* body = object->getBody();
    if (!body) return nullptr;
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        LevelObject* partner = levelObjectOf(edge->other);
        if (!partner || (visited && visited->containsObject(partner))) continue;
        if (Connector* found = findBeamBalanceConnector(partner, visited)) return found;
    }
    return nullptr;
}

Connector* getTouchingBeamBalanceConnector(LevelObject* object) {
    return firstTouching<Connector>(object ? object->getBody() : nullptr, [](b2ContactEdge* edge) {
        if (!bothHaveObjects(edge->contact)) return static_cast<Connector*>(nullptr);
        // The search starts at the touched object, with a new visited array for each contact, so
        // one contact's search cannot cut short the next.
        return findBeamBalanceConnector(levelObjectOf(edge->other), engine::__Array::create());
    });
}

std::list<UserInputObject*> getUserInputObjectsWithTag(engine::Node* level, int tag) {
    std::list<UserInputObject*> objects;
    if (!level) return objects;
    // Only direct children of the level are looked at, in child order, whether or not they have a
    // body.
    for (engine::Node* child : level->getChildren()) {
        if (child->getTag() == tag) objects.push_back(dynamic_cast<UserInputObject*>(child));
    }
    return objects;
}

std::list<Connector*> getAllConnectors(b2World* world) {
    std::list<Connector*> connectors;
    forEachBodyObject(world, [&connectors](LevelObject* object) {
        if (auto* connector = dynamic_cast<Connector*>(object)) connectors.push_back(connector);
    });
    return connectors;
}

std::list<UserInputObject*> getAllUserInputObjects(b2World* world) {
    std::list<UserInputObject*> objects;
    forEachBodyObject(world, [&objects](LevelObject* object) {
        if (auto* input = dynamic_cast<UserInputObject*>(object)) objects.push_back(input);
    });
    return objects;
}

Player* findPlayer(b2World* world) {
    Player* player = nullptr;
    forEachBodyObject(world, [&player](LevelObject* object) {
        // The first player in body order is kept; the walk still runs to its end.
        if (!player) player = dynamic_cast<Player*>(object);
    });
    return player;
}

// Ahead means a greater x than the player's. With the player at 100 and free connectors at 80,
// 100, 250 and 180, the first two are skipped and 180 wins over 250. Null when there is no player
// or nothing free ahead.
Connector* getNextFreeConnectorAhead(b2World* world) {
    Player* player = findPlayer(world);
    if (!player) return nullptr;
    const float playerX = player->getPositionX();
    Connector* next = nullptr;
    for (Connector* connector : getAllConnectors(world)) {
        if (connector->isOccupied() || !(connector->getPositionX() > playerX)) continue;
        if (!next || connector->getPositionX() < next->getPositionX()) next = connector;
    }
    return next;
}

// Chooses the density that gives a box of the object's scaled size a mass equal to the size of its
// value. At 2 by 1.5 metres and value -6 the area is 3, the density 2 and the mass 6 again.
float computeDensity(UserInputObject* object) {
    if (!object) return 0.0f;
    const float width = object->getContentSize().width * object->getScaleX() / kPixelsPerMetre;
    const float height = object->getContentSize().height * object->getScaleY() / kPixelsPerMetre;
    const float area = width * height;
    // The absolute value keeps the density of negative objects from going below zero, and an
    // object with no area gets 0 instead of a division by zero.
    const float density = area > 0.0f ? static_cast<float>(std::abs(object->getValue())) / area : 0.0f;
    gameLog("weight %d, width %f, height %f, density %f", object->getValue(), width, height, density);
    return density;
}
