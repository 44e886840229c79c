#include "game/levels/objects/Boundaries.h"

#include "game/base/GameLog.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/PhysicsQueries.h"

#include <box2d/box2d.h>

#include <cstdint>

Boundaries* Boundaries::create(GameBoard* board) { return createLevelObject<Boundaries>(board); }

bool Boundaries::init() {
    if (!initWithFile("Game-Assets/image/zorvanta/levelObjects/TransparentButton.png")) return false;
    setScale(1.0f);
    setPosition(engine::Vec2::ZERO);
    setLocalZOrder(19);
    return true;
}

namespace {

b2Body* makeEdge(b2World* world, const b2Vec2& from, const b2Vec2& to, const CollisionFilter& filter) {
    b2BodyDef definition;
    definition.type = b2_kinematicBody;
    b2Body* body = world->CreateBody(&definition);
    b2EdgeShape edge;
    edge.SetTwoSided(from, to);
    edge.m_radius = 0.01f;
    b2FixtureDef fixture;
    fixture.shape = &edge;
    fixture.friction = 0.2f;
    fixture.restitution = 0.0f;
    fixture.density = 0.0f;
    b2Fixture* made = body->CreateFixture(&fixture);
    setCollisionFilter(made, filter);
    return body;
}

// The address that marks the ceiling's fixture.
const char kCeilingMark = 0;

bool isCeiling(b2Fixture* fixture) {
    return fixture && fixture->GetUserData().pointer == reinterpret_cast<uintptr_t>(&kCeilingMark);
}

bool isHeld(b2Fixture* fixture) {
    LevelObject* object = fixture ? levelObjectOf(fixture->GetBody()) : nullptr;
    return object && object->getTag() == kTagHeldUserInputObject;
}

} // namespace

bool Boundaries::isCeilingAndHeldObject(b2Fixture* a, b2Fixture* b) {
    return (isCeiling(a) && isHeld(b)) || (isCeiling(b) && isHeld(a));
}

float Boundaries::getCeilingHeightAt(float x) const {
    b2Fixture* fixture = _ceiling ? _ceiling->GetFixtureList() : nullptr;
    if (!fixture || fixture->GetType() != b2Shape::e_edge) return _windowSize.height;
    const auto* edge = static_cast<const b2EdgeShape*>(fixture->GetShape());
    const b2Vec2 from = _ceiling->GetWorldPoint(edge->m_vertex1);
    const b2Vec2 to = _ceiling->GetWorldPoint(edge->m_vertex2);
    const float along = to.x != from.x ? (x / kPixelsPerMetre - from.x) / (to.x - from.x) : 0.0f;
    return (from.y + (to.y - from.y) * along - edge->m_radius) * kPixelsPerMetre;
}

void Boundaries::activatePhysics() {
    gameLog("Boundaries Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    if (!world || _leftWall) return;
    const float width = _windowSize.width / kPixelsPerMetre;
    const float height = _windowSize.height / kPixelsPerMetre;
    _leftWall = makeEdge(world, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 100000.0f), collision::kLeftWall);
    _rightWall = makeEdge(world, b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 100000.0f), collision::kRightWall);
    _floor = makeEdge(world, b2Vec2(0.0f, 0.0f), b2Vec2(1000000.0f, 0.0f), collision::kFloor);
    _ceiling = makeEdge(world, b2Vec2(0.0f, height * 19.0f / 20.0f), b2Vec2(1000000.0f, height),
                        collision::kFreeObject);
    // The body keeps no user data (it is no level object); its fixture is
    // marked so that a contact can be known as the ceiling's.
    _ceiling->GetFixtureList()->GetUserData().pointer = reinterpret_cast<uintptr_t>(&kCeilingMark);
    _leftWall->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    _rightWall->SetTransform(b2Vec2(width, 0.0f), 0.0f);
    gameLog("DONE Boundaries Activating physics: %s", getClassName().c_str());
}

void Boundaries::moveLeftWall(const engine::Vec2& levelPosition) {
    if (_leftWall) _leftWall->SetTransform(b2Vec2(-levelPosition.x / kPixelsPerMetre, 0.0f), 0.0f);
}

void Boundaries::moveRightWall(const engine::Vec2& levelPosition) {
    if (_rightWall) {
        _rightWall->SetTransform(b2Vec2((_windowSize.width - levelPosition.x) / kPixelsPerMetre, 0.0f), 0.0f);
    }
}

Mask* Mask::create(GameBoard* board, int zOrder, engine::Node* parent) {
    Mask* mask = createLevelObject<Mask>(board);
    if (!mask) return nullptr;
    const engine::Vec2 parentPosition = parent ? parent->getPosition() : engine::Vec2::ZERO;
    mask->setPosition(mask->_screenSize.width * 0.5f - parentPosition.x,
                      mask->_screenSize.height * 0.5f - parentPosition.y);
    mask->setVisible(false);
    mask->setTag(14);
    mask->setLocalZOrder(zOrder);
    if (parent) parent->addChild(mask, zOrder);
    return mask;
}

bool Mask::init() {
    if (!initWithFile("Assets/image/zorvanta/layermask.png")) return false;
    _screenSize = _windowSize;
    const engine::Size& content = getContentSize();
    if (content.width > 0.0f && content.height > 0.0f) {
        setScaleX(_screenSize.width / content.width);
        setScaleY(_screenSize.height / content.height);
    }
    return true;
}

// Made once, the mask stays where the window was at that moment, and the
// level scrolls on: its player walks to the first gap while the first tips
// show, and later tips show the mask the first one made. So it is placed over
// the window each time it is shown and, while shown, again each frame once
// the level has moved its view, rather than only where it was made.
void Mask::setVisible(bool visible) {
    LevelObject::setVisible(visible);
    setTouchEnabled(visible);
    if (visible) {
        coverWindow();
        scheduleUpdateWithPriority(kUpdatePriority);
    } else {
        unscheduleUpdate();
    }
}

void Mask::coverWindow() {
    const engine::Vec2 middle(_screenSize.width * 0.5f, _screenSize.height * 0.5f);
    engine::Node* parent = getParent();
    setPosition(parent ? parent->convertToNodeSpace(middle) : middle);
}

void Mask::update(float) {
    coverWindow();
}
