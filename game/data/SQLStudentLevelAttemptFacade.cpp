/*
 * Stores plays of a level as rows of the StudentLevelAttempts table and reads them back by id. The
 * interface's getInstance hands out the shared SQL object, so callers can work through the
 * interface alone. Attempts are added by plain insert, so replaying a level adds another row
 * instead of changing an earlier one.
 */
#include "game/data/SQLStudentLevelAttemptFacade.h"

SQL_FACADE_SHARED_INSTANCE(SQLStudentLevelAttemptFacade)

StudentLevelAttemptFacade* StudentLevelAttemptFacade::getInstance() {
    return SQLStudentLevelAttemptFacade::getSharedInstance();
}

void SQLStudentLevelAttemptFacade::createTableIfNotExists() {
    const char* sql =
        "create table if not exists StudentLevelAttempts (   entityId integer primary key autoincrement not null,   studentLevelId integer,   status text,   completionDate integer,   timeTaken integer,   score integer,   stepsToSolveLevel integer,   numberOfStars integer,   remoteId text);";
    (getDatabase() << sql).execute();
}

std::vector<std::string> SQLStudentLevelAttemptFacade::getUpdatableColumns() const {
    return {"studentLevelId", "status", "completionDate", "timeTaken", "score", "stepsToSolveLevel", "numberOfStars",
            "remoteId"};
}

StudentLevelAttemptModel* SQLStudentLevelAttemptFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &StudentLevelAttemptModel::setFromRow);
}

// The values bind to the question marks in order, so the column list and the chain must change
// together. studentLevelId must not be null.
void SQLStudentLevelAttemptFacade::createAttempt(engine::__Integer* studentLevelId, const std::string& status,
                                                 int steps, int stars) {
    store("createAttempt", [&](const sqlite::database& db) {
        (db << "insert into StudentLevelAttempts (studentLevelId, status, stepsToSolveLevel, numberOfStars) "
               "values (?, ?, ?, ?)"
            << studentLevelId->getValue() << status << steps << stars)
            .execute();
    });
}
