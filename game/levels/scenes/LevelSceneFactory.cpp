/*
 * Turns a learner's level record into a scene. The level model behind the record picks the level
 * class, a new board carries the record, and the record becomes the learner's current level before
 * the level is given its board. The former current level is kept on that board, which is all
 * restoreCurrentLevel needs to undo the change.
 */
#include "game/levels/scenes/LevelSceneFactory.h"

#include "engine/foundation/__Integer.h"
#include "engine/scene/Scene.h"
#include "game/base/GameLog.h"
#include "game/data/LevelModel.h"
#include "game/data/Session.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/data/StudentModel.h"
#include "game/levels/scenes/LevelKinds.h"

#include <climits>

engine::Scene* wrapLevelInScene(BaseLevel* level) {
    engine::Scene* scene = engine::Scene::create();
    if (scene && level) scene->addChild(level);
    return scene;
}

engine::Scene* buildLevelScene(StudentLevelModel* record) {
    LevelModel* level = record ? record->getLevel() : nullptr;
    if (!level) {
        gameLog("No level to build for the level record");
        return nullptr;
    }
    GameBoard* board = GameBoard::create(record);
    BaseLevel* made = nullptr;
    if (level->isBridgeLevel()) {
        made = BridgeLevel::create();
    } else if (level->isBalancingLevel()) {
        made = BalancingLevel::create();
    } else if (level->isFireWaterLevel()) {
        made = FireWaterLevel::create();
    }
    // Tested before the learner's data is touched, so an unknown type leaves the current level as
    // it was.
    if (!made || !board) {
        gameLog("No level of the type \"%s\" can be built", level->getType() ? level->getType()->getCString() : "");
        return nullptr;
    }
    StudentModel* student = record->getStudent();
    StudentLevelFacade* facade = StudentLevelFacade::getInstance();
    if (facade && student && student->getEntityId()) {
        // Read before setCurrentLevel overwrites it; 0 means there was none.
        StudentLevelModel* former = facade->getCurrentLevel(student->getEntityId());
        board->setFormerCurrentLevel(former && former->getEntityId() ? former->getEntityId()->getValue() : 0);
        facade->setCurrentLevel(student->getEntityId(), record->getEntityId());
    }
    // The level gets its parent first, since the loading steps hang factories on getParent().
    engine::Scene* scene = wrapLevelInScene(made);
    made->initWithGameBoard(board);
    return scene;
}

void restoreCurrentLevel(GameBoard* board) {
    StudentLevelModel* record = board ? board->getStudentLevel() : nullptr;
    StudentModel* student = record ? record->getStudent() : nullptr;
    StudentLevelFacade* facade = StudentLevelFacade::getInstance();
    // A null board leaves the student null, so the test returns before the board is read.
    if (!facade || !student || !student->getEntityId() || board->getFormerCurrentLevel() < 0) return;
    const int former = board->getFormerCurrentLevel();
    // A former level of 0 is written back as null, not as an id of 0.
    facade->setCurrentLevel(student->getEntityId(), former > 0 ? engine::__Integer::create(former) : nullptr);
}

engine::Scene* buildCurrentLevelScene() {
    StudentLevelFacade* facade = StudentLevelFacade::getInstance();
    if (!facade) return nullptr;
    StudentLevelModel* next = facade->findNextLevelFor(Session::getInstance()->getActiveStudentId(), INT_MAX);
    return next ? buildLevelScene(next) : nullptr;
}
