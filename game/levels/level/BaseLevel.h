#pragma once

// Depends on: the screen base (game/shell), the level's board, configuration
// and objects; the physics world (Box2D) is only named here and used in the
// .cpp.

#include "engine/math/Vec2.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/data/BaseModel.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/objects/LevelObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class b2Fixture;

namespace engine {
class Event;
class EventCustom;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class Touch;
} // namespace engine

class StudentLevelModel;

// What a level opens that is built in the rows above it: a fresh scene of a
// level record, the learner's current level put back, and the result screen
// over the level. The level kinds hand them to the base when they are made;
// one left null is not opened.
struct LevelScreens {
    engine::Scene* (*buildScene)(StudentLevelModel* record) = nullptr;
    void (*restoreCurrentLevel)(GameBoard* board) = nullptr;
    void (*showResult)(engine::Node* parent, GameBoard* board) = nullptr;
};

// The analytics text of an end reason ("Win", "PowerExhausted", ...).
std::string getLevelEndReasonText(int endReason);

// The layer that is a level. Its frame loop steps the level's world a fixed
// 0.02 s per frame (whatever the frame time), tells the objects the step is
// over, scrolls the view with a walking player (and, while he stands before
// a gap, on to show the gap) and every 2 s checks whether the child can
// still finish. Loading waits 0.1 s after entry.
//
// The level's own touch handling (the slicing swipe):
//   began  - a new white trail; the swipe points start again
//   moved  - trail and points follow the finger while slice power lasts
//   ended  - a swipe longer than 1.05 tiles casts a ray through the world,
//            unless the player walks; hits in the first and last twentieth
//            of the ray are ignored
// The listener never swallows, so the objects see the same touches.
class BaseLevel : public ZorvantaLayerBase, public LevelPlayState {
public:
    ~BaseLevel() override;

    // Builds the level from its map; false when the map cannot be used.
    virtual bool loadLevel(GameBoard* board) = 0;
    virtual bool hasRunOutOfPower() { return false; }
    virtual GameBoard* getGameBoard() { return _gameBoard.get(); }
    virtual void setGameBoard(GameBoard* board) { _gameBoard.set(board); }
    virtual bool initWithGameBoard(GameBoard* board);
    void setScreens(const LevelScreens& screens) { _screens = screens; }
    virtual void showLevelNumber();
    virtual bool onSwipeBegan(engine::Touch* touch, engine::Event* event);
    virtual void onSwipeMoved(engine::Touch* touch, engine::Event* event);
    virtual void onSwipeEnded(engine::Touch* touch, engine::Event* event);
    virtual void playerReachedFinishLine(engine::Ref* sender);
    virtual void showOutroScreen(engine::Ref* sender);
    virtual void onBridgeBuilt(engine::EventCustom* event);
    virtual void addMotionStreak();
    virtual void updateMotionStreak(const engine::Vec2& point);
    virtual void addTouchListener();
    virtual void activatePhysics();
    virtual void addObservers();
    // A walking player is followed as before, except that the view never
    // scrolls back: moved on to show a wide gap, it waits for him to walk
    // into it.
    virtual bool followPlayer();
    virtual void moveViewTo(const engine::Vec2& point);
    // The ray's answer for one fixture (-1 ignores it and goes on).
    virtual float ReportFixture(b2Fixture* fixture, const engine::Vec2& point, const engine::Vec2& normal,
                                float fraction);
    virtual bool isSlicingAllowed(const engine::Vec2& point);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    engine::Scene* createLevelScene() override;

    // The level's end (the first "player_reached_exit" only):
    //   playing  --player_reached_exit--> finished: updates, player and the
    //            screen base's touches stop (deferred to the engine queue);
    //            the kind opens its lock screen or posts "show_outrow_screen"
    //   finished --show_outrow_screen--> result: objects frozen, the result
    //            layer shown (once)
    bool hasFinished() const { return _finished; }
    void freezeUserInputObjects();
    void stopPlayer();
    void removePlayerAndNozzle();
    // The "Level Played" event for the analytics listener.
    engine::__Dictionary* createLevelPlayedEvent(const std::string& endReasonText);
    // Queues the function on the engine thread; it is dropped unrun when the
    // level leaves the stage first. The level's objects queue through it too.
    void performInEngineThread(std::function<void()> function);

    // The level's tips live in a higher layer: the launch registers how to
    // build and start them for a board.
    using TipsStarter = void (*)(GameBoard* board);
    static void setTipsStarter(TipsStarter starter);
    void startTips();

    void scheduleUpdate();
    void stopUpdates();
    bool isPlayerMoving() override;
    // Where the view rests while the player stands before the gap ahead.
    float restingViewX() override;
    void addControlsLayer();
    void updateLeftBoundary();
    void updateRightBoundary();
    // While the player stands before an open gap (stopped there, or, where
    // restsBeforeSettingOff, not yet set off), the view glides on (right) as
    // far as it takes to show the whole gap and half a tile beyond each
    // post; a gap wider than the window is centred in it (before he sets
    // off, as the level opens, it is put there at once). The walk's view (a fifth of the window behind the player)
    // cannot hold a gap longer than four fifths of the window less the
    // player's stop, and the child must see and reach both its ends (a
    // moving triangle's far part, a wide gap's number over its middle).
    // Settled once the glide is over.
    void lookAtTheGapAhead();
    bool isViewSettled() const;
    // Whether the view also rests before the player has set off: in a level
    // whose first gap may lie within his reach from the start, what it
    // shows there may want the view moved.
    virtual bool restsBeforeSettingOff() const { return false; }

    int getRanOutCount() const { return _ranOutCount; }
    int getBridgesBuilt() const { return _bridgesBuilt; }
    const std::vector<engine::Vec2>& getSwipePoints() const { return _swipePoints; }
    // The last ray, in metres.
    const engine::Vec2& getRayStart() const { return _rayStart; }
    const engine::Vec2& getRayEnd() const { return _rayEnd; }
    // Whether the deferred load has built the level, and whether it refused
    // to: a load that fails (the map or its tips cannot be used) leaves the
    // level unopened. The learner's current level goes back to what it was,
    // the scene is popped (unless it is the last), a notice tells the parent
    // over the scene the child returns to, and no "Level Played" event
    // follows on exit.
    bool isLoaded() const { return _loaded; }
    bool wasRefused() const { return _refused; }

    static constexpr float kWorldStep = 0.02f;
    static constexpr float kLoadDelay = 0.1f;
    static constexpr float kCheckInterval = 2.0f;
    static constexpr int kStreakTag = 90210;
    // The glide to a gap: this share of the way each frame, at least this
    // many points.
    static constexpr float kViewGlideShare = 0.12f;
    static constexpr float kViewGlideLeast = 2.0f;
    // The room shown beyond each post of that gap, in tiles: a number over a
    // part of it stands half a tile or more from the posts.
    static constexpr float kGapViewRoom = 0.5f;
    // How far a standing player may still move (points) before the view's
    // resting place is worked out again.
    static constexpr float kStandingReach = 0.5f;
    static constexpr const char* kRanOutKey = "RanOutOfPower";
    // Kept word for word: other parts of the game post and observe these.
    static constexpr const char* kPlayerReachedExit = "player_reached_exit";
    static constexpr const char* kShowOutroScreen = "show_outrow_screen";
    static constexpr const char* kBridgeBuilt = "bridge_built";
    static constexpr const char* kOnUpdate = LevelObject::kLevelUpdated;
    static constexpr const char* kLevelLoaded = "level_loaded";

    // What the power-up counters show as a level ends lost, and whether the
    // level spends balloons (its throws) rather than scissors and glue.
    struct CountersShown {
        int slices = 0;
        int joins = 0;
        int balloons = 0;
        bool spendsBalloons = false;
    };
    // The voice lines that end a level the child can no longer finish, by
    // the end reason: what ran out, said only while its counters show none
    // left (the fire-and-water editions spend balloons whatever the level);
    // a level lost while a counter it spends still shows some gets the plain
    // loss line.
    static std::vector<std::string> endVoiceKeys(int endReason, const CountersShown& shown);
    // Whether the level spends balloons: the fire levels throw with them.
    virtual bool spendsBalloons() const { return false; }

protected:
    BaseLevel();
    // After a win with the connector kind and the lock screen not hidden, the
    // lock screen joins the level's own scene 0.5 s later (and is dropped if
    // that scene no longer runs by then); otherwise "show_outrow_screen".
    void openLockScreenOrOutro(bool hasConnectorKind, engine::Node* lockScreen);
    // The factories of the scene stop taking touches.
    void stopFactories();

private:
    void deferredLoad();
    void checkRanOutOfPower(float dt);
    // The level's x that puts the point a fifth of the window from the left
    // edge, within the map; the view placed there (background, right wall).
    float viewXFor(const engine::Vec2& point);
    void placeView(float levelX);
    // The level's x that shows the span [left, right] (level points) of a
    // level whose view is at levelX: unmoved when the span is in view, moved
    // just enough when it fits the window, centred on it when wider; always
    // within the map.
    static float shownViewX(float levelX, float left, float right, float windowWidth, float mapWidth);
    void failLoad();

    int _ranOutCount = 0;
    // The level's x the walk left the view at, and where it rests while the
    // player stands (worked out once a stop).
    float _walkViewX = 0.0f;
    float _restingViewX = 0.0f;
    bool _restingViewKnown = false;
    // Where the player stood, and how, when it was worked out.
    engine::Vec2 _restingFor;
    int _restingState = 0;
    int _bridgesBuilt = 0;
    engine::Vec2 _rayStart;
    engine::Vec2 _rayEnd;
    std::vector<engine::Vec2> _swipePoints;
    std::unique_ptr<ContactListener> _contactListener;
    long long _startTimeMs = 0;
    // Expires when the level leaves: queued work of the level then stays unrun.
    std::shared_ptr<int> _queueToken = std::make_shared<int>(0);
    bool _finished = false;
    bool _outroShown = false;
    Retained<GameBoard> _gameBoard;
    engine::EventListenerTouchOneByOne* _swipeListener = nullptr;
    engine::EventListenerCustom* _bridgeListener = nullptr;
    bool _loaded = false;
    bool _refused = false;
    LevelScreens _screens;
};
