#pragma once

// Depends on: the scene graph (a level object is a sprite), the touch events
// and the level's board; the physics world (Box2D) is only named here and
// used in the .cpp.

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Sprite.h"
#include "game/data/BaseModel.h"
#include "game/levels/board/GameBoard.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

class b2Body;
class b2Contact;
class b2World;

namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Touch;
} // namespace engine

// Node tags shared inside a level.
constexpr int kTagUserInputObject = 1;
constexpr int kTagFactory = 6;
constexpr int kTagPlayer = 7;
constexpr int kTagPowerUp = 8;
constexpr int kTagFinishLine = 9;
constexpr int kTagHeldUserInputObject = 10;
constexpr int kTagTileMap = 11;
constexpr int kTagBackground = 22;
constexpr int kTagBoundaries = 23;
constexpr int kTagRestingFloor = 24;
constexpr int kTagWaterFactory = 26;
constexpr int kTagWaterNozzle = 370;

// The depth a balloon is drawn at in a level, loose or hung: over the
// player (20), who walks and waits under where balloons float.
constexpr int kBalloonZ = 21;
constexpr int kTagWaterIndicator = 371;

// Pixels per metre of the level's physics world.
constexpr float kPixelsPerMetre = 32.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// Level objects are made with their board (and a start position), so the
// shared default-constructing helper does not fit: this is the same
// allocate, init, autorelease with constructor arguments.
template <class T, class... Args> T* createLevelObject(Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (object == nullptr || !object->init()) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Every object placed in a level: a sprite with an optional body in the
// level's world whose user data points back here, an optional touch listener
// of its own and the level's board. Bodies are made in activatePhysics and
// are never changed inside the world step: switching off waits for
// "after_physics_update".
class LevelObject : public engine::Sprite {
public:
    ~LevelObject() override;

    virtual engine::EventListenerTouchOneByOne* getTouchListener() { return _touchListener; }
    virtual void setTouchListener(engine::EventListenerTouchOneByOne* listener);
    virtual void setTouchEnabledCascading(bool enabled);
    virtual void updateBodyTransform();
    virtual std::string getClassName() { return "LevelObject"; }
    virtual void activatePhysics();
    virtual void deletePhysics();
    virtual void deactivatePhysicsAfterUpdate();
    virtual void deactivatePhysics();
    virtual void setPositionAndRotation(const engine::Vec2& position, float angle);
    virtual void placeAt(const engine::Vec2& position, bool visible, float angle);
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchMoved(engine::Touch*, engine::Event*) {}
    virtual void onTouchEnded(engine::Touch*, engine::Event*) {}
    virtual float getDefaultRotation() { return 90.0f; }
    virtual void onTouchBeganInside(engine::Touch*, const engine::Vec2&, engine::Event*) {}
    virtual void setTouchEnabled(bool enabled);
    virtual bool isTouchEnabled() { return _touchListener != nullptr; }
    virtual void cleanUp(engine::Ref*) {}
    virtual bool canConsume(LevelObject*) { return false; }
    virtual void onConsume(LevelObject*) {}
    // The slicing ray crossed this object: -1 lets the ray go on.
    virtual float onRayCast(const engine::Vec2& point, const engine::Vec2& normal, const engine::Vec2& rayStart,
                            const engine::Vec2& rayEnd, const std::vector<engine::Vec2>& swipePoints,
                            float fraction);
    // The target's content rectangle, grown sideways by a thirtieth of the
    // window width and up and down by a thirtieth (a hundredth on a tablet)
    // of the window height.
    virtual engine::Rect getTouchRect(engine::Node* target);
    virtual engine::Size getTileSize();
    virtual bool beginContact(LevelObject*) { return false; }
    // Whether the child picks the object up with a finger (blocks, weights):
    // a touch on its picture is its own, whatever touch area of another
    // object reaches over it.
    virtual bool isPickedUpByTouch() { return false; }
    virtual void setObjectVisible(bool visible) { setVisible(visible); }
    virtual GameBoard* getGameBoard() { return _gameBoard.get(); }

    b2Body* getBody() const { return _body; }
    engine::Vec2 getParentPosition() const;
    // The window's size in points, as it was when the object was made.
    const engine::Size& getWindowSize() const { return _windowSize; }
    void resetPosition();
    const engine::Vec2& getStartPosition() const { return _startPosition; }
    void setStartPosition(const engine::Vec2& position) { _startPosition = position; }

    void onExit() override;

    // The level's world (through the board), null without one.
    b2World* getWorld();

    // Kept word for word: the level posts it after each world step.
    static constexpr const char* kAfterPhysicsUpdate = "after_physics_update";
    // Kept word for word: the level posts it once a frame, after its own
    // update (BaseLevel::kOnUpdate names the same notification).
    static constexpr const char* kLevelUpdated = "on_update";

protected:
    LevelObject(GameBoard* board, const engine::Vec2& position);
    explicit LevelObject(GameBoard* board);

    // Makes the body the object's, its user data pointing back here.
    void setBody(b2Body* body);
    void onAfterPhysicsUpdate(engine::Ref*) { deactivatePhysics(); }
    // Whether another object that is picked up by touch, shown and taking
    // touches, has its picture under the location (world space): among this
    // object's siblings and their descendants.
    bool isAnotherPickupDrawnAt(const engine::Vec2& location);

    b2Body* _body = nullptr;
    engine::EventListenerTouchOneByOne* _touchListener = nullptr;
    engine::Vec2 _startPosition;
    Retained<GameBoard> _gameBoard;
    engine::Size _windowSize;
};

// The level object that owns a body, or null (no user data, or data that is
// no level object).
LevelObject* levelObjectOf(b2Body* body);

// What the objects ask of the level node they lie in. The level (BaseLevel,
// a row above) answers; an object whose parent is no level gets no answer
// and takes the player as standing.
class LevelPlayState {
public:
    virtual bool isPlayerMoving() = 0;
    // The level's x at which the view comes to rest while the player
    // stands before the gap ahead: the view in which the child plays it.
    virtual float restingViewX() = 0;

protected:
    ~LevelPlayState() = default;
};

// Turns the world's begin-contact callbacks into LevelObject::beginContact,
// offered to fixture A's object first and to B's only when A's did not
// handle it, and holds the level's exceptions to what collides (see the
// pre-solve). Installed into the world by the level, which owns it; a lock
// screen that plays in a world of its own installs one there.
class ContactListener {
public:
    ContactListener();
    ~ContactListener();
    ContactListener(const ContactListener&) = delete;
    ContactListener& operator=(const ContactListener&) = delete;

    void install(b2World* world);
    // Takes this listener out of the world, when it is the world's.
    void uninstall(b2World* world);
    // Whether some ContactListener is the world's.
    static bool isInstalledOn(b2World* world);
    void BeginContact(b2Contact* contact);

private:
    struct Adapter;
    Adapter* _adapter;
};
