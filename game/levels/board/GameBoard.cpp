/*
 * Assembles a level's shared context and copies the map's settings into it. create gives a board
 * its own configuration, power-up manager and voice counter; loadConfigurationFromMap later fills
 * the configuration and passes its counts to the manager. The level getters read through the
 * learner's record to its level on each call, so a record replaced by setStudentLevel shows at
 * once.
 */
#include "game/levels/board/GameBoard.h"

#include "engine/foundation/__Integer.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentLevelModel.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/board/VoiceOver.h"

#include <new>

GameBoard* GameBoard::create(StudentLevelModel* studentLevel) {
    GameBoard* board = new (std::nothrow) GameBoard();
    if (!board) return nullptr;
    board->_studentLevel.set(studentLevel);
    board->setLevelConfiguration(LevelConfiguration::create());
    board->setPowerUpManager(PowerUpManager::create());
    board->setVoiceCounter(VoiceCounter::create());
    board->autorelease();
    return board;
}

// Defined here because the header only forward-declares the held types, and releasing them needs
// their full definitions.
GameBoard::~GameBoard() = default;

void GameBoard::setStudentLevel(StudentLevelModel* level) { _studentLevel.set(level); }
void GameBoard::setPowerUpManager(PowerUpManager* manager) { _powerUpManager.set(manager); }
void GameBoard::setLevelConfiguration(LevelConfiguration* configuration) { _levelConfiguration.set(configuration); }
void GameBoard::setVoiceCounter(VoiceCounter* counter) { _voiceCounter.set(counter); }

namespace {
// Null for no record as well as for a record without a level, so the getters below need one check.
LevelModel* levelOf(StudentLevelModel* record) { return record ? record->getLevel() : nullptr; }
} // namespace

std::string GameBoard::getLevelFileName() {
    LevelModel* level = levelOf(_studentLevel.get());
    return level && level->getJsonFile() ? level->getJsonFile()->getCString() : std::string();
}

int GameBoard::getLevelId() {
    LevelModel* level = levelOf(_studentLevel.get());
    return level && level->getEntityId() ? level->getEntityId()->getValue() : 0;
}

std::string GameBoard::getLevelName() {
    LevelModel* level = levelOf(_studentLevel.get());
    return level && level->getName() ? level->getName()->getCString() : std::string();
}

bool GameBoard::loadConfigurationFromMap(engine::TMXTiledMap* map) {
    LevelConfiguration* configuration = getLevelConfiguration();
    // A failed read stops here, before the manager's counts are touched.
    if (!configuration || !configuration->readMapProperties(map)) return false;
    PowerUpManager* manager = getPowerUpManager();
    manager->setJoinCount(configuration->getJoinPowerCount());
    manager->setSliceCount(configuration->getSlicePowerCount());
    manager->setBalloonCount(configuration->getBalloonPowerCount());
    return true;
}
