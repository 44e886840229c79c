/*
 * Builds a chain out of Box2D bodies joined by revolute joints, and finds what hangs on it by
 * walking those joints instead of keeping a list. The links are added beside the chain under its
 * parent, not beneath it, so the chain must already have a parent and a world when it is attached
 * to a beam. For the same reason moves and visibility are passed on by hand, from chain to link
 * and from link to the objects jointed to it. While the simulation runs, control goes the other
 * way: each link copies its picture's place from its body. The triangle is a separate marker that
 * makes no body here.
 */
#include "game/levels/connectors/Chain.h"

#include "engine/foundation/__Integer.h"
#include "engine/renderer/EngineServices.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <climits>

namespace {

constexpr const char* kTransparentPicture = "Game-Assets/image/zorvanta/levelObjects/TransparentButton.png";
constexpr const char* kLinkPicture = "Game-Assets/image/zorvanta/levelObjects/Chain.png";
constexpr unsigned short kLinkCategory = 0x0010;
// The mask 0x0006 leaves out 0x0010, so links of a chain do not collide with one another, and
// 0x0001, the category an object gets once it is hung, so links do not push against their load
// either.
constexpr unsigned short kLinkMask = 0x0006;

// Null for a body whose object is of another kind, such as a chain link. This is what keeps the
// walks below from climbing back up the chain.
UserInputObject* inputObjectOf(b2Body* body) { return dynamic_cast<UserInputObject*>(levelObjectOf(body)); }

bool contains(const std::vector<UserInputObject*>& list, UserInputObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// Follows joints down from the body, each object once; a balloon's own
// joints are followed only when `throughBalloons`.
void collectHanging(b2Body* body, std::vector<UserInputObject*>& found, bool throughBalloons) {
    // Box2D lists a joint on both of its bodies, so the walk from a hung object meets the one it
    // came from again. The check against the found list stops it there; without it the recursion
    // would not end.
    for (b2JointEdge* edge = body ? body->GetJointList() : nullptr; edge; edge = edge->next) {
        UserInputObject* object = inputObjectOf(edge->other);
        if (!object || contains(found, object)) continue;
        found.push_back(object);
        // An object of value 0 or less is itself reported, but without throughBalloons nothing
        // beyond it is.
        if (throughBalloons || object->getValue() >= 1) collectHanging(edge->other, found, throughBalloons);
    }
}

// The anchors are in each body's own frame, in metres. The definition's collideConnected stays
// false, so the two jointed bodies do not collide with each other.
void revolute(b2World* world, b2Body* a, const b2Vec2& anchorA, b2Body* b, const b2Vec2& anchorB) {
    b2RevoluteJointDef joint;
    joint.bodyA = a;
    joint.bodyB = b;
    joint.localAnchorA = anchorA;
    joint.localAnchorB = anchorB;
    joint.enableLimit = false;
    joint.enableMotor = false;
    world->CreateJoint(&joint);
}

} // namespace

// ----------------------------------------------------------------- a link

ChainLink* ChainLink::create(GameBoard* board, const engine::Vec2& position, float density) {
    return createLevelObject<ChainLink>(board, position, density);
}

// A tile of 100 by 80 at a content scale of 2 gives a link of 25 by 40. Without a board or
// configuration the size is zero, and such a link gets no body.
engine::Size ChainLink::getLinkSize(GameBoard* board) {
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    const engine::Size tile = configuration ? configuration->getTileSize() : engine::Size::ZERO;
    return engine::Size(tile.width * 0.5f / contentScale(), tile.height / contentScale());
}

bool ChainLink::init() {
    if (!initWithFile(kLinkPicture)) return false;
    const engine::Size size = getContentSize();
    const engine::Size wanted = getLinkSize(getGameBoard());
    if (size.width > 0.0f && size.height > 0.0f) {
        setScaleX(wanted.width / size.width);
        setScaleY(wanted.height / size.height);
    }
    // Must follow the scaling, because the body's box is measured from the scaled picture.
    activatePhysics();
    return true;
}

void ChainLink::activatePhysics() {
    gameLog("ChainLink Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    if (!world || _body) return;
    const float halfWidth = getContentSize().width * getScaleX() / 2.0f / kPixelsPerMetre;
    const float halfHeight = getContentSize().height * getScaleY() / 2.0f / kPixelsPerMetre;
    // Written as a negated test so that a size that is not a number is refused too, along with one
    // within Box2D's length tolerance.
    if (!(halfWidth > b2_linearSlop && halfHeight > b2_linearSlop)) {
        gameLog("A chain link of no size gets no body");
        return;
    }
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
    definition.fixedRotation = false;
    // Strong damping of the turning only: links soon stop spinning, while their fall is not slowed
    // by it.
    definition.angularDamping = 50.0f;
    definition.awake = true;
    definition.allowSleep = true;
    definition.enabled = true;
    definition.gravityScale = 1.0f;
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    box.m_radius = 0.01f;
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.restitution = 0.0f;
    fixture.density = _density;
    b2Body* body = world->CreateBody(&definition);
    b2Fixture* made = body->CreateFixture(&fixture);
    made->SetFriction(0.5f);
    setCollisionFilter(made, kLinkCategory, kLinkMask);
    setBody(body);
    gameLog("Chain link created");
}

void ChainLink::onEnter() {
    LevelObject::onEnter();
    scheduleUpdate();
}

void ChainLink::update(float dt) {
    LevelObject::update(dt);
    if (!_body) return;
    const b2Vec2 position = _body->GetPosition();
    setPosition(position.x * kPixelsPerMetre, position.y * kPixelsPerMetre);
    // Body angles are in radians and the picture's rotation in degrees of the opposite sign: 0.5
    // becomes about -28.6.
    setRotation(_body->GetAngle() * -kRadiansToDegrees);
}

std::vector<UserInputObject*> ChainLink::objectsBelow() {
    std::vector<UserInputObject*> found;
    // A balloon ends the walk: what it holds does not hang below.
    collectHanging(_body, found, false);
    return found;
}

void ChainLink::setPositionAndRotation(const engine::Vec2& position, float angle) {
    // Taken before the link moves, since afterwards the old position is gone. Objects below are
    // shifted by this offset and do not take the link's angle.
    const engine::Vec2 offset = position - getPosition();
    const std::vector<UserInputObject*> below = objectsBelow();
    LevelObject::setPositionAndRotation(position, angle);
    for (UserInputObject* object : below) {
        object->setPositionAndRotation(object->getPosition() + offset, -object->getRotation());
    }
}

void ChainLink::setObjectVisible(bool visible) {
    LevelObject::setObjectVisible(visible);
    for (UserInputObject* object : objectsBelow()) object->setObjectVisible(visible);
}

// ------------------------------------------------------------- the chain

Chain* Chain::create(GameBoard* board, const engine::Vec2& position, LevelObject* connector, int linkCount,
                     int maxObjects, float linkDensity) {
    Chain* chain = createLevelObject<Chain>(board, position, connector, linkCount, maxObjects, linkDensity);
    // The array arrives only after init, and until then activatePhysics returns without building.
    if (chain) chain->setLinks(engine::__Array::create());
    return chain;
}

Chain::~Chain() { setLinks(nullptr); }

bool Chain::init() {
    if (!initWithFile(kTransparentPicture)) return false;
    setScale(1.0f);
    return true;
}

// The new array is retained before the old one is released, and setting the same array again
// changes nothing.
void Chain::setLinks(engine::__Array* links) {
    if (links == _links) return;
    if (links) links->retain();
    if (_links) _links->release();
    _links = links;
}

ChainLink* Chain::linkAt(ssize_t index) {
    // An index of -1, which the last-link lookup asks for when the array is empty, gives null.
    if (!_links || index < 0 || index >= _links->count()) return nullptr;
    return dynamic_cast<ChainLink*>(_links->getObjectAtIndex(index));
}

// Links are built once. Attaching again when links exist stores the new connector but leaves the
// joints as they are.
void Chain::attachToConnector(LevelObject* connector) {
    _connector = connector;
    activatePhysics();
}

void Chain::activatePhysics() {
    gameLog("Chain Activating physics: %s", getClassName().c_str());
    b2World* world = getWorld();
    engine::Node* parent = getParent();
    if (!world || !parent || !_links || _links->count() > 0) return;
    // This top link comes on top of linkCount and has a fixed density of 1. With linkCount 3 and
    // links 40 high there are four links, and the length is 3 * 40 = 120, the top one not counted.
    ChainLink* top = ChainLink::create(getGameBoard(), getPosition(), 1.0f);
    if (!top || !top->getBody()) {
        gameLog("The chain's top link cannot be made");
        return;
    }
    parent->addChild(top, 1);
    _links->addObject(top);
    const float linkHeight = top->getContentSize().height * top->getScaleY();
    _length = linkHeight * static_cast<float>(_linkCount);
    // Half a link's height in metres, the unit for all the anchors below.
    const float c = linkHeight * 0.5f / kPixelsPerMetre;
    ChainLink* previous = top;
    for (int i = 0; i < _linkCount; ++i) {
        gameLog("density %f for link %d with multiplier %f", _linkDensity, i + 1, _linkDensity);
        // Links start one full height apart: 40, 80 and 120 below the top for a height of 40. The
        // anchors at 0.8 of the half height then draw the centres to 32 apart, so neighbours
        // overlap a little.
        const engine::Vec2 at(getPositionX(), getPositionY() - c * static_cast<float>(2 * i + 2) * kPixelsPerMetre);
        ChainLink* link = ChainLink::create(getGameBoard(), at, _linkDensity);
        // A link that fails ends the chain early; those already built stay, and the last of them
        // is the bottom link.
        if (!link || !link->getBody()) break;
        parent->addChild(link, 1);
        revolute(world, previous->getBody(), b2Vec2(0.0f, -0.8f * c), link->getBody(), b2Vec2(0.0f, 0.8f * c));
        _links->addObject(link);
        previous = link;
    }
    // The beam's anchor is the horizontal distance from its centre, which fits a level beam: a
    // chain at 10 m and a beam at 8 m give 2 m. The balloon's rope length is later worked out from
    // this joint's anchors, found by its revolute type. Without a connector body the chain is left
    // unpinned.
    if (b2Body* beam = _connector ? _connector->getBody() : nullptr) {
        revolute(world, top->getBody(), b2Vec2(0.0f, 0.8f * c), beam,
                 b2Vec2(getPositionX() / kPixelsPerMetre - beam->GetPosition().x, 0.0f));
    }
    gameLog("chain added");
}

b2Body* Chain::getFirstLinkBody() {
    ChainLink* link = linkAt(0);
    return link ? link->getBody() : nullptr;
}

b2Body* Chain::getLastLinkBody() {
    ChainLink* link = _links ? linkAt(_links->count() - 1) : nullptr;
    return link ? link->getBody() : nullptr;
}

std::vector<UserInputObject*> Chain::getHangingObjects() {
    std::vector<UserInputObject*> found;
    // Unlike a link's own walk, this one goes on through balloons, so a mixed stack is counted to
    // its end.
    collectHanging(getLastLinkBody(), found, true);
    b2Body* top = getFirstLinkBody();
    for (b2JointEdge* edge = top ? top->GetJointList() : nullptr; edge; edge = edge->next) {
        UserInputObject* object = inputObjectOf(edge->other);
        // Only direct neighbours of the top link are taken here. With a linkCount of 0 the top
        // link is also the bottom one, and the check keeps its objects from being counted twice.
        if (object && !contains(found, object)) found.push_back(object);
    }
    return found;
}

engine::__Array* Chain::getHangingValues() {
    engine::__Array* values = engine::__Array::create();
    for (UserInputObject* object : getHangingObjects()) values->addObject(engine::__Integer::create(object->getValue()));
    return values;
}

// Balloons count against weights: 3 and 2 with a balloon of -4 give 1. An empty chain gives 0.
int Chain::getTotalHangingValue() {
    // Wide enough for any map's values; the sum is then held to an int.
    long long total = 0;
    for (UserInputObject* object : getHangingObjects()) total += object->getValue();
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, total)));
}

// Each object in a stack counts, balloons included, and the candidate itself is not looked at.
// With a limit of 2, one hung object leaves room and two do not.
bool Chain::canConsume(LevelObject*) { return static_cast<int>(getHangingObjects().size()) < _maxObjects; }

void Chain::setTouchEnabledCascading(bool enabled) {
    LevelObject::setTouchEnabledCascading(enabled);
    for (UserInputObject* object : getHangingObjects()) object->setTouchEnabled(enabled);
}

void Chain::setPositionAndRotation(const engine::Vec2& position, float angle) {
    const engine::Vec2 offset = position - getPosition();
    LevelObject::setPositionAndRotation(position, angle);
    for (ssize_t i = 0; _links && i < _links->count(); ++i) {
        // Each link carries along what is jointed to it, so the chain need not move the hung
        // objects itself. Links keep their spacing and all take the same angle.
        if (ChainLink* link = linkAt(i)) link->setPositionAndRotation(link->getPosition() + offset, angle);
    }
}

void Chain::setObjectVisible(bool visible) {
    LevelObject::setObjectVisible(visible);
    for (ssize_t i = 0; _links && i < _links->count(); ++i) {
        // Hung objects follow through their link, down to the first balloon, whereas touch is
        // switched for everything hanging.
        if (ChainLink* link = linkAt(i)) link->setObjectVisible(visible);
    }
}

// ---------------------------------------------------------- the triangle

Triangle* Triangle::create(GameBoard* board, int kind, bool hidden) {
    Triangle* triangle = createLevelObject<Triangle>(board, kind);
    if (triangle) triangle->setVisible(!hidden);
    return triangle;
}

bool Triangle::init() {
    static const char* const pictures[] = {
        kTransparentPicture,
        kTransparentPicture,
        "Game-Assets/image/zorvanta/levelObjects/MovingConnector.png",
        "Game-Assets/image/zorvanta/levelObjects/PurpleTriangle.png",
        "Game-Assets/image/zorvanta/levelObjects/RedTriangle.png",
    };
    // The range check comes first because the kind indexes the table; its upper bound must follow
    // the number of pictures. Kinds 0 and 1 load the transparent one.
    if (_kind < 0 || _kind > 4 || !initWithFile(pictures[_kind])) return false;
    setAnchorPoint(engine::Vec2(0.5f, 1.0f));
    const engine::Size tile = getTileSize();
    const engine::Size size = getContentSize();
    if (size.width > 0.0f && size.height > 0.0f) {
        // For a tile 100 wide, a content scale of 2 and a picture 50 wide, the scale is 100 / 2 *
        // 0.5 / 50 = 0.5.
        setScaleX(tile.width / contentScale() * 0.5f / size.width);
        setScaleY(tile.height / contentScale() * 0.5f / size.height);
    }
    return true;
}

void Triangle::onEnter() {
    LevelObject::onEnter();
    gameLog("Triangle onEnter");
}

void Triangle::onExit() {
    LevelObject::onExit();
    gameLog("Triangle onExit");
}

// The margins come from the window, not the picture. In a 600 by 1000 window a 50 by 40 picture
// gets 40 at each side (30 on a tablet) and 20 above and below, giving a rectangle from (-40, -20)
// of 130 by 80. A null target means the triangle's own size.
engine::Rect Triangle::getTouchRect(engine::Node* target) {
    engine::Node* node = target ? target : this;
    const engine::Size& size = node->getContentSize();
    const float side = _windowSize.width / (ZorvantaUtil::getInstance()->isTablet() ? 20.0f : 15.0f);
    const float h = _windowSize.height;
    return engine::Rect(-side, -h / 50.0f, size.width + 2.0f * side, size.height + h / 25.0f);
}
