#pragma once

// Depends on: the learner's level record (game/data), the level's
// configuration, power-up counts and voice counter.

#include "engine/foundation/Ref.h"
#include "game/data/BaseModel.h"

#include <string>

namespace engine {
class TMXTiledMap;
}

class LevelConfiguration;
class PowerUpManager;
class StudentLevelModel;
class VoiceCounter;

// How a level ended, as the board keeps it.
enum LevelEndReason {
    kLevelEndAborted = 0,
    kLevelEndWin = 1,
    kLevelEndTimeOver = 2,
    kLevelEndWaterExhausted = 3,
    kLevelEndPowerExhausted = 4,
    kLevelEndLockScreenFailed = 5,
};

// The per-level context every level object, builder and screen of a level
// shares: the learner's record of the level, its settings and physics world,
// the power-up counts, the voice counter, the step count and the end reason.
class GameBoard : public engine::Ref {
public:
    // Keeps the record (when not null) and makes a new configuration, power-up
    // manager and voice counter; autoreleased.
    static GameBoard* create(StudentLevelModel* studentLevel = nullptr);
    ~GameBoard() override;

    virtual int getEndReason() { return _endReason; }
    virtual void setEndReason(int reason) { _endReason = reason; }
    virtual int getStepCount() { return _stepCount; }
    virtual StudentLevelModel* getStudentLevel() { return _studentLevel.get(); }
    virtual void setStudentLevel(StudentLevelModel* level);
    virtual PowerUpManager* getPowerUpManager() { return _powerUpManager.get(); }
    virtual void setPowerUpManager(PowerUpManager* manager);
    virtual LevelConfiguration* getLevelConfiguration() { return _levelConfiguration.get(); }
    virtual void setLevelConfiguration(LevelConfiguration* configuration);
    virtual VoiceCounter* getVoiceCounter() { return _voiceCounter.get(); }
    virtual void setVoiceCounter(VoiceCounter* counter);

    void incrementStepCount() { ++_stepCount; }
    // The map file of the level record ("" without one).
    std::string getLevelFileName();
    // The level record's id (0 without one).
    int getLevelId();
    // The level record's name ("" without one).
    std::string getLevelName();
    // The settings and the starting power-up counts (posting nothing). False
    // when the configuration cannot read the map.
    bool loadConfigurationFromMap(engine::TMXTiledMap* map);
    // The learner's current level (its StudentLevels id, 0 for none) before
    // buildLevelScene made this board's level current; -1 when no build did.
    int getFormerCurrentLevel() const { return _formerCurrentLevel; }
    void setFormerCurrentLevel(int studentLevelId) { _formerCurrentLevel = studentLevelId; }

protected:
    GameBoard() = default;

private:
    int _endReason = kLevelEndAborted;
    int _stepCount = 0;
    Retained<StudentLevelModel> _studentLevel;
    Retained<PowerUpManager> _powerUpManager;
    Retained<LevelConfiguration> _levelConfiguration;
    Retained<VoiceCounter> _voiceCounter;
    int _formerCurrentLevel = -1;
};
