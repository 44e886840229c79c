#include "game/data/SQLStudentLevelFacade.h"

#include "game/base/SharedConstants.h"
#include "game/data/StudentLevelAttemptFacade.h"

#include <algorithm>

SQL_FACADE_SHARED_INSTANCE(SQLStudentLevelFacade)

StudentLevelFacade* StudentLevelFacade::getInstance() {
    return SQLStudentLevelFacade::getSharedInstance();
}

void SQLStudentLevelFacade::createTableIfNotExists() {
    const char* sql =
        "create table if not exists StudentLevels (   entityId integer primary key autoincrement not null,   studentId integer,   levelId integer,   status text,   isCurrent integer,   completionDate integer,   minTimeTaken integer,   maxScore integer,   minStepsToSolveLevel integer,   maxNumberOfStars integer,   remoteId text);";
    (getDatabase() << sql).execute();
}

std::vector<std::string> SQLStudentLevelFacade::getUpdatableColumns() const {
    return {"studentId",   "levelId",  "status",   "isCurrent", "completionDate", "minTimeTaken", "maxScore",
            "minStepsToSolveLevel", "maxNumberOfStars", "remoteId"};
}

StudentLevelModel* SQLStudentLevelFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &StudentLevelModel::setFromRow);
}

void SQLStudentLevelFacade::createStudentLevels(engine::__Integer* studentId) {
    store("createStudentLevels", [&](const sqlite::database& db) {
        (db << "insert into StudentLevels (studentId, levelId, status, isCurrent) select ?, entityId, "
               "'NOT_STARTED', 0 from Levels"
            << studentId->getValue())
            .execute();
        (db << "update StudentLevels set status = ? where studentId = ? and levelId in (select entityId from "
               "Levels order by sequence limit 1)"
            << kLevelStateInProgress << studentId->getValue())
            .execute();
    });
}

void SQLStudentLevelFacade::createStudentLevelEntry(engine::__Integer* studentId, engine::__Integer* levelId,
                                                    const std::string& status, int steps, int stars) {
    store("createStudentLevelEntry", [&](const sqlite::database& db) {
        StudentLevelModel* row =
            findOne(db << getFindWhereQuery("levelId = ? and studentId = ? limit 1") << levelId->getValue()
                       << studentId->getValue(),
                    &StudentLevelModel::setFromRow);
        if (!row) return;

        const std::string storedStatus = row->getStatus()->getCString();
        const int storedSteps = row->getMinStepsToSolveLevel()->getValue();
        const int storedStars = row->getMaxNumberOfStars()->getValue();

        // A won level stays won; stars only grow; steps only shrink once recorded.
        const bool statusChanged = storedStatus != kLevelStateCompleted;
        const std::string newStatus = statusChanged ? status : storedStatus;
        const int newStars = std::max(stars, storedStars);
        int newSteps = steps;
        bool update = true;
        if (storedSteps >= 1 && steps >= storedSteps) {
            newSteps = storedSteps;
            update = statusChanged || stars > storedStars;
        }

        if (update) {
            engine::__Array* columns = engine::__Array::create();
            for (const char* column : {"status", "minStepsToSolveLevel", "maxNumberOfStars"}) {
                columns->addObject(engine::__String::create(column));
            }
            (db << getUpdateQuery(columns) << newStatus << newSteps << newStars << row->getEntityId()->getValue())
                .execute();
        }
        StudentLevelAttemptFacade::getInstance()->createAttempt(row->getEntityId(), status, steps, stars);
    });
}

StudentLevelModel* SQLStudentLevelFacade::findNextLevelFor(engine::__Integer* studentId, int highestSequence) {
    StudentLevelModel* next =
        lookUp("findNextLevelFor", static_cast<StudentLevelModel*>(nullptr), [&](const sqlite::database& db) {
            return findOne(db << "select s.* from StudentLevels s join Levels l on s.levelId = l.entityId where "
                                 "s.studentId = ? and l.sequence <= ? and l.sequence > (select "
                                 "ifnull(li.sequence, 0) from StudentLevels si join Levels li on si.levelId = "
                                 "li.entityId where si.studentId = ? and si.isCurrent = 1) order by l.sequence "
                                 "limit 1"
                              << studentId->getValue() << highestSequence << studentId->getValue(),
                           &StudentLevelModel::setFromRow);
        });
    // Unlocking that cannot be saved still lets the child play on to the level.
    if (next) unlockLevel(next);
    return next;
}

void SQLStudentLevelFacade::unlockLevel(StudentLevelModel* model) {
    if (!model->isNotStarted()) return;
    const bool saved = store("unlockLevel", [model](const sqlite::database& db) {
        (db << "update StudentLevels set status = ? where entityId = ? ;" << kLevelStateInProgress
            << model->getEntityId()->getValue())
            .execute();
    });
    // The model says what the table holds.
    if (saved) model->setStatus(engine::__String::create(kLevelStateInProgress));
}

engine::__Array* SQLStudentLevelFacade::fetchAllForStudent(engine::__Integer* studentId) {
    return lookUp("fetchAllForStudent", engine::__Array::create(), [&](const sqlite::database& db) {
        return findMany(db << "select s.* from StudentLevels s join Levels l on s.levelId = l.entityId where "
                              "s.studentId = ? order by l.sequence "
                           << studentId->getValue(),
                        &StudentLevelModel::setFromRow);
    });
}

void SQLStudentLevelFacade::setCurrentLevel(engine::__Integer* studentId, engine::__Integer* studentLevelId) {
    store("setCurrentLevel", [&](const sqlite::database& db) {
        (db << "update StudentLevels set isCurrent = ? where studentId = ? ;" << 0 << studentId->getValue())
            .execute();
        if (studentLevelId) {
            (db << "update StudentLevels set isCurrent = ? where entityId = ? ;" << 1
                << studentLevelId->getValue())
                .execute();
        }
    });
}

StudentLevelModel* SQLStudentLevelFacade::getCurrentLevel(engine::__Integer* studentId) {
    return lookUp("getCurrentLevel", static_cast<StudentLevelModel*>(nullptr), [&](const sqlite::database& db) {
        return findOne(db << "select s.* from StudentLevels s where s.studentId = ? and s.isCurrent = 1 order "
                             "by s.entityId LIMIT 1 "
                          << studentId->getValue(),
                       &StudentLevelModel::setFromRow);
    });
}
