/*
 * Carries the water nozzle along with the player, aims it and throws what hangs from it. On every
 * kLevelUpdated notification aimAtNextConnector takes the grip point from the player, solves the
 * launch angle for the next free connector and moves the nozzle there. A press of the launch
 * button does not throw at once: it registers throwAttachedObject for the notification after the
 * physics step, which cuts the joints and gives the water its impulse. The aim and the throw share
 * kLaunchSpeed and the same angle convention, where 90 is level to the right, so a change to one
 * must be made in the other.
 */
#include "game/levels/objects/WaterNozzle.h"

#include "engine/actions/ActionInstant.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/renderer/EngineServices.h"
#include "engine/ui/Button.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/base/GameLog.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/objects/UserInputObject.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

constexpr const char* kPicture = "Game-Assets/image/zorvanta/levelObjects/water_nozzel.png";
constexpr const char* kShootPicture = "Game-Assets/image/zorvanta/levelObjects/shoot.png";
constexpr const char* kShootPressedPicture = "Game-Assets/image/zorvanta/levelObjects/shoot_pressed.png";
constexpr double kPi = 3.14159265358979323846;

} // namespace

FactoryNozzle* FactoryNozzle::create(GameBoard* board) { return createLevelObject<FactoryNozzle>(board); }

bool FactoryNozzle::init() {
    if (!initWithFile(kPicture)) {
        gameLog("The nozzle picture %s cannot be loaded", kPicture);
        return false;
    }
    const float t = getTileSize().width / contentScale();
    const engine::Size size = getContentSize();
    // Stretches the picture to 1 tile by 2.5 tiles. This has to come before activatePhysics, which
    // takes the box from the scale; the aim also reads the nozzle's length from it.
    if (size.width > 0.0f && size.height > 0.0f) setScale(t / size.width, 2.5f * t / size.height);
    setAnchorPoint(engine::Vec2(0.5f, 0.9f));
    activatePhysics();
    gameLog("FactoryNozzle::init");
    setPositionAndRotation(getPosition(), 90.0f);
    gameLog("DONE FactoryNozzle::init");
    setTag(kTagWaterNozzle);
    return true;
}

void FactoryNozzle::activatePhysics() {
    gameLog("Factory Nozzle Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    if (!world || _body) return;
    const float halfWidth = getContentSize().width * getScaleX() / 2.0f / kPixelsPerMetre;
    const float halfHeight = getContentSize().height * getScaleY() / 2.0f / kPixelsPerMetre;
    // Written as a negated "all in range" so that a NaN size is refused too. Box2D cannot build a
    // sound polygon from a box thinner than its slop.
    if (!(halfWidth > b2_linearSlop && halfHeight > b2_linearSlop && halfWidth < 1e5f && halfHeight < 1e5f)) return;
    b2BodyDef definition;
    // A kinematic body is moved by code and ignores gravity and the pull of the water welded to
    // it.
    definition.type = b2_kinematicBody;
    definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    definition.angle = 0.0f;
    b2Body* body = world->CreateBody(&definition);
    setBody(body);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef fixture;
    // The shape may live on the stack, since CreateFixture makes its own copy.
    fixture.shape = &box;
    fixture.friction = 0.2f;
    setCollisionFilter(body->CreateFixture(&fixture), collision::kNoCollision);
}

// Goes up two parents and then down by tag, so it finds the level whether the nozzle sits in the
// level itself or in a node beside it. Gives null while the nozzle is not that deep in a tree.
engine::Node* FactoryNozzle::findLevel() {
    engine::Node* parent = getParent();
    engine::Node* grandparent = parent ? parent->getParent() : nullptr;
    return grandparent ? grandparent->getChildByTag(ZorvantaLayerBase::kLevelTag) : nullptr;
}

void FactoryNozzle::onEnter() {
    LevelObject::onEnter();
    if (engine::Node* level = findLevel()) {
        if (engine::Node* scene = level->getParent()) {
            // Added at the next action update, once the scene is running.
            scene->runAction(engine::CallFunc::create([this] { addLaunchButton(); }));
        }
    }
    auto* centre = engine::__NotificationCenter::getInstance();
    // Removing first leaves a single registration if onEnter runs again, so the nozzle is not
    // aimed twice per update.
    centre->removeObserver(this, kLevelUpdated);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(FactoryNozzle::aimAtNextConnector), kLevelUpdated,
                        nullptr);
}

void FactoryNozzle::onExit() {
    LevelObject::onExit();
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    gameLog("FactoryNozzle exited!");
}

void FactoryNozzle::addLaunchButton() {
    engine::Node* level = findLevel();
    engine::Node* scene = level ? level->getParent() : nullptr;
    if (!scene) return;
    auto* button = engine::ui::Button::create(kShootPicture, kShootPressedPicture, kShootPressedPicture,
                                              engine::ui::Widget::TextureResType::LOCAL);
    if (!button) {
        gameLog("The launch button %s cannot be loaded", kShootPicture);
        return;
    }
    const float t = getTileSize().width / contentScale();
    button->setPosition(engine::Vec2(_windowSize.width - 2.0f * t, 2.0f * t));
    const float width = button->getContentSize().width;
    if (width > 0.0f) button->setScale(3.5f * t / width);
    button->addClickEventListener([this](engine::Ref*) { onLaunchButtonClicked(); });
    button->setTag(kLaunchButtonTag);
    // The button belongs to the scene, not to the nozzle, so it stays in its corner while the
    // nozzle moves and turns.
    scene->addChild(button, 800);
}

void FactoryNozzle::aimAtNextConnector(engine::Ref*) {
    engine::Node* level = findLevel();
    auto* player = level ? dynamic_cast<Player*>(level->getChildByTag(kTagPlayer)) : nullptr;
    if (!player) return;
    const engine::Vec2 grip = gripOf(player);
    // The angle is solved for the new grip, not for the nozzle's old place, so both are applied
    // together. Without a player the nozzle stays as it was.
    setPositionAndRotation(grip, computeLaunchAngle(grip));
}

engine::Vec2 FactoryNozzle::gripOf(Player* player) {
    const double height = player->getContentSize().height * 0.9;
    const double ox = -0.25 * height;
    const double oy = 0.5 * height;
    const double length = std::sqrt(ox * ox + oy * oy);
    // atan covers just the right half plane, and ox is negative, so half a turn is added to reach
    // the upper left. The rotation is subtracted because sprites turn clockwise. With a content
    // height of 100 the offset is (-22.5, 45) for an upright player and (45, 22.5) for one rotated
    // by 90.
    const double a = std::atan(oy / ox);
    const double phi = a + kPi - player->getRotation() * kDegreesToRadians;
    return player->getPosition() + engine::Vec2(static_cast<float>(length * std::cos(phi)),
                                                static_cast<float>(length * std::sin(phi)));
}

float FactoryNozzle::computeLaunchAngle(const engine::Vec2& grip) {
    b2World* world = getWorld();
    Connector* target = world ? getNextFreeConnectorAhead(world) : nullptr;
    // With no world or no free connector ahead the nozzle points level to the right.
    if (!target) return 90.0f;
    return computeLaunchAngle(grip, target->getPosition());
}

engine::Vec2 FactoryNozzle::mouthFor(const engine::Vec2& grip, float angle) {
    // The picture hangs from its anchor along its own downward axis, which
    // the angle turns: at 90 the mouth points right, at 180 straight up.
    const double length = getContentSize().height * getScaleY();
    // Must agree with dx and dy in computeLaunchAngle, which subtract this same mouth offset from
    // the target.
    const double r = -angle * kDegreesToRadians;
    return grip + engine::Vec2(static_cast<float>(-length * std::sin(r)), static_cast<float>(-length * std::cos(r)));
}

float FactoryNozzle::computeLaunchAngle(const engine::Vec2& grip, const engine::Vec2& target) {
    b2World* world = getWorld();
    if (!world) return 90.0f;
    const double length = getContentSize().height * getScaleY();
    // World gravity is negative when it pulls down; this makes it positive and turns metres into
    // points, to match kLaunchSpeed.
    const double gravity = world->GetGravity().y * -kPixelsPerMetre;
    const double v2 = static_cast<double>(kLaunchSpeed) * kLaunchSpeed;
    // The flatter arc from the mouth of a nozzle turned to `angle`.
    auto arcFrom = [&](double angle) {
        const double r = -angle * kDegreesToRadians; // the sprite shows the angle negated
        const double dx = target.x - grip.x + length * std::sin(r);
        const double dy = target.y - grip.y + length * std::cos(r);
        // The discriminant of the projectile equation for a fixed speed; below zero the target is
        // beyond reach from this mouth.
        const double d = v2 * v2 - gravity * (2.0 * dy * v2 + gravity * dx * dx);
        // Out of reach, or no arc to speak of (no gravity, straight above).
        if (d < 0.0 || gravity * dx == 0.0) return 90.0;
        // The minus before the root picks the flatter arc, and 90 turns its elevation into a
        // nozzle angle. With gravity 405, dx 400 and dy 0 the root is 121500, the tangent 81000 /
        // 162000 = 0.5, and the result about 116.6.
        return std::atan((v2 - std::sqrt(d)) / (gravity * dx)) * 180.0 / kPi + 90.0;
    };
    // The mouth swings with the angle: aimed from where the mouth is now,
    // the nozzle would flip between two angles frame after frame and throw
    // wide on every other one. The aim is the angle whose own mouth the arc
    // leaves from; arcFrom(a) - a falls from positive at 0 to negative at
    // 180, so halving the range finds it.
    double low = 0.0;
    double high = 180.0;
    // Forty halvings shrink 180 degrees to under a billionth, finer than the returned float can
    // hold. If no angle reaches the target, arcFrom stays at 90 and the search settles there.
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2.0;
        if (arcFrom(middle) > middle) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return static_cast<float>((low + high) / 2.0);
}

UserInputObject* FactoryNozzle::getAttachedObject() {
    if (!_body) return nullptr;
    // Walks the joints on the nozzle's body and returns the first UserInputObject at the other
    // end, passing over bodies that belong to anything else.
    for (b2JointEdge* edge = _body->GetJointList(); edge; edge = edge->next) {
        if (auto* object = dynamic_cast<UserInputObject*>(levelObjectOf(edge->other))) return object;
    }
    return nullptr;
}

void FactoryNozzle::onLaunchButtonClicked() {
    if (!_body) return;
    gameLog("Before throwing object!");
    // Joints change only after the world step.
    auto* centre = engine::__NotificationCenter::getInstance();
    // Two clicks before the next step still leave one observer, hence one throw.
    centre->removeObserver(this, kAfterPhysicsUpdate);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(FactoryNozzle::throwAttachedObject), kAfterPhysicsUpdate,
                        nullptr);
}

void FactoryNozzle::throwAttachedObject(engine::Ref*) {
    // Unregistered first, so that one click throws once and not after every later step.
    engine::__NotificationCenter::getInstance()->removeObserver(this, kAfterPhysicsUpdate);
    gameLog("Got notificaton to throw water!");
    _lastThrownValue = 0;
    b2World* world = getWorld();
    LevelObject* thrown = nullptr;
    for (b2JointEdge* edge = _body ? _body->GetJointList() : nullptr; edge && world;) {
        // The edge is part of the joint and is freed with it, so the next one is read before
        // DestroyJoint.
        b2JointEdge* next = edge->next;
        if (LevelObject* carried = levelObjectOf(edge->other)) thrown = carried;
        world->DestroyJoint(edge->joint);
        edge = next;
    }
    if (thrown) {
        auto* input = dynamic_cast<UserInputObject*>(thrown);
        _lastThrownValue = input ? input->getValue() : 0;
        gameLog("Already attached weight: %d", _lastThrownValue);
        if (b2Body* body = thrown->getBody()) {
            // While it hung the ball was a sensor with no collisions; from here on it can hit
            // things as a free object.
            setCollisionFilter(body->GetFixtureList(), collision::kFreeObject);
            setBodySensor(body, false);
            // The sprite's rotation is the negated angle, so this is the angle less 90: an aim of
            // 116.6 shows as -116.6 and throws at 26.6 degrees above level.
            const double theta = -(getRotation() + 90.0) * kDegreesToRadians;
            if (body->GetType() == b2_dynamicBody) {
                body->SetAwake(true);
                // Impulse is mass times velocity, so multiplying by the mass gives each ball the
                // same change of speed, 450 points per second, which the aim assumes.
                const float speed = kLaunchSpeed / kPixelsPerMetre * body->GetMass();
                // At the centre of mass: the throw gives no spin wherever the
                // water is in the level.
                body->ApplyLinearImpulse(b2Vec2(static_cast<float>(std::cos(theta)) * speed,
                                                static_cast<float>(std::sin(theta)) * speed),
                                         body->GetWorldCenter(), true);
            }
        }
        // Inside the test for a thrown object, so a click with an empty nozzle costs no balloon.
        if (PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr) {
            manager->decrementBalloonCount();
        }
    }
    // Posted for an empty nozzle as well. It comes last, so observers find the joints gone and
    // getLastThrownValue up to date, 0 if nothing was thrown.
    engine::__NotificationCenter::getInstance()->postNotification(kTappedOnLaunchButton);
}
