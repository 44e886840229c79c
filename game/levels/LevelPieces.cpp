#include "game/levels/LevelPieces.h"

#include "engine/scene/Node.h"
#include "game/app/base/GameLog.h"
#include "game/levels/LevelConfiguration.h"
#include "game/levels/PhysicsQueries.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

// The picture of the pieces that have none of their own yet.
constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";

// A sprite of the transparent picture sized w x h, or a bare sprite of that
// size when the picture is missing.
bool initSized(engine::Sprite* sprite, const engine::Size& size) {
    if (!sprite->initWithFile(kTransparentPicture) && !sprite->engine::Sprite::init()) return false;
    sprite->setContentSize(size);
    return true;
}

// A body of one box fixture of the node's size at the node's position.
b2Body* makeBox(b2World* world, LevelObject* object, b2BodyType type, bool sensor, float density,
                const CollisionFilter& filter) {
    if (!world) return nullptr;
    const engine::Size& size = object->getContentSize();
    const float halfWidth = size.width * object->getScaleX() * 0.5f / kPixelsPerMetre;
    const float halfHeight = size.height * object->getScaleY() * 0.5f / kPixelsPerMetre;
    const engine::Vec2& position = object->getPosition();
    // A map can make an object of no size, or put it out of any sane range:
    // such an object gets no body rather than a shape Box2D cannot take.
    if (!(halfWidth > b2_linearSlop && halfHeight > b2_linearSlop && halfWidth < 1e5f && halfHeight < 1e5f &&
          std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(density))) {
        gameLog("No body for %s of size %f x %f at %f, %f", object->getClassName().c_str(), size.width, size.height,
                position.x, position.y);
        return nullptr;
    }
    b2BodyDef definition;
    definition.type = type;
    definition.position.Set(position.x / kPixelsPerMetre, position.y / kPixelsPerMetre);
    definition.angle = -object->getRotation() * kDegreesToRadians;
    b2Body* body = world->CreateBody(&definition);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = density;
    fixture.friction = 0.2f;
    fixture.isSensor = sensor;
    fixture.filter.categoryBits = filter.category;
    fixture.filter.maskBits = filter.mask;
    body->CreateFixture(&fixture);
    return body;
}

} // namespace

// --- movable objects ---------------------------------------------------------

UserInputObject::UserInputObject(GameBoard* board, int type, int value, bool frozen)
    : LevelObject(board), _type(type), _value(value), _frozen(frozen) {}

bool UserInputObject::init() {
    const engine::Size tile = getTileSize();
    if (!initSized(this, tile)) return false;
    setTag(kTagUserInputObject);
    return true;
}

void UserInputObject::activatePhysics() {
    LevelObject::activatePhysics();
    if (_body) return;
    setBody(makeBox(getWorld(), this, b2_dynamicBody, false, computeDensity(this),
                    CollisionFilter{0x0001, collisionMask()}));
}

void UserInputObject::stopBody() {
    if (!_body) return;
    _body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    _body->SetAngularVelocity(0.0f);
}

Block* Block::create(GameBoard* board, int value, bool frozen) { return createLevelObject<Block>(board, value, frozen); }
BigBlock* BigBlock::create(GameBoard* board, int value) { return createLevelObject<BigBlock>(board, value); }
Weight* Weight::create(GameBoard* board, int value, bool textEnabled, bool frozen) {
    return createLevelObject<Weight>(board, value, textEnabled, frozen);
}
FlyingWeight* FlyingWeight::create(GameBoard* board, int value, bool textEnabled, bool frozen) {
    return createLevelObject<FlyingWeight>(board, value, textEnabled, frozen);
}

// --- player and finish line --------------------------------------------------

Player* Player::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<Player>(board, position);
}

bool Player::init() {
    const engine::Size tile = getTileSize();
    if (!initSized(this, engine::Size(tile.width, tile.height * 2.0f))) return false;
    setTag(kTagPlayer);
    setName("PLAYER");
    return true;
}

void Player::activatePhysics() {
    LevelObject::activatePhysics();
    if (_body) return;
    setBody(makeBox(getWorld(), this, b2_dynamicBody, false, 1.0f, collision::kPlayer));
    if (_body) _body->SetFixedRotation(true);
}

FinishLine* FinishLine::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<FinishLine>(board, position);
}

bool FinishLine::init() {
    const engine::Size tile = getTileSize();
    if (!initSized(this, engine::Size(tile.width, tile.height * 2.0f))) return false;
    setTag(kTagFinishLine);
    return true;
}

void FinishLine::activatePhysics() {
    LevelObject::activatePhysics();
    if (_body) return;
    setBody(makeBox(getWorld(), this, b2_staticBody, true, 0.0f, collision::kFinishLine));
}

// --- gaps ---------------------------------------------------------------------

Connector* Connector::create(GameBoard* board, const engine::Vec2& position, int connectorType) {
    return createLevelObject<Connector>(board, position, connectorType);
}

bool Connector::init() { return initSized(this, getTileSize()); }

void Connector::activatePhysics() {
    LevelObject::activatePhysics();
    if (_body) return;
    setBody(makeBox(getWorld(), this, b2_staticBody, true, 0.0f, collision::kConnectorSensor));
}

bool Connector::acceptsObject(LevelObject* object) {
    auto* input = dynamic_cast<UserInputObject*>(object);
    return input && !_occupied && _requiredValue != 0 && input->getValue() == _requiredValue;
}

void Connector::addToLevel(engine::Node* level, int z) {
    if (level) level->addChild(this, z);
}

BeamBalanceConnector* BeamBalanceConnector::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<BeamBalanceConnector>(board, position);
}

FireConnector* FireConnector::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<FireConnector>(board, position);
}

// --- power-ups, factories and the rest -----------------------------------------

bool BasePowerUp::init() {
    if (!initSized(this, getTileSize())) return false;
    setTag(kTagPowerUp);
    return true;
}

SlicePower* SlicePower::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<SlicePower>(board, position);
}
JoinPower* JoinPower::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<JoinPower>(board, position);
}
BalloonPower* BalloonPower::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<BalloonPower>(board, position);
}

bool BaseFactory::init() {
    if (!initSized(this, getTileSize())) return false;
    setTag(_kind == 2 ? kTagWaterFactory : kTagFactory);
    return true;
}

BlockFactory* BlockFactory::create(GameBoard* board, int value) { return createLevelObject<BlockFactory>(board, value); }
WeightFactory* WeightFactory::create(GameBoard* board, int value) {
    return createLevelObject<WeightFactory>(board, value);
}
WaterFactory* WaterFactory::create(GameBoard* board, int value) { return createLevelObject<WaterFactory>(board, value); }

WaterIndicator* WaterIndicator::create(GameBoard* board, const engine::Vec2& position, int capacity) {
    return createLevelObject<WaterIndicator>(board, position, capacity);
}

bool WaterIndicator::init() {
    if (!initSized(this, getTileSize())) return false;
    setTag(kTagWaterIndicator);
    return true;
}

FactoryNozzle* FactoryNozzle::create(GameBoard* board) { return createLevelObject<FactoryNozzle>(board); }

bool FactoryNozzle::init() {
    if (!initSized(this, getTileSize())) return false;
    setTag(kTagWaterNozzle);
    return true;
}

UserInputObjectRestingFloor* UserInputObjectRestingFloor::create(GameBoard* board) {
    return createLevelObject<UserInputObjectRestingFloor>(board);
}

bool UserInputObjectRestingFloor::init() {
    if (!initSized(this, getTileSize())) return false;
    setTag(kTagRestingFloor);
    return true;
}
