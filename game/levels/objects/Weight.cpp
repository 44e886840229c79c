/*
 * Builds the numbered boxes and balloons, gives them Box2D bodies, and carries out their joining,
 * splitting and hanging. A weight's init sets picture, scale and number, while activatePhysics
 * later adds the body, so code here that touches _body first allows for its being null. Letting go
 * starts a watch that update runs frame by frame until the weight lies still and may be hung on a
 * beam. Joining and splitting never alter a value in place: they make new weights and take the old
 * ones out of the level.
 */
#include "game/levels/objects/Weight.h"

#include "engine/renderer/EngineServices.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kPictureFolder = "Game-Assets/image/zorvanta/levelObjects/";
constexpr const char* kBalloonPicture = "Game-Assets/image/zorvanta/levelObjects/balloon.png";

// How wide the number may be written, as a share of the picture's width,
// with room left for its outline and the brush's overhang: the dark plate
// in the middle of a box of 1 to 20 (40 of its 64 units), the wider dark
// plate of a metal box (48), the dark plate in the round of a balloon (40).
constexpr float kBoxPlate = 36.0f / 64.0f;
// Four of the plate's 48 units are kept free, as with the 36 of 40 used for the other two
// pictures.
constexpr float kMetalPlate = 44.0f / 64.0f;
constexpr float kBalloonPlate = 36.0f / 64.0f;
// The balloon's round stands above its knot and string: its middle is an
// eighth of the picture's height above the picture's.
constexpr float kBalloonRoundRise = 10.0f / 80.0f;
// Slower than this (metres a second) for this many frames running, a let-go
// weight has come to rest.
constexpr float kRestSpeed = 0.1f;
constexpr int kRestFrames = 10;

} // namespace

Weight* Weight::create(GameBoard* board, int value, bool textEnabled, bool frozen) {
    return createLevelObject<Weight>(board, value, textEnabled, frozen);
}

FlyingWeight* FlyingWeight::create(GameBoard* board, int value, bool textEnabled, bool frozen) {
    return createLevelObject<FlyingWeight>(board, value, textEnabled, frozen);
}

// With a tile 64 wide and a content scale of 2 the side is 64 * 1.5 / 2 = 48. Without a board or
// configuration it is 0, which also gives the weight a scale of 0.
engine::Size Weight::getUnitSize(GameBoard* board) {
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    const float side = configuration ? configuration->getTileSize().width * 1.5f / contentScale() : 0.0f;
    return engine::Size(side, side);
}

// The scale is worked out from the picture's own width, so the icon comes out at 2 * size.width /
// contentScale() whatever the picture's resolution. Returns null when the picture cannot be
// loaded.
engine::Sprite* Weight::createFactoryIcon(const engine::Size& size) {
    engine::Sprite* icon = engine::Sprite::create(std::string(kPictureFolder) + "box1.png");
    if (!icon) return nullptr;
    const float width = icon->getContentSize().width;
    if (width > 0.0f) icon->setScale(2.0f * size.width / width / contentScale());
    return icon;
}

// Goes by magnitude, so -3 and 3 share box3.png; 14 gives box10.png and 21 boxmetal.png.
std::string Weight::pictureName(int value) {
    const int magnitude = std::abs(value);
    char name[32];
    if (magnitude <= 10) {
        std::snprintf(name, sizeof name, "box%d.png", magnitude);
    } else if (magnitude <= 20) {
        std::snprintf(name, sizeof name, "box10.png");
    } else {
        std::snprintf(name, sizeof name, "boxmetal.png");
    }
    return kPictureFolder + std::string(name);
}

bool Weight::init() {
    const std::string picture = pictureName(_value);
    if (!initWithFile(picture)) {
        gameLog("The weight picture %s cannot be loaded", picture.c_str());
        return false;
    }
    const float side = getUnitSize(getGameBoard()).width;
    const float width = getContentSize().width;
    // Must come before addValueLabel, which reads this scale to undo it for the number.
    if (width > 0.0f) setScale(side / width);
    // The limit of 20 has to match pictureName: a different one would fit the number to the plate
    // of another picture.
    const float plate = std::abs(_value) > 20 ? kMetalPlate : kBoxPlate;
    if (_showValueLabel) addValueLabel(_value, side * 0.6f, plate, kValueLabelTag);
    return true;
}

// A balloon is sized by its height, 1.2 box sides, where a box is sized by its width. Its number
// is written without the minus sign and gets the tag -1, so a search for kValueLabelTag does not
// find it.
bool FlyingWeight::init() {
    if (!initWithFile(kBalloonPicture)) {
        gameLog("The balloon picture %s cannot be loaded", kBalloonPicture);
        return false;
    }
    const float side = getUnitSize(getGameBoard()).width;
    const float height = getContentSize().height;
    if (height > 0.0f) setScale(side * 1.2f / height);
    if (_showValueLabel) {
        if (engine::Label* label = addValueLabel(std::abs(_value), side * 0.5f, kBalloonPlate, -1)) {
            // Replaces the centred height set by addValueLabel: on a picture 80 high the number
            // goes to 80 * (0.5 + 0.125) = 50.
            label->setPositionY(getContentSize().height * (0.5f + kBalloonRoundRise));
        }
    }
    return true;
}

engine::Label* Weight::addValueLabel(int shown, float fontSize, float plate, int tag) {
    engine::__String* font = fontCaveatBrush();
    engine::Label* label = engine::Label::createWithTTF(std::to_string(shown), font ? font->getCString() : "",
                                                        fontSize);
    if (!label) {
        gameLog("No number on the weight: its font is missing");
        return nullptr;
    }
    // A child is drawn with its parent's scale, so the inverse keeps the font size in screen
    // terms: on a weight scaled by 0.5 the label gets 2, together 1. A scale of 0 is passed over,
    // as it has no inverse.
    if (getScaleX() != 0.0f) label->setScale(1.0f / getScaleX());
    // A long number is written smaller, so that it stays on its plate.
    fitLabelToWidth(label, fontSize, plate * getContentSize().width);
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    label->setPosition(getContentSize().width / 2.0f, getContentSize().height / 2.0f);
    addChild(label, 1, tag);
    return label;
}

void Weight::onExit() {
    gameLog("I have got the on exit in weight: ");
    UserInputObject::onExit();
}

// --- the body -------------------------------------------------------------------------

void Weight::createBody() {
    // Makes a repeated activatePhysics harmless: the weight keeps the one body it has.
    if (_body) return;
    BoxBody kind{"the weight of size", collision::kFreeObject, &computeDensity};
    // Keeps boxes from tumbling. Box2D divides the spin by 1 + step * damping, so a step of 1/60 s
    // leaves about 55% of it.
    kind.angularDamping = 50.0f;
    makeBoxBody(kind);
}

void Weight::activatePhysics() {
    gameLog("Weight Activating physics: %s", getClassName().c_str());
    createBody();
    if (_body) gameLog("Mass %f ", _body->GetMass());
}

void FlyingWeight::activatePhysics() {
    gameLog("FlyWeight Activating physics: %s", getClassName().c_str());
    createBody();
    if (!_body) return;
    // Gravity pulls the balloon upwards with the same strength it would pull it down, while its
    // mass stays positive.
    _body->SetGravityScale(-1.0f);
    gameLog("Flying Mass %f ", _body->GetMass());
}

// Asks the virtual getGravityScale, so a balloon gets its -1 here without an override of its own.
void Weight::applyGravityScale() {
    if (_body) _body->SetGravityScale(getGravityScale());
}

// --- coming to rest -------------------------------------------------------------------

void Weight::onLetGo(bool) {
    _settling = !wasTakenOffABeam();
    _stillFrames = 0;
}

// Counts consecutive slow frames after a let-go; a single frame at kRestSpeed or faster starts the
// count again.
void Weight::update(float dt) {
    UserInputObject::update(dt);
    if (!_settling) return;
    // Taken up again, hung or joined meanwhile: no longer the let-go weight.
    b2Fixture* first = _body ? _body->GetFixtureList() : nullptr;
    if (!first || first->IsSensor() || getTag() != kTagUserInputObject || _body->GetType() != b2_dynamicBody) {
        _settling = false;
        return;
    }
    if (_body->GetLinearVelocity().Length() >= kRestSpeed) {
        _stillFrames = 0;
        return;
    }
    if (++_stillFrames < kRestFrames) return;
    // Cleared before the attempt, so each let-go leads to one try at hanging, and a new watch
    // begun during that try would not be wiped out.
    _settling = false;
    hangWhereItRests();
}

void Weight::hangWhereItRests() {
    const float reach = kHangingReach * getUnitSize(getGameBoard()).width;
    engine::Vec2 chain;
    Connector* balance =
        balanceWhere([&](Connector* each) { return each->restsAgainstItsHangingPlace(this, reach, &chain); });
    // chain is read only past this point, once a connector has passed the test that is handed its
    // address.
    if (!balance) return;
    gameLog("A let-go weight came to rest against its place on the beam");
    // As a drop there: under that chain, hung, or refused in sight.
    setPositionAndRotation(engine::Vec2(chain.x, getPositionY()), 0.0f);
    hangOrThrowBack(balance);
}

void FlyingWeight::snapToConnector(Connector* connector) {
    UserInputObject::snapToConnector(connector);
    // Comes after the base class's snap so that this filter is the one that stays.
    if (_body) setCollisionFilter(_body->GetFixtureList(), collision::kFreeObject);
}

// The order of the two fixtures does not matter, as both pairings are tried. A held box against a
// loose piece gives false, and so do two held balloons or a fixture whose body belongs to no
// UserInputObject.
bool FlyingWeight::isHeldAndLoose(b2Fixture* a, b2Fixture* b) {
    auto* first = a ? dynamic_cast<UserInputObject*>(levelObjectOf(a->GetBody())) : nullptr;
    auto* second = b ? dynamic_cast<UserInputObject*>(levelObjectOf(b->GetBody())) : nullptr;
    if (!first || !second) return false;
    const auto heldBalloon = [](UserInputObject* object) {
        return dynamic_cast<FlyingWeight*>(object) && object->getTag() == kTagHeldUserInputObject;
    };
    const auto loose = [](UserInputObject* object) { return object->getTag() == kTagUserInputObject; };
    return (heldBalloon(first) && loose(second)) || (heldBalloon(second) && loose(first));
}

// The rectangle is in the target's own coordinates, hence the negative origin. On a phone with a
// window 1000 wide and a content scale of 1, a target 100 wide is widened by 250 each way: from
// -250, 600 wide. Tablets get a much narrower margin.
engine::Rect Weight::getTouchRect(engine::Node* target) {
    const engine::Size& size = target->getContentSize();
    const float c = contentScale();
    float side;
    float vertical;
    if (ZorvantaUtil::getInstance()->isTablet()) {
        side = _windowSize.width / 20.0f * c;
        vertical = _windowSize.height / 50.0f * c;
    } else {
        side = _windowSize.width / 4.0f * c;
        vertical = _windowSize.height / 4.0f * c;
    }
    gameLog("Content Size: %f, %f, %d", size.width, size.height, ZorvantaUtil::getInstance()->isTablet() ? 1 : 0);
    return engine::Rect(-side, -vertical, size.width + 2.0f * side, size.height + 2.0f * vertical);
}

bool Weight::beginContact(LevelObject* other) {
    if (!dynamic_cast<UserInputObjectRestingFloor*>(other)) return false;
    ZorvantaUtil::getInstance()->playEffect(kLandingSound);
    return true;
}

// --- joining and splitting -------------------------------------------------------------

bool Weight::canConsume(LevelObject* object) {
    auto* other = dynamic_cast<UserInputObject*>(object);
    if (!other || other == this || other->getUserInputObjectType() != kTypeWeight) return false;
    PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr;
    return manager && manager->getJoinCount() > 0;
}

// The new box takes the other weight's place and the sum of both values: a box of 5 and a balloon
// of -2 make a box of 3. It is created before anything is removed, so a failed creation leaves
// both old weights as they were.
void Weight::onConsume(LevelObject* object) {
    auto* other = dynamic_cast<UserInputObject*>(object);
    engine::Node* parent = getParent();
    if (!other || other == this || !parent) return;
    // Removal from the parent may drop the last reference to either weight, and this method is
    // still running on one of them.
    const auto self = holdReference(this);
    const auto held = holdReference(other);
    // Balloons glued to anything make a box.
    Weight* joined = Weight::create(getGameBoard(), other->getValue() + _value, _showValueLabel, false);
    if (!joined) return;
    joined->setStartPosition(other->getPosition());
    joined->resetPosition();
    joined->activatePhysics();
    joined->setPositionAndRotation(joined->getPosition(), std::trunc(other->getRotation()));
    joined->setTouchEnabled(true);
    parent->addChild(joined, 1);
    for (UserInputObject* old : {other, static_cast<UserInputObject*>(this)}) {
        old->deletePhysics();
        old->removeFromParent();
    }
}

Weight* Weight::createHalf(int value) { return Weight::create(getGameBoard(), value, _showValueLabel, false); }

// Overridden so that a split balloon gives balloons; value is already negative here. A half is
// never frozen.
Weight* FlyingWeight::createHalf(int value) {
    return FlyingWeight::create(getGameBoard(), value, _showValueLabel, false);
}

float Weight::onRayCast(const engine::Vec2& point, const engine::Vec2&, const engine::Vec2&, const engine::Vec2&,
                        const std::vector<engine::Vec2>&, float) {
    GameBoard* board = getGameBoard();
    PowerUpManager* manager = board ? board->getPowerUpManager() : nullptr;
    // Each early return of 1 lets the ray go on past this weight: hung or otherwise static,
    // frozen, too small to split, or no slice power.
    if (_body && _body->GetType() == b2_staticBody) return 1.0f;
    if (!manager || !manager->hasSlicePower() || _frozen) return 1.0f;
    const bool balloon = dynamic_cast<FlyingWeight*>(this) != nullptr;
    const int whole = balloon ? std::abs(_value) : _value;
    if (whole <= 1) return 1.0f;
    // The second half takes the remainder, so the sum is kept: 7 gives 3 and 4, and a balloon of
    // -5 gives -2 and -3.
    const int first = whole / 2;
    const int second = whole - first;

    // How far along the body's own x axis the swipe crossed it.
    b2Vec2 origin(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    b2Rot axis(0.0f);
    if (_body) {
        origin = _body->GetPosition();
        axis = _body->GetTransform().q;
    }
    // The dot product of the vector from the body's origin to the hit point with the body's x
    // axis, in metres; it is negative when the swipe crossed on the other side of the origin.
    const float along = (point.x - origin.x) * axis.c + (point.y - origin.y) * axis.s;
    const float offset = along * kPixelsPerMetre * 0.5f;
    // Counted only after the refusals above, so a swipe that splits nothing costs no step.
    board->incrementStepCount();

    const auto self = holdReference(this);
    engine::Node* parent = getParent();
    const float x = getPositionX();
    const float y = getPositionY();
    const float rotation = getRotation();
    // Both halves are made, and position and rotation read, while this weight still has its body
    // and parent.
    Weight* halves[2] = {createHalf(balloon ? -first : first), createHalf(balloon ? -second : second)};
    const engine::Vec2 starts[2] = {engine::Vec2(x, y - offset), engine::Vec2(x, y + offset)};
    deletePhysics();
    removeFromParentAndCleanup(true);
    for (int i = 0; i < 2; ++i) {
        Weight* half = halves[i];
        if (!half) continue;
        half->setStartPosition(starts[i]);
        half->setPosition(starts[i]);
        half->setTouchEnabled(true);
        if (parent) parent->addChild(half, 1);
        // Inside the ray cast the world takes no new bodies: they come as
        // soon as it has returned.
        const auto held = holdReference(half);
        // The callback may run after this loop has moved on, so it captures copies, and held keeps
        // the half alive until then.
        const engine::Vec2 start = starts[i];
        const bool kicked = i == 1;
        whenWorldIsFree(getWorld(), half, [held, start, rotation, kicked] {
            held->activatePhysics();
            held->setPositionAndRotation(start, -rotation);
            // Only the second half is pushed, which drives the two apart.
            if (kicked) held->bounceLeft();
        });
    }
    // Zero ends a Box2D ray cast, so the ray does not go on to split another weight.
    return 0.0f;
}
