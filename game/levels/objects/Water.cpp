/*
 * Builds the numbered water ball, sizes it and keeps its picture on its physics body. init scales
 * the picture by a power of the value and puts the number on it; activatePhysics gives the ball a
 * light sensor body, and while that body has a fixture, update copies its place and turn to the
 * sprite. The value sets the size in init, whereas setValue rewrites just the number.
 */
#include "game/levels/objects/Water.h"

#include "engine/renderer/EngineServices.h"
#include "engine/text/Label.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

constexpr const char* kPicture = "Game-Assets/image/zorvanta/levelObjects/water_balloon.png";

} // namespace

Water* Water::create(GameBoard* board, int value, bool showValueLabel, bool frozen) {
    return createLevelObject<Water>(board, value, showValueLabel, frozen);
}

float Water::displaySizeFor(GameBoard* board, int value) {
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    if (!configuration) return 0.0f;
    // Amounts below one (never pumped, only mistyped) draw as one.
    const double amount = value < 1 ? 1.0 : static_cast<double>(value);
    // The side grows far more slowly than the amount. Before the content scale, 1 gives factor 1
    // and about 1.13 tile widths, 64 gives factor 2 and 2.27, and 1000 gives factor 2.51 and 2.85.
    const double factor = amount < 100 ? std::pow(amount, 1.0 / 6.0) : std::pow(amount, 2.0 / 15.0);
    return configuration->getTileSize().width * 1.7f / contentScale() * static_cast<float>(factor) /
           1.5f;
}

float Water::getDisplaySize(GameBoard* board) { return displaySizeFor(board, _value); }

bool Water::init() {
    if (!initWithFile(kPicture)) {
        gameLog("The water picture %s cannot be loaded", kPicture);
        return false;
    }
    const float width = getContentSize().width;
    // Without a level configuration the side is 0 and so is the scale, which is why
    // updateValueLabel tests the scale before dividing by it.
    if (width > 0.0f) setScale(getDisplaySize(getGameBoard()) / width);
    updateValueLabel();
    return true;
}

void Water::updateValueLabel() {
    if (!_showValueLabel) return;
    const std::string text = std::to_string(_value);
    if (auto* label = dynamic_cast<engine::Label*>(getChildByTag(kValueLabelTag))) {
        label->setString(text);
        return;
    }
    engine::__String* font = fontCaveatBrush();
    engine::Label* label = engine::Label::createWithTTF(text, font ? font->getCString() : "",
                                                        getDisplaySize(getGameBoard()) * 0.6f);
    if (!label) {
        gameLog("No number on the water: its font is missing");
        return;
    }
    // The label is a child and inherits the ball's scale, so the inverse cancels it: a ball at 0.5
    // gets a label at 2. The position below is in the picture's unscaled size.
    if (getScaleX() != 0.0f) label->setScale(1.0f / getScaleX());
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    label->setPosition(getContentSize().width / 2.0f, getContentSize().height / 2.0f);
    label->setTag(kValueLabelTag);
    engine::__String* name = ZorvantaRandom::getInstance()->randomId();
    if (name) label->setName(name->getCString());
    addChild(label, 1);
}

void Water::setValue(int value) {
    UserInputObject::setValue(value);
    updateValueLabel();
}

void Water::onEnter() {
    UserInputObject::onEnter();
    setTouchEnabled(false);
    gameLog("On Enter in water!");
}

void Water::onExit() {
    gameLog("I have got the on exit in water: ");
    UserInputObject::onExit();
}

void Water::update(float dt) {
    UserInputObject::update(dt);
    // The sensor body carries the ball too: follow it always.
    if (!_body || !_body->GetFixtureList()) return;
    const b2Vec2& position = _body->GetPosition();
    setPosition(position.x * kPixelsPerMetre, position.y * kPixelsPerMetre);
    // Box2D turns counterclockwise in radians, the sprite clockwise in degrees, hence the minus:
    // 0.5 radians becomes about -28.6 degrees.
    setRotation(_body->GetAngle() * -kRadiansToDegrees);
    // The ball swings at the nozzle and spins in flight; its number does not.
    keepUpright(getChildByTag(kValueLabelTag));
}

void Water::applyGravityScale() {
    if (_body) _body->SetGravityScale(getGravityScale());
}

// Does nothing once there is a body. The density is 0.01 at scale 1 and 0.04 at scale 0.5, where
// the area is a quarter, so the mass stays the same.
void Water::activatePhysics() {
    gameLog("Water Activating physics");
    if (_body || !getWorld()) return;
    // Light whatever its size: the density falls with the scaled area.
    BoxBody kind{"the water of size", collision::kNoCollision,
                 [](UserInputObject* water) { return 1.0f / water->getScaleX() / water->getScaleY() / 100.0f; }};
    kind.fixedRotation = false;
    kind.angularDamping = 30.0f;
    kind.bullet = true;
    // A sensor reports overlaps but pushes nothing. FactoryNozzle::throwAttachedObject turns this
    // off and changes the filter when the ball is thrown.
    kind.sensor = true;
    if (!makeBoxBody(kind)) return;
    gameLog("DONE Water Activating physics");
}
