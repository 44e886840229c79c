/*
 * Turns the plain column values of a level row into boxed engine objects and answers simple
 * questions about them. setFromRow keeps the learner and the level as ids only; getStudent and
 * getLevel pass those ids to loadLink, with the facade that can find the row. The state tests read
 * the boxed values back, and each gives false while its value is unset.
 */
#include "game/data/StudentLevelModel.h"

#include "game/base/SharedConstants.h"
#include "game/data/LevelFacade.h"
#include "game/data/StudentFacade.h"

StudentLevelModel::StudentLevelModel() = default;
StudentLevelModel::~StudentLevelModel() = default;

StudentModel* StudentLevelModel::getStudent() {
    return loadLink(_student, _studentId.get(), StudentFacade::getInstance());
}

LevelModel* StudentLevelModel::getLevel() {
    return loadLink(_level, _levelId.get(), LevelFacade::getInstance());
}

// The completion date and the least time arrive as whole numbers but are held as doubles, the type
// their properties declare.
void StudentLevelModel::setFromRow(int entityId, int studentId, int levelId, const std::string& status,
                                   int isCurrent, int completionDate, int minTimeTaken, int maxScore,
                                   int minStepsToSolveLevel, int maxNumberOfStars, const std::string& remoteId) {
    setEntityId(engine::__Integer::create(entityId));
    _studentId.set(engine::__Integer::create(studentId));
    _levelId.set(engine::__Integer::create(levelId));
    setStatus(engine::__String::create(status));
    setIsCurrent(engine::__Integer::create(isCurrent));
    setCompletionDate(engine::__Double::create(completionDate));
    setMinTimeTaken(engine::__Double::create(minTimeTaken));
    setMaxScore(engine::__Integer::create(maxScore));
    setMinStepsToSolveLevel(engine::__Integer::create(minStepsToSolveLevel));
    setMaxNumberOfStars(engine::__Integer::create(maxNumberOfStars));
    setRemoteId(engine::__String::create(remoteId));
}

bool StudentLevelModel::isNotStarted() const {
    return getStatus() && kLevelStateNotStarted == getStatus()->getCString();
}

bool StudentLevelModel::isCompleted() const {
    return getStatus() && kLevelStateCompleted == getStatus()->getCString();
}

// Only the value 1 counts as current: 0 or another number gives false.
bool StudentLevelModel::isCurrentLevel() const {
    return getIsCurrent() && getIsCurrent()->getValue() == 1;
}
