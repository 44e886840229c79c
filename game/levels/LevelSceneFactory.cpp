/*
 * Logs the record's address and returns null for each level record.
 */
#include "game/levels/LevelSceneFactory.h"

#include "game/app/base/GameLog.h"

engine::Scene* buildLevelScene(StudentLevelModel* level) {
    gameLog("No level kind can be built yet (level record %p)", static_cast<void*>(level));
    return nullptr;
}
