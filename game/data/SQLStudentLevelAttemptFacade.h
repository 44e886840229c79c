/*
 * Joins the StudentLevelAttemptFacade interface to SQLBaseFacade, whose findById and store helpers
 * the methods use for lookups and inserts.
 */
#pragma once

#include "game/data/SQLBaseFacade.h"
#include "game/data/StudentLevelAttemptFacade.h"

class SQLStudentLevelAttemptFacade : public SQLBaseFacade, public StudentLevelAttemptFacade {
public:
    static SQLStudentLevelAttemptFacade* getSharedInstance();

    StudentLevelAttemptModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "StudentLevelAttempts"; }
    std::string getFacadeName() const override { return "SQLStudentLevelAttemptFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

    void createAttempt(engine::__Integer* studentLevelId, const std::string& status, int steps, int stars) override;

private:
    /* Private, so other code gets the object from getSharedInstance instead of building its own. */
    SQLStudentLevelAttemptFacade() = default;
};
