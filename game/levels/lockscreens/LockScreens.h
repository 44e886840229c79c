#pragma once

// Depends on: the level object base (a lock screen is one, on the level's
// board), the connectors it takes its puzzle from and the number pad; the
// physics world is only named here and used in the .cpp.
//
// The number-puzzle screens opened after a won stage: a puzzle from the
// level's map, then a question answered on the number pad against a
// 60-second count-down. A right answer ends the level as won, running out of
// time as a failed lock screen; either way "show_outrow_screen" follows two
// seconds later.

#include "game/levels/objects/LevelObject.h"

#include <memory>
#include <string>

class BeamBalanceConnector;
class MovingTriangleConnector;
class NumPad;

class BaseLockScreen : public LevelObject {
public:
    ~BaseLockScreen() override;

    virtual void addPopupBackground();
    virtual void addControlsLayer();
    // The puzzle; none in the base.
    virtual void addPlayableLayer() {}
    virtual void addNumPad();
    virtual void addEquationLabel(int a, int b, int c, int d);
    // 0 right, 2 still typing (fewer digits than the answer), 1 wrong.
    virtual int checkAnswer(int expected, int entered);
    virtual void addTextField();
    virtual void addTimer();
    virtual void showOutro();
    virtual std::string getTitle() { return ""; }
    virtual int getExpectedAnswer() { return 0; }

    // One of three praises, unless a voice-over is playing.
    void playPraiseVoiceOver();
    // For a screen with no puzzle to offer: the board's end reason is posted
    // at once, as a level without a lock screen would.
    void handOver();
    bool hasHandedOver() const { return _handedOver; }
    int getSecondsLeft() const { return _secondsLeft; }

    void onEnter() override;
    void onExit() override;
    // Steps the level's world: the level's own update is stopped meanwhile,
    // and no "after_physics_update" is posted.
    void update(float dt) override;
    std::string getClassName() override { return "BaseLockScreen"; }
    std::string getDescription() const override { return "BaseLockScreen"; }

    static constexpr int kEquationTag = 351;
    static constexpr int kQuestionTag = 352;
    static constexpr int kAnswerFieldTag = 353;
    static constexpr int kCountDownTag = 357;
    static constexpr int kControlsTag = 9999;
    static constexpr int kCountDownStart = 60;
    // Kept word for word: the sounds and voice clips of the count-down.
    static constexpr const char* kTimerEndSound = "Assets/audio/sounds/timer-end.mp3";

protected:
    explicit BaseLockScreen(GameBoard* board) : LevelObject(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

    // The window size and the tile size in points.
    engine::Size windowSize() const { return _windowSize; }
    engine::Size tile();
    // A label in the lock screens' font, white unless given.
    engine::Node* addLabel(const std::string& text, int tag, const engine::Vec2& position, int z,
                           const engine::Color4B& colour, bool outline);

private:
    // Moves the count-down where it can be seen when its place below the
    // answer field lies outside the visible area.
    void keepCountDownInSight(engine::Node* label);
    void onTimerTick(float dt);
    void onNumberEntered(int number);

    bool _handedOver = false;
    // The level's rules of contact, in a world of the screen's own (a
    // balance's lock screen gets a board, and a world, apart from the
    // level's): its held balloons must pass the ceiling there as well.
    std::unique_ptr<ContactListener> _contactListener;
    // The count-down's own count: it runs on even when its label could not
    // be made.
    int _secondsLeft = kCountDownStart;
};

// The friendly-number puzzle of a bridge level: the map's horizontal moving
// triangle; once a side is a multiple of ten the child gives the sum.
class BridgingLockScene : public BaseLockScreen {
public:
    static BridgingLockScene* create(GameBoard* board);
    ~BridgingLockScene() override;

    virtual int getInitialRightValue() { return _initialRight; }
    virtual void setInitialRightValue(int value) { _initialRight = value; }
    virtual int getInitialLeftValue() { return _initialLeft; }
    virtual void setInitialLeftValue(int value) { _initialLeft = value; }
    virtual MovingTriangleConnector* getConnector() { return _connector; }
    virtual void setConnector(MovingTriangleConnector* connector);
    virtual void checkForFriendlyNumber(float dt);
    virtual void addQuestionLabel(int a, int b);

    void addPlayableLayer() override;
    std::string getTitle() override { return "Make numbers friendly!"; }
    int getExpectedAnswer() override;
    void onEnter() override;
    void onExit() override;
    std::string getClassName() override { return "BridgingLockScene"; }
    std::string getDescription() const override { return "BridgingLockScene"; }

    static constexpr float kCheckDelay = 1.5f;

protected:
    explicit BridgingLockScene(GameBoard* board) : BaseLockScreen(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

private:
    void startAnswerStage();

    int _initialRight = 0;
    int _initialLeft = 0;
    MovingTriangleConnector* _connector = nullptr;
};

// The balance puzzle of a balancing level: the map's beam balance with loose
// test weights; once it balances the child answers the map's question.
class BeamBalanceLockScreen : public BaseLockScreen {
public:
    static BeamBalanceLockScreen* create(GameBoard* board);
    ~BeamBalanceLockScreen() override;

    virtual BeamBalanceConnector* getConnector() { return _connector; }
    virtual void setConnector(BeamBalanceConnector* connector);
    virtual void checkForBeamBalanced(float dt);
    virtual void addQuestionLabel();

    void addPlayableLayer() override;
    std::string getTitle() override { return "Balance the bridge!"; }
    int getExpectedAnswer() override;
    void onEnter() override;
    void onExit() override;
    std::string getClassName() override { return "BeamBalanceLockScreen"; }
    std::string getDescription() const override { return "BeamBalanceLockScreen"; }

    // Free objects leave, hung ones turn pale behind the question.
    void fadeSnappedObjects();

    static constexpr float kCheckInterval = 1.5f;

protected:
    explicit BeamBalanceLockScreen(GameBoard* board) : BaseLockScreen(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

private:
    void startAnswerStage();

    BeamBalanceConnector* _connector = nullptr;
};
