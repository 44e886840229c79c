#pragma once

// Depends on: the level object base, the movable objects (what a gap takes),
// the characters (the bat over the gap, the lightning); the physics world is
// only named here and used in the .cpp.
//
// A connector is a gap between two posts: the missing piece of a bridge, a
// burning log, a balance beam. A dropped object is tested (canConsume),
// taken (onConsume) and announced (objectSnapped: the kind's snap
// notification, then the custom event "bridge_built" once the gap is
// complete).

#include "engine/math/Vec2.h"
#include "game/levels/objects/BridgePlan.h"
#include "game/levels/objects/LevelObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
class Sprite;
} // namespace engine

class Lightning;
class UserInputObject;

// Connector types as the kinds set them.
enum ConnectorType {
    kConnectorNone = -1,
    kConnectorSimple = 0,
    kConnectorMovingTriangle = 1,
    kConnectorBeamBalance = 2,
    kConnectorFire = 3,
};

constexpr int kTagConnector = 2;
constexpr int kTagGapBar = 345;
constexpr int kTagGapBat = 347;
constexpr int kConnectorZ = 2;

class Connector : public LevelObject {
public:
    virtual void setOccupied(bool occupied) { _occupied = occupied; }
    virtual int& getConnectorType() { return _connectorType; }
    virtual void setConnectorType(const int& type) { _connectorType = type; }
    virtual float& getGapLength() { return _gapLength; }
    virtual void setGapLength(const float& length) { _gapLength = length; }
    // Whether the object could be taken now, without taking it.
    virtual bool acceptsObject(UserInputObject*) { return false; }
    // Whether the listed objects can still complete the connector.
    virtual bool hasAcceptableObject(const std::vector<UserInputObject*>&) { return false; }
    // Where a taken object is placed.
    virtual engine::Vec2 getSnapPosition(LevelObject*) { return getPosition(); }
    // The body a taken object is attached to.
    virtual b2Body* getAnchorBody(LevelObject*) { return _body; }
    virtual void objectSnapped(LevelObject* object);
    virtual void releaseObject(UserInputObject* object);
    virtual std::string getSnapNotificationName() { return ""; }
    virtual std::string getDisconnectNotificationName() { return ""; }
    virtual void lock() {}
    virtual bool requiresJoining() { return false; }
    virtual bool requiresSlicing() { return false; }
    // Whether what the child still has for bridges (the free objects within
    // reach, the factories that can still deliver, the glue and scissors)
    // can complete the gap. The level's check ends a level on its no, so a
    // kind that cannot tell answers yes.
    virtual bool canBeCompletedWith(const bridgeplan::BridgeStock&) { return true; }
    // Whether objects hang on it instead of filling it (the beam balance): a
    // drop onto anything hanging from it snaps to it.
    virtual bool holdsHangingObjects() const { return false; }
    // Whether the picture of a weight or balloon let go where it now lies
    // comes within `reach` of one of the places the connector hangs objects
    // from (a chain's links and what hangs on them, with a frozen one's ice
    // and icicles, as the child sees them): the point of that chain, which
    // the object hangs from, in `chain`. False in the base.
    virtual bool hangingPlaceNear(UserInputObject*, float /*reach*/, engine::Vec2* /*chain*/) { return false; }
    // Whether the object lies over or under what the connector hangs objects
    // from (within the span of all of it, across): let go there, a weight
    // falls through them, a balloon rises through them. False in the base.
    virtual bool spansOver(UserInputObject*) { return false; }
    // Whether the picture of a weight or balloon that has come to rest lies
    // within `reach` of the very place it would hang from (a weight: the
    // lowest of what hangs on a chain, or the chain's lowest link; a
    // balloon: the chain's top link): the point of that chain in `chain`.
    // Only that place: one that merely floats or lies by a chain is not
    // hung. False in the base.
    virtual bool restsAgainstItsHangingPlace(UserInputObject*, float /*reach*/, engine::Vec2* /*chain*/) {
        return false;
    }
    // Where a weight or balloon taken off the connector goes among the loose
    // pieces, in `at`: the place nearest `wanted`, at its height, clear of
    // the span on the side where the loose pieces lie, whose column no other
    // loose piece takes (a weight falls, a balloon rises, and meets none).
    // False in the base.
    virtual bool placeAmongTheLoose(UserInputObject*, const engine::Vec2& /*wanted*/, engine::Vec2* /*at*/) {
        return false;
    }
    // Whether its bats fly along the gap as the child plays it (a split the
    // child slides): a piece laid near it keeps clear of their whole way
    // from post to post, not only of where they show now.
    virtual bool numbersTravelAlongTheGap() const { return false; }
    // Lightning strikes over the gap (a dropped object was refused).
    virtual void showLightning(LevelObject* rejected);
    virtual void addToLevel(engine::Node* level);

    using engine::Sprite::setPosition;
    // Moves the posts with the node; the gap length stays as built.
    void setPosition(const engine::Vec2& position) override;
    void activatePhysics() override;
    void onConsume(LevelObject* object) override;
    std::string getClassName() override { return "Connector"; }
    // Lets go of strikes still playing: a strike and its node hold each
    // other until it has played, which a level left early never lets happen.
    void onExit() override;

    bool isOccupied() const { return _occupied; }
    engine::Vec2 getLeftPost() const { return _leftPost; }
    engine::Vec2 getRightPost() const { return _rightPost; }
    // Degrees, counter-clockwise positive.
    float getGapAngle() const;
    float getBarHeight() const { return _barHeight; }
    std::function<void()>& stateChangedCallback() { return _stateChangedCallback; }

    // Kept word for word: the level, the player and the tips listen for it.
    static constexpr const char* kBridgeBuilt = "bridge_built";

protected:
    Connector(GameBoard* board, const engine::Vec2& position, const engine::Vec2& leftPost,
              const engine::Vec2& rightPost);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    // A sprite without a picture.
    bool init() override;
    // The level's first block size; 0 when the list is empty.
    int firstBlockSize();
    // A bat showing the value at that point of the connector, one unit
    // block high, flapping; an earlier child with the tag goes. Null when
    // the bat cannot be loaded.
    engine::Node* addValueBatAt(const engine::Vec2& position, int value, int tag);
    // A strike of that length at that point of the connector, with the
    // thunder.
    void strikeOver(float length, const engine::Vec2& position);

    bool _occupied = false;
    float _barHeight = 0.0f;
    std::function<void()> _stateChangedCallback;
    engine::Vec2 _leftPost;
    engine::Vec2 _rightPost;
    int _connectorType = kConnectorNone;
    float _gapLength = 0.0f;

private:
    std::vector<std::shared_ptr<Lightning>> _strikes;
};
