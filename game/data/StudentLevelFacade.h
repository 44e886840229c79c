#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/StudentLevelModel.h"

#include <string>

// A learner's progress per level: made with the learner, listed for the level
// picker, marked current, unlocked in order, and updated with each result.
class StudentLevelFacade : public virtual BaseFacade {
public:
    static StudentLevelFacade* getInstance();

    StudentLevelModel* findByEntityId(engine::__Integer* id) override = 0;

    // One row per level, all locked but the level of the lowest sequence;
    // inside the caller's transaction when there is one.
    virtual void createStudentLevels(engine::__Integer* studentId) = 0;
    // Records a finished play: keeps the best steps and stars on the learner's
    // row and adds an attempt, both in one transaction. Nothing when the
    // learner has no row for the level.
    virtual void createStudentLevelEntry(engine::__Integer* studentId, engine::__Integer* levelId,
                                         const std::string& status, int steps, int stars) = 0;
    // The learner's row of the level after the current one (by sequence, up to
    // highestSequence), unlocked; null without a current level or after the
    // last. An unlocking that cannot be saved leaves the row's status as it
    // was and still gives the row, so the child plays on.
    virtual StudentLevelModel* findNextLevelFor(engine::__Integer* studentId, int highestSequence) = 0;
    // The learner's rows in level sequence order.
    virtual engine::__Array* fetchAllForStudent(engine::__Integer* studentId) = 0;
    // Makes that row the learner's only current one; with no row (null),
    // leaves the learner without a current level.
    virtual void setCurrentLevel(engine::__Integer* studentId, engine::__Integer* studentLevelId) = 0;
    virtual StudentLevelModel* getCurrentLevel(engine::__Integer* studentId) = 0;
};
