#include "game/levels/connectors/ConnectorJoint.h"

#include "engine/renderer/EngineServices.h"
#include "engine/scene/DrawNode.h"
#include "game/base/GameLog.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"

#include <box2d/box2d.h>

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";

float halfHeight(engine::Node* node) { return node ? node->getContentSize().height * 0.5f * node->getScaleY() : 0.0f; }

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
        _ropeJoint = rope(world, anchor, b2Vec2(0.0f, halfHeight(anchorObject) * 0.95f / kPixelsPerMetre), body,
                          b2Vec2(0.0f, -halfHeight(input) * 0.95f / kPixelsPerMetre), ropeLength);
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
        // The balloon was lifted off or hidden: the rope and this node go.
        _ropeJoint = nullptr;
        removeFromParent();
        return;
    }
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
