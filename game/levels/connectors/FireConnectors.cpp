/*
 * Puts burning gaps into a level, which water has to put out before they count as bridged. A fire
 * gets its body in activatePhysics, lights once the player is near, and then loses strength
 * through onConsume and reduceIntensity until objectSnapped marks it occupied and announces the
 * bridge. A row keeps a list of strengths instead of one number and stands under a shield, which
 * lets water through or gives it back depending on putsOut. A swaying group owns no flames of its
 * own: it holds connectors, adds them to the level and moves the lit fires sideways. Connector
 * nodes are stretched to their gap, so sizes of their children are divided by the connector's
 * scale throughout.
 */
#include "game/levels/connectors/FireConnectors.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__String.h"
#include "engine/math/AffineTransform.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";
constexpr const char* kShieldPicture = "Game-Assets/image/zorvanta/levelObjects/shield.png";
constexpr const char* kPlatePicture = "Assets/image/zorvanta/powerUpPanel/count_plate.png";
constexpr const char* kContactSound = "Assets/audio/sounds/connector/wood_tree_branch_move_08.wav";

// Gives the tile height in points, or 0 without a board or a configuration; callers that divide by
// it have to test for that 0.
float tileOf(GameBoard* board) {
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    return configuration ? configuration->getTileSize().height / contentScale() : 0.0f;
}

// A fire and a group stand half a tile above the middle of their posts.
engine::Vec2 raisedMiddle(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost) {
    // Posts at (100, 50) and (300, 50) with a tile of 40 give (200, 70).
    return (leftPost + rightPost) / 2.0f + engine::Vec2(0.0f, tileOf(board) / 2.0f);
}

// Takes over a reference in a counted field; passing nullptr just lets the old one go. The new
// value is retained before the old one is released, because releasing the old array first could
// destroy the new one if that was its last owner.
void keep(engine::__Array*& field, engine::__Array* value) {
    if (value == field) return;
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

// The start size of the flames' particles in their list, in points, and how
// wide a flame's first particles are drawn, in fire sizes.
constexpr float kFlameParticlePoints = 34.0f;
constexpr float kFlameWidthInFires = 1.5f;

// The size of a fire of that strength: grows slowly with it.
float fireSize(int strength, float tile) {
    // Strength 1 gives 0.4 of a tile and strength 32 about 0.75, so a big number still fits over
    // its gap. Strengths of 0 or less are clamped to 0 and give size 0, which also keeps pow away
    // from a negative base.
    return static_cast<float>(std::pow(static_cast<double>(std::max(strength, 0)), 2.0 / 11.0)) * tile / 2.5f;
}

// An entry that is null or no string counts as strength 0.
int entryValue(engine::Ref* entry) {
    auto* text = dynamic_cast<engine::__String*>(entry);
    return text ? ZorvantaUtil::parseInteger(text->getCString()) : 0;
}

} // namespace

// --- one fire ---------------------------------------------------------------------

FireConnector::FireConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                             int intensity)
    : Connector(board, raisedMiddle(board, leftPost, rightPost), leftPost, rightPost), _intensity(intensity),
      _initialIntensity(intensity) {
    _connectorType = kConnectorFire;
}

FireConnector::~FireConnector() { gameLog("FireConnector destroyed and with it everything!"); }

FireConnector* FireConnector::create(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                     int intensity) {
    return createLevelObject<FireConnector>(board, leftPost, rightPost, intensity);
}

float FireConnector::tile() { return tileOf(getGameBoard()); }

// Stretches an invisible picture over the gap, one tile high, and lays the logs on it as children.
// The body's size, the places of the fires and the scale of the bats are all worked out from this
// scale, so it has to be set before any of them.
bool FireConnector::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    const float t = tile();
    const engine::Size size = getContentSize();
    if (size.width > 0.0f && size.height > 0.0f) setScale(_gapLength / size.width, t / size.height);
    const float sx = getScaleX();
    const float sy = getScaleY();
    LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
    const std::string theme = configuration ? configuration->getBackgroundTheme() : std::string();
    const std::string logFile = "Game-Assets/image/zorvanta/background/" + theme + "/log.png";
    // Whole logs only, rounded to the nearest: a gap of 130 with tiles of 40 gives 3.25, so 3
    // logs. Without a tile size there are none.
    const int count = t > 0.0f ? static_cast<int>(std::round(_gapLength / t)) : 0;
    // While the connector has no parent, its position is also its world position, so this yields
    // its own anchor point in node units.
    const engine::Vec2 centre = convertToNodeSpace(getPosition());
    // The scale is tested here because each log's size is divided by it.
    for (int i = 0; i < count && sx != 0.0f && sy != 0.0f; ++i) {
        engine::Sprite* log = engine::Sprite::create(logFile);
        if (!log) {
            gameLog("The log picture %s is missing", logFile.c_str());
            break;
        }
        const engine::Size picture = log->getContentSize();
        // Dividing by the connector's scale cancels the stretch the log inherits, which leaves it
        // one tile square on the screen.
        if (picture.width > 0.0f && picture.height > 0.0f) log->setScale(t / picture.width / sx, t / picture.height / sy);
        const float scaledWidth = picture.width * log->getScaleX();
        // Centres the logs on the gap, laid from right to left: with three of them the factor 2i -
        // 2 runs -2, 0, 2, so they stand one log width right of the centre, on it, and one width
        // left.
        log->setPosition(centre.x - scaledWidth * static_cast<float>(2 * i - count + 1) / 2.0f, centre.y);
        addChild(log);
    }
    return true;
}

// Makes the kinematic sensor-category box over the gap, once; a second call finds _body set and
// returns. Box2D creates no bodies during a step, so this has to be called between steps.
void FireConnector::activatePhysics() {
    gameLog("FireConnector Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    if (!world || _body) return;
    // SetAsBox wants half extents in metres, hence the 2 and the division by kPixelsPerMetre.
    const float halfWidth = getContentSize().width * getScaleX() / 2.0f / kPixelsPerMetre;
    const float halfHeight = getContentSize().height * getScaleY() / 2.0f / kPixelsPerMetre;
    // Written as a negated "all is well" so that a NaN size fails too. Box2D cannot build a
    // polygon out of a box as thin as its linear slop.
    if (!(halfWidth > b2_linearSlop && halfHeight > b2_linearSlop && halfWidth < 1e5f && halfHeight < 1e5f)) {
        gameLog("No body for the fire from %f to %f", _leftPost.x, _rightPost.x);
        return;
    }
    b2BodyDef definition;
    definition.type = b2_kinematicBody;
    definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    b2Body* body = world->CreateBody(&definition);
    setBody(body);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef fixture;
    // CreateFixture copies the shape, so a box on the stack is enough.
    fixture.shape = &box;
    setCollisionFilter(body->CreateFixture(&fixture), collision::kConnectorSensor);
}

void FireConnector::onEnter() {
    Connector::onEnter();
    scheduleUpdate();
}

void FireConnector::onExit() {
    Connector::onExit();
    gameLog("onExit from Fire conector");
}

// Waits for the player and lights the fire a single time. A connector without a body never lights,
// so activatePhysics has to come first. _igniteCount is also what tells a swaying group that this
// fire may start to move.
void FireConnector::update(float dt) {
    Connector::update(dt);
    if (!_body || _igniteCount > 0) return;
    Player* player = findPlayer(getWorld());
    // Lit once the player is within a screen width to its left (or past it).
    if (player && getPositionX() - player->getPositionX() <= _windowSize.width) {
        refreshFire();
        ++_igniteCount;
    }
}

// Draws the flames anew and hangs a bat with the current number under them. addValueBatOnFire does
// nothing for a null fire, so a showFire that tags no child with kFireTag leaves no extra bat
// here.
void FireConnector::refreshFire() {
    showFire();
    addValueBatOnFire(dynamic_cast<engine::Sprite*>(getChildByTag(kFireTag)), getIntensity());
}

// Adds a holder picture of the fire's size at x, given in the connector's own units, with the
// flames as its child. Returns the holder, or nullptr if the picture cannot be made. The tag is
// how removeFire finds it again.
engine::Sprite* FireConnector::addFireSprite(float x, int strength, int tag) {
    engine::Sprite* holder = engine::Sprite::create(kTransparentPicture);
    if (!holder) return nullptr;
    const float s = fireSize(strength, tile());
    const engine::Size picture = holder->getContentSize();
    if (picture.width > 0.0f && picture.height > 0.0f && getScaleX() != 0.0f && getScaleY() != 0.0f) {
        // Divides out the connector's uneven stretch; otherwise a fire on a wide gap would be
        // drawn flat and broad.
        holder->setScale(s / getScaleX() / picture.width, s / getScaleY() / picture.height);
    }
    // Height 0 is the lower edge of the connector's picture.
    holder->setPosition(x, 0.0f);
    addChild(holder, 0, tag);
    // The holder is a small empty picture stretched to the fire's size, and
    // a particle system inherits that stretch: the flames are sized here on
    // the screen instead, their first particles half as wide again as the
    // fire, spread over its size and rising from one fire's size above its
    // middle, whatever the picture's pixels (drawn at the holder's stretch,
    // an 8-pixel picture made a grey column five fires wide over the sky).
    if (picture.width > 0.0f && picture.height > 0.0f) {
        // The fire's size in the flames' own units.
        const float fireInFlames = kFlameParticlePoints / kFlameWidthInFires;
        if (engine::ParticleSystemQuad* fire = ZorvantaUtil::getInstance()->addFireParticles(
                holder, engine::Vec2(fireInFlames, fireInFlames), engine::Vec2(picture.width / 2.0f, picture.height * 1.5f))) {
            // Maps the flames' units onto the holder's picture: 34 / 1.5 is about 22.7 units to
            // one fire size, so a particle of 34 units comes out at 1.5 fire sizes whatever the
            // picture measures.
            fire->setScale(picture.width / fireInFlames, picture.height / fireInFlames);
            // A single fire's flames are kept from removing themselves; removeFire switches this
            // back just before it takes the holder away.
            if (tag == kFireTag) fire->setAutoRemoveOnFinish(false);
        }
    }
    return holder;
}

// Clears the old flames and bat first, so that it can be called again after each hit and replace
// what is there.
void FireConnector::showFire() {
    removeFire();
    hideBat();
    addFireSprite(getContentSize().width / 2.0f, _intensity, kFireTag);
}

// Hangs a bat showing the number below the given fire and returns its node, or nullptr when there
// is no fire or the bat cannot be loaded; callers have to expect the latter.
engine::Node* FireConnector::addValueBatOnFire(engine::Sprite* fire, int number) {
    if (!fire) return nullptr;
    // Room for the longest int: ten digits, a sign and the closing zero make 12.
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    Bat* bat = Bat::create(text, 0.3f);
    if (!bat || !bat->loadCharacter() || !bat->getNode()) {
        gameLog("The bat over the fire cannot be loaded");
        return nullptr;
    }
    engine::Node* node = bat->getNode();
    const float t = tile();
    const engine::Size size = node->getContentSize();
    if (size.width > 0.0f && size.height > 0.0f && getScaleX() != 0.0f && getScaleY() != 0.0f) {
        // As with the fires, the connector's stretch is divided out so that the bat keeps its own
        // proportions in tiles.
        node->setScale(kBatWidthTiles * t / size.width / getScaleX(), kBatHeightTiles * t / size.height / getScaleY());
    }
    // One fire height below the fire's position, measured in the connector's units, which is why
    // the fire's scaled height is used.
    node->setPosition(fire->getPosition() - engine::Vec2(0.0f, fire->getContentSize().height * fire->getScaleY()));
    // The animation names are capped at 11 while the written number is not: a fire of 25 shows
    // "25" but plays up_down_11.
    const int shown = std::min(number, 11);
    bat->setAnimation("up_down_" + std::to_string(shown), 0, true);
    bat->setAnimation("fast_flapping_" + std::to_string(shown), 1, true);
    addChild(node, 100, kTagGapBat);
    bat->releaseSkeletonListeners();
    return node;
}

// Hides the bats instead of removing them. They stay children under another tag, so a later pass
// does not take them for current ones, and the child list does not change while it is being
// walked. A row hangs several bats under the same tag, hence the loop over all children.
void FireConnector::hideBat() {
    for (engine::Node* child : getChildren()) {
        if (child->getTag() != kTagGapBat) continue;
        child->setTag(kHiddenBatTag);
        child->setVisible(false);
    }
}

void FireConnector::removeFire() {
    // Loops until no child carries the tag, in case more than one was added.
    while (engine::Node* fire = getChildByTag(kFireTag)) {
        gameLog("Removing the fire sprite");
        if (engine::ParticleSystemQuad* particles = ZorvantaUtil::getInstance()->getParticleChild(fire)) {
            particles->setAutoRemoveOnFinish(true);
        }
        removeChild(fire, true);
    }
}

// Takes at most what is left, so water worth 8 on a fire of 5 ends at 0 and bridges the gap, while
// 3 leaves 2 and redraws the fire with its new number.
void FireConnector::reduceIntensity(int amount) {
    _intensity -= std::min(_intensity, amount);
    if (_intensity <= 0) {
        objectSnapped(nullptr);
    } else {
        refreshFire();
    }
}

bool FireConnector::canConsume(LevelObject* object) {
    return dynamic_cast<UserInputObject*>(object) != nullptr && !_occupied;
}

// Spends the water on the fire and then retires it. The value is read before anything else
// changes, and water that no longer has a body is ignored.
void FireConnector::onConsume(LevelObject* object) {
    auto* water = dynamic_cast<UserInputObject*>(object);
    if (!water || _occupied || !water->getBody()) return;
    const int amount = water->getValue();
    reduceIntensity(amount);
    // A countdown from an earlier hit is dropped, since this hit decides afresh whether the rest
    // is small enough to go out alone.
    unschedule(kAutoExtinguishKey);
    const int left = getIntensity();
    // The reduction just made may have bridged the gap, so _occupied is asked again. The timer
    // reads the intensity when it fires and so clears whatever is left by then.
    _goingOut = !_occupied && left >= 1 && left <= kRestGoingOut;
    if (_goingOut) {
        // A small rest goes out by itself a second later.
        scheduleOnce([this](float) { reduceIntensity(getIntensity()); }, 1.0f, kAutoExtinguishKey);
    }
    gameLog("Deactivating the water: %d", amount);
    // Hidden at once, while the body is left to go after the update.
    water->setVisible(false);
    water->deactivatePhysicsAfterUpdate();
}

// Reacts to water and to the player. Water is answered with true and dealt with later; the player
// gets true as long as the gap is not bridged, and false afterwards.
bool FireConnector::beginContact(LevelObject* other) {
    if (!other) return false;
    if (dynamic_cast<UserInputObject*>(other) && !_occupied) {
        ZorvantaUtil::getInstance()->playEffect(kContactSound);
        // Inside the step: the water is taken once the world is free.
        const auto self = holdReference(this);
        // Box2D keeps its world locked during contact callbacks. The lambda carries self, the held
        // reference, so the connector is still there when the delayed call runs.
        whenWorldIsFree(getWorld(), this, [self] { self->snapTouchingObject(); });
        return true;
    }
    if (dynamic_cast<Player*>(other)) return !_occupied;
    return false;
}

// Runs some time after the contact, so it asks everything again: another ball may have bridged the
// gap meanwhile, or the water may no longer be touching.
void FireConnector::snapTouchingObject() {
    if (_occupied) return;
    UserInputObject* touching = getTouchingUserInputObject(this);
    if (!touching) return;
    gameLog("Found the user input objec tto connect with: %d", touching->getValue());
    touching->snapToConnector(this);
}

// Ends the connector's work as a fire; the guard on _occupied keeps a bridge from being announced
// twice. The object is not used, and reduceIntensity passes nullptr.
void FireConnector::objectSnapped(LevelObject*) {
    if (_occupied) return;
    removeFire();
    hideBat();
    deactivatePhysicsAfterUpdate();
    // Set before the notification and the event go out, so that listeners already find the gap
    // bridged.
    setOccupied(true);
    engine::__NotificationCenter::getInstance()->postNotification(getSnapNotificationName());
    gameLog("The fireconnector is connected, will send a bridge built event!");
    unscheduleUpdate();
    // The connector travels with the event as its user data, which tells listeners which gap was
    // bridged.
    if (_eventDispatcher) _eventDispatcher->dispatchCustomEvent(kBridgeBuilt, this);
}

engine::Vec2 FireConnector::getSnapPosition(LevelObject* object) {
    b2Body* anchor = getAnchorBody(object);
    auto* node = anchor ? levelObjectOf(anchor) : nullptr;
    // Without an anchor body, or with one that belongs to no level object, the connector's own
    // position is the answer.
    if (!node) return getPosition();
    return engine::Vec2(node->getPositionX(),
                        node->getPositionY() + node->getContentSize().height * node->getScaleX() / 2.0f +
                            getContentSize().height * getScaleX() / 2.0f);
}

// --- a row of fires under a shield -------------------------------------------------------

MultipleFireConnector* MultipleFireConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                                     const engine::Vec2& rightPost, engine::__Array* intensities) {
    // Built by hand because the order matters: the strengths come first so that their sum can
    // become the initial intensity, init then sets the scale, and addShield reads that scale.
    // Until autorelease the object has no other owner, so a failed init is answered with delete.
    auto* connector = new (std::nothrow) MultipleFireConnector(board, leftPost, rightPost);
    if (!connector) return nullptr;
    connector->setIntensities(intensities);
    connector->_initialIntensity = connector->getIntensity();
    if (!connector->init()) {
        delete connector;
        return nullptr;
    }
    connector->addShield();
    connector->autorelease();
    return connector;
}

MultipleFireConnector::~MultipleFireConnector() {
    gameLog("removing multiple connector");
    keep(_intensities, nullptr);
}

void MultipleFireConnector::setIntensities(engine::__Array* intensities) { keep(_intensities, intensities); }

// The sum of the list, so fires of 3 and 4 count as 7. No list gives 0.
int MultipleFireConnector::getIntensity() {
    int total = 0;
    for (ssize_t i = 0; _intensities && i < _intensities->count(); ++i) {
        total += entryValue(_intensities->getObjectAtIndex(i));
    }
    return total;
}

// Asks putsOut as the shield does, so both judge a ball of water by the same test.
bool MultipleFireConnector::canConsume(LevelObject* object) {
    auto* water = dynamic_cast<UserInputObject*>(object);
    return FireConnector::canConsume(object) && water && putsOut(water->getValue());
}

// Draws one fire and one bat for each entry of the list, spread evenly over the gap, and then the
// sum to be solved. Like the single fire's version, it first clears what is there.
void MultipleFireConnector::showFire() {
    removeFire();
    hideBat();
    const ssize_t count = _intensities ? _intensities->count() : 0;
    // The bats, three tiles wide, of fires closer together than that hang
    // at two heights, every other one lower, clear of the other's beating
    // wings: side by side
    // under the fires, as the game's design has them, one's wings beat over
    // the other's number.
    const float apart = getContentSize().width * getScaleX() / static_cast<float>(count + 1);
    // Three fires on a gap of 400 stand 100 apart; with tiles of 40, a bat three tiles wide needs
    // 120, so they are staggered.
    const bool staggered = apart < kBatWidthTiles * tile();
    // The lowest of the bats that hang at the upper height.
    float upperBats = 0.0f;
    bool anyBat = false;
    // Counts from 1 so that the fires divide the gap into count + 1 equal parts: three of them
    // stand at a quarter, a half and three quarters, and none on a post.
    for (ssize_t i = 1; i <= count; ++i) {
        const int strength = entryValue(_intensities->getObjectAtIndex(i - 1));
        const float x = getContentSize().width * static_cast<float>(i) / static_cast<float>(count + 1);
        // The first fire gets kFirstFireTag itself, matching removeFire, which counts from 0.
        engine::Sprite* fire = addFireSprite(x, strength, kFirstFireTag - 1 + static_cast<int>(i));
        engine::Node* bat = addValueBatOnFire(fire, strength);
        if (!bat) continue;
        if (staggered && i % 2 == 0 && getScaleY() != 0.0f) {
            bat->setPositionY(bat->getPositionY() - kStaggerTiles * tile() / getScaleY());
        } else {
            // Lowered bats are left out of this minimum, as the question is placed by the upper
            // height.
            upperBats = anyBat ? std::min(upperBats, bat->getPositionY()) : bat->getPositionY();
            anyBat = true;
        }
    }
    // If no bat hangs at the upper height, there is nothing to measure from and no question is
    // written.
    if (anyBat) showSumQuestion(upperBats);
}

// Writes the strengths as a sum, such as "3 + 4 = ?", on a plate. An older question is removed
// first, since the numbers change with each hit.
void MultipleFireConnector::showSumQuestion(float upperBats) {
    removeSumQuestion();
    const ssize_t count = _intensities ? _intensities->count() : 0;
    const float sx = getScaleX();
    const float sy = getScaleY();
    // One fire's bat says all there is.
    if (count < 2 || sx == 0.0f || sy == 0.0f) return;
    std::string question;
    for (ssize_t i = 0; i < count; ++i) {
        question += (i > 0 ? " + " : "") + std::to_string(entryValue(_intensities->getObjectAtIndex(i)));
    }
    question += " = ?";
    const float t = tile();
    engine::__String* font = fontCaveatBrush();
    engine::Label* label = createGameLabel(question, font ? font->getCString() : "", kSumQuestionTiles * t);
    if (!label) {
        gameLog("The question on the shield cannot be written: its font is missing");
        return;
    }
    // Written as the bats write their numbers, on the dark plate the
    // power-up counts stand on: it crosses bats' wings and the shield's two
    // blues.
    label->setTextColor(engine::Color4B(255, 255, 255, 255));
    label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    // Undoes the connector's stretch, so the label's content size below can be read as points in
    // the level.
    label->setScale(1.0f / sx, 1.0f / sy);
    // Between the bats' two heights, where every other bat hangs lower (the
    // upper bats' bodies end half a tile under their bellies, the lower
    // ones' ears a tile over theirs); under all of them where they hang level.
    const engine::Size text = label->getContentSize();
    // As the counts' plates: the line's height, a little wider than the text.
    const float width = std::max(text.height, text.width + text.height / 3.0f);
    // The wanted place is remembered apart from the shown one. update starts from it each time, so
    // the question comes back once a control no longer covers it, and shifts do not add up.
    _questionHome = engine::Vec2(getContentSize().width / 2.0f, upperBats - kSumQuestionDropTiles * t / sy);
    // Kept in the connector's units, like the place. A text of 90 by 30 gives a plate of 90 + 10 =
    // 100 points, which is then divided by the scale.
    _questionSize = engine::Size(width / sx, text.height / sy);
    const engine::Vec2 at = clearOfTheControls(_questionHome, _questionSize);
    label->setPosition(at);
    // If the plate's picture is missing, the question is still shown, just without a ground behind
    // it.
    if (engine::Sprite* plate = engine::Sprite::create(kPlatePicture)) {
        const engine::Size own = plate->getContentSize();
        if (own.width > 0.0f && own.height > 0.0f && text.height > 0.0f) {
            plate->setScale(width / own.width / sx, text.height / own.height / sy);
            plate->setPosition(at);
            addChild(plate, kSumQuestionZ, kSumPlateTag);
        }
    }
    addChild(label, kSumQuestionZ + 1, kSumQuestionTag);
}

// Places the question and its plate afresh each frame, because the row may sway and the controls
// may appear, hide or move. Both get the same point, or the text would slide off its plate.
void MultipleFireConnector::update(float dt) {
    FireConnector::update(dt);
    engine::Node* label = getChildByTag(kSumQuestionTag);
    if (!label) return;
    const engine::Vec2 at = clearOfTheControls(_questionHome, _questionSize);
    label->setPosition(at);
    if (engine::Node* plate = getChildByTag(kSumPlateTag)) plate->setPosition(at);
}

// Returns the point nearest to at, along the row, where a plate of this size lies clear of the
// pumps and the launch button. Both at and the result are in the connector's units, while the
// comparison is made in world space, which the connector and the controls share. Without a parent,
// without controls or without a free place, at comes back unchanged.
engine::Vec2 MultipleFireConnector::clearOfTheControls(const engine::Vec2& at, const engine::Size& size) {
    if (!getParent()) return at;
    // The controls stand on the screen the level lies on, not in the level:
    // the pumps and the launch button, as big as they grow under a finger (a
    // pump a child presses beside the row swelled over the question's first
    // number).
    std::vector<engine::Rect> controls;
    const auto add = [&controls](engine::ui::Button* button) {
        if (!button || !button->isVisible()) return;
        engine::Rect box = engine::RectApplyTransform(engine::Rect(engine::Vec2::ZERO, button->getContentSize()),
                                                      button->getNodeToWorldTransform());
        const float grow = button->getZoomScale();
        // Grows the box about its middle, using the old size before the next line changes it: a
        // width of 100 with a zoom of 0.1 moves the left edge by 5 and becomes 110.
        box.origin -= engine::Vec2(box.size.width, box.size.height) * (grow / 2.0f);
        box.size = box.size * (1.0f + grow);
        controls.push_back(box);
    };
    // Climbs through all the ancestors and looks at the direct children of each, because the
    // controls hang somewhere above the level.
    for (engine::Node* holder = getParent(); holder; holder = holder->getParent()) {
        for (engine::Node* child : holder->getChildren()) {
            if (auto* factory = dynamic_cast<WaterFactory*>(child)) {
                add(dynamic_cast<engine::ui::Button*>(factory->getChildByTag(WaterFactory::kPumpButtonTag)));
            } else if (child->getTag() == FactoryNozzle::kLaunchButtonTag) {
                add(dynamic_cast<engine::ui::Button*>(child));
            }
        }
    }
    if (controls.empty()) return at;
    const engine::Mat4 toWorld = getNodeToWorldTransform();
    const engine::Rect plate = engine::RectApplyTransform(
        engine::Rect(at.x - size.width / 2.0f, at.y - size.height / 2.0f, size.width, size.height), toWorld);
    // Along the row, a little apart from each control beside it: the least
    // shift that leaves none of them over the plate (none beside it, none).
    const float apart = plate.size.height / 5.0f;
    // Zero is tried as well, so a question that is already clear stays put. Each control adds two
    // candidates, one just right of it and one just left.
    std::vector<float> shifts = {0.0f};
    for (const engine::Rect& control : controls) {
        shifts.push_back(control.getMaxX() + apart - plate.getMinX());
        shifts.push_back(control.getMinX() - apart - plate.getMaxX());
    }
    // With the smallest distance first, the first clear candidate is also the least shift. A plate
    // from 100 to 200, 30 high, and a control from 180 to 240 give 146 and -26; the order is 0,
    // -26, 146, and -26 moves the plate to 74 to 174.
    std::sort(shifts.begin(), shifts.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    float shift = 0.0f;
    for (const float each : shifts) {
        engine::Rect moved = plate;
        moved.origin.x += each;
        // Tested against all the controls, since stepping aside from one may land on its
        // neighbour.
        const bool clear = std::none_of(controls.begin(), controls.end(),
                                        [&moved](const engine::Rect& control) { return moved.intersectsRect(control); });
        if (clear) {
            shift = each;
            break;
        }
    }
    if (shift == 0.0f) return at;
    // The shift was found in world units, so it is added there and the sum converted back.
    return convertToNodeSpace(convertToWorldSpace(at) + engine::Vec2(shift, 0.0f));
}

void MultipleFireConnector::removeSumQuestion() {
    removeChildByTag(kSumQuestionTag, true);
    removeChildByTag(kSumPlateTag, true);
}

// Takes away the question and the flames of the row. The tags to look for come from the length of
// the current list, so this has to run while the list still matches the fires on the screen.
void MultipleFireConnector::removeFire() {
    FireConnector::removeFire();
    removeSumQuestion();
    gameLog("Removing all multiple connector fires");
    const ssize_t count = _intensities ? _intensities->count() : 0;
    for (ssize_t i = 0; i < count; ++i) {
        engine::Node* fire = getChildByTag(kFirstFireTag + static_cast<int>(i));
        if (!fire) continue;
        if (engine::ParticleSystemQuad* particles = ZorvantaUtil::getInstance()->getParticleChild(fire)) {
            particles->setAutoRemoveOnFinish(true);
        }
        removeChild(fire, true);
    }
    gameLog("Finished removed all the connectors!");
}

// Pours the water over the fires from left to right, each taking what it needs before the next
// gets any. Fires of 3, 4 and 5 hit by 5 lose the first, the second drops to 2 and the third is
// untouched, which leaves 2 and 5.
void MultipleFireConnector::reduceIntensity(int amount) {
    if (_occupied || !_intensities || _intensities->count() == 0) return;
    engine::__Array* left = engine::__Array::create();
    int water = amount;
    for (ssize_t i = 0; i < _intensities->count(); ++i) {
        engine::Ref* entry = _intensities->getObjectAtIndex(i);
        // The water is used up, so the remaining entries move over as they are. The count may be
        // below zero here, because a fire's full strength is subtracted even when less water was
        // left.
        if (water < 1) {
            left->addObject(entry);
            continue;
        }
        const int strength = entryValue(entry);
        // A fire that is exactly used up is dropped too: 4 against 4 leaves no entry.
        if (strength - water > 0) left->addObject(engine::__String::create(std::to_string(strength - water)));
        water -= strength;
    }
    // Before the list is replaced: with three fires reduced to one, a later removal would look for
    // one tag and leave two fires burning.
    removeFire();
    hideBat();
    setIntensities(left);
    if (left->count() > 0) {
        showFire();
        return;
    }
    objectSnapped(nullptr);
    // With the last fire out the shield has nothing left to guard, so it disappears and its body
    // goes after the update.
    if (auto* shield = dynamic_cast<LevelObject*>(getChildByTag(kShieldTag))) {
        shield->setVisible(false);
        shield->deactivatePhysicsAfterUpdate();
    }
}

// The shield's node follows as a child, but its body lies in world coordinates and has to be moved
// by hand. This is what carries the dome along when the row sways.
void MultipleFireConnector::setPosition(const engine::Vec2& position) {
    Connector::setPosition(position);
    if (auto* shield = dynamic_cast<LevelObject*>(getChildByTag(kShieldTag))) shield->updateBodyTransform();
}

void MultipleFireConnector::onExit() {
    FireConnector::onExit();
    gameLog("onExit multiple connector");
    // This also drops a pending countdown for a small rest, which would otherwise act on a row
    // that has left the scene.
    unscheduleAllCallbacks();
}

// Adds the dome over the row. It reads the connector's scale, so it has to come after init.
void MultipleFireConnector::addShield() {
    const float t = tile();
    const float sx = getScaleX();
    const float sy = getScaleY();
    gameLog("sield pos %f", t * _gapLength * sx / 2.0f);
    const engine::Vec2 centre = convertToNodeSpace(getPosition());
    MultipleFireConnectorShield* shield =
        MultipleFireConnectorShield::create(getGameBoard(), engine::Vec2(centre.x, centre.y - t / 2.0f));
    if (!shield) {
        gameLog("The shield over the fires cannot be made");
        return;
    }
    // With the connector's own scale divided out, the shield's scale on the screen equals the gap
    // length, so its content size is counted in gaps.
    if (sx != 0.0f && sy != 0.0f) shield->setScale(_gapLength / sx, _gapLength / sy);
    addChild(shield, 0, kShieldTag);
    // Comes after addChild, because the shield works out its body from its parent and makes none
    // without one.
    shield->activatePhysics();
}

// --- the shield ------------------------------------------------------------------------

MultipleFireConnectorShield* MultipleFireConnectorShield::create(GameBoard* board, const engine::Vec2& position) {
    return createLevelObject<MultipleFireConnectorShield>(board, position);
}

MultipleFireConnectorShield::~MultipleFireConnectorShield() { holdPending(nullptr); }

bool MultipleFireConnectorShield::init() {
    if (!initWithFile(kShieldPicture)) return false;
    // In gap lengths: over a gap of 200 the shield is 300 points wide and 240 high.
    setContentSize(engine::Size(1.5f, 1.2f));
    setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    return true;
}

// The middle of the dome's circles, in points: a quarter of the shield's width above the
// connector's position, so 75 for a width of 300. Without a parent, the shield's own position has
// to do.
engine::Vec2 MultipleFireConnectorShield::bodyCentre() {
    engine::Node* connector = getParent();
    if (!connector) return getPosition();
    const float width = getContentSize().width * getScaleX() * connector->getScaleX();
    return connector->getPosition() + engine::Vec2(0.0f, width / 4.0f);
}

void MultipleFireConnectorShield::activatePhysics() {
    gameLog("MultipleFireConnectorShield Activating physics: %s", getClassName().c_str());
    gameLog("sield pos %f %f", getPositionX(), getPositionY());
    b2World* world = getWorld();
    engine::Node* connector = getParent();
    if (!world || _body || !connector) return;
    const float width = getContentSize().width * getScaleX() * connector->getScaleX();
    // Turns down NaN, zero and absurd widths before they become circle radii.
    if (!(width > b2_linearSlop && width < 1e6f)) return;
    b2BodyDef definition;
    definition.type = b2_kinematicBody;
    const engine::Vec2 centre = bodyCentre() / kPixelsPerMetre;
    definition.position.Set(centre.x, centre.y);
    b2Body* body = world->CreateBody(&definition);
    setBody(body);
    // For a width of 300 points the circles measure about 109 and 158 points. The inner one is
    // solid, the outer one a sensor, so approaching water is noticed before it strikes the dome.
    const float radii[2] = {width / 2.75f / kPixelsPerMetre, width / 1.9f / kPixelsPerMetre};
    for (int i = 0; i < 2; ++i) {
        b2CircleShape circle;
        circle.m_radius = radii[i];
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.friction = 0.0f;
        fixture.restitution = 0.2f;
        fixture.density = 1.0f;
        fixture.isSensor = i == 1;
        setCollisionFilter(body->CreateFixture(&fixture), collision::kFireShield);
    }
}

void MultipleFireConnectorShield::updateBodyTransform() {
    if (!_body) return;
    const engine::Vec2 centre = bodyCentre() / kPixelsPerMetre;
    _body->SetTransform(b2Vec2(centre.x, centre.y), getRotation() * kDegreesToRadians);
}

// Holds one refused ball at a time and owns a reference to it. The new one is retained before the
// old one is released, and nullptr just lets go.
void MultipleFireConnectorShield::holdPending(LevelObject* object) {
    if (object == _pendingRemoval) return;
    if (object) object->retain();
    if (_pendingRemoval) _pendingRemoval->release();
    _pendingRemoval = object;
}

// Decides about water reaching the dome: enough of it opens the shield, too little bursts and is
// given back shortly after. Other objects, and a shield whose parent is no fire, get false and are
// left alone.
bool MultipleFireConnectorShield::beginContact(LevelObject* other) {
    gameLog("came to shield contact");
    if (!other) {
        gameLog("colliding object is null");
        return false;
    }
    auto* input = dynamic_cast<UserInputObject*>(other);
    auto* fire = dynamic_cast<FireConnector*>(getParent());
    if (!input || !fire) return false;
    // Refused already: its body goes only after the next step, and until
    // then it may touch the dome again.
    if (_givenBack.contains(input)) return true;
    if (fire->putsOut(input->getValue())) {
        // Enough to put the rest out: the shield opens for good, in this
        // very step, so that the water meeting it flies on to the fire
        // (a sensor flag is no change of the world's make-up and may be set
        // inside its step).
        setBodySensor(getBody(), true);
        return false;
    }
    const engine::Size& size = input->getContentSize();
    ZorvantaUtil::getInstance()->addDropBurstParticles(input, engine::Vec2(size.width, size.height),
                                                       engine::Vec2(size.width / 2.0f, size.height / 2.0f));
    // A newer refusal replaces a pending one: the earlier object stays and
    // its reference is given back.
    unschedule(kRemoverKey);
    // The reference keeps the ball alive until the delayed removal runs. When the same ball
    // touches again before then, this changes nothing and the delay simply starts over.
    holdPending(input);
    scheduleOnce(
        [this](float) {
            LevelObject* refused = _pendingRemoval;
            if (!refused) return;
            // Noted before the body is asked to go, so that a further contact is recognised and
            // the ball is not refunded twice.
            _givenBack.pushBack(refused);
            refused->deactivatePhysicsAfterUpdate();
            refused->setVisible(false);
            if (PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr) {
                manager->incrementBalloonCount();
            }
            // The water it carried goes back to the dispenser with the
            // balloon: one wrong ball costs the child nothing but the try.
            auto* water = dynamic_cast<UserInputObject*>(refused);
            // Water is returned only for balls of the water type; the balloon count above goes up
            // for any refused ball.
            if (water && water->getUserInputObjectType() == UserInputObject::kTypeWater) {
                if (WaterIndicator* indicator = WaterIndicator::besideLevel(refused->getParent())) {
                    indicator->giveBack(water->getValue());
                }
            }
            // Comes last, because refused and water still point at the ball and this may give up
            // its last reference.
            holdPending(nullptr);
        },
        0.1f, kRemoverKey);
    return true;
}

// --- swaying groups ------------------------------------------------------------------------

MovingConnectorHolder* MovingConnectorHolder::create() {
    auto* holder = new MovingConnectorHolder();
    // A speed in radians per second, drawn in hundredths: 140 becomes 1.4, which is one full sway
    // in about 4.5 seconds.
    holder->_speed = static_cast<float>(ZorvantaRandom::getInstance()->randomInt(70, 200)) / 100.0f;
    holder->autorelease();
    return holder;
}

MovingConnectorHolder::~MovingConnectorHolder() {
    gameLog("Calling destructor for MovingConnectorHolder");
    setConnector(nullptr);
}

// Owns a reference to its connector, with the same order of retain and release as the other
// setters here.
void MovingConnectorHolder::setConnector(Connector* connector) {
    if (connector == _connector) return;
    if (connector) connector->retain();
    if (_connector) _connector->release();
    _connector = connector;
}

// Wraps each connector of the list in a holder with its own speed. Entries of another type are
// skipped, and without a list the group stays empty.
HorizontalMovingFireConnector* HorizontalMovingFireConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                                                     const engine::Vec2& rightPost,
                                                                     engine::__Array* fires) {
    HorizontalMovingFireConnector* group = createLevelObject<HorizontalMovingFireConnector>(
        board, raisedMiddle(board, leftPost, rightPost), leftPost, rightPost);
    if (!group) return nullptr;
    engine::__Array* holders = engine::__Array::create();
    for (ssize_t i = 0; fires && i < fires->count(); ++i) {
        auto* fire = dynamic_cast<Connector*>(fires->getObjectAtIndex(i));
        if (!fire) continue;
        MovingConnectorHolder* holder = MovingConnectorHolder::create();
        holder->setConnector(fire);
        holders->addObject(holder);
    }
    // The array came from create without an owner, so the group has to retain it here to keep the
    // holders, and through them the fires.
    group->setHolders(holders);
    return group;
}

bool HorizontalMovingFireConnector::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    setScale(1.0f);
    return true;
}

HorizontalMovingFireConnector::~HorizontalMovingFireConnector() {
    gameLog("Calling destructor for HorizontalMovingFireConnector");
    keep(_holders, nullptr);
}

void HorizontalMovingFireConnector::setHolders(engine::__Array* holders) { keep(_holders, holders); }

// Adds the fires to the level beside the group, not under it, so their positions share its
// coordinates and take no scale from it.
void HorizontalMovingFireConnector::addToLevel(engine::Node* level) {
    Connector::addToLevel(level);
    for (ssize_t i = 0; _holders && i < _holders->count(); ++i) {
        auto* holder = dynamic_cast<MovingConnectorHolder*>(_holders->getObjectAtIndex(i));
        if (holder && holder->getConnector()) holder->getConnector()->addToLevel(level);
    }
}

void HorizontalMovingFireConnector::activatePhysics() {
    gameLog("HorizontalFire Activating physics: %s", getClassName().c_str());
    // The group itself has no body; its fires have theirs.
    for (ssize_t i = 0; _holders && i < _holders->count(); ++i) {
        auto* holder = dynamic_cast<MovingConnectorHolder*>(_holders->getObjectAtIndex(i));
        if (holder && holder->getConnector()) holder->getConnector()->activatePhysics();
    }
}

void HorizontalMovingFireConnector::onEnter() {
    Connector::onEnter();
    scheduleUpdate();
}

// Sways each lit fire about the group's middle. All share one clock but differ in speed, so they
// drift in and out of step.
void HorizontalMovingFireConnector::update(float dt) {
    Connector::update(dt);
    _elapsedTime += dt;
    for (ssize_t i = 0; _holders && i < _holders->count(); ++i) {
        auto* holder = dynamic_cast<MovingConnectorHolder*>(_holders->getObjectAtIndex(i));
        auto* fire = holder ? dynamic_cast<FireConnector*>(holder->getConnector()) : nullptr;
        // Fires that are not lit yet stay where they were placed, and so do connectors of another
        // type.
        if (!fire || fire->getIgniteCount() < 1) continue;
        const double sway = std::sin(_elapsedTime * holder->getSpeed());
        // The sway reaches a quarter of the gap to each side: with a gap of 200, from 50 left to
        // 50 right of the group.
        const float x = getPositionX() + _gapLength / 4.0f * static_cast<float>(sway);
        // A NaN or infinite place must not reach setPosition, which may pass it on to a body; the
        // fire keeps its last position for this frame.
        if (!std::isfinite(x)) {
            gameLog("Failed to move connector in horizontal moving connector");
            continue;
        }
        // Goes through setPosition so that a row also takes its shield's body along; the height is
        // left as it was.
        fire->setPosition(engine::Vec2(x, fire->getPositionY()));
    }
}
