#pragma once

// Depends on: the connector base, the movable objects (the water a fire
// takes), the water indicator (a refused ball's water goes back to it), the
// bat that shows a fire's strength and the physics queries that find the
// player; the physics world is only named here and used in the .cpp.
//
// A fire over a gap: lit once when the player comes within a screen width,
// it takes every water object that reaches it and burns lower by its amount.
// Out (or, at 1 to 4 left, one second after the last water) the gap counts as
// built. A row of fires under a dome shield lets water through only when it
// can put the rest out; a group of fires sways sideways once lit.

#include "engine/foundation/Vector.h"
#include "engine/foundation/__Array.h"
#include "game/levels/objects/Connectors.h"

#include <string>

class FireConnector : public Connector {
public:
    static FireConnector* create(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                 int intensity);
    ~FireConnector() override;

    virtual void hideBat();
    virtual void removeFire();
    virtual void showFire();
    virtual void reduceIntensity(int amount);
    virtual int getIntensity() { return _intensity; }
    virtual int getInitialIntensity() { return _initialIntensity; }
    // Fire and bat drawn again for the strength left.
    void refreshFire();
    // The bat carrying `number` under the fire picture `fire`.
    // The bat's node, or null when there is none.
    engine::Node* addValueBatOnFire(engine::Sprite* fire, int number);
    // Takes the water object that touches the fire now, if any.
    void snapTouchingObject();
    int getIgniteCount() const { return _igniteCount; }
    // A rest of 1 to 4 left by the last water, which goes out by itself a
    // second later: the fire asks for no more water.
    bool isGoingOut() const { return _goingOut; }
    // Whether that much water puts the fire out, at once or by the rest
    // going out by itself (a row's shield lets through only such water).
    bool putsOut(int water) { return water + kRestGoingOut >= getIntensity(); }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void activatePhysics() override;
    bool canConsume(LevelObject* object) override;
    bool acceptsObject(UserInputObject* object) override { return object != nullptr; }
    void onConsume(LevelObject* object) override;
    bool beginContact(LevelObject* other) override;
    void objectSnapped(LevelObject* object) override;
    engine::Vec2 getSnapPosition(LevelObject* object) override;
    std::string getSnapNotificationName() override { return "snapped_to_simple_connector"; }
    std::string getClassName() override { return "FireConnector"; }

    static constexpr int kFireTag = 366;
    // A fire's bat, on screen: three tiles wide, one and a half high.
    static constexpr float kBatWidthTiles = 3.0f;
    static constexpr float kBatHeightTiles = 1.5f;
    // How much lower every other bat of a row of fires closer together than
    // a bat's width hangs.
    static constexpr float kStaggerTiles = 2.5f;
    static constexpr int kHiddenBatTag = 1347;
    static constexpr const char* kAutoExtinguishKey = "FIRE_AUTO_EXTINGUISH";
    // The most a fire may burn with after water and still go out by itself.
    static constexpr int kRestGoingOut = 4;

protected:
    FireConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost, int intensity);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
    // One tile on screen.
    float tile();
    // The fire picture of one strength, tagged, `x` along the gap.
    engine::Sprite* addFireSprite(float x, int strength, int tag);

    int _intensity;
    int _igniteCount = 0;
    int _initialIntensity;
    bool _goingOut = false;
};

// The dome over a row of fires: water that cannot put the rest out bursts
// on it and the child gets the balloon back, and the water it carried.
class MultipleFireConnectorShield : public LevelObject {
public:
    static MultipleFireConnectorShield* create(GameBoard* board, const engine::Vec2& position);
    ~MultipleFireConnectorShield() override;
    std::string getClassName() override { return "MultipleFireConnectorShield"; }
    void activatePhysics() override;
    void updateBodyTransform() override;
    bool beginContact(LevelObject* other) override;
    // The refused object waiting for its removal, if any.
    LevelObject* getPendingRemoval() const { return _pendingRemoval; }

    static constexpr const char* kRemoverKey = "BALLOON_REMOVER";

protected:
    MultipleFireConnectorShield(GameBoard* board, const engine::Vec2& position) : LevelObject(board, position) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    // The body's centre in the level: over the connector, a quarter of the
    // dome's width up.
    engine::Vec2 bodyCentre();
    void holdPending(LevelObject* object);

    LevelObject* _pendingRemoval = nullptr;
    // The balls given back so far, held: one still bouncing on the dome, or
    // met again by a swaying row, before its body is gone is the same ball,
    // and its water and balloon come back once.
    engine::Vector<LevelObject*> _givenBack;
};

// Several fires side by side: intensities as texts of whole numbers, put
// out from the left. Among its bats the row asks for its sum ("12 + 18 =
// ?"), as the shield lets through only a ball of about that much: the bats
// alone read as separate fires, and a child pumping what one of them shows
// is refused again and again.
class MultipleFireConnector : public FireConnector {
public:
    static MultipleFireConnector* create(GameBoard* board, const engine::Vec2& leftPost,
                                         const engine::Vec2& rightPost, engine::__Array* intensities);
    ~MultipleFireConnector() override;
    virtual engine::__Array* getIntensities() { return _intensities; }
    virtual void setIntensities(engine::__Array* intensities);

    int getIntensity() override;
    // Only water its shield lets through: a ball that meets the fires before
    // its bounce off the dome has come is still the shield's to refuse (and
    // give back), not theirs to take as well.
    bool canConsume(LevelObject* object) override;
    void showFire() override;
    void removeFire() override;
    void reduceIntensity(int amount) override;
    using Connector::setPosition;
    void setPosition(const engine::Vec2& position) override;
    void onExit() override;
    // Keeps the question clear of the pumps and the launch button, which
    // stay on screen while the row scrolls and sways under them.
    void update(float dt) override;
    std::string getClassName() override { return "MultipleFireConnector"; }

    static constexpr int kShieldTag = 368;
    static constexpr int kFirstFireTag = 36601;
    static constexpr int kSumQuestionTag = 369;
    static constexpr int kSumPlateTag = 367;
    // The plate and the question over the bats (drawn at 100), so that no
    // wing beats over them.
    static constexpr int kSumQuestionZ = 101;
    // Its font size, and how far under the upper bats' bellies it stands,
    // in tiles.
    static constexpr float kSumQuestionTiles = 0.5f;
    static constexpr float kSumQuestionDropTiles = 1.05f;

protected:
    MultipleFireConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost)
        : FireConnector(board, leftPost, rightPost, 0) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    void addShield();
    // The question of the fires' sum on its plate, centred on the row, a
    // little under `upperBats` (the lowest belly of the bats at the upper
    // height); none for one fire.
    void showSumQuestion(float upperBats);
    // `at`, moved along the row as little as a plate of `size` (both in
    // this node's space) needs to keep clear of the level's pumps and its
    // launch button.
    engine::Vec2 clearOfTheControls(const engine::Vec2& at, const engine::Size& size);
    void removeSumQuestion();

private:
    engine::__Array* _intensities = nullptr;
    // Where the question stands with no pump beside it, and its plate's
    // size, in this node's space.
    engine::Vec2 _questionHome;
    engine::Size _questionSize;
};

// Holds one fire of a swaying group, with its own speed.
class MovingConnectorHolder : public engine::Ref {
public:
    // Its speed drawn from 0.70 to 2.00.
    static MovingConnectorHolder* create();
    ~MovingConnectorHolder() override;
    virtual Connector* getConnector() { return _connector; }
    virtual void setConnector(Connector* connector);
    virtual float getSpeed() { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }

protected:
    MovingConnectorHolder() = default;

private:
    Connector* _connector = nullptr;
    float _speed = 1.5f;
};

// A group of fires, each in a holder; no body and no connector type of its
// own. It puts its fires into the level with itself and sways the lit ones
// a quarter of its gap to each side.
class HorizontalMovingFireConnector : public Connector {
public:
    static HorizontalMovingFireConnector* create(GameBoard* board, const engine::Vec2& leftPost,
                                                 const engine::Vec2& rightPost, engine::__Array* fires);
    ~HorizontalMovingFireConnector() override;
    virtual engine::__Array* getHolders() { return _holders; }
    virtual void setHolders(engine::__Array* holders);
    void addToLevel(engine::Node* level) override;
    void activatePhysics() override;
    void onEnter() override;
    void update(float dt) override;
    double getElapsedTime() const { return _elapsedTime; }
    std::string getClassName() override { return "HorizontalMovingFireConnector"; }

protected:
    HorizontalMovingFireConnector(GameBoard* board, const engine::Vec2& position, const engine::Vec2& leftPost,
                                  const engine::Vec2& rightPost)
        : Connector(board, position, leftPost, rightPost) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    double _elapsedTime = 0.0;
    engine::__Array* _holders = nullptr;
};
