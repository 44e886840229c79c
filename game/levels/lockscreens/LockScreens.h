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

    // Layout. What the child reads and touches is laid out so that it lies
    // whole in the window and clear of everything else, keeping the places
    // and sizes the screen is designed with wherever they allow that: the
    // title's band at the top stays the title's, and the answer stage's
    // texts and field stand in a column left of the pad.
    //
    // Room left between parts and at the window's edges.
    float gap();
    // The lowest point of the title's line; the window's top without a title.
    float titleBottom();
    // What the node and its shown descendants draw, in this screen's space
    // (`skip` and its subtree left out).
    engine::Rect drawnBox(engine::Node* node, engine::Node* skip = nullptr);
    // The answer stage, below `top`: the sum line (when there is one), the
    // question, the answer field and the count-down stacked in that order
    // in the column left of the pad, at their designed sizes where the
    // column holds them, else all made smaller alike; the gaps between them
    // share what room is left. Done again whenever one of them is written
    // anew.
    void layoutAnswerStage(float top);
    bool isAnswerStageLaidOut() const { return _answerTop >= 0.0f; }
    void layoutAnswerStageAgain() {
        if (isAnswerStageLaidOut()) layoutAnswerStage(_answerTop);
    }

private:
    void onTimerTick(float dt);
    void onNumberEntered(int number);

    // Where the answer stage was laid out from (below the puzzle); negative
    // before; and the width of its column.
    float _answerTop = -1.0f;
    float _columnWidth = 0.0f;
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
    // The base's label, then laid out: above the puzzle's bats while the
    // child moves the triangle, in the answer stage's column after.
    void addEquationLabel(int a, int b, int c, int d) override;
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
    // The puzzle in the middle of the window, as designed, and its sum line
    // between its bats and the title; the puzzle lowered as far as the sum
    // line needs (to a quarter of the height at most).
    void layoutPuzzle();
    // Where the solved puzzle rises to: three quarters of the height, or
    // as high as its bats stay clear of the title (never down).
    float answerStageY();

    int _initialRight = 0;
    int _initialLeft = 0;
    MovingTriangleConnector* _connector = nullptr;
    // How far the puzzle's bats reach above it; the size and height of
    // its sum line while the child moves the triangle.
    float _batsReach = 0.0f;
    float _equationFont = 0.0f;
    float _equationY = 0.0f;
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
    // Each frame until the beam's sides weigh the same; then the loose
    // weights fade out and take no touch.
    void fadeLooseOnceBalanced();

    static constexpr float kCheckInterval = 1.5f;
    // Seconds the loose weights take to fade once the beam is balanced.
    static constexpr float kLooseFade = 0.2f;

protected:
    explicit BeamBalanceLockScreen(GameBoard* board) : BaseLockScreen(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

private:
    void startAnswerStage();
    // Where the beam hangs while the child balances it: in the middle, two
    // thirds of the height up, as designed, or higher where what hangs from
    // its lower end, the beam at its full tilt, would reach below the
    // window, but never so high that the raised end's sum meets the title;
    // lower, or aside, where a balloon hanging from an end would float
    // over the title.
    engine::Vec2 puzzlePosition();
    // The loose weights beside the beam, outside the reach of its chains,
    // nearest first, the right side before the left: boxes on the floor,
    // balloons under the title, a second row when the columns run out.
    void placeTestWeights();
    // The ceiling loose balloons rise to, lowered to the title's lowest point.
    void lowerCeilingToTitle();
    // Where the balanced beam glides to: (W / 3, 3H / 4), or lower where
    // its sums would meet the title.
    engine::Vec2 answerStagePosition();

    BeamBalanceConnector* _connector = nullptr;
};
