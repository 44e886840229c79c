#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/SQLite.h"
#include "game/data/StudentLevelModel.h"

#include <string>

// A learner's progress per level: made with the learner, listed for the level
// picker, marked current, unlocked in order, and updated with each result.
//
// A result, an unlocking or a current level that the learner database refuses
// to save (another program's lock, a read-only file, a full disk) is held in
// memory for the rest of the run: every look-up below gives the rows as the
// game holds them, so play moves on level by level and the picker shows the
// stars won. The next write the database saves takes all that is held along,
// in the same transaction and ahead of it (writeUnsavedProgress), so no later
// result is ever stored without an earlier one; what is still held when the
// game ends is written then (saveHeldProgress), and lost only when the other
// program still holds the file past the busy time-out, as the parent was told.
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
    // last. An unlocking that cannot be saved is held for the run (below) and
    // still gives the row unlocked, so the child plays on.
    virtual StudentLevelModel* findNextLevelFor(engine::__Integer* studentId, int highestSequence) = 0;
    // The learner's rows in level sequence order.
    virtual engine::__Array* fetchAllForStudent(engine::__Integer* studentId) = 0;
    // Makes that row the learner's only current one; with no row (null),
    // leaves the learner without a current level.
    virtual void setCurrentLevel(engine::__Integer* studentId, engine::__Integer* studentLevelId) = 0;
    virtual StudentLevelModel* getCurrentLevel(engine::__Integer* studentId) = 0;
};

// Drops the progress held for refused saves: it has been saved, or a new
// working copy is being prepared, whose rows those were not.
void forgetUnsavedProgress();

// True while progress held for refused saves waits to be written.
bool hasUnsavedProgress();
// Writes it inside the caller's transaction: each row's result merged with
// what the table holds now (a won level stays won, stars only grow), the
// current levels, then the plays in the order they ended. The learner
// database runs it first in every write it saves, and forgets what is held
// once that write is committed.
void writeUnsavedProgress(const sqlite::database& db);
