#pragma once

// Depends on: the screen base (game/shell), the learner's records (game/data),
// the level's board, the main character, voice-over and the rating
// controller (game/analytics).

#include "game/shell/ZorvantaLayerBase.h"
#include "game/data/BaseModel.h"

#include <string>

namespace engine {
class Label;
class Node;
class ParticleSystemQuad;
} // namespace engine

class GameBoard;
class LevelModel;

// The screen over a finished level: stars from the steps against the level's
// par, points counted up at 20 a second, a praise or encouragement line with
// its voice, Quill dancing on a win; it stores the attempt, asks whether to
// prompt for a rating and moves on by itself (the learner's current level
// after a win, the same level after a loss).
//
// Timeline from show: points from 0.1 s; stars 0.5 s + 0.05 s a point after
// the first tick, one every 0.5 s; the rating question 1 s + 0.4 s a star
// later; the next screen 3 s after that (7 s when a prompt was shown).
class DefaultResultLayer : public ZorvantaLayerBase {
public:
    // Makes the layer, adds it to parent at z 1000, initialises it with the
    // board's level and stores the attempt ("COMPLETED" on a win, else
    // "FAILED"). Returns the layer (null when it could not be made).
    static DefaultResultLayer* show(engine::Node* parent, GameBoard* board);
    static DefaultResultLayer* create();
    ~DefaultResultLayer() override;

    virtual int initWithLevel(int levelId, GameBoard* board);
    virtual void addOutroBackground();
    virtual void addLevelTitle();
    virtual void addResultTexts();
    virtual void tickPoints(engine::Ref* label);
    virtual void computeStars();
    virtual void showNextStar(float dt);
    virtual void showStar(int tag, bool withBurst);
    virtual void addStarRow(const std::string& suffix, int middleTag, float scale, float spacing);
    virtual void showStars();
    virtual void askForRating();
    virtual void moveToNextScreen();
    virtual void addCharacter();
    virtual void addTrophy();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool onBackButtonClicked(engine::Ref* sender) override;
    std::string getClassName() override { return "DefaultResultLayer"; }

    // The analytics code of an end reason ("WIN", "POWER_EXHAUSTED", ...).
    static std::string getEndReasonCode(int endReason);
    // One gold burst of 50 stars at the point, on the parent at z 11.
    static engine::ParticleSystemQuad* addStarBurst(engine::Node* parent, const engine::Vec2& position,
                                                    int totalParticles, int tag, float angle, float angleVariance,
                                                    float gravityX, float gravityY);

    int getStars() const { return _stars; }
    int getPointsTarget() const { return _pointsTarget; }
    int getPointsShown() const { return _pointsShown; }
    const std::string& getMessage() const { return _message; }
    const std::string& getVoiceClipKey() const { return _voiceClipKey; }
    GameBoard* getGameBoard() const { return _board.get(); }

    static constexpr int kPanelTag = 230202;
    static constexpr int kPointsTag = 20;
    static constexpr int kMessageTag = 21;
    static constexpr int kCharacterTag = 7;
    static constexpr int kBurstTagBase = 391121;
    static constexpr int kResultZ = 1000;

protected:
    DefaultResultLayer() = default;
    template <class T> friend T* createAutoreleased();

private:
    bool isWin() const;
    engine::Node* panel() const;

    LevelModel* _level = nullptr;
    int _pointsTarget = 0;
    int _pointsShown = 0;
    int _nextStarTag = 899;
    int _stars = 0;
    int _starsShownCounter = 0;
    std::string _message;
    std::string _voiceClipKey;
    Retained<GameBoard> _board;
};
