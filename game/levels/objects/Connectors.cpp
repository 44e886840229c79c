/*
 * Ties a gap between two posts to the block that fills it. activatePhysics puts a sensor box over
 * the gap; onConsume then takes a UserInputObject, announces it through objectSnapped, lays it
 * along the gap and turns its body into solid ground. The two posts are shared state: the angle,
 * the box and the lightning's length all come from them, so setPosition shifts them with the
 * sprite. Lightning and a bat carrying a number are added as child nodes, and onExit lets go of
 * the lightning.
 */
#include "game/levels/objects/Connectors.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kSnapSound = "Assets/audio/sounds/userInputObject/item_pickup_swipe_01.aac";
constexpr const char* kLightningSound = "Assets/audio/sounds/userInputObject/lightning.aac";

} // namespace

// _gapLength is measured only here. It stays right after a move because setPosition shifts both
// posts by the same offset.
Connector::Connector(GameBoard* board, const engine::Vec2& position, const engine::Vec2& leftPost,
                     const engine::Vec2& rightPost)
    : LevelObject(board, position), _leftPost(leftPost), _rightPost(rightPost),
      _gapLength(leftPost.distance(rightPost)) {
    setTag(kTagConnector);
}

bool Connector::init() { return engine::Sprite::init(); }

// Degrees, counter-clockwise from the left post: posts at (0, 0) and (100, 100) give 45, and a
// right post lower than the left gives a negative angle.
float Connector::getGapAngle() const {
    return std::atan2(_rightPost.y - _leftPost.y, _rightPost.x - _leftPost.x) * kRadiansToDegrees;
}

void Connector::setPosition(const engine::Vec2& position) {
    // Must be taken before the sprite moves, or the offset would be zero and the posts would stay
    // behind.
    const engine::Vec2 offset = position - getPosition();
    _leftPost += offset;
    _rightPost += offset;
    engine::Sprite::setPosition(position);
    updateBodyTransform();
}

void Connector::addToLevel(engine::Node* level) {
    if (level) level->addChild(this, kConnectorZ);
}

void Connector::activatePhysics() {
    gameLog("connector positions %f %f", getPositionX(), (_leftPost.x + _rightPost.x) / 2.0f);
    b2World* world = getWorld();
    if (!world || _body) return;
    const float unit = Block::getSnappingUnitSize(getGameBoard()).height;
    const float halfWidth = (_rightPost.x - _leftPost.x) / 2.0f / kPixelsPerMetre;
    // The height difference is signed here. With a unit of 40, a right post 100 higher gives half
    // of 140, so 70 points, while one 20 lower gives 10.
    float halfHeight = ((_rightPost.y - _leftPost.y) / 2.0f + unit / 2.0f) / kPixelsPerMetre;
    // A right post a unit or more below the left would give the box no
    // height at all: it gets the posts' whole difference plus one unit.
    if (!(halfHeight > 0.0f)) halfHeight = (std::fabs(_rightPost.y - _leftPost.y) + unit) / 2.0f / kPixelsPerMetre;
    // Checked before CreateBody, so a gap with a degenerate or non-finite size leaves no empty
    // body in the world.
    if (!(std::fabs(halfWidth) > b2_linearSlop && halfHeight > b2_linearSlop && std::isfinite(halfWidth) &&
          std::isfinite(halfHeight) && std::fabs(halfWidth) < 1e5f && halfHeight < 1e5f)) {
        gameLog("No body for the gap from %f, %f to %f, %f", _leftPost.x, _leftPost.y, _rightPost.x, _rightPost.y);
        return;
    }
    b2BodyDef definition;
    definition.type = b2_kinematicBody;
    definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    definition.angle = 0.0f;
    definition.allowSleep = true;
    definition.awake = true;
    definition.enabled = true;
    definition.gravityScale = 1.0f;
    b2PolygonShape box;
    // The centre is raised half a unit above the body's origin: with posts at equal height and a
    // unit of 40, the box reaches from 0 to 40 above the connector's position. The width needs
    // fabs because it is negative when the right post lies left of the left one.
    box.SetAsBox(std::fabs(halfWidth), halfHeight, b2Vec2(0.0f, unit / 2.0f / kPixelsPerMetre), 0.0f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    b2Body* body = world->CreateBody(&definition);
    body->CreateFixture(&fixture);
    setBody(body);
    setBodySensor(body, true);
    for (b2Fixture* each = body->GetFixtureList(); each; each = each->GetNext()) {
        setCollisionFilter(each, collision::kConnectorSensor);
    }
}

// Anything but a UserInputObject is ignored. The snap is announced before the object is moved into
// place, so listeners that run at once still find it where it was.
void Connector::onConsume(LevelObject* object) {
    auto* input = dynamic_cast<UserInputObject*>(object);
    if (!input) return;
    gameLog("Connector::onConsume");
    objectSnapped(input);
    input->setPositionAndRotation(getSnapPosition(input), getGapAngle());
    if (b2Body* body = input->getBody()) {
        // A static body is no longer moved by gravity or contacts, and the map-shape filter makes
        // it collide as the ground does.
        body->SetType(b2_staticBody);
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            setCollisionFilter(fixture, collision::kMapShape);
        }
    }
    input->setTouchEnabled(false);
    ZorvantaUtil::getInstance()->playEffect(kSnapSound);
    setBodySensor(input->getBody(), false);
    gameLog("DONE Connector::onConsume");
}

// A null object marks the gap empty. The snap notification is posted in that case too, but
// kBridgeBuilt goes out only for an occupied gap.
void Connector::objectSnapped(LevelObject* object) {
    setOccupied(object != nullptr);
    engine::__NotificationCenter::getInstance()->postNotification(getSnapNotificationName());
    if (!_occupied) return;
    if (_eventDispatcher) _eventDispatcher->dispatchCustomEvent(kBridgeBuilt, this);
    setBodySensor(_body, true);
}

// The object is told before the notification is posted, and a null object still posts it.
// Occupancy is not changed directly here; objectSnapped(nullptr) does that.
void Connector::releaseObject(UserInputObject* object) {
    if (object) object->onReleasedFromConnector(this);
    engine::__NotificationCenter::getInstance()->postNotification(getDisconnectNotificationName());
}

void Connector::showLightning(LevelObject*) {
    strikeOver(_gapLength, engine::Vec2(0.0f, getTileSize().height / contentScale() / 2.0f));
}

void Connector::strikeOver(float length, const engine::Vec2& position) {
    Lightning* lightning = Lightning::create();
    if (!lightning || !lightning->loadCharacter()) {
        gameLog("The lightning cannot be loaded");
    } else if (engine::Node* node = lightning->getNode()) {
        const float width = node->getContentSize().width;
        // One factor scales both axes, so a longer gap also gets a taller strike: a length of 300
        // over a width of 150 doubles it.
        if (width > 0.0f) node->setScale(length / width);
        node->setPosition(position);
        node->setRotation(-getGapAngle());
        addChild(node, getLocalZOrder());
        lightning->playSingleAnimation("strike", false);
        // The node alone is held by the scene; this reference keeps the Lightning object alive
        // until onExit.
        _strikes.push_back(holdReference(lightning));
    }
    // Outside the branches, so the sound plays even when the animation could not be loaded.
    ZorvantaUtil::getInstance()->playEffectWithSettings(kLightningSound, 0.5f, 1.0f, 0.0f);
}

void Connector::onExit() {
    LevelObject::onExit();
    // Listeners are detached before the references are dropped, so no animation callback can reach
    // a strike that is gone.
    for (const std::shared_ptr<Lightning>& strike : _strikes) strike->releaseSkeletonListeners();
    _strikes.clear();
}

engine::Node* Connector::addValueBatAt(const engine::Vec2& position, int value, int tag) {
    // Calling again with the same tag replaces the earlier bat. If loading then fails, the old one
    // is already gone and null is returned.
    removeChildByTag(tag, true);
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Bat* bat = Bat::create(text, 0.5f);
    if (!bat || !bat->loadCharacter() || !bat->getNode()) {
        gameLog("The bat over the gap cannot be loaded");
        return nullptr;
    }
    engine::Node* node = bat->getNode();
    const float height = node->getContentSize().height;
    if (height > 0.0f) node->setScale(Block::getUnitSize(getGameBoard()).height / height);
    node->setPosition(position);
    // Only the animation's number is capped: a value of 25 is still written as 25 but plays
    // "up_down_11" and "fast_flapping_11", looped together on two tracks.
    const int shown = std::min(value, 11);
    bat->setAnimation("up_down_" + std::to_string(shown), 0, true);
    bat->setAnimation("fast_flapping_" + std::to_string(shown), 1, true);
    addChild(node, 100, tag);
    // Unlike a strike, the bat is not stored here; its node stays on as a child, so the listeners
    // are released now.
    bat->releaseSkeletonListeners();
    return node;
}

int Connector::firstBlockSize() {
    LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
    engine::__Array* sizes = configuration ? configuration->getBlockSizes() : nullptr;
    // A map without "mapProperties" has no sizes: 0, as for a first size of 0.
    if (!sizes || sizes->count() == 0) return 0;
    // A first entry that is not an __Integer also yields 0, so callers cannot tell it from a
    // missing list.
    auto* first = dynamic_cast<engine::__Integer*>(sizes->getObjectAtIndex(0));
    return first ? first->getValue() : 0;
}
