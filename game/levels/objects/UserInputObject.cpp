/*
 * Carries a draggable level object through its life: it gets a body, follows that body each frame,
 * and is picked up, moved and dropped by touch. While it is dragged its fixture is a sensor, so
 * the finger leads the node and the body no longer does. The pick-up must run before the drop,
 * because it records where the object was taken and which balance held it, and the refusal paths
 * of the drop read both. The drop asks the possible takers in a fixed order, and the first that
 * applies ends it, by a snap, a join, a throw back or a plain let-go. The second class is a static
 * strip along the bottom of the map that removes blocks dropped flat into it.
 */
#include "game/levels/objects/UserInputObject.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Touch.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/objects/Weight.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";
constexpr const char* kBoingSound = "Assets/audio/sounds/userInputObject/cartoon_boing_jump_04.aac";
constexpr const char* kWhooshSound = "Assets/audio/sounds/userInputObject/whoosh_swish_small_02.aac";

// Gives null for a missing board as well as for a board without a configuration, so callers need a
// single check.
LevelConfiguration* configurationOf(GameBoard* board) { return board ? board->getLevelConfiguration() : nullptr; }

} // namespace

// Without a configuration the length stays 0. Otherwise it is ratio times tile width times value:
// a ratio of 0.5, tiles 64 wide and a value of 3 give 96. A later setValue does not recompute it.
UserInputObject::UserInputObject(GameBoard* board, int value, bool showValueLabel, bool frozen)
    : LevelObject(board), _value(value), _length(0.0f), _showValueLabel(showValueLabel), _frozen(frozen) {
    if (LevelConfiguration* configuration = configurationOf(board)) {
        _length = configuration->getBlockOriginVsSnappingScale() * configuration->getTileSize().width *
                  static_cast<float>(value);
    }
    setTag(kTagUserInputObject);
}

bool UserInputObject::init() {
    // If the picture cannot be loaded, a plain sprite will do, and init fails when that cannot be
    // made either. The size is set afterwards in both cases, so the picture's own size has no
    // effect.
    if (!initWithFile(kTransparentPicture) && !engine::Sprite::init()) return false;
    setContentSize(getTileSize());
    return true;
}

void UserInputObject::activatePhysics() {
    LevelObject::activatePhysics();
    b2World* world = getWorld();
    // The base call above comes first, and an object that already has a body by now keeps it.
    if (_body || !world) return;
    const engine::Size& size = getContentSize();
    const float halfWidth = size.width * getScaleX() * 0.5f / kPixelsPerMetre;
    const float halfHeight = size.height * getScaleY() * 0.5f / kPixelsPerMetre;
    // Written as a negated "all is well" test so that NaN is refused too: every comparison with
    // NaN is false, which makes the whole condition true. Sizes at or below Box2D's slop would
    // give a degenerate polygon.
    if (!(halfWidth > b2_linearSlop && halfHeight > b2_linearSlop && halfWidth < 1e5f && halfHeight < 1e5f &&
          std::isfinite(getPositionX()) && std::isfinite(getPositionY()))) {
        gameLog("No body for %s of size %f x %f", getClassName().c_str(), size.width, size.height);
        return;
    }
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    // The node's rotation is in degrees and has the opposite sign to the body's angle in radians.
    // update makes the reverse conversion, so the two signs must change together.
    definition.angle = -getRotation() * kDegreesToRadians;
    b2Body* body = world->CreateBody(&definition);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = computeDensity(this);
    fixture.friction = 0.2f;
    // The mask comes from a virtual method, so a kind can opt out of collisions without its own
    // body code; Block's 0xFEFF clears bit 0x0100.
    setCollisionFilter(body->CreateFixture(&fixture), 0x0001, collisionMask());
    setBody(body);
}

bool UserInputObject::isStatic() { return !_body || _body->GetType() == b2_staticBody; }

void UserInputObject::onEnter() {
    LevelObject::onEnter();
    // Scheduling is what gets update called, and with it the node moved along with its body.
    scheduleUpdate();
    setTouchEnabled(true);
    if (_frozen) addFrozenOverlay();
}

// Copies the body's place and angle to the node. It stops while the first fixture is a sensor, as
// it is during a drag; otherwise the body would pull the node away from the finger. An angle of
// 0.5 radians becomes a rotation of about -28.6 degrees.
void UserInputObject::update(float dt) {
    engine::Sprite::update(dt);
    if (!_body) return;
    b2Fixture* first = _body->GetFixtureList();
    if (!first || first->IsSensor()) return;
    const b2Vec2& position = _body->GetPosition();
    setPosition(position.x * kPixelsPerMetre, position.y * kPixelsPerMetre);
    setRotation(_body->GetAngle() * -kRadiansToDegrees);
}

// --- pick-up, drag, drop ------------------------------------------------------------

void UserInputObject::onTouchBeganInside(engine::Touch*, const engine::Vec2&, engine::Event*) {
    // A frozen object answers with a voice line and nothing else. The move and end handlers test
    // the same flag, because they would otherwise act on a drag that was never set up here.
    if (_frozen) {
        gameLog("Touch begain but we are not movable we will not do anything. Play a VO instead");
        if (VoiceCounter* counter = getGameBoard() ? getGameBoard()->getVoiceCounter() : nullptr) {
            counter->playFrozenObjectCannotBeMoved(this);
        }
        return;
    }
    if (!_body) return;
    // Where a refused drop sends it back to, whence it came.
    _takenFrom = getPosition();
    Connector* balance = findBeamBalanceConnector(this, engine::__Array::create());
    // Looked up before joinOrSnap releases the object, and held for the whole drag. The drop uses
    // it to tell a piece lifted off a beam from a loose one, and throwBack uses it to hang the
    // piece on the same balance again.
    _liftedOff = balance ? holdReference(balance) : nullptr;
    if (!balance) {
        // Updated at a loose pick-up only, so taking a piece off a beam keeps the older loose
        // place for layLooseAgain.
        _lastLooseAt = _takenFrom;
        _wasLoose = true;
    }
    stopBody();
    // As a sensor the object passes through others, and update leaves the node alone. onTouchEnded
    // makes it solid again.
    setBodySensor(_body, true);
    setCollisionFilter(_body->GetFixtureList(), collision::kDragged);
    const engine::Size& size = getContentSize();
    ZorvantaUtil::getInstance()->addDragParticles(this, engine::Vec2(size.width, size.height),
                                                  engine::Vec2(size.width / 2.0f, size.height / 2.0f), isWeight());
    // Comes last, once the balance is recorded and the body stopped, since it breaks the joints
    // that held the object.
    joinOrSnap();
}

void UserInputObject::keepUpright(engine::Node* child) const {
    if (child) child->setRotation(-getRotation());
}

// Differs from activatePhysics in taking damping, filter, density and sensor state from the kind,
// and in giving the body definition no angle, so the body is created unrotated.
b2Body* UserInputObject::makeBoxBody(const BoxBody& kind) {
    b2World* world = getWorld();
    if (!world) return nullptr;
    const float halfWidth = getContentSize().width * getScaleX() / 2.0f / kPixelsPerMetre;
    const float halfHeight = getContentSize().height * getScaleY() / 2.0f / kPixelsPerMetre;
    // The negated form also refuses NaN, as in activatePhysics.
    if (!(halfWidth > b2_linearSlop && halfHeight > b2_linearSlop && halfWidth < 1e5f && halfHeight < 1e5f &&
          std::isfinite(getPositionX()) && std::isfinite(getPositionY()))) {
        gameLog("No body for %s %f x %f", kind.what, halfWidth, halfHeight);
        return nullptr;
    }
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    definition.fixedRotation = kind.fixedRotation;
    definition.angularDamping = kind.angularDamping;
    // A bullet body gets continuous collision against other moving bodies too, not just against
    // static ones.
    definition.bullet = kind.bullet;
    definition.awake = true;
    definition.allowSleep = true;
    definition.enabled = true;
    definition.gravityScale = 1.0f;
    b2Body* body = world->CreateBody(&definition);
    setBody(body);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    // Must be set before CreateFixture, which clones the shape; a later change to this local would
    // have no effect on the fixture.
    box.m_radius = 0.01f;
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.friction = 0.2f;
    fixture.restitution = 0.0f;
    fixture.density = kind.density(this);
    fixture.isSensor = kind.sensor;
    setCollisionFilter(body->CreateFixture(&fixture), kind.filter);
    return body;
}

void UserInputObject::stopBody() {
    if (!_body) return;
    // The zero scale outlasts the drag: it holds until applyGravityScale restores the object's own
    // value.
    _body->SetGravityScale(0.0f);
    if (_body->GetType() != b2_staticBody) {
        _body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        _body->SetAngularVelocity(0.0f);
    }
    // Box2D updates a contact only while at least one of its bodies is awake and not static. An
    // object picked up while asleep must therefore be woken for its contacts to follow the drag.
    if (_body->GetType() == b2_dynamicBody) _body->SetAwake(true);
}

// Takes the object out of whatever it is jointed to and tries to close the hole it leaves. The
// neighbours are noted while the joints are destroyed, the balance lets the object go, and then
// the remaining neighbour is offered to the connector. With no joints and no balance it does
// nothing.
void UserInputObject::joinOrSnap() {
    if (!_body) return;
    Connector* balance = findBeamBalanceConnector(this, engine::__Array::create());
    b2World* world = getWorld();
    Connector* connectorPartner = nullptr;
    UserInputObject* firstPartner = nullptr;
    UserInputObject* secondPartner = nullptr;
    for (b2JointEdge* edge = _body->GetJointList(); edge;) {
        // Saved first, because destroying the joint also destroys the edge the loop stands on.
        b2JointEdge* next = edge->next;
        LevelObject* partner = levelObjectOf(edge->other);
        // The first connector and the first two input objects found are kept; further neighbours
        // are detached but not joined again.
        if (!connectorPartner) connectorPartner = dynamic_cast<Connector*>(partner);
        if (auto* input = dynamic_cast<UserInputObject*>(partner)) {
            if (!firstPartner) {
                firstPartner = input;
            } else if (!secondPartner) {
                secondPartner = input;
            }
        }
        if (world) world->DestroyJoint(edge->joint);
        edge = next;
    }
    if (balance) {
        // Lifting an object off a balance counts as a step; picking up a loose one does not.
        getGameBoard()->incrementStepCount();
        // Released before the neighbours are offered below, so the balance no longer counts this
        // object when it is asked whether it can take another.
        balance->releaseObject(this);
    }
    if (connectorPartner && firstPartner) {
        gameLog("Snapping the connector and the user input object!");
        // The object sat between the connector and one neighbour, which now moves up into its
        // place if the connector takes it.
        if (connectorPartner->canConsume(firstPartner)) connectorPartner->onConsume(firstPartner);
    } else if (firstPartner && secondPartner) {
        gameLog("Joining the two user input objects now!");
        // Larger y is higher. With neighbours at 300 and 200 the one at 300 is the upper; at equal
        // heights the second counts as upper. The connector is sought through the upper one, and
        // the lower one is then offered to it.
        const bool secondIsUpper = firstPartner->getPositionY() <= secondPartner->getPositionY();
        UserInputObject* upper = secondIsUpper ? secondPartner : firstPartner;
        UserInputObject* lower = secondIsUpper ? firstPartner : secondPartner;
        Connector* connector = findBeamBalanceConnector(upper, engine::__Array::create());
        if (connector && connector->canConsume(lower)) {
            // Kept word for word: the log line as players' reports quote it.
            gameLog("Fond a connector attached to the other set of objects, snapping to it!");
            connector->onConsume(lower);
        }
    }
}

void UserInputObject::onTouchMoved(engine::Touch* touch, engine::Event*) {
    if (_frozen) return;
    // Subtracting the parent's position turns the touch into the parent's coordinates. The
    // object's position goes to the finger itself, with no grab offset, and its rotation is held
    // at 0 for the whole drag.
    setPositionAndRotation(touch->getLocation() - getParentPosition(), 0.0f);
    UserInputObject* other = getTouchingUserInputObject(this);
    // Both pieces sparkle as a hint that letting go here would join them; addGlueParticles shows
    // nothing when there is no join power.
    if (other && canConsume(other)) {
        other->addGlueParticles();
        addGlueParticles();
    }
}

void UserInputObject::onTouchEnded(engine::Touch* touch, engine::Event*) {
    if (_frozen) return;
    // The drop may replace this object and take it off the level.
    const auto self = holdReference(this);
    removeChildByTag(kDragParticlesTag, true);
    if (!_body) return;
    // Made solid before the contacts are refreshed below, so that the drop is judged as a solid
    // object would meet its surroundings.
    setBodySensor(_body, false);
    // What it lies on decides the drop: where the finger let it go, not
    // where the world's last step found it (a quick drag left it behind).
    updateContacts(getWorld());
    if (Connector* connector = getAcceptingConnector(this)) {
        snapToConnector(connector);
        return;
    }
    // On a beam's chain or what hangs there, whatever else it touches too
    // (a loose weight lying by the pan).
    if (Connector* balance = getTouchingBeamBalanceConnector(this)) {
        // A weight type that is refused must go back where it was taken; other types go through
        // snapToConnector, which lets a refused object go on the spot.
        if (_type == kTypeWeight) {
            hangOrThrowBack(balance);
        } else {
            snapToConnector(balance);
        }
        return;
    }
    // A weight or balloon let go where the child sees it touch a plate or a
    // link: its picture may only reach it (a frozen plate's icicles), and
    // the beam may have swung on a little since.
    if (_type == kTypeWeight) {
        // The reach scales with the weight unit: a unit 400 points wide gives 40 points.
        const float reach = kHangingReach * Weight::getUnitSize(getGameBoard()).width;
        engine::Vec2 chain;
        if (Connector* balance =
                balanceWhere([&](Connector* each) { return each->hangingPlaceNear(this, reach, &chain); })) {
            // Under that chain: the balance hangs an object from the chain
            // nearest to it.
            setPositionAndRotation(engine::Vec2(chain.x, getPositionY()), 0.0f);
            hangOrThrowBack(balance);
            return;
        }
    }
    LevelObject* other = getTouchingLevelObject(this);
    auto* level = dynamic_cast<LevelPlayState*>(getParent());
    const bool playerMoving = level && level->isPlayerMoving();
    // While the player moves, like objects are ignored here, so no join can happen and the drop
    // falls through to the later cases.
    UserInputObject* touching = playerMoving ? nullptr : getTouchingUserInputObject(this);
    // Moved, not only pressed and let go where it lay.
    const bool moved = touch->getStartLocation().distance(touch->getLocation()) >= _windowSize.width / 50.0f;
    if (touching) {
        PowerUpManager* manager = getGameBoard()->getPowerUpManager();
        LevelConfiguration* configuration = configurationOf(getGameBoard());
        // The travel is the straight line from first to last touch point, so a long drag that
        // returns to its start counts as not moved. In a window 1000 wide the limit is 20 points.
        // This case comes before the join, so a mere tap spends no glue.
        if (!moved) {
            letGo(moved);
        } else if (canConsume(touching)) {
            // The step and the glue are counted before onConsume, which may take this object off
            // the level.
            getGameBoard()->incrementStepCount();
            if (manager) manager->decrementJoinCount();
            onConsume(touching);
        } else if (configuration && !configuration->isPowerUpPanelNotShown() && manager && !manager->hasJoinPower()) {
            // Spoken when the power-up panel is shown and no join power is left. A refusal for
            // another reason, or with the panel hidden, gets the boing below.
            if (VoiceCounter* counter = getGameBoard()->getVoiceCounter()) counter->playNoGlueLeft();
            letGo(moved);
        } else {
            ZorvantaUtil::getInstance()->playEffectWithSettings(kBoingSound, 0.5f, 1.0f, 0.0f);
            letGo(moved);
        }
        return;
    }
    Connector* spanned = nullptr;
    // An accepting connector has already ended the drop above, so one found here is treated as
    // refusing.
    Connector* refusing = getTouchingConnector(this);
    // Let go with its middle over a gap low in the map, a piece reaches the
    // resting floor as well, and which of the two the world lists first is
    // no choice of the child's: the gap refuses it, and the child keeps it.
    const bool overRefusingGap =
        refusing && getPositionX() >= std::min(refusing->getLeftPost().x, refusing->getRightPost().x) &&
        getPositionX() <= std::max(refusing->getLeftPost().x, refusing->getRightPost().x);
    // The cast keeps like objects out: with the player moving, touching is null although other may
    // still be one, and it must not be joined by this route.
    if (!overRefusingGap && other && !dynamic_cast<UserInputObject*>(other) && other->canConsume(this)) {
        other->onConsume(this);
    } else if (refusing) {
        refusedBy(refusing);
    } else if (_type == kTypeWeight && moved &&
               (spanned = balanceWhere([this](Connector* each) { return each->spansOver(this); }))) {
        // What the child takes off stays off: a child who lifts a wrong
        // piece off the beam and lets it go in the sky over it has undone
        // the move, not asked for it again.
        if (_liftedOff) {
            layLooseAgain(spanned);
        } else {
            throwBack(spanned);
        }
    } else {
        letGo(moved);
    }
}

void UserInputObject::letGo(bool moved) {
    // The reset comes first, so onLetGo finds a dynamic body with its filter restored; Block
    // starts watching the fall from there.
    resetUserInputObject();
    onLetGo(moved);
}

void UserInputObject::refusedBy(Connector* gap) {
    // Shown before the move, while the object still lies where it was refused. The lift below uses
    // the scaled height: 40 points at scale 1 gives 120 points up.
    gap->showLightning(this);
    const engine::Vec2 up(0.0f, 3.0f * getContentSize().height * getScaleY());
    setPositionAndRotation(getPosition() + up, -getRotation());
}

Connector* UserInputObject::balanceWhere(const std::function<bool(Connector*)>& test) {
    for (Connector* connector : getAllConnectors(getWorld())) {
        // The parent test keeps the search to this object's own level. The caller's test runs
        // last, so it can rely on being given a connector that holds hanging objects. The first
        // match wins.
        if (connector->holdsHangingObjects() && connector->getParent() == getParent() && test(connector)) {
            return connector;
        }
    }
    return nullptr;
}

void UserInputObject::hangOrThrowBack(Connector* balance) {
    // Asked here because snapToConnector would treat a refusal as a plain let-go and leave the
    // object hovering by the beam instead of sending it back.
    if (balance->canConsume(this)) {
        snapToConnector(balance);
    } else {
        throwBack(balance);
    }
}

void UserInputObject::throwBack(Connector* balance) {
    balance->showLightning(this);
    // Moved back before the balance is asked and takes it, since the balance hangs an object from
    // the chain nearest to it; from the drop point it could end up on another chain.
    setPositionAndRotation(_takenFrom, 0.0f);
    // Lifted off this beam, it hangs on it again, where it came from.
    if (_liftedOff.get() == balance && balance->canConsume(this)) {
        snapToConnector(balance);
        return;
    }
    // Calls the reset directly and not letGo, so onLetGo is not told of a throw back.
    resetUserInputObject();
}

void UserInputObject::layLooseAgain(Connector* balance) {
    engine::Vec2 at;
    // The place is used only when the balance reports one; otherwise the object is let go where it
    // is.
    if (balance->placeAmongTheLoose(this, _wasLoose ? _lastLooseAt : getPosition(), &at)) {
        setPositionAndRotation(at, 0.0f);
    }
    resetUserInputObject();
}

void UserInputObject::resetUserInputObject() {
    gameLog("UserInputObject::resetUserInputObject");
    if (_body) {
        // The base version is empty, so each kind that wants its gravity back after stopBody has
        // to override it.
        applyGravityScale();
        // A body held by a gap may be static and would stay hanging in place without this. The
        // filter set next replaces the one used for dragging.
        _body->SetType(b2_dynamicBody);
        setCollisionFilter(_body->GetFixtureList(), collision::kFreeObject);
    }
    setPositionAndRotation(getPosition(), getDefaultRotation());
    gameLog("DONE UserInputObject::resetUserInputObject");
}

void UserInputObject::snapToConnector(Connector* connector) {
    if (connector && connector->canConsume(this)) {
        // The connector is asked again here although some callers have already done so; a null or
        // refusing connector ends in a plain let-go. The held tag is set after the connector has
        // taken the object.
        connector->onConsume(this);
        setTag(kTagHeldUserInputObject);
    } else {
        resetUserInputObject();
    }
}

// Undoes the tag change made by snapToConnector, so the object counts as loose again.
void UserInputObject::onReleasedFromConnector(Connector*) { setTag(kTagUserInputObject); }

// --- looks and kicks --------------------------------------------------------------

void UserInputObject::addGlueParticles() {
    PowerUpManager* manager = getGameBoard() ? getGameBoard()->getPowerUpManager() : nullptr;
    if (!manager || !manager->hasJoinPower()) return;
    const engine::Size& size = getContentSize();
    ZorvantaUtil::getInstance()->addTextureParticles(this, engine::Vec2(size.width, size.height),
                                                     engine::Vec2(size.width / 2.0f, size.height / 2.0f));
}

void UserInputObject::addFrozenOverlay() {
    const engine::Size& size = getContentSize();
    if (engine::Sprite* frozen = engine::Sprite::create(getFrozenImageName())) {
        frozen->setPosition(convertToNodeSpace(getPosition()));
        frozen->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        const engine::Size picture = frozen->getContentSize();
        // Guards the divisions. For an object 200 wide and a picture 100 wide the scale is 2.3, so
        // the ice stands out 15 percent beyond the object's size.
        if (picture.width > 0.0f && picture.height > 0.0f) {
            frozen->setScaleX(1.15f * size.width / picture.width);
            frozen->setScaleY(1.15f * size.height / picture.height);
        }
        addChild(frozen);
    }
    const std::string icicles = getIciclesImageName();
    // A kind that returns an empty name gets the ice without icicles.
    engine::Sprite* sprite = icicles.empty() ? nullptr : engine::Sprite::create(icicles);
    if (!sprite) return;
    // The icicles are placed at the object's lower edge: a centre at y 100 and a scaled height of
    // 40 put them at y 80.
    sprite->setPosition(
        convertToNodeSpace(engine::Vec2(getPositionX(), getPositionY() - 0.5f * size.height * getScaleY())));
    // The anchor lies 70 percent up the picture, so most of it hangs below the edge: of 40 points,
    // 28 are below and 12 above.
    sprite->setAnchorPoint(engine::Vec2(0.5f, 0.7f));
    const engine::Size picture = sprite->getContentSize();
    if (picture.width > 0.0f && picture.height > 0.0f) {
        sprite->setScaleX(1.45f * size.width / picture.width);
        sprite->setScaleY(size.height / picture.height);
    }
    addChild(sprite, 100);
}

void UserInputObject::bounceLeft() {
    ZorvantaUtil::getInstance()->playEffect(kWhooshSound);
    // An impulse changes speed by impulse over mass, so a body of mass 2 gains 3 m/s to the left
    // and 4 m/s upwards, and heavier pieces fly less far.
    if (_body) _body->ApplyLinearImpulse(b2Vec2(-6.0f, 8.0f), _body->GetPosition(), true);
}

void UserInputObject::bounceRight() {
    // An exact test: an object turned at all gets neither the sound nor the kick.
    if (getRotation() != 0.0f) return;
    ZorvantaUtil::getInstance()->playEffect(kWhooshSound);
    if (_body) _body->ApplyLinearImpulse(b2Vec2(6.0f, 8.0f), _body->GetPosition(), true);
}

// --- the resting floor ------------------------------------------------------------

UserInputObjectRestingFloor* UserInputObjectRestingFloor::create(GameBoard* board) {
    UserInputObjectRestingFloor* floor = createLevelObject<UserInputObjectRestingFloor>(board);
    if (!floor) return nullptr;
    floor->setScale(1.0f);
    floor->setTag(kTagRestingFloor);
    floor->setPosition(engine::Vec2::ZERO);
    // Without a configuration the size is zero; activatePhysics then logs and makes no body, but
    // the floor is still returned. A map of 1000 x 600 gives a strip of 1000 x 60.
    const engine::Size map = configurationOf(board) ? configurationOf(board)->getMapSize() : engine::Size::ZERO;
    floor->setContentSize(engine::Size(map.width, map.height / 10.0f));
    // Must follow the position and size, from which the body's corners are computed.
    floor->activatePhysics();
    return floor;
}

bool UserInputObjectRestingFloor::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    _tipsFinished = false;
    // The notification sets the flag that canConsume waits for on levels with onboarding.
    engine::__NotificationCenter::getInstance()->addObserver(
        this, ENG_CALLFUNCO_SELECTOR(UserInputObjectRestingFloor::onTipsFinished), kTipsFinished, nullptr);
    return true;
}

void UserInputObjectRestingFloor::activatePhysics() {
    gameLog("Resting Floor Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    if (!world || _body) return;
    const engine::Vec2 p = getPosition() / kPixelsPerMetre;
    const float w = getContentSize().width / kPixelsPerMetre;
    const float d = getContentSize().height / kPixelsPerMetre;
    // Refuses empty maps and, through the negation, NaN sizes.
    if (!(w > b2_linearSlop && d > b2_linearSlop && w < 1e6f && d < 1e6f)) {
        gameLog("No resting floor for a map of %f x %f", getContentSize().width, getContentSize().height);
        return;
    }
    b2BodyDef definition;
    definition.type = b2_staticBody;
    b2Body* body = world->CreateBody(&definition);
    // The body itself stays at the world's origin and the corners carry the place. The solid part
    // reaches from two heights below the node to one above: at y 0 with d = 2 it spans -4 to 2.
    const b2Vec2 corners[4] = {b2Vec2(p.x, p.y - 2.0f * d), b2Vec2(p.x, p.y + d), b2Vec2(p.x + w, p.y + d),
                               b2Vec2(p.x + w, p.y - 2.0f * d)};
    b2PolygonShape shape;
    shape.Set(corners, 4);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.friction = 0.2f;
    setCollisionFilter(body->CreateFixture(&fixture), collision::kRestingFloor);
    setBody(body);
}

// Takes unrotated blocks only, and on a level with onboarding only once the tips are done. A drag
// holds the rotation at 0, so a block dropped straight from the finger passes that test.
bool UserInputObjectRestingFloor::canConsume(LevelObject* object) {
    if (isCompensationFreeEdition() || isCompensationEdition()) return false;
    LevelConfiguration* configuration = configurationOf(getGameBoard());
    if (configuration && !configuration->getOnboardingName().empty() && !_tipsFinished) return false;
    auto* input = dynamic_cast<UserInputObject*>(object);
    if (!input || input->getUserInputObjectType() != UserInputObject::kTypeBlock) return false;
    if (input->getRotation() != 0.0f) return false;
    // The block's top edge must lie within the strip. This compares directly because create puts
    // the floor at the origin with scale 1. With a strip 60 high and a block 40 high, a centre at
    // y 40 is taken and one at 41 is not.
    return input->getPositionY() + input->getContentSize().height / 2.0f <= getContentSize().height;
}

void UserInputObjectRestingFloor::onConsume(LevelObject* object) {
    if (!object) return;
    // Keeps the object alive through its removal from the parent, which may drop the last other
    // reference.
    const auto held = holdReference(object);
    // Computed before the removal, while the object still has its place in the level; the
    // particles belong to the floor and so outlast the block.
    const engine::Vec2 p = convertToNodeSpace(object->getPosition() + getParentPosition());
    const engine::Size& size = object->getContentSize();
    ZorvantaUtil::getInstance()->addStickParticles(this, engine::Vec2(size.width, size.height), p);
    object->deletePhysics();
    object->removeFromParent();
    // Posted after the block has left its parent, so observers that look at the level no longer
    // find it there.
    engine::__NotificationCenter::getInstance()->postNotification(kBlockRemoved);
    ZorvantaUtil::getInstance()->playEffect(kWhooshSound);
}
