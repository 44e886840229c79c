/*
 * Fills an attempt from plain column values, boxing each one, and finds the learner level it
 * belongs to through the level facade on demand. A list of attempts can thus be built without
 * loading any levels.
 */
#include "game/data/StudentLevelAttemptModel.h"

#include "game/data/StudentLevelFacade.h"

StudentLevelAttemptModel::StudentLevelAttemptModel() = default;
StudentLevelAttemptModel::~StudentLevelAttemptModel() = default;

StudentLevelModel* StudentLevelAttemptModel::getStudentLevel() {
    return loadLink(_studentLevel, _studentLevelId.get(), StudentLevelFacade::getInstance());
}

void StudentLevelAttemptModel::setFromRow(int entityId, int studentLevelId, const std::string& status,
                                          int completionDate, int timeTaken, int score, int stepsToSolveLevel,
                                          int numberOfStars, const std::string& remoteId) {
    setEntityId(engine::__Integer::create(entityId));
    // Set directly on the field, unlike the columns around it, which go through setters;
    // getStudentLevel() uses this id for its lookup.
    _studentLevelId.set(engine::__Integer::create(studentLevelId));
    setStatus(engine::__String::create(status));
    setCompletionDate(engine::__Integer::create(completionDate));
    setTimeTaken(engine::__Integer::create(timeTaken));
    setScore(engine::__Integer::create(score));
    setStepsToSolveLevel(engine::__Integer::create(stepsToSolveLevel));
    setNumberOfStars(engine::__Integer::create(numberOfStars));
    setRemoteId(engine::__String::create(remoteId));
}
