/*
 * Walks the player through the level and ends it at the exit. A "bridge_built" event is carried
 * over to the notification that follows a physics step, and only there does walking begin. From
 * then on "on_update" copies the main body's position to the node, checks the connectors in reach,
 * and either renews the walking velocity or stops the player. Outside the fire-and-water edition a
 * second, kinematic body travels one player height below the main one and has to be given the same
 * velocity. The finish line is a static circle that records the win and announces it when a player
 * touches it.
 */
#include "game/levels/objects/Player.h"

#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__String.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/text/Label.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/characters/Quill.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";
constexpr const char* kWalkingSound = "Assets/audio/sounds/player/pencil_sketch_draw_write_squibble_02_med_04.aac";
constexpr const char* kIdleAnimation = "idle_waiting_thinking";
constexpr float kWalkingSoundInterval = 1.822f;

bool isFireWater() { return isFireWaterFreeEdition() || isFireWaterEdition(); }
bool isMain() { return isMainFreeEdition() || isMainEdition(); }

// Takes gravity off as well as speed, since a halted dynamic body would otherwise start falling or
// sliding again at the next step. applyWalkingVelocity puts the gravity scale back to 1. A null
// body is accepted, so callers need not check for one.
void stopBodyWithFriction(b2Body* body) {
    if (!body) return;
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    body->SetGravityScale(0.0f);
    if (b2Fixture* first = body->GetFixtureList()) first->SetFriction(1.0f);
}

// The circle sits on the body's origin because its centre is left at zero. Box2D copies the shape
// in CreateFixture, so the local one may go out of scope. Radius is in metres.
b2Fixture* addCircle(b2Body* body, float radius, float friction, float restitution, float density, bool sensor,
                     const CollisionFilter& filter) {
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.friction = friction;
    fixture.restitution = restitution;
    fixture.density = density;
    fixture.isSensor = sensor;
    b2Fixture* made = body->CreateFixture(&fixture);
    setCollisionFilter(made, filter);
    return made;
}

} // namespace

// The speed is chosen from _fireWater, which works because that member is declared before _speed;
// members are initialised in declaration order, whatever the order written here.
Player::Player(GameBoard* board, const engine::Vec2& position)
    : LevelObject(board, position), _fireWater(isFireWater()), _mainEdition(isMain()),
      _speed(_fireWater ? 4.0f : 4.8f) {
    // Touches on the player are claimed and do nothing.
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    setTouchListener(listener);
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

Player* Player::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<Player>(board, position);
}

// Inside a destructor this call runs Player's own deletePhysics, never an override of a derived
// class. The character's skeleton listeners are let go before the reference that keeps the
// character reachable from here.
Player::~Player() {
    deletePhysics();
    if (_bridgeListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_bridgeListener);
        _bridgeListener->release();
    }
    if (_character) {
        _character->releaseSkeletonListeners();
        _character->release();
    }
}

// The new character is retained before the old one is released, and null simply clears the member.
void Player::setCharacter(Quill* character) {
    if (character == _character) return;
    if (character) character->retain();
    if (_character) _character->release();
    _character = character;
}

bool Player::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    setTag(kTagPlayer);
    setName("PLAYER");
    const engine::Size tile = getTileSize();
    Quill* quill = Quill::create();
    setCharacter(quill);
    engine::Node* node = quill && quill->loadCharacter() ? quill->getNode() : nullptr;
    if (node && node->getContentSize().height > 0.0f) {
        const float tiles = _fireWater ? 4.5f : 3.0f;
        // Scales the character to a height in tiles. With a tile of 32, a content height of 400
        // and a content scale of 2, three tiles give 32 * 3 / 400 / 2 = 0.12, so the character is
        // 48 high; at 4.5 tiles the scale is 0.18.
        node->setScale(tile.height * tiles / node->getContentSize().height / contentScale());
        addChild(node, 10);
        // The player takes the scaled size of its character, because activatePhysics derives every
        // radius from this height.
        setContentSize(engine::Size(node->getContentSize().width * node->getScaleX(),
                                    node->getContentSize().height * node->getScaleY()));
        node->setPosition(getContentSize().width * getScaleX() * 0.5f, 0.0f);
    } else {
        // Without the character the player keeps a body of its size.
        gameLog("The player's character cannot be loaded");
        setContentSize(engine::Size(tile.width / contentScale(), tile.height * 3.0f / contentScale()));
    }
    setScale(1.0f);
    // Moves the node from the position it was created with: a size of 40 by 48 created at (100,
    // 200) ends at (120, 248). The bodies are placed from this shifted position, so it has to be
    // settled before activatePhysics.
    setPosition(getPositionX() + getContentSize().width * 0.5f, getPositionY() + getContentSize().height);
    if (_eventDispatcher && !_bridgeListener) {
        _bridgeListener = engine::EventListenerCustom::create(
            "bridge_built", [this](engine::EventCustom*) { startMovingPlayer(); });
        // Retained because removeBridgeListener later hands this same pointer to the dispatcher
        // and releases it. The callback captures the raw player, so the listener must be removed
        // before the player is gone.
        _bridgeListener->retain();
        _eventDispatcher->addEventListenerWithFixedPriority(_bridgeListener, 1);
    }
    _state = kIdle;
    return true;
}

void Player::onEnter() {
    LevelObject::onEnter();
    if (_character && _character->getNode()) _character->playSingleAnimation(kIdleAnimation, true);
    // Holds a body that already exists in place until a bridge is built; without one this does
    // nothing.
    stopBodyWithFriction(_body);
    engine::__NotificationCenter::getInstance()->addObserver(this, ENG_CALLFUNCO_SELECTOR(Player::onUpdate),
                                                             "on_update", nullptr);
    gameLog("Player listening for updates!");
}

void Player::activatePhysics() {
    gameLog("Player Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    const float h = getContentSize().height;
    // A map scaled beyond reason gives a character no body rather than one
    // of infinite size.
    if (!world || _body || !(h > 0.0f) || !(h < 1e6f) || !std::isfinite(getPositionX()) ||
        !std::isfinite(getPositionY())) {
        return;
    }
    const engine::Vec2 at = getPosition() / kPixelsPerMetre;
    const float radius = 0.5f * h / kPixelsPerMetre;
    b2BodyDef main;
    main.type = b2_dynamicBody;
    main.position.Set(at.x, at.y);
    main.awake = true;
    main.allowSleep = true;
    main.fixedRotation = false;
    main.gravityScale = 1.0f;
    b2Body* body = world->CreateBody(&main);
    setBody(body);
    addCircle(body, radius, 0.0f, 0.2f, 1.0f, false, collision::kPlayer);
    if (!_fireWater) {
        // Copies the main definition, so only type and position differ. Kinematic bodies ignore
        // gravity and pushes and move only by the velocity they are given. The centre lies one
        // height h below the main one, and as both solid circles have a radius of h / 2, they just
        // touch.
        b2BodyDef support = main;
        support.type = b2_kinematicBody;
        support.position.Set(at.x, at.y - h / kPixelsPerMetre);
        _supportBody = world->CreateBody(&support);
        // With category and mask both zero this circle collides with nothing; the wider sensor
        // added next is the fixture of this body that can meet something.
        addCircle(_supportBody, radius, 0.0f, 0.2f, 1.0f, false, collision::kSwitchedOff);
        addCircle(_supportBody, 1.6f * h / kPixelsPerMetre, 0.0f, 0.2f, 1.0f, true, collision::kPlayerSensor);
    }
    const float sensor = _mainEdition ? 1.1f : (_fireWater ? 1.7f : 1.6f);
    // The reach is a multiple of the height: for h of 1.5 m it is 1.65 m, 2.55 m or 2.4 m. The
    // filter's mask 0x0200 lets it meet connector sensors and beam balances, while map shapes
    // (0x1000) and power-ups (0x0020) pass unnoticed. Density zero keeps the large circle from
    // adding mass.
    addCircle(body, sensor * h / kPixelsPerMetre, 0.2f, 0.0f, 0.0f, true, collision::kPlayerSensor);
    gameLog("Player: Activate physics is complete");
}

b2Body* Player::getSupportBody() const { return _fireWater ? _body : _supportBody; }

// Walking starts after a physics step, not inside the event. Removing the observer first leaves a
// single one when several bridges are built before that step.
void Player::startMovingPlayer() {
    auto* centre = engine::__NotificationCenter::getInstance();
    centre->removeObserver(this, kAfterPhysicsUpdate);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(Player::actualStartMovingPlayer), kAfterPhysicsUpdate, nullptr);
}

void Player::actualStartMovingPlayer(engine::Ref*) {
    // Removes itself at once, so each request is answered by one step only. A player already
    // moving is left alone, while an idle or stopped one sets off.
    engine::__NotificationCenter::getInstance()->removeObserver(this, kAfterPhysicsUpdate);
    if (!_body || _state == kMoving) return;
    gameLog("Player::actualStartMovingPlayer");
    if (_character && _character->getNode()) {
        _character->resetToSetupPose();
        _character->setExpression(1);
        _character->playSingleAnimation(_mainEdition ? "run_cycle_e4" : "running2", true);
    }
    unschedule(ENG_SCHEDULE_SELECTOR(Player::playWalkingSound));
    // The first sound comes after 0.01 s and then one every 1.822 s. With 100 repeats they end by
    // themselves after about 182 s. Unscheduling first starts the count afresh when the player
    // sets off again.
    schedule(ENG_SCHEDULE_SELECTOR(Player::playWalkingSound), kWalkingSoundInterval, 100, 0.01f);
    const b2Vec2& at = _body->GetPosition();
    // Rotation returns to zero here because the last stop may have tilted the player to the slope
    // of the ground.
    setPositionAndRotation(engine::Vec2(at.x, at.y) * kPixelsPerMetre, 0.0f);
    // State and velocity are set before the notification, so observers find a player that is
    // already moving.
    _state = kMoving;
    applyWalkingVelocity();
    engine::__NotificationCenter::getInstance()->postNotification(kStartedMoving);
    gameLog("DONE Player::actualStartMovingPlayer");
}

// Keeps the id of the latest sound, which stopPlayer and onExit need to cut it off.
void Player::playWalkingSound(float) { _walkingSoundId = ZorvantaUtil::getInstance()->playEffect(kWalkingSound); }

// Replaces the horizontal speed and keeps the vertical one, so falling and climbing go on: (3.1,
// -0.6) becomes (4.8, -0.6) at a speed of 4.8. It is repeated at each update while moving because
// contacts change the speed.
void Player::applyWalkingVelocity() {
    if (!_body) return;
    const b2Vec2 velocity(_speed, _body->GetLinearVelocity().y);
    // The support body gets the main body's vertical speed too; being kinematic it would not fall
    // along by itself. In the fire-and-water edition the second entry is null and skipped.
    for (b2Body* body : {_body, _fireWater ? nullptr : _supportBody}) {
        if (!body) continue;
        if (body->GetType() != b2_staticBody) {
            body->SetLinearVelocity(velocity);
            if (velocity.x != 0.0f || velocity.y != 0.0f) body->SetAwake(true);
        }
        body->SetGravityScale(1.0f);
        if (b2Fixture* first = body->GetFixtureList()) first->SetFriction(0.0f);
    }
}

void Player::onUpdate(engine::Ref*) {
    if (!_body || !_body->GetWorld()) return;
    const b2Vec2& at = _body->GetPosition();
    setPosition(at.x * kPixelsPerMetre, at.y * kPixelsPerMetre);
    // This check does not depend on the state, so an idle player beside an open gap also becomes
    // stopped. Further updates at the same gap then end at stopPlayer's first line.
    if (!arePlayerTouchedConnectorsOccupied(this)) {
        stopPlayer();
    } else if (_state == kMoving) {
        applyWalkingVelocity();
    }
}

void Player::stopPlayer() {
    if (!_body || _state == kStopped) return;
    b2World* world = _body->GetWorld();
    if (!isWorldFree(world)) {
        // Asked from a contact (the finish line's) inside the step: the
        // bodies stop when the step is over.
        const auto self = holdReference(this);
        // The state is left unchanged until the deferred call, which goes through all the checks
        // again. If several calls are queued, the first stops the player and the others find
        // kStopped. The captured reference keeps the player for that call.
        whenWorldIsFree(world, nullptr, [self] { self->stopPlayer(); });
        return;
    }
    gameLog("Stopping the player!");
    if (_character && _character->getNode()) {
        _character->resetToSetupPose();
        _character->setExpression(5);
        _character->playSingleAnimation(kIdleAnimation, true);
    }
    ZorvantaUtil::getInstance()->stopEffect(_walkingSoundId);
    unschedule(ENG_SCHEDULE_SELECTOR(Player::playWalkingSound));
    _state = kStopped;
    stopBodyWithFriction(_body);
    if (!_fireWater) stopBodyWithFriction(_supportBody);
    // Comes after both bodies are halted and before the notification, so that observers see the
    // final position and tilt.
    updatePlayerRotationByPolylineAngle();
    engine::__NotificationCenter::getInstance()->postNotification(kStoppedMoving);
    gameLog("Finished stopping the player!");
}

// Tilts the player to the ground segment below it, taken from the chain shapes of the touched
// static body. Without such a body nothing changes; with one but no matching segment, the angle is
// 0. The vertices are compared with the world x as they stand, which relies on a ground body at
// the origin, unrotated.
void Player::updatePlayerRotationByPolylineAngle() {
    b2Body* ground = getTouchingStaticBody(this);
    if (!ground || !_body) return;
    gameLog("Player::updatePlayerRotationByPolylineAngle");
    const float px = _body->GetPosition().x;
    float angle = 0.0f;
    bool found = false;
    for (b2Fixture* fixture = ground->GetFixtureList(); fixture && !found; fixture = fixture->GetNext()) {
        if (fixture->GetType() != b2Shape::e_chain) continue;
        auto* chain = static_cast<b2ChainShape*>(fixture->GetShape());
        if (chain->m_count < 1) continue;
        b2Vec2 previous = chain->m_vertices[0];
        for (int32 i = 0; i < chain->m_count; ++i) {
            const b2Vec2 current = chain->m_vertices[i];
            // Takes the first segment whose end reaches px, for vertices running left to right.
            // With (0, 0), (4, 0), (8, 2) and px = 5, the third vertex matches and atan2(2, 4)
            // gives about 26.6 degrees. In the first round both points are vertex 0, so a player
            // left of the chain gets angle 0. If px lies past the last vertex, the next fixture is
            // tried.
            if (previous.x > px || current.x >= px) {
                angle = std::atan2((current.y - previous.y) * kPixelsPerMetre,
                                   (current.x - previous.x) * kPixelsPerMetre) *
                        kRadiansToDegrees;
                gameLog("Connecting polyline: %f, %f, %f, %f, %f, %f, %d, %f, %f", previous.x, previous.y, current.x,
                        current.y, px, angle, i, _body->GetPosition().y, getPositionY());
                found = true;
                break;
            }
            previous = current;
        }
    }
    const b2Vec2& at = _body->GetPosition();
    setPositionAndRotation(engine::Vec2(at.x, at.y) * kPixelsPerMetre, angle);
    gameLog("DONE Player::updatePlayerRotationByPolylineAngle");
}

// May be called repeatedly: the pointer is cleared after the release, and both physics shutdown
// methods come through here.
void Player::removeBridgeListener() {
    if (!_bridgeListener) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListener(_bridgeListener);
    _bridgeListener->release();
    _bridgeListener = nullptr;
}

void Player::deactivatePhysicsAfterUpdate() {
    LevelObject::deactivatePhysicsAfterUpdate();
    removeBridgeListener();
    if (!_fireWater && _supportBody) {
        setBodySensor(_supportBody, true);
        // The filter is cleared on each fixture as well, since a sensor still reports overlaps as
        // long as its filter matches something.
        for (b2Fixture* fixture = _supportBody->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            setCollisionFilter(fixture, collision::kSwitchedOff);
        }
    }
}

void Player::deletePhysics() {
    LevelObject::deletePhysics();
    removeBridgeListener();
    if (!_fireWater && _supportBody) {
        gameLog("Destroying physics body1!");
        // Destruction may be put off until the world is free, but the pointer is dropped at once,
        // so later calls treat the body as gone.
        destroyBodyWhenFree(getWorld(), _supportBody);
        _supportBody = nullptr;
    }
}

void Player::cleanUp(engine::Ref*) {
    if (_character) _character->cleanUp();
}

void Player::onExit() {
    LevelObject::onExit();
    cleanUp(nullptr);
    ZorvantaUtil::getInstance()->stopEffect(_walkingSoundId);
    unschedule(ENG_SCHEDULE_SELECTOR(Player::playWalkingSound));
    // Covers both the "on_update" observer from onEnter and a start still waiting for the next
    // physics step.
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    gameLog("Player exited!");
}

// --- the finish line --------------------------------------------------------------

FinishLine* FinishLine::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<FinishLine>(board, position);
}

bool FinishLine::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    setTag(kTagFinishLine);
    setScale(1.0f);
    const engine::Size tile = getTileSize();
    setContentSize(engine::Size(tile.width * 3.0f / contentScale(), tile.height * 3.0f / contentScale()));
    setPosition(getPositionX(), getPositionY() + getContentSize().height * getScaleY());
    setLocalZOrder(19);
    std::string sign = "Game-Assets/image/zorvanta/background/exit_sign.png";
    // A sign shared by all themes wins; only when it cannot be found is the one in the background
    // theme's folder used.
    if (engine::FileUtils::getInstance()->fullPathForFilename(sign).empty()) {
        LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
        const std::string theme = configuration ? configuration->getBackgroundTheme() : std::string();
        sign = "Game-Assets/image/zorvanta/background/" + theme + "/exit_sign.png";
    }
    engine::Sprite* picture = engine::Sprite::create(sign);
    if (!picture) {
        gameLog("The exit sign %s is missing", sign.c_str());
        // Still a success: the win depends on the body, not on the picture, so the level keeps its
        // exit.
        return true;
    }
    const float pictureWidth = picture->getContentSize().width;
    // Fitted by width, with the height following. A sign of 200 by 100 for a width of 96 gets
    // scale 0.48 and is 48 high.
    if (pictureWidth > 0.0f) picture->setScale(tile.width * 3.0f / contentScale() / pictureWidth);
    const float signHeight = picture->getScaleY() * picture->getContentSize().height;
    if (isMain()) {
        picture->setPosition(getContentSize().width * 0.5f, signHeight / 2.25f);
    } else {
        picture->setPosition(getContentSize().width * 0.5f, signHeight * 0.5f);
        engine::__String* font = fontCaveatBrush();
        engine::Label* label = createGameLabel("Finish", font ? font->getCString() : "",
                                               tile.width * 1.5f / contentScale() * 0.75f);
        if (label) {
            label->setTextColor(engine::Color4B(255, 255, 255, 255));
            label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
            label->setPosition(getContentSize().width * 0.5f, getContentSize().height * 3.0f * 0.25f);
            // Order 2 draws the label over the picture, which is added later with the default
            // order 0.
            addChild(label, 2);
        }
    }
    addChild(picture);
    return true;
}

void FinishLine::activatePhysics() {
    gameLog("FinishLine Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    const float radius = getContentSize().height * getScaleY() * 0.5f / kPixelsPerMetre;
    if (!world || _body || !(radius > b2_linearSlop) || !std::isfinite(getPositionX()) ||
        !std::isfinite(getPositionY())) {
        return;
    }
    b2BodyDef definition;
    definition.type = b2_staticBody;
    b2Body* body = world->CreateBody(&definition);
    setBody(body);
    b2CircleShape circle;
    circle.m_radius = radius;
    // The body stays at the world's origin and the circle carries the position, so the body's own
    // position does not tell where the exit is.
    circle.m_p.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.friction = 0.2f;
    // The mask 0x0100 admits the player's category alone. The player's wide sensors have the mask
    // 0x0200, which misses this category, so the exit is reached by the player's solid circle and
    // not from a distance.
    setCollisionFilter(body->CreateFixture(&fixture), collision::kFinishLine);
}

bool FinishLine::beginContact(LevelObject* other) {
    if (!dynamic_cast<Player*>(other)) return false;
    // The reason is stored before the notification, so whoever handles it can already read how the
    // level ended.
    if (getGameBoard()) getGameBoard()->setEndReason(kLevelEndWin);
    engine::__NotificationCenter::getInstance()->postNotification("player_reached_exit");
    return true;
}
