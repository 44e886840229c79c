/*
 * Turns the player's contact with a power-up into one more use of that power and animates the
 * pickup. A contact only starts a short timer; the timer leads to actualCollectPower, which raises
 * the count and starts the flight to the panel. When the flight ends, the object waits for the
 * notification after a physics step, then switches its body off and hides. The first-time route
 * shows the item enlarged in mid-screen and then joins the same flight without the sound. Derived
 * classes supply the counter to raise and, where it differs from the top centre, the panel
 * position.
 */
#include "game/levels/objects/PowerUps.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/objects/Player.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/base/GameLog.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"

#include <box2d/box2d.h>

#include <cmath>

// --- power-ups, factories and the rest -----------------------------------------

bool BasePowerUp::init() {
    if (!initWithFile(_picture)) {
        gameLog("The power-up picture %s cannot be loaded", _picture);
        return false;
    }
    const float width = getContentSize().width;
    // Makes the picture two tiles wide: with a tile of 16 and a width of 128 the scale is 0.25.
    // This must precede activatePhysics, which sizes the box from the scaled picture.
    if (width > 0) setScale(2 * tile() / width);
    setTag(kTagPowerUp);
    activatePhysics();
    return true;
}

float BasePowerUp::tile() { return getTileSize().width / contentScale(); }

void BasePowerUp::activatePhysics() {
    gameLog("Power Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    const float halfWidth = getContentSize().width * getScaleX() / 2 / kPixelsPerMetre;
    const float halfHeight = getContentSize().height * getScaleY() / 2 / kPixelsPerMetre;
    // Negated comparisons also turn away NaN, and boxes too thin for Box2D's tolerance get no
    // body.
    if (!world || _body || !(halfWidth > b2_linearSlop) || !(halfHeight > b2_linearSlop)) return;
    b2BodyDef definition;
    definition.type = b2_staticBody;
    definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    definition.angle = 0;
    definition.gravityScale = 1;
    b2Body* body = world->CreateBody(&definition);
    setBody(body);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.friction = 0.2f;
    fixture.restitution = 0;
    fixture.density = 0;
    fixture.isSensor = true;
    // The player's solid circle matches this filter, but its wide sensors (mask 0x0200) do not
    // match category 0x0020. An item is therefore picked up by touch and not from sensor range.
    setCollisionFilter(body->CreateFixture(&fixture), collision::kPowerUp);
}

bool BasePowerUp::beginContact(LevelObject* other) {
    if (!dynamic_cast<Player*>(other)) return false;
    engine::__NotificationCenter::getInstance()->postNotification(kPlayerCollision, this);
    // One pending collection: a second contact while it waits changes nothing.
    if (!_collectPending) {
        _collectPending = true;
        // The delay moves the collection out of the contact callback, during which Box2D keeps the
        // world locked.
        scheduleOnce(ENG_SCHEDULE_SELECTOR(BasePowerUp::scheduledCollect), 0.01f);
    }
    return true;
}

void BasePowerUp::scheduledCollect(float) {
    _collectPending = false;
    collectPower();
}

void BasePowerUp::collectPower() { actualCollectPower(true); }

engine::Vec2 BasePowerUp::getPanelPosition() {
    return engine::Vec2(_windowSize.width / 2, _windowSize.height);
}

// Lies left of the centre: for a window 960 wide and a tile of 32 x is 288, or 384 on a tablet.
// JoinPower's is at 544 and the base class's at 480.
engine::Vec2 SlicePower::getPanelPosition() {
    const float t = tile();
    const float offset = ZorvantaUtil::getInstance()->isTablet() ? 3 * t : 6 * t;
    return engine::Vec2(_windowSize.width / 2 - offset, _windowSize.height);
}

engine::Vec2 JoinPower::getPanelPosition() {
    return engine::Vec2(_windowSize.width / 2 + 2 * tile(), _windowSize.height);
}

void BasePowerUp::actualCollectPower(bool playSound) {
    if (playSound) {
        ZorvantaUtil::getInstance()->playEffectWithSettings("Assets/audio/sounds/powerUp/collect_item_11.aac", 0.15f,
                                                            1.0f, 0.0f);
    }
    // MoveTo works in the parent's coordinates, so the parent's position is subtracted: a panel x
    // of 480 under a parent at -200 becomes 680.
    const engine::Vec2 target = getPanelPosition() - getParentPosition();
    const float width = getContentSize().width * getScale();
    engine::FiniteTimeAction* move = engine::MoveTo::create(0.6f, target);
    // ScaleBy multiplies the current scale, hence the division by the width shown now. The item
    // ends half a tile wide: with a tile of 32 and a width of 64 the factor is 0.25. A zero width
    // keeps the size.
    engine::FiniteTimeAction* shrink = engine::ScaleBy::create(0.6f, width > 0 ? tile() * 0.5f / width : 1.0f);
    // Counted before the animation runs, so the use is not lost if the flight is cut short.
    incrementPowerCount();
    runAction(engine::Sequence::createWithTwoActions(
        engine::Spawn::createWithTwoActions(move, shrink),
        engine::CallFunc::create([this] { removeAfterPhysicsUpdate(); })));
}

// Without a board or a manager the pickup still flies and hides, but nothing is counted.
void SlicePower::incrementPowerCount() {
    if (PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr) {
        manager->incrementSliceCount();
    }
}

void JoinPower::incrementPowerCount() {
    if (PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr) {
        manager->incrementJoinCount();
    }
}

void BalloonPower::incrementPowerCount() {
    if (PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr) {
        manager->incrementBalloonCount();
    }
}

void BasePowerUp::removeAfterPhysicsUpdate() {
    if (!getParent()) return;
    auto* centre = engine::__NotificationCenter::getInstance();
    // Removing before adding keeps a single observer. hide removes it again, so it runs for one
    // step only.
    centre->removeObserver(this, kAfterPhysicsUpdate);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(BasePowerUp::hide), kAfterPhysicsUpdate, nullptr);
}

void BasePowerUp::hide(engine::Ref*) {
    engine::__NotificationCenter::getInstance()->removeObserver(this, kAfterPhysicsUpdate);
    deactivatePhysicsAfterUpdate();
    setVisible(false);
}

void BasePowerUp::collectPowerForFirstTime() {
    // Cancels a collection that a contact has already timed; otherwise the same item would be
    // counted once by the timer and once at the end of this sequence.
    unschedule(ENG_SCHEDULE_SELECTOR(BasePowerUp::scheduledCollect));
    _collectPending = false;
    engine::__NotificationCenter::getInstance()->postNotification(kCollected, this);
    setLocalZOrder(32);
    const float t = tile();
    const float width = getContentSize().width;
    if (engine::Sprite* showcase =
            engine::Sprite::create("Game-Assets/image/zorvanta/powerUpPanel/powerUpShowcase.png")) {
        showcase->setPosition(getContentSize().width / 2, getContentSize().height / 2);
        // The showcase is a child and inherits this object's scale, so that scale is divided out.
        // With t = 32, width 128 and scale 0.5, its own scale is 0.75 and it appears at 0.375.
        if (width > 0 && getScale() != 0) showcase->setScale((1.5f * t / width) / getScale());
        addChild(showcase, -1, kShowcaseTag);
        // The growth adds up, as each one-second round multiplies the scale by 1.05 again. It ends
        // when the child is removed by its tag below.
        showcase->runAction(engine::RepeatForever::create(engine::Spawn::createWithTwoActions(
            engine::RotateBy::create(1.0f, 10.0f), engine::ScaleBy::create(1.0f, 1.05f))));
    }
    const engine::Vec2 centre = engine::Vec2(_windowSize.width / 2, _windowSize.height / 2) - getParentPosition();
    const float shown = width * getScale();
    runAction(engine::Sequence::create(
        engine::Spawn::createWithTwoActions(engine::MoveTo::create(0.6f, centre),
                                            engine::ScaleBy::create(0.6f, shown > 0 ? 6 * t / shown : 1.0f)),
        engine::DelayTime::create(2.5f), engine::CallFunc::create([this] {
            removeChildByTag(kShowcaseTag, true);
            // Sent while the item is still in mid-screen; the count rises and the flight begins in
            // the next action.
            engine::__NotificationCenter::getInstance()->postNotification(kAnimationFinished, this);
        }),
        engine::CallFunc::create([this] { actualCollectPower(false); }), nullptr));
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

