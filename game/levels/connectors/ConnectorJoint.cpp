#include "game/levels/connectors/ConnectorJoint.h"

#include "engine/renderer/EngineServices.h"
#include "engine/scene/DrawNode.h"
#include "game/base/GameLog.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";

float halfHeight(engine::Node* node) { return node ? node->getContentSize().height * 0.5f * node->getScaleY() : 0.0f; }
float halfWidth(engine::Node* node) { return node ? node->getContentSize().width * 0.5f * node->getScaleX() : 0.0f; }

// Where a string is tied on a balloon and on what holds it, as a share of
// their half heights from their middles.
constexpr float kTiedAt = 0.95f;
// The shortest a balloon's string is let in to, in metres: a little longer
// than the least length the rope keeps, so that it stays a rope and never
// turns into a rod that would push the balloon.
constexpr float kShortestRope = 10.0f * b2_linearSlop;
// How fast a hung balloon's swing dies down, a second (linear damping).
constexpr float kHungDamping = 4.0f;
// How far a hung balloon floats out past its knot, as a share of its half
// width.
constexpr float kLeanOut = 1.0f;
// Where a chain's top link is pinned to the beam, in the frame of each.
struct Pin {
    b2Vec2 onBeam;
    b2Vec2 onLink;
};

bool pinOf(b2Body* link, b2Body* beam, Pin* pin) {
    if (!link || !beam) return false;
    for (b2JointEdge* edge = link->GetJointList(); edge; edge = edge->next) {
        if (edge->other != beam || edge->joint->GetType() != e_revoluteJoint) continue;
        auto* joint = static_cast<b2RevoluteJoint*>(edge->joint);
        const bool linkFirst = joint->GetBodyA() == link;
        pin->onBeam = linkFirst ? joint->GetLocalAnchorB() : joint->GetLocalAnchorA();
        pin->onLink = linkFirst ? joint->GetLocalAnchorA() : joint->GetLocalAnchorB();
        return true;
    }
    return false;
}

// A rope: a distance joint that only limits the length, without a spring.
b2Joint* rope(b2World* world, b2Body* a, const b2Vec2& anchorA, b2Body* b, const b2Vec2& anchorB, float maxLength) {
    b2DistanceJointDef joint;
    joint.bodyA = a;
    joint.bodyB = b;
    joint.localAnchorA = anchorA;
    joint.localAnchorB = anchorB;
    joint.collideConnected = false;
    joint.minLength = 0.0f;
    joint.maxLength = maxLength;
    joint.length = maxLength;
    joint.stiffness = 0.0f;
    joint.damping = 0.0f;
    return world->CreateJoint(&joint);
}

} // namespace

UserInputObjectConnectorJoint* UserInputObjectConnectorJoint::create(GameBoard* board, Connector* connector,
                                                                     LevelObject* object) {
    UserInputObjectConnectorJoint* joint = createLevelObject<UserInputObjectConnectorJoint>(board);
    if (joint) joint->build(connector, object);
    return joint;
}

UserInputObjectConnectorJoint::~UserInputObjectConnectorJoint() {
    dropString();
    if (_object) _object->release();
}

bool UserInputObjectConnectorJoint::init() { return initWithFile(kTransparentPicture); }

bool UserInputObjectConnectorJoint::build(Connector* connector, LevelObject* object) {
    gameLog("UserInputObjectConnectorJoint::build");
    auto* balance = dynamic_cast<BeamBalanceConnector*>(connector);
    auto* input = dynamic_cast<UserInputObject*>(object);
    b2World* world = getWorld();
    if (!balance || !input || !input->getBody() || !world) return false;
    b2Body* anchor = balance->getAnchorBody(input);
    Chain* chain = balance->nearestChain(input->getPosition());
    if (!anchor || !chain) return false;
    LevelObject* anchorObject = levelObjectOf(anchor);
    input->setPositionAndRotation(balance->getSnapPosition(input), balance->getGapAngle());
    const int sign = input->getValue() < 0 ? -1 : (input->getValue() > 0 ? 1 : 0);
    const float ropeLength = chain->getLength() * 1.2f / kPixelsPerMetre;
    b2Body* body = input->getBody();
    if (sign < 0) {
        // The knot is tied under the balloon's inner edge (the side toward
        // the beam's middle), and the balloon kept upright: it floats beside
        // the beam's end, never over the beam, where its side's sum is
        // written, whichever way the beam turns. The pull still acts on the
        // chain's top link, at the end, so its lever is the chain's.
        const float towardMiddle = chain->getPositionX() < balance->getPositionX()
                                       ? 1.0f
                                       : (chain->getPositionX() > balance->getPositionX() ? -1.0f : 0.0f);
        const b2Vec2 tied(0.0f, halfHeight(anchorObject) * kTiedAt / kPixelsPerMetre);
        const b2Vec2 knot(towardMiddle * kLeanOut * halfWidth(input) / kPixelsPerMetre,
                          -halfHeight(input) * kTiedAt / kPixelsPerMetre);
        body->SetFixedRotation(true);
        body->SetLinearDamping(kHungDamping);
        _ropeJoint =
            rope(world, anchor, tied, body, knot, ropeUnderCeiling(balance, anchor, tied, input, knot, ropeLength));
    } else {
        auto* frozen = dynamic_cast<UserInputObject*>(anchorObject);
        const float k = frozen && frozen->isFrozen() ? -1.15f : -0.95f;
        b2RevoluteJointDef joint;
        joint.bodyA = anchor;
        joint.bodyB = body;
        joint.localAnchorA = b2Vec2(0.0f, halfHeight(anchorObject) * k / kPixelsPerMetre);
        joint.localAnchorB = b2Vec2(0.0f, halfHeight(input) * 0.95f / kPixelsPerMetre);
        joint.referenceAngle = 0.0f;
        joint.enableLimit = false;
        joint.enableMotor = false;
        world->CreateJoint(&joint);
        // The first weight on a chain is also tied to the beam itself.
        if (dynamic_cast<ChainLink*>(anchorObject) && balance->getBody()) {
            rope(world, balance->getBody(),
                 b2Vec2(chain->getPositionX() / kPixelsPerMetre - balance->getBody()->GetPosition().x, 0.0f), body,
                 b2Vec2(0.0f, static_cast<float>(sign)), ropeLength);
        }
    }
    body->SetGravityScale(input->getGravityScale());
    setCollisionFilter(body->GetFixtureList(), 0x0001, 0xFFFF);
    _anchor = anchor;
    input->retain();
    if (_object) _object->release();
    _object = input;
    gameLog("DONE UserInputObjectConnectorJoint::build");
    return true;
}

void UserInputObjectConnectorJoint::onEnter() {
    LevelObject::onEnter();
    scheduleUpdate();
}

void UserInputObjectConnectorJoint::dropString() {
    if (!_stringNode) return;
    _stringNode->removeFromParent();
    _stringNode->release();
    _stringNode = nullptr;
}

void UserInputObjectConnectorJoint::update(float dt) {
    LevelObject::update(dt);
    dropString();
    if (!_ropeJoint || !_object) return;
    b2Body* balloon = _object->getBody();
    bool held = false;
    for (b2JointEdge* edge = balloon ? balloon->GetJointList() : nullptr; edge && !held; edge = edge->next) {
        held = edge->joint == _ropeJoint;
    }
    engine::Node* parent = _object->getParent();
    if (!held || !_object->isVisible() || !parent) {
        // The balloon was lifted off or hidden: the rope and this node go,
        // and the balloon turns freely again.
        if (balloon) {
            balloon->SetFixedRotation(false);
            balloon->SetLinearDamping(0.0f);
        }
        _ropeJoint = nullptr;
        removeFromParent();
        return;
    }
    moveLooseAside(balloon);
    const b2Vec2 top = _anchor->GetPosition();
    const engine::Vec2 from(top.x * kPixelsPerMetre,
                            top.y * kPixelsPerMetre + halfHeight(levelObjectOf(_anchor)) * 0.9f);
    const engine::Vec2 to = _object->getPosition() - engine::Vec2(0.0f, halfHeight(_object) * 0.9f);
    LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
    const bool dark = configuration && configuration->isBackgroundTheme("2");
    _stringNode = engine::DrawNode::create();
    _stringNode->retain();
    _stringNode->setTag(kStringTag);
    _stringNode->drawSegment(from, to, 2.0f / contentScale(),
                             dark ? engine::Color4F(0.0f, 0.0f, 0.0f, 1.0f)
                                  : engine::Color4F(0.0549f, 0.9451f, 0.9804f, 1.0f));
    parent->addChild(_stringNode, _object->getLocalZOrder() - 1);
}

namespace {

// How long a loose piece takes to slide clear of a hung balloon it overlaps,
// in seconds, and how far past clear it goes, as a share of its width.
constexpr float kAsideTime = 0.25f;
constexpr float kAsideMargin = 0.1f;

} // namespace

void UserInputObjectConnectorJoint::moveLooseAside(b2Body* balloon) {
    const b2Fixture* held = balloon->GetFixtureList();
    if (!held) return;
    b2AABB mine;
    held->GetShape()->ComputeAABB(&mine, balloon->GetTransform(), 0);
    for (b2ContactEdge* edge = balloon->GetContactList(); edge; edge = edge->next) {
        b2Body* other = edge->other;
        const b2Fixture* fixture = other->GetFixtureList();
        if (!edge->contact->IsTouching() || other->GetType() != b2_dynamicBody || !fixture) continue;
        LevelObject* piece = levelObjectOf(other);
        if (!piece || piece->getTag() != kTagUserInputObject) continue;
        b2AABB theirs;
        fixture->GetShape()->ComputeAABB(&theirs, other->GetTransform(), 0);
        const float width = theirs.upperBound.x - theirs.lowerBound.x;
        // Away from the balloon's middle, the way it already lies.
        const bool right = other->GetPosition().x >= balloon->GetPosition().x;
        const float overlap = right ? mine.upperBound.x - theirs.lowerBound.x : theirs.upperBound.x - mine.lowerBound.x;
        if (overlap <= 0.0f) continue;
        const float speed = (overlap + kAsideMargin * width) / kAsideTime;
        other->SetLinearVelocity(b2Vec2(right ? speed : -speed, other->GetLinearVelocity().y));
        other->SetAwake(true);
    }
}

namespace {

// The highest a point fixed on the beam (in the beam's own frame, metres)
// stands above the beam's pivot as the beam turns within its limits.
float highestRise(b2Body* beam, const b2Vec2& onBeam) {
    float lower = beam->GetAngle();
    float upper = lower;
    for (b2JointEdge* edge = beam->GetJointList(); edge; edge = edge->next) {
        if (edge->joint->GetType() != e_revoluteJoint) continue;
        auto* hinge = static_cast<b2RevoluteJoint*>(edge->joint);
        if (!hinge->IsLimitEnabled()) continue;
        // The pivot it turns about does not turn.
        const float sign = hinge->GetBodyB() == beam ? 1.0f : -1.0f;
        lower = std::min(sign * hinge->GetLowerLimit(), sign * hinge->GetUpperLimit());
        upper = std::max(sign * hinge->GetLowerLimit(), sign * hinge->GetUpperLimit());
        break;
    }
    float highest = -std::numeric_limits<float>::max();
    constexpr int kSteps = 32;
    for (int i = 0; i <= kSteps; ++i) {
        const float angle = lower + (upper - lower) * static_cast<float>(i) / kSteps;
        highest = std::max(highest, onBeam.x * std::sin(angle) + onBeam.y * std::cos(angle));
    }
    return highest;
}

} // namespace

float UserInputObjectConnectorJoint::ropeUnderCeiling(BeamBalanceConnector* balance, b2Body* anchor,
                                                      const b2Vec2& tied, UserInputObject* balloon,
                                                      const b2Vec2& knot, float longest) {
    engine::Node* parent = balloon->getParent();
    auto* bounds = parent ? dynamic_cast<Boundaries*>(parent->getChildByTag(kTagBoundaries)) : nullptr;
    b2Body* beam = balance->getBody();
    Pin pin;
    if (!bounds || !pinOf(anchor, beam, &pin)) return longest;
    const b2Vec2& onBeam = pin.onBeam;
    const b2Vec2& onLink = pin.onLink;
    // The balloon pulls the link upright over its pin, and itself upright
    // over the knot: its top stands this far above where the string is
    // tied on the link.
    const float reach = halfHeight(balloon) * (1.0f + kTiedAt) / kPixelsPerMetre;
    const float highestTie = beam->GetPosition().y + highestRise(beam, onBeam) + (tied.y - onLink.y);
    // Under the balloon's middle, beside its knot.
    const float x = (beam->GetWorldPoint(onBeam).x - knot.x) * kPixelsPerMetre;
    const float room = bounds->getCeilingHeightAt(x) / kPixelsPerMetre - reach - highestTie;
    if (!std::isfinite(room)) return longest;
    return std::max(kShortestRope, std::min(longest, room));
}
