/*
 * Ties a sprite to a Box2D body and to its own touch listener, and routes world contacts back to
 * the sprites involved. The link to the body runs both ways: the object holds the body, the body's
 * user data holds the object, and each path that ends the link clears the user data so that later
 * callbacks find no owner. Touches pass through an enlarged rectangle and then a check for other
 * pieces under the finger before a subclass hears of them. Contacts go from the world through an
 * adapter to the two owners. Changes to collision that arise during a world step are put off until
 * the notification that follows it.
 */
#include "game/levels/objects/LevelObject.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/Event.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Touch.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Weight.h"

#include <box2d/box2d.h>

LevelObject::LevelObject(GameBoard* board, const engine::Vec2& position)
    : _startPosition(position), _windowSize(engine::services().winSize) {
    _gameBoard.set(board);
    setPosition(position);
}

LevelObject::LevelObject(GameBoard* board) : LevelObject(board, engine::Vec2::ZERO) {}

// The body is only unlinked here, not destroyed; deletePhysics is what takes it out of the world.
// Clearing its user data matters because the world may still report contacts for that body, and
// levelObjectOf would otherwise follow a pointer to a dead object.
LevelObject::~LevelObject() {
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    if (_touchListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (_body) {
        _body->GetUserData().pointer = 0;
        _body = nullptr;
    }
}

LevelObject* levelObjectOf(b2Body* body) {
    if (!body) return nullptr;
    // The pointer must be read back as the type setBody stored, engine::Ref, since a cast through
    // an integer adjusts no addresses. From there dynamic_cast can tell a level object from some
    // other Ref.
    auto* owner = reinterpret_cast<engine::Ref*>(body->GetUserData().pointer);
    return owner ? dynamic_cast<LevelObject*>(owner) : nullptr;
}

void LevelObject::setBody(b2Body* body) {
    _body = body;
    if (body) body->GetUserData().pointer = reinterpret_cast<uintptr_t>(static_cast<engine::Ref*>(this));
}

b2World* LevelObject::getWorld() {
    GameBoard* board = getGameBoard();
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    return configuration ? configuration->getWorld() : nullptr;
}

void LevelObject::setTouchListener(engine::EventListenerTouchOneByOne* listener) {
    if (listener == _touchListener) return;
    // The new listener is retained before the old one is released, and the member is overwritten
    // last, so it holds a reference of its own at every point.
    if (listener) listener->retain();
    if (_touchListener) _touchListener->release();
    _touchListener = listener;
}

// Switching on affects this object alone, while switching off also goes down the tree. The descent
// passes through level objects only: one that sits below a plain node is not reached.
void LevelObject::setTouchEnabledCascading(bool enabled) {
    setTouchEnabled(enabled);
    if (enabled) return;
    for (engine::Node* child : getChildren()) {
        if (auto* object = dynamic_cast<LevelObject*>(child)) object->setTouchEnabledCascading(false);
    }
}

void LevelObject::updateBodyTransform() {
    if (!_body) return;
    const engine::Vec2& position = getPosition();
    // Box2D works in metres and radians: a node at x = 64 with a rotation of 90 puts the body at x
    // = 2, turned by about 1.571.
    _body->SetTransform(b2Vec2(position.x / kPixelsPerMetre, position.y / kPixelsPerMetre),
                        getRotation() * kDegreesToRadians);
}

void LevelObject::activatePhysics() { gameLog("Activating physics: %s", getClassName().c_str()); }

void LevelObject::deletePhysics() {
    if (!_body) return;
    gameLog("Deleting physics: %s", getClassName().c_str());
    // Cleared before the body is handed over, because it may stay in the world for a while and its
    // contacts must no longer lead here.
    _body->GetUserData().pointer = 0;
    // Inside the step or a ray cast the body only lets go of this object
    // now; it leaves the world once the world is free.
    if (b2World* world = getWorld()) destroyBodyWhenFree(world, _body);
    _body = nullptr;
}

void LevelObject::deactivatePhysicsAfterUpdate() {
    auto* centre = engine::__NotificationCenter::getInstance();
    // Removing first keeps a single registration when several contacts of one step ask for this;
    // deactivatePhysics removes it again, so each request is answered once.
    centre->removeObserver(this, kAfterPhysicsUpdate);
    centre->addObserver(this, ENG_CALLFUNCO_SELECTOR(LevelObject::onAfterPhysicsUpdate), kAfterPhysicsUpdate,
                        nullptr);
}

// The body stays in the world and stays linked. Its fixtures become sensors, which still notice
// overlaps but push nothing, so this must not run inside the step that is using them.
void LevelObject::deactivatePhysics() {
    engine::__NotificationCenter::getInstance()->removeObserver(this, kAfterPhysicsUpdate);
    gameLog("Deactivating physics: %s", getClassName().c_str());
    if (_body) {
        for (b2Fixture* fixture = _body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            fixture->SetSensor(true);
        }
        // The body's fixtures are listed newest first: the first one made is the last.
        b2Fixture* first = _body->GetFixtureList();
        while (first && first->GetNext()) first = first->GetNext();
        if (first) {
            b2Filter filter = first->GetFilterData();
            // With no category and no mask this fixture matches no other in Box2D's default
            // filter, unless both share a positive group index; the group is kept from the copied
            // filter.
            filter.categoryBits = 0;
            filter.maskBits = 0;
            first->SetFilterData(filter);
        }
    }
    unscheduleUpdate();
}

// The angle is the body's, in degrees, and the node gets it negated by placeAt: 90 gives the node
// -90 and the body about 1.571 radians. The object is also made visible.
void LevelObject::setPositionAndRotation(const engine::Vec2& position, float angle) {
    placeAt(position, true, angle);
    if (_body) {
        _body->SetTransform(b2Vec2(position.x / kPixelsPerMetre, position.y / kPixelsPerMetre),
                            angle * kDegreesToRadians);
    }
}

void LevelObject::placeAt(const engine::Vec2& position, bool visible, float angle) {
    setPosition(position);
    // Exactly 180 is shown as 0, so a piece turned half round keeps its picture upright, while 179
    // gives -179.
    setRotation(angle == 180.0f ? 0.0f : -angle);
    setVisible(visible);
}

bool LevelObject::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    engine::Node* target = event ? event->getCurrentTarget() : nullptr;
    if (!target) target = this;
    // Testing in the target's own space lets the rectangles stay upright even when the node is
    // rotated or scaled.
    const engine::Vec2 point = target->convertToNodeSpace(touch->getLocation());
    if (!getTouchRect(target).containsPoint(point)) return false;
    // The touch area reaches past the picture, on a phone over much of the
    // window, and which object is asked first follows the drawing order,
    // which the tips change. A touch that only meets this object's border
    // is left to the block or weight drawn under the finger.
    const engine::Size& size = target->getContentSize();
    // With a picture 100 wide and a border of 30, a touch at x = -20 passes the touch rectangle
    // but fails this one, so the other pieces are asked. A touch at x = 50 within the picture's
    // height skips the search.
    if (!engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point) &&
        isAnotherPickupDrawnAt(touch->getLocation())) {
        return false;
    }
    onTouchBeganInside(touch, point, event);
    return true;
}

// Walks the tree with an explicit stack; the order is of no account, since one hit settles the
// answer. It compares plain pictures rather than touch rectangles, otherwise two neighbours with
// overlapping borders could each give way to the other.
bool LevelObject::isAnotherPickupDrawnAt(const engine::Vec2& location) {
    engine::Node* parent = getParent();
    if (!parent) return false;
    std::vector<engine::Node*> pending(parent->getChildren().begin(), parent->getChildren().end());
    while (!pending.empty()) {
        engine::Node* node = pending.back();
        pending.pop_back();
        // Skipping a node skips its whole subtree, as its children are not pushed: nothing under a
        // hidden node counts, nor does anything this object carries.
        if (node == this || !node->isVisible()) continue;
        auto* object = dynamic_cast<LevelObject*>(node);
        if (object && object->isPickedUpByTouch() && object->isTouchEnabled()) {
            const engine::Size& size = object->getContentSize();
            const engine::Vec2 point = object->convertToNodeSpace(location);
            if (engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point)) return true;
        }
        pending.insert(pending.end(), node->getChildren().begin(), node->getChildren().end());
    }
    return false;
}

// The old listener is taken down in either case, so enabling twice leaves one listener, not two.
void LevelObject::setTouchEnabled(bool enabled) {
    if (_eventDispatcher) {
        if (_touchListener) _eventDispatcher->removeEventListener(_touchListener);
        _eventDispatcher->removeEventListenersForTarget(this, false);
    }
    setTouchListener(nullptr);
    if (!enabled || !_eventDispatcher) return;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The callbacks hold a bare pointer to this object, so the listener has to be out of the
    // dispatcher before the object dies; onExit and the destructor see to that. The calls are
    // virtual and reach a subclass's overrides.
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    setTouchListener(listener);
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

float LevelObject::onRayCast(const engine::Vec2&, const engine::Vec2&, const engine::Vec2&, const engine::Vec2&,
                             const std::vector<engine::Vec2>&, float) {
    return -1.0f;
}

// In a 960 by 640 window off a tablet, the border is 32 at each side and about 21.3 above and
// below, so a 100 by 50 picture gets a rectangle from (-32, -21.3), 164 wide and about 92.7 high.
engine::Rect LevelObject::getTouchRect(engine::Node* target) {
    const engine::Size& size = target->getContentSize();
    const float side = _windowSize.width / 30.0f;
    const float vertical = ZorvantaUtil::getInstance()->isTablet() ? _windowSize.height / 100.0f
                                                                   : _windowSize.height / 30.0f;
    return engine::Rect(-side, -vertical, size.width + 2.0f * side, size.height + 2.0f * vertical);
}

// Without a board or configuration the size is zero, so a caller that divides by it must check
// first.
engine::Size LevelObject::getTileSize() {
    GameBoard* board = getGameBoard();
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    return configuration ? configuration->getTileSize() : engine::Size::ZERO;
}

engine::Vec2 LevelObject::getParentPosition() const {
    return getParent() ? getParent()->getPosition() : engine::Vec2::ZERO;
}

// Restores place, rotation and visibility, but not collision: fixtures that deactivatePhysics
// turned into sensors stay sensors.
void LevelObject::resetPosition() {
    gameLog("LevelObject: ResetPosition");
    const float rotation = getDefaultRotation();
    setRotation(rotation);
    setPosition(_startPosition);
    setVisible(true);
    if (_body) {
        _body->SetTransform(b2Vec2(_startPosition.x / kPixelsPerMetre, _startPosition.y / kPixelsPerMetre),
                            rotation * kDegreesToRadians);
    }
    gameLog("DONE LevelObject: ResetPosition");
}

void LevelObject::onExit() {
    engine::Sprite::onExit();
    // An object put back into a scene takes no touches until setTouchEnabled(true) is called
    // again, since its listener is given up here.
    if (_touchListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
        setTouchListener(nullptr);
    }
    deactivatePhysicsAfterUpdate();
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    unscheduleUpdate();
    unscheduleAllCallbacks();
}

// ---------------------------------------------------------------------------
// Contacts

struct ContactListener::Adapter : b2ContactListener {
    // Deriving from the Box2D interface here keeps box2d.h out of the header. The owner is a plain
    // back pointer, valid because the owner creates and deletes the adapter.
    explicit Adapter(ContactListener* owner) : owner(owner) {}
    void BeginContact(b2Contact* contact) override { owner->BeginContact(contact); }
    // A fixture that turned into a sensor in this step's contact callback
    // (a shield opening for the water that meets it) lets that object go on
    // at once instead of throwing it back for one more step.
    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        // Disabling lasts for the current step only; Box2D asks again in the next one while the
        // shapes touch, so these exceptions end by themselves once their condition does.
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) contact->SetEnabled(false);
        if (Boundaries::isCeilingAndHeldObject(contact->GetFixtureA(), contact->GetFixtureB()) ||
            FlyingWeight::isHeldAndLoose(contact->GetFixtureA(), contact->GetFixtureB())) {
            contact->SetEnabled(false);
        }
    }
    ContactListener* owner;
};

ContactListener::ContactListener() : _adapter(new Adapter(this)) {}

// The world keeps a bare pointer to the adapter, so uninstall must come before this if the world
// lives on.
ContactListener::~ContactListener() { delete _adapter; }

void ContactListener::install(b2World* world) {
    if (world) world->SetContactListener(_adapter);
}

void ContactListener::uninstall(b2World* world) {
    // The comparison leaves alone a listener that another owner has installed in the meantime.
    if (world && world->GetContactManager().m_contactListener == _adapter) world->SetContactListener(nullptr);
}

bool ContactListener::isInstalledOn(b2World* world) {
    return world && dynamic_cast<Adapter*>(world->GetContactManager().m_contactListener) != nullptr;
}

// Runs inside the world step, while the world is locked, so a beginContact handler must put off
// changes to bodies, as deactivatePhysicsAfterUpdate does. Bodies without user data, such as those
// already let go by deletePhysics, are passed over silently; user data that is no level object is
// logged.
void ContactListener::BeginContact(b2Contact* contact) {
    b2Body* bodyA = contact->GetFixtureA() ? contact->GetFixtureA()->GetBody() : nullptr;
    b2Body* bodyB = contact->GetFixtureB() ? contact->GetFixtureB()->GetBody() : nullptr;
    if (!bodyA || !bodyB || !bodyA->GetUserData().pointer || !bodyB->GetUserData().pointer) return;
    LevelObject* a = levelObjectOf(bodyA);
    LevelObject* b = levelObjectOf(bodyB);
    if (!a || !b) {
        gameLog("error while converting the object on contact listener %s ", "not a level object");
        return;
    }
    if (!a->beginContact(b)) b->beginContact(a);
}
