/*
 * Balances a beam on a hinge at its centre, with chains that take weights and balloons. create
 * lays out the pictures and fixes each chain's lever arm; activatePhysics makes the beam, its
 * pivot and the hinge and, after a delay, hangs the first weights and lets balance be judged. A
 * dropped object passes canConsume and onConsume, which join it to the nearest chain, and
 * releaseObject handles one that leaves; both then weigh the sides again. Torques are signed by
 * side, so balance is a sum of exactly zero. update copies the body's angle to the node, helps a
 * balanced beam toward level, and marks it occupied once it is nearly there.
 */
#include "game/levels/connectors/BeamBalanceConnector.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Geometry.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/connectors/ConnectorJoint.h"
#include "game/levels/objects/ObjectBuilders.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/objects/Weight.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";
// Radians, 30 degrees either way; it bounds the hinge in activatePhysics.
constexpr float kBeamLimit = 0.5235988f;
// A sum written along the beam leans with it, but no further than this (in
// degrees): the stop above gives by the solver's slop (up to 2 degrees), and
// a number turned further no longer reads.
constexpr float kMostSumLean = 30.0f;
// Box2D lets two fixtures touch only if each one's mask holds the other's category. The beam's
// mask lacks 0x0004, the category of hung objects, so these pass the beam freely, although their
// own mask would admit it. Two hung objects still push each other, as 0xFFFE holds 0x0004.
constexpr unsigned short kBeamCategory = 0x0200;
constexpr unsigned short kBeamMask = 0xEFF8;
constexpr unsigned short kHungCategory = 0x0004;
constexpr unsigned short kHungMask = 0xFFFE;

// Retains the new list before releasing the old, which may be all that keeps the new one alive.
void keep(engine::__Array*& field, engine::__Array* value) {
    if (value == field) return;
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

// A null list gives no values, and entries that are not integers are left out, so the result may
// be shorter than the list.
std::vector<int> valuesOf(engine::__Array* list) {
    std::vector<int> values;
    for (ssize_t i = 0; list && i < list->count(); ++i) {
        if (auto* value = dynamic_cast<engine::__Integer*>(list->getObjectAtIndex(i))) values.push_back(value->getValue());
    }
    return values;
}

} // namespace

BeamBalanceConnector* BeamBalanceConnector::create(GameBoard* board, const engine::Vec2& leftPost,
                                                   const engine::Vec2& rightPost, engine::__Array* weights,
                                                   engine::__Array* chains) {
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    const float t = configuration ? configuration->getTileSize().width / contentScale() : 0.0f;
    // The beam's centre lies half a tile above the middle between the posts: posts at (100, 200)
    // and (500, 200) with a tile of 40 put it at (300, 220).
    BeamBalanceConnector* balance = createLevelObject<BeamBalanceConnector>(
        board, (leftPost + rightPost) / 2.0f + engine::Vec2(0.0f, t / 2.0f), leftPost, rightPost);
    if (!balance) return nullptr;
    // Chains have to be set before build, which measures each one's distance from the centre.
    balance->setChains(chains);
    balance->setWeights(weights);
    balance->build();
    return balance;
}

BeamBalanceConnector::~BeamBalanceConnector() {
    keep(_weights, nullptr);
    keep(_chains, nullptr);
}

void BeamBalanceConnector::setWeights(engine::__Array* weights) { keep(_weights, weights); }
void BeamBalanceConnector::setChains(engine::__Array* chains) { keep(_chains, chains); }

// What is seen of the beam are child sprites added by build, which also replaces the content size
// this picture brings.
bool BeamBalanceConnector::init() { return initWithFile(kTransparentPicture); }

float BeamBalanceConnector::tileWidth() { return getTileSize().width / contentScale(); }

// Null for an index out of range as well as for an entry that is not a chain, so callers test the
// result.
Chain* BeamBalanceConnector::chainAt(ssize_t index) {
    if (!_chains || index < 0 || index >= _chains->count()) return nullptr;
    return dynamic_cast<Chain*>(_chains->getObjectAtIndex(index));
}

void BeamBalanceConnector::build() {
    const float t = tileWidth();
    GameBoard* board = getGameBoard();
    const std::string theme = board ? board->getLevelConfiguration()->getBackgroundTheme() : std::string();
    const std::string folder = "Game-Assets/image/zorvanta/background/" + theme + "/";
    // One tile high and as long as the gap. The pictures, the body, the sums and the stars all
    // take their measure from this size.
    engine::Size beamSize(_gapLength, t);
    if (engine::Sprite* beam = engine::Sprite::create(folder + "BeamBalance.png")) {
        const engine::Size size = beam->getContentSize();
        if (size.width > 0.0f && size.height > 0.0f) {
            beam->setScaleX(_gapLength / size.width);
            beam->setScaleY(t / size.height);
        }
        addChild(beam);
        beam->setPosition(beamSize.width / 2.0f, beamSize.height / 2.0f);
    } else {
        gameLog("The beam picture of theme %s is missing", theme.c_str());
    }
    // The content size is set outright, so that neither the object's own picture nor a missing
    // theme picture changes the size of the body made later.
    setScale(1.0f);
    setContentSize(beamSize);
    if (engine::Sprite* fence = engine::Sprite::create(folder + "BeamFence.png")) {
        const float width = fence->getContentSize().width;
        if (width > 0.0f) fence->setScale(beamSize.width / width);
        fence->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        // The fence stands on its foot at the beam's upper edge: half the height plus half a tile
        // is one full tile, the beam's height.
        fence->setPosition(beamSize.width / 2.0f, beamSize.height / 2.0f + t / 2.0f);
        addChild(fence);
    }
    // Lever arms as shares of half the span, negative on the left: with the beam at 300 and a span
    // of 400, a chain at 100 gets -1 and one at 400 gets 0.5. Rounding to hundredths matters,
    // because torques are compared without tolerance and getSideText tests for exactly 1.
    const float span = _leftPost.distance(_rightPost);
    _chainOffsets.clear();
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        Chain* chain = chainAt(i);
        const float offset = chain && span > 0.0f ? (chain->getPositionX() - getPositionX()) / span * 2.0f : 0.0f;
        // A missing chain adds 0, so that offsets and chains keep the same index.
        _chainOffsets.push_back(std::round(offset * 100.0f) / 100.0f);
    }
}

// The sums are checked twice a second, which is enough for text; the angle and the balance are
// followed every frame.
void BeamBalanceConnector::onEnter() {
    LevelObject::onEnter();
    schedule([this](float dt) { updatePanLabels(dt); }, 0.5f, "updatePanLabels");
    scheduleUpdate();
}

void BeamBalanceConnector::activatePhysics() {
    gameLog("BeamBalanceConnector Activating physics: %s", getClassName().c_str());
    // Nothing counts as balanced until the delayed call at the end has hung the first weights.
    _ready = false;
    b2World* world = getWorld();
    if (!world || _body) return;
    const float halfWidth = getContentSize().width * getScaleX() / 2.0f / kPixelsPerMetre;
    const float halfHeight = getContentSize().height * getScaleY() / 2.0f / kPixelsPerMetre;
    // Written as a negated test so that a size that is not a number fails too. Box2D cannot build
    // a polygon from a box of nearly no extent.
    if (!(halfWidth > b2_linearSlop && halfHeight > b2_linearSlop && halfWidth < 1e5f && halfHeight < 1e5f)) {
        gameLog("No body for a beam of %f by %f", halfWidth, halfHeight);
        return;
    }
    const b2Vec2 at(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    b2BodyDef beamDefinition;
    beamDefinition.type = b2_dynamicBody;
    beamDefinition.position = at;
    b2Body* beam = world->CreateBody(&beamDefinition);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef beamFixture;
    beamFixture.shape = &box;
    beamFixture.friction = 0.2f;
    beamFixture.density = 1.0f;
    beamFixture.isSensor = false;
    setCollisionFilter(beam->CreateFixture(&beamFixture), kBeamCategory, kBeamMask);
    // The beam's body is set before the chains are attached, since they are joined to this
    // connector.
    setBody(beam);

    b2BodyDef pivotDefinition;
    // Kinematic: no weight moves it, and setPositionAndRotation can still carry it along with the
    // beam.
    pivotDefinition.type = b2_kinematicBody;
    pivotDefinition.position = at;
    _pivotBody = world->CreateBody(&pivotDefinition);
    b2CircleShape circle;
    // A twentieth of the beam's height, so the circle lies well inside the beam.
    circle.m_radius = getContentSize().height * getScaleY() / 20.0f / kPixelsPerMetre;
    b2FixtureDef pivotFixture;
    pivotFixture.shape = &circle;
    pivotFixture.friction = 0.2f;
    pivotFixture.density = 0.0f;
    setCollisionFilter(_pivotBody->CreateFixture(&pivotFixture), kBeamCategory, kBeamMask);

    b2RevoluteJointDef hinge;
    hinge.bodyA = _pivotBody;
    hinge.bodyB = beam;
    // Both bodies were made at the same point, so zero anchors put the hinge at the beam's centre,
    // where its own weight turns it neither way.
    hinge.localAnchorA.SetZero();
    hinge.localAnchorB.SetZero();
    hinge.referenceAngle = 0.0f;
    // Needed because the pivot sits inside the beam and both carry 0x0200, which their mask
    // admits: they would push each other apart.
    hinge.collideConnected = false;
    hinge.enableLimit = true;
    hinge.lowerAngle = -kBeamLimit;
    hinge.upperAngle = kBeamLimit;
    hinge.enableMotor = false;
    world->CreateJoint(&hinge);

    engine::Node* parent = getParent();
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        Chain* chain = chainAt(i);
        if (!chain || !parent) continue;
        // Chains are siblings of the beam, not its children, so whatever moves, hides or locks the
        // beam has to be passed on to them by hand.
        if (!chain->getParent()) parent->addChild(chain, 0);
        chain->attachToConnector(this);
    }
    // The order inside the call matters: weights, then sums, then ready, so that objectSnapped
    // cannot declare a balance while only some of the weights hang.
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(kReadyDelay),
                                                     engine::CallFunc::create([this] {
                                                         hangInitialWeights();
                                                         addPanLabels();
                                                         _ready = true;
                                                     })));
}

// List i belongs to chain i. Lists beyond the number of chains are not hung; with two chains, the
// third is left for addTestWeights.
void BeamBalanceConnector::hangInitialWeights() {
    for (ssize_t i = 0; _weights && i < _weights->count() && i < (_chains ? _chains->count() : 0); ++i) {
        auto* texts = dynamic_cast<engine::__Array*>(_weights->getObjectAtIndex(i));
        for (ssize_t j = 0; texts && j < texts->count(); ++j) {
            Chain* chain = chainAt(i);
            // Asked for again with each weight, so that the position is the link's present one.
            // anchorOn then finds the end of the stack, so later weights hang below earlier ones.
            LevelObject* bottom = chain ? levelObjectOf(chain->getLastLinkBody()) : nullptr;
            if (!bottom) break;
            hangWeight(bottom->getPosition(), dynamic_cast<engine::__String*>(texts->getObjectAtIndex(j)));
        }
    }
}

// The object joins the beam's parent before it is snapped. Values below 1 are drawn as balloons,
// zero included, while anchorOn sends only negative ones to the top of a chain.
LevelObject* BeamBalanceConnector::hangWeight(const engine::Vec2& position, engine::__String* text) {
    UserInputObjectBuilder* builder = UserInputObjectBuilder::create(getGameBoard());
    LevelObject* made = builder ? builder->createUserInputObject(position, text) : nullptr;
    auto* input = dynamic_cast<UserInputObject*>(made);
    engine::Node* parent = getParent();
    if (!input || !parent) return nullptr;
    // A balloon floats beside the beam's end, where the player waits: it is
    // drawn over the player (20), so that its number stays whole.
    parent->addChild(input, input->getValue() < 1 ? kBalloonZ : 0);
    input->snapToConnector(this);
    return input;
}

void BeamBalanceConnector::addTestWeights() {
    // The third list holds loose pieces: they are placed but not joined to any chain.
    if (!_weights || _weights->count() <= 2) return;
    auto* texts = dynamic_cast<engine::__Array*>(_weights->getObjectAtIndex(2));
    UserInputObjectBuilder* builder = UserInputObjectBuilder::create(getGameBoard());
    engine::Node* parent = getParent();
    if (!texts || !builder || !parent) return;
    for (ssize_t i = 0; i < texts->count(); ++i) {
        // Runs -1, 0, 1 and round again, a tenth of the window apart, so the fourth piece starts
        // where the first did.
        const float a = static_cast<float>(static_cast<int>(i % 3) - 1);
        const engine::Vec2 at = getPosition() + engine::Vec2(_windowSize.width * a / 10.0f, 0.0f);
        LevelObject* made =
            builder->createUserInputObject(at, dynamic_cast<engine::__String*>(texts->getObjectAtIndex(i)));
        if (!made) break;
        parent->addChild(made, 40);
    }
}

// Measured to the chain's own position, not to its links; of two equally near, the earlier in the
// list wins. Null without chains.
Chain* BeamBalanceConnector::nearestChain(const engine::Vec2& point) {
    Chain* nearest = nullptr;
    float best = 0.0f;
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        Chain* chain = chainAt(i);
        if (!chain) continue;
        const float distance = chain->getPosition().distance(point);
        if (!nearest || distance < best) {
            nearest = chain;
            best = distance;
        }
    }
    return nearest;
}

// Negative for ordinary weights, since the offsets on this side are: a 3 at offset -1 gives -3,
// which a 6 at 0.5 on the right offsets exactly. A balloon's negative value turns the sign round.
// A chain right under the centre counts for neither side.
float BeamBalanceConnector::getLeftTorque() {
    float torque = 0.0f;
    for (ssize_t i = 0; _chains && i < _chains->count() && i < static_cast<ssize_t>(_chainOffsets.size()); ++i) {
        Chain* chain = chainAt(i);
        if (chain && chain->getPositionX() < getPositionX()) {
            torque += _chainOffsets[i] * static_cast<float>(chain->getTotalHangingValue());
        }
    }
    return torque;
}

float BeamBalanceConnector::getRightTorque() {
    float torque = 0.0f;
    for (ssize_t i = 0; _chains && i < _chains->count() && i < static_cast<ssize_t>(_chainOffsets.size()); ++i) {
        Chain* chain = chainAt(i);
        if (chain && chain->getPositionX() > getPositionX()) {
            torque += _chainOffsets[i] * static_cast<float>(chain->getTotalHangingValue());
        }
    }
    return torque;
}

// An occupied beam takes nothing more; otherwise the nearest chain decides.
bool BeamBalanceConnector::canConsume(LevelObject* object) {
    Chain* chain = object ? nearestChain(object->getPosition()) : nullptr;
    if (!chain || _occupied || !dynamic_cast<UserInputObject*>(object)) return false;
    return chain->canConsume(object);
}

// The joint comes first, then the judging of the balance, then the impulse. The callback is told
// only after the beam's state has settled.
void BeamBalanceConnector::onConsume(LevelObject* object) {
    auto* input = dynamic_cast<UserInputObject*>(object);
    if (!input || _occupied || !input->getBody()) return;
    engine::Node* parent = getParent();
    if (auto* joint = UserInputObjectConnectorJoint::create(getGameBoard(), this, input)) {
        if (parent) parent->addChild(joint);
    }
    objectSnapped(input);
    applyBalanceImpulse();
    if (_stateChangedCallback) _stateChangedCallback();
    // From here the hung object no longer collides with the beam, whose mask lacks its new
    // category, so it can swing up against it without blocking it.
    if (b2Fixture* fixture = input->getBody()->GetFixtureList()) {
        setCollisionFilter(fixture, kHungCategory, kHungMask);
    }
}

b2Body* BeamBalanceConnector::getAnchorBody(LevelObject* object) {
    return object ? anchorOn(nearestChain(object->getPosition()), object) : nullptr;
}

// Negative values are tied to the top link, all others to the lowest thing on the chain. With a 3
// on the last link and a 5 below it, the next weight is joined to the 5.
b2Body* BeamBalanceConnector::anchorOn(Chain* chain, LevelObject* object) {
    if (!chain) return nullptr;
    auto* input = dynamic_cast<UserInputObject*>(object);
    if (input && input->getValue() < 0) return chain->getFirstLinkBody();
    b2Body* current = chain->getLastLinkBody();
    b2Body* previous = _body;
    // Down the stack already hanging there, to its lowest object.
    for (int steps = 0; current && steps < 10000; ++steps) {
        // Follows the joints away from where it came: the body before, the beam and the chain
        // links are skipped, so the walk can only go down the stack. The step limit ends it even
        // if joints form a ring.
        b2Body* next = nullptr;
        for (b2JointEdge* edge = current->GetJointList(); edge && !next; edge = edge->next) {
            b2Body* partner = edge->other;
            if (partner == previous || partner == _body) continue;
            if (dynamic_cast<ChainLink*>(levelObjectOf(partner))) continue;
            next = partner;
        }
        if (!next) break;
        previous = current;
        current = next;
    }
    return current;
}

// The middle of the lower edge of what the object will hang from, reckoned as if that stood
// upright. Without an anchor it is the beam's own position.
engine::Vec2 BeamBalanceConnector::getSnapPosition(LevelObject* object) {
    LevelObject* node = levelObjectOf(getAnchorBody(object));
    if (!node) return getPosition();
    return engine::Vec2(node->getPositionX(),
                        node->getPositionY() - node->getContentSize().height * node->getScaleY() / 2.0f);
}

// Called in two ways: with an object when one has been hung, which counts a step, and with null
// from update, so that a beam still turning when its last weight came is judged again each frame.
void BeamBalanceConnector::objectSnapped(LevelObject* object) {
    if (object) {
        engine::__NotificationCenter::getInstance()->postNotification(getSnapNotificationName());
        if (GameBoard* board = getGameBoard()) board->incrementStepCount();
        auto* input = dynamic_cast<UserInputObject*>(object);
        object->setLocalZOrder(input && input->getValue() < 1 ? kBalloonZ : 0);
    }
    if (!_ready || _occupied) return;
    const float r = getRotation();
    // Within two degrees is enough. Comparing magnitudes is only a first sieve: an empty beam
    // passes it, as do sides that pull the same way, and sidesWeighTheSame turns both down.
    if (!(r > -2.0f && r < 2.0f) || std::fabs(getLeftTorque()) != std::fabs(getRightTorque())) return;
    setOccupied(true);
    // setOccupied may have refused. Once it agrees, the test above ends later calls early, so
    // speech, stars and the event come once.
    if (!_occupied) return;
    speakBalance();
    const engine::Size size = getContentSize();
    ZorvantaUtil::getInstance()->addStarParticles(this, engine::Vec2(size.width, size.height),
                                                  engine::Vec2(size.width / 2.0f, size.height / 2.0f), true);
    if (_eventDispatcher) _eventDispatcher->dispatchCustomEvent(kBridgeBuilt, this);
}

// The second test keeps an empty beam, level with 0 on either side, from counting as solved.
bool BeamBalanceConnector::sidesWeighTheSame() {
    const float right = getRightTorque();
    return getLeftTorque() + right == 0.0f && right != 0.0f;
}

// A request to occupy is granted only if the sides weigh the same, whoever asks. Once granted, the
// beam and its chains take no more touches.
void BeamBalanceConnector::setOccupied(bool occupied) {
    Connector::setOccupied(occupied && sidesWeighTheSame());
    if (_occupied) setTouchEnabledCascading(false);
}

void BeamBalanceConnector::applyBalanceImpulse() {
    const float left = getLeftTorque();
    const float right = getRightTorque();
    gameLog("Checking for torque: %f, %f, %f, %f", left, right, left + right, getContentSize().width);
    // Unlike sidesWeighTheSame, this lets an empty beam through, so one that has lost its last
    // weight is turned back too.
    if (left + right != 0.0f || !_body) return;
    turnTowardLevel(true);
}

// Callers make sure there is a body.
void BeamBalanceConnector::turnTowardLevel(bool logged) {
    const float right = getRightTorque();
    // The node's rotation runs clockwise and the body's angle the other way, so a positive
    // rotation needs a positive impulse to come back to level.
    const int k = getRotation() > 0.0f ? 1 : -1;
    const float omega = _body->GetAngularVelocity();
    // Held to an int's range before the truncation.
    const int whole = static_cast<int>(std::max(-2147483520.0f, std::min(2147483520.0f, right)));
    // A push of 1 is enough for light loads. When the beam is turning away from level, or the
    // right side reaches 25, it grows with the load: at 60 it is 60 / 25 + 3 = 5, with whole
    // division, and at 10, turning away, it is 3.
    const float m = (omega * static_cast<float>(k) < -0.000001f || right >= 25.0f)
                        ? static_cast<float>(k * (whole / 25 + 3))
                        : static_cast<float>(k);
    if (logged) gameLog("Apply Impulse: %d, %f, %f", k, omega, m);
    if (_body->GetType() == b2_staticBody) return;
    // The old motion is wiped out first, so that the impulse alone sets the new speed and does not
    // have to overcome a swing the wrong way.
    _body->SetAngularVelocity(0.0f);
    if (_body->GetType() == b2_dynamicBody) {
        // Setting a speed of zero does not wake a sleeping body.
        _body->SetAwake(true);
        _body->ApplyAngularImpulse(getContentSize().width * m / 2.0f, true);
    }
}

void BeamBalanceConnector::update(float dt) {
    LevelObject::update(dt);
    if (_body) {
        // Box2D counts counterclockwise in radians, the node clockwise in degrees.
        setRotation(-(_body->GetAngle() * kRadiansToDegrees));
        const float r = getRotation();
        for (int tag : {kLeftLabelTag, kRightLabelTag}) {
            // The sums are children and already turn with the beam, so only the excess is taken
            // back: at 32 degrees they get -2 and are seen at 30.
            if (engine::Node* sum = getChildByTag(tag)) sum->setRotation(std::clamp(r, -kMostSumLean, kMostSumLean) - r);
        }
        // A solved beam is frozen once it is within one degree. The test for fixed rotation makes
        // this happen a single time.
        if (_occupied && r > -1.0f && r < 1.0f && !_body->IsFixedRotation()) {
            _body->SetAngularDamping(30.0f);
            _body->SetFixedRotation(true);
            _body->ResetMassData();
        }
    }
    // After the rotation has been copied, as both calls below judge the beam by the node's angle.
    keepTurningTowardLevel();
    objectSnapped(nullptr);
}

// Sides that weigh the same leave the beam where it stands: only the balance
// impulse turns it back toward level. Weights still swinging on the chains
// when it was given (a weight hung while the beam was still turning) carry
// the beam on, away from level, where it would then rest, balanced and
// tilted, for good; or, balanced already within two degrees, away again
// before it lay within the one degree that freezes it. So until it is frozen,
// while the sides weigh the same and the beam is off level, it is given the
// impulse again whenever it is not turning toward level. Unlogged: it may
// run every frame.
void BeamBalanceConnector::keepTurningTowardLevel() {
    // A frozen beam drops out here, which ends the repeated pushes.
    if (!_ready || !_body || _body->GetType() != b2_dynamicBody || _body->IsFixedRotation()) return;
    const float r = getRotation();
    if ((r > -1.0f && r < 1.0f) || !sidesWeighTheSame()) return;
    const float k = r > 0.0f ? 1.0f : -1.0f;
    // Multiplied by the side, the speed is positive when the beam is on its way to level. At a
    // rotation of 10 a speed of -0.1 gives -0.1, so it is pushed.
    if (_body->GetAngularVelocity() * k >= kLeastReturnSpeed) return;
    turnTowardLevel(false);
}

// The base class goes first, so that the sides are weighed after it has dealt with the object. The
// callback then sees the outcome.
void BeamBalanceConnector::releaseObject(UserInputObject* object) {
    Connector::releaseObject(object);
    applyBalanceImpulse();
    if (_stateChangedCallback) _stateChangedCallback();
}

// The first term gets no sign word; after it, 3, -2 and 4 become "3", "minus", "2", "plus", "4".
void BeamBalanceConnector::appendSpokenTerms(std::vector<std::string>& keys, engine::__Array* values) {
    bool first = true;
    for (int v : valuesOf(values)) {
        if (!first) keys.push_back(v <= 0 ? "minus" : "plus");
        // Widened before the sign is dropped, as the lowest int has no positive counterpart of its
        // own type.
        keys.push_back(std::to_string(std::llabs(v)));
        first = false;
    }
}

void BeamBalanceConnector::speakBalance() {
    const int r = ZorvantaRandom::getInstance()->randomInt(0, 9999);
    VoiceOverFactory* voices = VoiceOverFactory::getInstance();
    // A prompt set for the level replaces the spoken sum. It is played without the draw below and
    // even while another voice is speaking.
    if (!_prompt.empty()) {
        std::vector<std::string> keys;
        engine::__Array* parts = ZorvantaUtil::splitString(_prompt);
        for (ssize_t i = 0; parts && i < parts->count(); ++i) {
            if (auto* part = dynamic_cast<engine::__String*>(parts->getObjectAtIndex(i))) keys.push_back(part->getCString());
        }
        if (VoiceOver* voice = voices->createVoiceOver(keys)) voice->play();
        return;
    }
    // Last digits 0 to 3 keep silent, so the balance is spoken about six times in ten, and not
    // over another voice.
    if (r % 10 <= 3 || voices->isPlaying()) return;
    Chain* first = chainAt(0);
    Chain* second = chainAt(1);
    engine::__Array* a = first ? first->getHangingValues() : engine::__Array::create();
    engine::__Array* b = second ? second->getHangingValues() : engine::__Array::create();
    const std::vector<int> left = valuesOf(a);
    const std::vector<int> right = valuesOf(b);
    // One value against one is not worth saying, and more than three on a side would be too long.
    if ((left.size() == 1 && right.size() == 1) || left.size() > 3 || right.size() > 3) return;
    // Compared in order: 2, 3 against 2, 3 stays unspoken, while 2, 3 against 3, 2 is said.
    if (left == right) {
        gameLog("Not shouting a redundant VO!");
        return;
    }
    // A single value on either side reads as a result: 2 and 3 against 5 gives "2", "plus", "3",
    // "Pause", "equal to", "Pause", "5".
    const std::string middle = left.size() == 1 || right.size() == 1 ? "equal to" : "isTheSameAs";
    std::vector<std::string> keys;
    appendSpokenTerms(keys, a);
    keys.push_back("Pause");
    keys.push_back(middle);
    keys.push_back("Pause");
    appendSpokenTerms(keys, b);
    for (const std::string& key : keys) gameLog("Value: %s", key.c_str());
    if (VoiceOver* voice = voices->createVoiceOver(keys)) voice->play();
}

namespace {

// Room on the beam, in tiles: between the two sums, and at each end, where
// the chain's top link, half a tile wide, is pinned (it may swing in under
// the beam) and a balloon's string is tied.
constexpr float kSumsApart = 0.5f;
constexpr float kEndRoom = 0.75f;
// How high a sum's line may be against the beam's: a little lower, so that
// all of it lies on the beam whatever the rounding of the glyphs' pixels.
constexpr float kLineOnBeam = 0.95f;

// The sum of one side, written along the beam on its own half (in the
// beam's space: x along it from its left end, y up from its lower edge). The
// chains hang from the beam's ends and swing in under it as it turns and as
// what hangs on them sways, but never across the beam, so a sum written on
// it stays clear of them and of the other side's sum. It keeps clear of the
// end and of the middle, and is written at `fontSize` where that room and
// the beam's height allow, else smaller (a line of the full size is higher
// than the beam), at a fifth of the beam from its end where it can.
void placeSideLabel(engine::Label* label, float fontSize, const engine::Size& beam, float tile, bool right) {
    // Set at the full size first, without a limit on the width, to learn how much room the text
    // would like.
    fitLabelToWidth(label, fontSize, std::numeric_limits<float>::max());
    const float fullWidth = label->getContentSize().width * label->getScaleX();
    const float fullHeight = label->getContentSize().height * label->getScaleY();
    const float fromEnd = kEndRoom * tile;
    // With a beam of 400 and a tile of 40, the left half offers the stretch from 30 to 190, 160 in
    // all.
    const float middle = beam.width / 2.0f - kSumsApart * tile / 2.0f;
    if (fullWidth > 0.0f && fullHeight > 0.0f) {
        // Width and height shrink together with the size.
        const float share = std::min((middle - fromEnd) / fullWidth, kLineOnBeam * beam.height / fullHeight);
        // On a beam too short for any room the share would be negative; it is held at zero.
        if (share < 1.0f) fitLabelToWidth(label, fontSize, std::max(share, 0.0f) * fullWidth);
    }
    const float width = label->getContentSize().width * label->getScaleX();
    // A fifth of the beam is wished for, but the text is held inside its stretch. The text of 152
    // goes to 30 + 76 = 106 instead of 80, while one of 20 stays at 80. The right side mirrors
    // this.
    const float x = std::max(fromEnd + width / 2.0f, std::min(beam.width / 5.0f, middle - width / 2.0f));
    label->setPosition(right ? beam.width - x : x, beam.height / 2.0f);
}

// Three quarters of a weight unit, which is a tile and a half wide.
float sideLabelFontSize(BeamBalanceConnector* beam) { return 0.75f * Weight::getUnitSize(beam->getGameBoard()).width; }

void placeSideLabel(BeamBalanceConnector* beam, engine::Label* label, bool right) {
    placeSideLabel(label, sideLabelFontSize(beam), beam->getContentSize(), beam->getTileSize().width / contentScale(),
                   right);
}

} // namespace

void BeamBalanceConnector::addPanLabels() {
    engine::__String* font = fontCaveatBrush();
    const int tags[] = {kLeftLabelTag, kRightLabelTag};
    for (int i = 0; i < 2; ++i) {
        // Calling this again replaces the sums instead of doubling them.
        removeChildByTag(tags[i], true);
        // The "0" is only a start; updatePanLabels puts in the side's text at its next turn.
        engine::Label* label = createGameLabel("0", font ? font->getCString() : "", sideLabelFontSize(this));
        if (!label) continue;
        label->setTextColor(engine::Color4B(255, 255, 255, 255));
        label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
        addChild(label, 2, tags[i]);
        placeSideLabel(this, label, i == 1);
    }
}

void BeamBalanceConnector::updatePanLabels(float) {
    for (const bool right : {false, true}) {
        auto* label = dynamic_cast<engine::Label*>(getChildByTag(right ? kRightLabelTag : kLeftLabelTag));
        const std::string text = getSideText(right);
        // Fitting is repeated only when the text has changed, since its width decides both size
        // and place.
        if (!label || label->getString() == text) continue;
        label->setString(text);
        placeSideLabel(this, label, right);
    }
}

// Chains are taken in list order, each with its lever arm if that is not 1: 3 and 2 at the beam's
// end and 4 halfway out read "3 + 2 + 0.5 X(4)". The factor has no sign, as the side already tells
// it. Empty when the level turns text off.
std::string BeamBalanceConnector::getSideText(bool right) {
    GameBoard* board = getGameBoard();
    if (!board || !board->getLevelConfiguration()->isTextEnabled()) return "";
    std::string text;
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        Chain* chain = chainAt(i);
        if (!chain) continue;
        const bool onRight = chain->getPositionX() > getPositionX();
        const bool onLeft = chain->getPositionX() < getPositionX();
        if (right ? !onRight : !onLeft) continue;
        const std::string t = getChainText(chain);
        const float g = i < static_cast<ssize_t>(_chainOffsets.size()) ? std::fabs(_chainOffsets[i]) : 1.0f;
        // Empty chains add neither a plus nor a factor.
        if (!text.empty() && !t.empty()) text += " + ";
        if (g != 1.0f && !t.empty()) {
            char factor[32];
            std::snprintf(factor, sizeof(factor), "%g X(", static_cast<double>(g));
            text += factor + t + ")";
        } else {
            text += t;
        }
    }
    return text;
}

std::string BeamBalanceConnector::getChainText(Chain* chain) {
    const std::vector<int> values = chain ? valuesOf(chain->getHangingValues()) : std::vector<int>();
    if (values.empty()) return "";
    // Up to four values are written out, so 4 and -2 read "4 - 2"; from five on only their sum
    // appears. The sum is kept in a wider type so that large values cannot overflow it.
    if (values.size() >= 5) {
        long long sum = 0;
        for (int v : values) sum += v;
        return std::to_string(sum);
    }
    std::string text = std::to_string(values[0]);
    for (size_t i = 1; i < values.size(); ++i) {
        text += (values[i] < 0 ? " - " : " + ") + std::to_string(std::llabs(values[i]));
    }
    return text;
}

// The base call cannot reach the chains, which hang beside the beam in its parent.
void BeamBalanceConnector::setTouchEnabledCascading(bool enabled) {
    LevelObject::setTouchEnabledCascading(enabled);
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        if (Chain* chain = chainAt(i)) chain->setTouchEnabledCascading(enabled);
    }
}

void BeamBalanceConnector::setObjectVisible(bool visible) {
    LevelObject::setObjectVisible(visible);
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        if (Chain* chain = chainAt(i)) chain->setObjectVisible(visible);
    }
}

void BeamBalanceConnector::setPositionAndRotation(const engine::Vec2& position, float angle) {
    // Taken before the base class moves the beam, after which the difference would be gone.
    const engine::Vec2 offset = position - getPosition();
    LevelObject::setPositionAndRotation(position, angle);
    // The pivot is moved but kept at angle 0, because the hinge measures its limits from it: a
    // turned pivot would tilt what counts as level.
    if (_pivotBody) _pivotBody->SetTransform(b2Vec2(position.x / kPixelsPerMetre, position.y / kPixelsPerMetre), 0.0f);
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        if (Chain* chain = chainAt(i)) chain->setPositionAndRotation(chain->getPosition() + offset, angle);
    }
}

void BeamBalanceConnector::lock() { setTouchEnabledCascading(false); }

namespace {

// The box of the node in its parent's space, with its visible children
// (a frozen weight's ice reaches past its picture, its icicles below it).
engine::Rect drawnInParent(engine::Node* node) {
    // Only direct children are added. Their boxes are in the node's own space and have to be
    // carried over to the parent's before they are joined to it.
    engine::Rect box = node->getBoundingBox();
    const engine::AffineTransform toParent = node->getNodeToParentAffineTransform();
    for (engine::Node* part : node->getChildren()) {
        if (!part->isVisible() || !(part->getContentSize().width > 0.0f)) continue;
        box = engine::ControlUtils::RectUnion(box, engine::RectApplyAffineTransform(part->getBoundingBox(), toParent));
    }
    return box;
}

// Grows on all four sides, so the width and the height each gain twice the amount.
engine::Rect grown(const engine::Rect& box, float by) {
    return engine::Rect(box.getMinX() - by, box.getMinY() - by, box.size.width + 2.0f * by,
                        box.size.height + 2.0f * by);
}

// Whether the two boxes share more than an edge.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

} // namespace

// What the chain occupies now, links and hung objects alike. The boxes are compared with those of
// the beam's siblings, so they are taken in the space of each node's parent.
std::vector<engine::Rect> BeamBalanceConnector::hangingBoxes(Chain* chain) {
    std::vector<engine::Rect> boxes;
    engine::__Array* links = chain ? chain->getLinks() : nullptr;
    for (ssize_t i = 0; links && i < links->count(); ++i) {
        if (auto* link = dynamic_cast<engine::Node*>(links->getObjectAtIndex(i))) boxes.push_back(link->getBoundingBox());
    }
    if (chain) {
        for (UserInputObject* hanging : chain->getHangingObjects()) {
            if (hanging->isVisible()) boxes.push_back(drawnInParent(hanging));
        }
    }
    return boxes;
}

// The caller decides through `boxes` which parts of a chain count. Only the object's box is grown,
// so with a reach of 10 a part 8 away is found and one exactly 10 away is not. `at` is written
// only on success.
bool BeamBalanceConnector::chainWithin(UserInputObject* object, float reach,
                                       const std::function<std::vector<engine::Rect>(Chain*)>& boxes,
                                       engine::Vec2* at) {
    if (!object || object->getParent() != getParent()) return false;
    const engine::Rect dropped = grown(object->getBoundingBox(), reach);
    const engine::Vec2 middle(dropped.getMidX(), dropped.getMidY());
    // Of two chains both within reach, the one whose place lies nearest.
    Chain* nearest = nullptr;
    float best = 0.0f;
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        Chain* chain = chainAt(i);
        for (const engine::Rect& box : boxes(chain)) {
            if (!overlap(dropped, box)) continue;
            const float distance = middle.distance(engine::Vec2(box.getMidX(), box.getMidY()));
            if (!nearest || distance < best) {
                nearest = chain;
                best = distance;
            }
        }
    }
    // The point given back is the chain's position, not that of the box found: nearestChain
    // measures to it, so an object put there is taken to this chain.
    if (!nearest) return false;
    *at = nearest->getPosition();
    return true;
}

// Any link or hung object near enough will do.
bool BeamBalanceConnector::hangingPlaceNear(UserInputObject* object, float reach, engine::Vec2* at) {
    return chainWithin(object, reach, [this](Chain* chain) { return hangingBoxes(chain); }, at);
}

// Stricter than hangingPlaceNear: only the one thing this object would be tied to counts, the
// lowest in the stack or, for a negative value, the top link.
bool BeamBalanceConnector::restsAgainstItsHangingPlace(UserInputObject* object, float reach, engine::Vec2* at) {
    return chainWithin(
        object, reach,
        [this, object](Chain* chain) {
            std::vector<engine::Rect> boxes;
            LevelObject* place = levelObjectOf(anchorOn(chain, object));
            // A hung weight as drawn (a frozen one's ice and icicles), a
            // link as its picture.
            if (place && place->isVisible()) {
                boxes.push_back(dynamic_cast<UserInputObject*>(place) ? drawnInParent(place) : place->getBoundingBox());
            }
            return boxes;
        },
        at);
}

// Widens the beam's box by all that hangs, which may sway out past its ends.
void BeamBalanceConnector::spanAcross(float* left, float* right) {
    *left = getBoundingBox().getMinX();
    *right = getBoundingBox().getMaxX();
    for (ssize_t i = 0; _chains && i < _chains->count(); ++i) {
        for (const engine::Rect& box : hangingBoxes(chainAt(i))) {
            *left = std::min(*left, box.getMinX());
            *right = std::max(*right, box.getMaxX());
        }
    }
}

// Looks at the horizontal extent alone, so an object far above or below the beam counts as well.
// Touching edges do not.
bool BeamBalanceConnector::spansOver(UserInputObject* object) {
    if (!object || object->getParent() != getParent()) return false;
    float left = 0.0f;
    float right = 0.0f;
    spanAcross(&left, &right);
    const engine::Rect dropped = object->getBoundingBox();
    return dropped.getMinX() < right && dropped.getMaxX() > left;
}

// Keeps the wanted height and moves the object sideways if it must. Once the parent matches, a
// place is given in every case.
bool BeamBalanceConnector::placeAmongTheLoose(UserInputObject* object, const engine::Vec2& wanted, engine::Vec2* at) {
    engine::Node* parent = getParent();
    if (!object || object->getParent() != parent) return false;
    float left = 0.0f;
    float right = 0.0f;
    spanAcross(&left, &right);
    const float room = kLooseRoom * tileWidth();
    const engine::Rect box = object->getBoundingBox();
    // From the object's middle to its box's sides.
    const float toLeft = object->getPositionX() - box.getMinX();
    const float toRight = box.getMaxX() - object->getPositionX();
    const float toBottom = object->getPositionY() - box.getMinY();
    const float toTop = box.getMaxY() - object->getPositionY();
    // What the other loose pieces take.
    std::vector<engine::Rect> taken;
    // Each other loose piece is taken with the spare room already added, so the tests below need
    // not add it again.
    for (engine::Node* child : parent->getChildren()) {
        if (child != object && child->getTag() == kTagUserInputObject && child->isVisible() &&
            dynamic_cast<UserInputObject*>(child)) {
            taken.push_back(grown(child->getBoundingBox(), room));
        }
    }
    const auto inColumn = [&](float x, const engine::Rect& other) {
        return x - toLeft < other.getMaxX() && x + toRight > other.getMinX();
    };
    // Columns reach over the whole height: a piece high above blocks the place below it.
    const auto clear = [&](float x) {
        return std::none_of(taken.begin(), taken.end(), [&](const engine::Rect& other) { return inColumn(x, other); });
    };
    const bool overSpan = wanted.x - toLeft < right + room && wanted.x + toRight > left - room;
    // The wanted place stands if it is clear of the beam, its load and the other pieces.
    if (!overSpan && clear(wanted.x)) {
        *at = wanted;
        return true;
    }
    // Else right of the beam, where the level lays its loose weights and
    // balloons (left of it the player stands and takes the touches), within
    // the window: the nearest column there that no other piece takes.
    const float from = std::max(wanted.x, right + room + toLeft);
    // The window's right edge in the parent's space, less the object's right part and the spare
    // room.
    const float windowRight = -parent->getPositionX() + _windowSize.width - room - toRight;
    // The step is at least 1, so the search ends even if the room comes out as zero.
    for (float x = from; x <= windowRight; x += std::max(room, 1.0f)) {
        if (clear(x)) {
            *at = engine::Vec2(x, wanted.y);
            return true;
        }
    }
    // The window has no clear column there: in the nearest, beyond what
    // lies in it on the side it comes from (under a balloon, over a weight),
    // so that it comes to lie against them, not into them.
    const bool rises = object->getGravityScale() < 0.0f;
    float y = wanted.y;
    for (const engine::Rect& other : taken) {
        if (!inColumn(from, other)) continue;
        // The limits build up over all pieces in the column, so the object clears the furthest.
        // With 20 from its middle to its foot, a piece whose grown box tops out at 150 raises it
        // to 170.
        y = rises ? std::min(y, other.getMinY() - toTop) : std::max(y, other.getMaxY() + toBottom);
    }
    *at = engine::Vec2(from, y);
    return true;
}

// Strikes the half of the beam on whose side the rejected object lies, at a quarter or three
// quarters of its length. No object, or one right at the centre, counts as left.
void BeamBalanceConnector::showLightning(LevelObject* rejected) {
    const engine::Size beam = getContentSize();
    const bool right = rejected && rejected->getPositionX() > getPositionX();
    strikeOver(beam.width / 2.0f, engine::Vec2(beam.width * (right ? 0.75f : 0.25f), beam.height / 2.0f));
}
