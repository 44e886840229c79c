/*
 * Turns taps on pipes and on a pump button into new pieces for the level. A tap runs onTapped(),
 * which has the kind produce and then posts a notification. The block and weight pipes make their
 * object at once and pass it to deliver(), which places it in the level node; the pump instead
 * waits for the physics notification and then fills the water at the nozzle. _producedTotal is the
 * shared tally, and it counts value rather than objects. The level is looked up afresh on each
 * use, so a factory works only while it has a parent from which findLevel() can reach the level.
 */
#include "game/levels/objects/Factories.h"


#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/LooseRoom.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Water.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/objects/Weight.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace {

constexpr const char* kPipePicture = "Game-Assets/image/zorvanta/levelObjects/GreenPipe.png";
constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";
constexpr const char* kPumpPicture = "Game-Assets/image/zorvanta/levelObjects/greenRoundButton.png";
constexpr const char* kProduceSound = "Assets/audio/sounds/factory/weapon_fun_pea_shooter_02.aac";
constexpr const char* kEmptySound = "Assets/audio/sounds/factory/bubble_effect_02.aac";

// Null when no label can be made. Both callers then go on without a number, so a missing font does
// not stop the factory from working.
engine::Label* valueLabel(int value, float fontSize) {
    engine::__String* font = fontCaveatBrush();
    engine::Label* label =
        engine::Label::createWithTTF(std::to_string(value), font ? font->getCString() : "", fontSize);
    if (!label) {
        gameLog("No number on the factory: its font is missing");
        return nullptr;
    }
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    label->setTag(BaseFactory::kValueLabelTag);
    return label;
}

} // namespace

// --- every factory ------------------------------------------------------------------

void BaseFactory::onTapped() {
    // For the pump this only registers pumpWater(), so the notification below goes out before any
    // water is made.
    produceUserInputObject();
    engine::__NotificationCenter::getInstance()->postNotification(kTappedOnFactory);
}

void BaseFactory::onEnter() {
    LevelObject::onEnter();
    scheduleUpdate();
}

// The level is either a sibling of the factory or a sibling of its parent. Null while the factory
// has no parent or neither place holds the level, so callers must check.
engine::Node* BaseFactory::findLevel() {
    engine::Node* parent = getParent();
    if (!parent) return nullptr;
    if (engine::Node* level = parent->getChildByTag(ZorvantaLayerBase::kLevelTag)) return level;
    return parent->getParent() ? parent->getParent()->getChildByTag(ZorvantaLayerBase::kLevelTag) : nullptr;
}

// Keeps the body in step with a scrolling level. With the pipe at x 100 and the level moved to x
// -400, the body belongs at 500 pixels in the level, then divided into metres. The subtraction
// covers a level that is moved, not one that is scaled or turned.
void BaseFactory::update(float dt) {
    LevelObject::update(dt);
    if (!_body) return;
    engine::Node* level = findLevel();
    if (!level) return;
    // The pipe stays on screen; its body keeps under it in the level.
    const engine::Vec2 inLevel = (getPosition() - level->getPosition()) / kPixelsPerMetre;
    _body->SetTransform(b2Vec2(inLevel.x, inLevel.y), _body->GetAngle());
}

void BaseFactory::activatePhysics() {
    gameLog("Factory Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    // A second call keeps the existing body.
    if (!world || _body) return;
    const float halfWidth = getContentSize().width * getScaleX() / 2.0f / kPixelsPerMetre;
    const float halfHeight = getContentSize().height * getScaleY() / 2.0f / kPixelsPerMetre;
    // Written as a negated "in range" test so that a NaN size is turned away along with tiny and
    // huge ones. The factory then has no body, and update() leaves early.
    if (!(halfWidth > b2_linearSlop && halfHeight > b2_linearSlop && halfWidth < 1e5f && halfHeight < 1e5f)) return;
    b2BodyDef definition;
    // Kinematic, so neither gravity nor contacts move it; update() places it by hand.
    definition.type = b2_kinematicBody;
    // Only a first place, taken from the node's own position without the level's offset. The first
    // update() that finds the level overwrites it.
    definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    b2Body* body = world->CreateBody(&definition);
    setBody(body);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.friction = 0.2f;
    fixture.restitution = 0.0f;
    fixture.density = 0.0f;
    setCollisionFilter(body->CreateFixture(&fixture), collision::kNoCollision);
}

// Fails only when the pipe picture is missing; without a label or a hint the pipe still works. The
// scale has to be set before activatePhysics(), which reads it to size the body.
bool BaseFactory::initPipe(float fontFactor, engine::Sprite* hint) {
    if (!initWithFile(kPipePicture)) {
        gameLog("The pipe picture %s cannot be loaded", kPipePicture);
        return false;
    }
    const engine::Size size = getContentSize();
    if (size.width > 0.0f && size.height > 0.0f) {
        // Each axis is stretched on its own to a tenth of the window's width and an eighth of its
        // height: a 1280 by 800 window gives a pipe of 128 by 100.
        setScale(_windowSize.width / 10.0f / size.width, _windowSize.height * 0.125f / size.height);
    }
    const engine::Vec2 mouth = convertToNodeSpace(getPosition());
    if (engine::Label* label = valueLabel(_unitValue, static_cast<float>(
                                                          ZorvantaUtil::getInstance()->getFontSize(fontFactor)))) {
        label->setPosition(mouth);
        addChild(label, 2);
    }
    if (hint) {
        // Half the scaled pipe plus half the scaled hint: heights of 100 and 40 give 70, which a
        // contentScale() of 2 turns into 35.
        const float drop =
            (size.height * getScaleY() * 0.5f + hint->getContentSize().height * hint->getScaleY() * 0.5f) /
            contentScale();
        hint->setPosition(mouth.x, mouth.y - drop);
        hint->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
            engine::FadeIn::create(1.0f), engine::FadeOut::create(1.0f))));
        addChild(hint, 1);
    }
    activatePhysics();
    setTag(kTagFactory);
    setTouchEnabled(true);
    return true;
}

// Expects an object that has no parent yet. It joins the level last, already placed, turned and
// touchable. A pipe centred at y 700 and 100 high, over a level at y 0, gives a start height of
// 650. Without a level the object is left as it came.
void BaseFactory::deliver(LevelObject* object, float angle) {
    engine::Node* level = findLevel();
    if (!object || !level) return;
    object->activatePhysics();
    // The pipe's lower edge, in level coordinates.
    object->setStartPosition(
        engine::Vec2(getPositionX(), getPositionY() - getContentSize().height * getScaleY() * 0.5f) -
        level->getPosition());
    object->resetPosition();
    // Hands back the position it already has, so only the angle changes.
    object->setPositionAndRotation(object->getPosition(), angle);
    object->setTouchEnabled(true);
    level->addChild(object, 40);
}

// --- blocks and weights ---------------------------------------------------------------

BlockFactory* BlockFactory::create(GameBoard* board, int value) { return createLevelObject<BlockFactory>(board, value); }

// A value of exactly 100 is still a plain block; 101 makes a BigBlock, to which the frozen flag is
// not passed.
Block* BlockFactory::createBlock(GameBoard* board, int value, bool frozen) {
    if (value > 100) return BigBlock::create(board, value);
    return Block::create(board, value, frozen);
}

bool BlockFactory::init() {
    const float c = contentScale();
    engine::Sprite* hint = Block::createUnitLogSprite(getGameBoard());
    if (hint) {
        hint->setScale(hint->getScaleX() / c, hint->getScaleY() / c);
        hint->setRotation(-90.0f);
    }
    if (!initPipe(0.7f / c, hint)) return false;
    LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
    if (configuration && configuration->isBlockFactoryNotShown()) {
        setVisible(false);
        // Has to follow initPipe(), which switches touch on. The hidden pipe is still fully built,
        // with its label and body.
        setTouchEnabled(false);
    }
    return true;
}

void BlockFactory::produceUserInputObject() {
    gameLog("BlockFactory: produceUserInputObject");
    // The total is tested before the new value is added, so the last block may carry it past the
    // capacity. With value 200 the taps at 0, 200 and 400 each give a block, and the next, at 600,
    // is refused.
    if (_producedTotal < _capacity) {
        ZorvantaUtil::getInstance()->playEffect(kProduceSound);
        getGameBoard()->incrementStepCount();
        Block* block = createBlock(getGameBoard(), _unitValue, false);
        if (block) {
            // Laid down and weightless, as the map's blocks float, at the
            // nearest place under the pipe where it and its bat lie clear:
            // stood upright and dropped, as the game's design has it, a log
            // taller than a phone's window reached out of it, and the logs
            // of taps in a row stood side by side, one's bat under the next.
            deliver(block, 0.0f);
            // The body is asked for only now because deliver() is what runs activatePhysics().
            if (block->getBody()) block->getBody()->SetGravityScale(0.0f);
            looseroom::layMadeClear(block);
            block->watchWhereItComesToRest();
        }
        _producedTotal += _unitValue;
    } else {
        // A spent pipe answers with another sound and counts no step.
        ZorvantaUtil::getInstance()->playEffect(kEmptySound);
    }
    gameLog("DONE BlockFactory: produceUserInputObject");
}

WeightFactory* WeightFactory::create(GameBoard* board, int value) {
    return createLevelObject<WeightFactory>(board, value);
}

Weight* WeightFactory::createWeight(GameBoard* board, int value, bool frozen) {
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    // Without a board or a configuration the weight is made with its text off.
    const bool text = configuration && configuration->isTextEnabled();
    if (value < 0) return FlyingWeight::create(board, value, text, frozen);
    return Weight::create(board, value, text, frozen);
}

bool WeightFactory::init() {
    const float c = contentScale();
    LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
    engine::Sprite* hint =
        Weight::createFactoryIcon(configuration ? configuration->getTileSize() / c : engine::Size::ZERO);
    // Only tablets divide the font factor by the content scale: at a scale of 2 they pass 0.35,
    // other devices 0.7. The block pipe divides on every device.
    return initPipe(ZorvantaUtil::getInstance()->isTablet() ? 0.7f / c : 0.7f, hint);
}

void WeightFactory::produceUserInputObject() {
    // With value 50 and a capacity of 200, the taps at 0, 50, 100 and 150 each give a weight, and
    // the fifth is refused.
    if (_producedTotal < _capacity) {
        ZorvantaUtil::getInstance()->playEffect(kProduceSound);
        getGameBoard()->incrementStepCount();
        Weight* weight = createWeight(getGameBoard(), _unitValue, false);
        // Unlike a block, a weight keeps its body's own gravity and is not moved to a clear place.
        if (weight) deliver(weight, weight->getDefaultRotation());
        _producedTotal += _unitValue;
    } else {
        ZorvantaUtil::getInstance()->playEffect(kEmptySound);
    }
}

// --- the water pump -----------------------------------------------------------------------

WaterFactory* WaterFactory::create(GameBoard* board, int value) { return createLevelObject<WaterFactory>(board, value); }

// Does without initPipe(): the picture is transparent, the button is what shows, and
// activatePhysics() is empty for this kind.
bool WaterFactory::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    addPumpButton();
    setTag(kTagWaterFactory);
    setTouchEnabled(true);
    return true;
}

void WaterFactory::addPumpButton() {
    const float t = getTileSize().width / contentScale();
    if (auto* button = engine::ui::Button::create(kPumpPicture, "", "", engine::ui::Widget::TextureResType::LOCAL)) {
        const float width = button->getContentSize().width;
        // Makes the button three and a half tiles wide: with t at 40 and a picture 280 wide, the
        // scale is 140 / 280 = 0.5.
        if (width > 0.0f) button->setScale(t * 3.5f / width);
        button->setTag(kPumpButtonTag);
        button->setPosition(engine::Vec2(t, t));
        button->addClickEventListener([this](engine::Ref*) { onPumpButtonClicked(); });
        addChild(button, 800);
    } else {
        gameLog("The pump button %s cannot be loaded", kPumpPicture);
    }
    if (engine::Label* label = valueLabel(_unitValue, t * 1.2f)) {
        label->setPosition(t, t);
        // Has the button's z order but is added after it, so the number is drawn on top.
        addChild(label, 800);
    }
}

void WaterFactory::onPumpButtonClicked() {
    // The button is a widget with its own click handling, so this test is what lets
    // stopProducing() silence it too.
    if (!isTouchEnabled()) return;
    gameLog("Before pumping water!");
    onTapped();
}

void WaterFactory::produceUserInputObject() {
    gameLog("I am clicked now should produce water!");
    auto* centre = engine::__NotificationCenter::getInstance();
    // Removing before adding keeps a single registration: several taps before the next physics
    // notification pump once. The work waits because Box2D does not allow bodies or joints to be
    // created while the world is stepping.
    centre->removeObserver(this, kAfterPhysicsUpdate);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(WaterFactory::pumpWater), kAfterPhysicsUpdate, nullptr);
}

void WaterFactory::pumpWater(engine::Ref*) {
    // Makes the registration good for one call; left in place, it would pump again after every
    // later physics update.
    engine::__NotificationCenter::getInstance()->removeObserver(this, kAfterPhysicsUpdate);
    gameLog("Got notificaton to pump water!");
    GameBoard* board = getGameBoard();
    PowerUpManager* manager = board ? board->getPowerUpManager() : nullptr;
    // This test and the indicator's come before incrementStepCount(), so a refused pump costs the
    // child no step.
    if (!manager || !manager->hasBalloonPower()) return;
    auto* indicator = getParent() ? dynamic_cast<WaterIndicator*>(getParent()->getChildByTag(kTagWaterIndicator))
                                  : nullptr;
    if (!indicator || !indicator->canProduceWater()) return;
    board->incrementStepCount();
    // The last pump gives only what is left: with a maximum of 100, 95 produced and a unit value
    // of 10, the amount is 5.
    const int amount = std::min(indicator->getMaxWater() - indicator->getProducedWater(), _unitValue);
    _producedTotal += amount;
    gameLog("Size of balloon produced: %d", _unitValue);
    engine::services().eventDispatcher->dispatchCustomEvent(WaterIndicator::kWaterProduced,
                                                            engine::__Integer::create(amount));
    engine::Node* level = findLevel();
    if (!level) return;
    auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
    if (UserInputObject* hanging = nozzle ? nozzle->getAttachedObject() : nullptr) {
        gameLog("Found Existing water attached to the nozzle updating weight for this guy: %d", hanging->getValue());
        // The hanging water grows in place, from 30 to 40 for an amount of 10, and no second
        // object or joint is made.
        hanging->setValue(hanging->getValue() + amount);
        return;
    }
    gameLog("No existing water found, adding new water to the nozzle");
    if (!nozzle || !nozzle->getBody()) return;
    LevelConfiguration* configuration = board->getLevelConfiguration();
    Water* water = Water::create(board, amount, configuration && configuration->isTextEnabled(), false);
    if (!water) return;
    const float nozzleLength = nozzle->getContentSize().height * nozzle->getScaleY();
    // Placed before activatePhysics() below, close to where the weld will hold it.
    water->setPosition(nozzle->getPositionX() + nozzle->getContentSize().width * nozzle->getScaleX() * 0.5f,
                       nozzle->getPositionY() - nozzleLength * 0.9f);
    level->addChild(water, 40);
    water->activatePhysics();
    if (!water->getBody()) return;
    // A rigid weld: the water hangs at the mouth until it is thrown.
    b2WeldJointDef weld;
    weld.bodyA = nozzle->getBody();
    weld.bodyB = water->getBody();
    // The ball overlaps the nozzle's end, and contacts between the two would push against the
    // weld.
    weld.collideConnected = false;
    // The anchors join the ball's top to a point nine tenths of the way down the nozzle. For a
    // nozzle 100 long and a ball 40 high they lie 90 below the nozzle body's origin and 20 above
    // the ball's, so the ball's origin hangs 110 below the nozzle's.
    weld.localAnchorA.Set(0.0f, -nozzleLength * 0.9f / kPixelsPerMetre);
    weld.localAnchorB.Set(0.0f, water->getContentSize().height * water->getScaleY() * 0.5f / kPixelsPerMetre);
    weld.referenceAngle = 0.0f;
    // Zero stiffness makes Box2D hold the angle rigidly; a positive value would turn the weld into
    // a spring.
    weld.stiffness = 0.0f;
    weld.damping = 0.0f;
    if (b2World* world = getWorld()) world->CreateJoint(&weld);
}

void WaterFactory::onExit() {
    BaseFactory::onExit();
    // A tap may still be waiting for the physics notification when the factory leaves the scene.
    // Without this the notification centre would keep a pointer to the factory and could call
    // pumpWater() on it later.
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    gameLog("Water factory exited!");
}
