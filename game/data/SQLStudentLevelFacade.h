/*
 * Keeps learners' progress through the levels in the StudentLevels table. Results and
 * current-level changes that the database refuses are held in memory and laid over rows as they
 * are read, so callers see the progress as played.
 */
#pragma once

#include "game/data/SQLBaseFacade.h"
#include "game/data/StudentLevelFacade.h"

class SQLStudentLevelFacade : public SQLBaseFacade, public StudentLevelFacade {
public:
    static SQLStudentLevelFacade* getSharedInstance();

    StudentLevelModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "StudentLevels"; }
    std::string getFacadeName() const override { return "SQLStudentLevelFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

    void createStudentLevels(engine::__Integer* studentId) override;
    void createStudentLevelEntry(engine::__Integer* studentId, engine::__Integer* levelId, const std::string& status,
                                 int steps, int stars) override;
    // Also unlocks the row it returns, so this lookup can write. With the current level at
    // sequence 3 and highestSequence 5, it picks the learner's lowest level among 4 and 5.
    StudentLevelModel* findNextLevelFor(engine::__Integer* studentId, int highestSequence) override;
    engine::__Array* fetchAllForStudent(engine::__Integer* studentId) override;
    void setCurrentLevel(engine::__Integer* studentId, engine::__Integer* studentLevelId) override;
    StudentLevelModel* getCurrentLevel(engine::__Integer* studentId) override;

    // "NOT_STARTED" becomes "IN_PROGRESS", in the table and in the model.
    void unlockLevel(StudentLevelModel* model);

private:
    SQLStudentLevelFacade() = default;
};
