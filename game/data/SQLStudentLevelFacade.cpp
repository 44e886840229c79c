#include "game/data/SQLStudentLevelFacade.h"

#include "game/base/SharedConstants.h"
#include "game/data/StudentLevelAttemptFacade.h"

#include "game/data/StudentModel.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Progress the learner database refused to save (another program's lock, a
// read-only file, a full disk), held for the rest of the run: play moves on
// from it, the level picker shows it, and the next write the database saves
// takes all of it along (writeUnsavedProgress).
struct UnsavedRow {
    std::string status;
    int minSteps = 0;
    int maxStars = 0;
};

// By StudentLevels entity id.
std::map<int, UnsavedRow>& unsavedRows() {
    static std::map<int, UnsavedRow> rows;
    return rows;
}

// By learner id: the row made current (0: none) while the table says otherwise.
std::map<int, int>& unsavedCurrent() {
    static std::map<int, int> current;
    return current;
}

// A finished play whose attempt row was refused with its result.
struct UnsavedAttempt {
    int studentLevelId = 0;
    std::string status;
    int steps = 0;
    int stars = 0;
};

// In the order the plays ended.
std::vector<UnsavedAttempt>& unsavedAttempts() {
    static std::vector<UnsavedAttempt> attempts;
    return attempts;
}

int valueOf(engine::__Integer* id) {
    return id ? id->getValue() : 0;
}

// The row as the game holds it: the stored columns with what was not saved.
// The learner is looked up only when some current level is held.
StudentLevelModel* withUnsaved(StudentLevelModel* row, int studentId) {
    if (!row || !row->getEntityId()) return row;
    const int id = row->getEntityId()->getValue();
    const auto held = unsavedRows().find(id);
    if (held != unsavedRows().end()) {
        row->setStatus(engine::__String::create(held->second.status));
        row->setMinStepsToSolveLevel(engine::__Integer::create(held->second.minSteps));
        row->setMaxNumberOfStars(engine::__Integer::create(held->second.maxStars));
    }
    if (unsavedCurrent().empty()) return row;
    if (studentId == 0) {
        StudentModel* student = row->getStudent();
        studentId = student ? valueOf(student->getEntityId()) : 0;
    }
    const auto current = unsavedCurrent().find(studentId);
    if (current != unsavedCurrent().end()) row->setIsCurrent(engine::__Integer::create(current->second == id ? 1 : 0));
    return row;
}

// A recorded result on the row: a won level stays won; stars only grow; steps
// only shrink once recorded. `update` is false when nothing of the row changes.
struct MergedResult {
    std::string status;
    int steps = 0;
    int stars = 0;
    bool update = true;
};

MergedResult mergeResult(const std::string& storedStatus, int storedSteps, int storedStars, const std::string& status,
                         int steps, int stars) {
    MergedResult merged;
    const bool statusChanged = storedStatus != kLevelStateCompleted;
    merged.status = statusChanged ? status : storedStatus;
    merged.stars = std::max(stars, storedStars);
    merged.steps = steps;
    if (storedSteps >= 1 && steps >= storedSteps) {
        merged.steps = storedSteps;
        merged.update = statusChanged || stars > storedStars;
    }
    return merged;
}

MergedResult mergeResult(StudentLevelModel* row, const std::string& status, int steps, int stars) {
    return mergeResult(row->getStatus() ? row->getStatus()->getCString() : "", valueOf(row->getMinStepsToSolveLevel()),
                       valueOf(row->getMaxNumberOfStars()), status, steps, stars);
}

const char* const kResultColumns[] = {"status", "minStepsToSolveLevel", "maxNumberOfStars"};

// The statement that writes a result's columns of a row, its id last.
std::string resultUpdateQuery() {
    engine::__Array* columns = engine::__Array::create();
    for (const char* column : kResultColumns) columns->addObject(engine::__String::create(column));
    return SQLStudentLevelFacade::getSharedInstance()->getUpdateQuery(columns);
}

// Makes the row the learner's only current one (none for 0).
void writeCurrentLevel(const sqlite::database& db, int studentId, int studentLevelId) {
    (db << "update StudentLevels set isCurrent = ? where studentId = ? ;" << 0 << studentId).execute();
    if (studentLevelId != 0) {
        (db << "update StudentLevels set isCurrent = ? where entityId = ? ;" << 1 << studentLevelId).execute();
    }
}

} // namespace

void forgetUnsavedProgress() {
    unsavedRows().clear();
    unsavedCurrent().clear();
    unsavedAttempts().clear();
}

bool hasUnsavedProgress() {
    return !unsavedRows().empty() || !unsavedCurrent().empty() || !unsavedAttempts().empty();
}

void writeUnsavedProgress(const sqlite::database& db) {
    const std::string update = resultUpdateQuery();
    for (const auto& [rowId, held] : unsavedRows()) {
        // Merged again with what the table holds now, as a result is.
        std::string status;
        int steps = 0;
        int stars = 0;
        bool found = false;
        (db << "select ifnull(status, ''), ifnull(minStepsToSolveLevel, 0), ifnull(maxNumberOfStars, 0) from "
               "StudentLevels where entityId = ?"
            << rowId) >>
            [&](std::string storedStatus, int storedSteps, int storedStars) {
                status = storedStatus;
                steps = storedSteps;
                stars = storedStars;
                found = true;
            };
        // A row gone meanwhile (its learner deleted) takes nothing.
        if (!found) continue;
        const MergedResult merged = mergeResult(status, steps, stars, held.status, held.minSteps, held.maxStars);
        (db << update << merged.status << merged.steps << merged.stars << rowId).execute();
    }
    for (const auto& [studentId, rowId] : unsavedCurrent()) writeCurrentLevel(db, studentId, rowId);
    for (const UnsavedAttempt& attempt : unsavedAttempts()) {
        StudentLevelAttemptFacade::getInstance()->createAttempt(engine::__Integer::create(attempt.studentLevelId),
                                                                attempt.status, attempt.steps, attempt.stars);
    }
}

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
    return withUnsaved(findById(id, &StudentLevelModel::setFromRow), 0);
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
    const std::string findRow = getFindWhereQuery("levelId = ? and studentId = ? limit 1");
    int rowId = 0;
    const bool saved = store("createStudentLevelEntry", [&](const sqlite::database& db) {
        StudentLevelModel* row = withUnsaved(
            findOne(db << findRow << levelId->getValue() << studentId->getValue(), &StudentLevelModel::setFromRow),
            studentId->getValue());
        if (!row) return;
        rowId = row->getEntityId()->getValue();
        const MergedResult merged = mergeResult(row, status, steps, stars);
        // What the run held of the row and the table lacks goes in with it.
        if (merged.update || unsavedRows().count(rowId) > 0) {
            (db << resultUpdateQuery() << merged.status << merged.steps << merged.stars << rowId).execute();
        }
        StudentLevelAttemptFacade::getInstance()->createAttempt(row->getEntityId(), status, steps, stars);
    });
    if (saved) {
        unsavedRows().erase(rowId);
        return;
    }
    // Refused: the result and its play are held for the rest of the run, so
    // that play moves on from it, and go in with the next write saved.
    StudentLevelModel* row = withUnsaved(
        lookUp("createStudentLevelEntry", static_cast<StudentLevelModel*>(nullptr),
               [&](const sqlite::database& db) {
                   return findOne(db << findRow << levelId->getValue() << studentId->getValue(),
                                  &StudentLevelModel::setFromRow);
               }),
        studentId->getValue());
    if (!row) return;
    const MergedResult merged = mergeResult(row, status, steps, stars);
    unsavedRows()[row->getEntityId()->getValue()] = {merged.status, merged.steps, merged.stars};
    unsavedAttempts().push_back({row->getEntityId()->getValue(), status, steps, stars});
}

StudentLevelModel* SQLStudentLevelFacade::findNextLevelFor(engine::__Integer* studentId, int highestSequence) {
    // A current level the table lacks is the one play moves on from.
    const auto held = unsavedCurrent().find(studentId->getValue());
    if (held != unsavedCurrent().end() && held->second == 0) return nullptr;
    StudentLevelModel* next =
        lookUp("findNextLevelFor", static_cast<StudentLevelModel*>(nullptr), [&](const sqlite::database& db) {
            if (held != unsavedCurrent().end()) {
                return findOne(db << "select s.* from StudentLevels s join Levels l on s.levelId = l.entityId "
                                     "where s.studentId = ? and l.sequence <= ? and l.sequence > (select "
                                     "ifnull(li.sequence, 0) from StudentLevels si join Levels li on si.levelId = "
                                     "li.entityId where si.entityId = ?) order by l.sequence limit 1"
                                  << studentId->getValue() << highestSequence << held->second,
                               &StudentLevelModel::setFromRow);
            }
            return findOne(db << "select s.* from StudentLevels s join Levels l on s.levelId = l.entityId where "
                                 "s.studentId = ? and l.sequence <= ? and l.sequence > (select "
                                 "ifnull(li.sequence, 0) from StudentLevels si join Levels li on si.levelId = "
                                 "li.entityId where si.studentId = ? and si.isCurrent = 1) order by l.sequence "
                                 "limit 1"
                              << studentId->getValue() << highestSequence << studentId->getValue(),
                           &StudentLevelModel::setFromRow);
        });
    next = withUnsaved(next, studentId->getValue());
    // Unlocking that cannot be saved is held too: the child plays on to the level.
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
    if (!saved) {
        unsavedRows()[model->getEntityId()->getValue()] = {kLevelStateInProgress,
                                                            valueOf(model->getMinStepsToSolveLevel()),
                                                            valueOf(model->getMaxNumberOfStars())};
    }
    // The model says what the game holds.
    model->setStatus(engine::__String::create(kLevelStateInProgress));
}

engine::__Array* SQLStudentLevelFacade::fetchAllForStudent(engine::__Integer* studentId) {
    engine::__Array* rows = lookUp("fetchAllForStudent", engine::__Array::create(), [&](const sqlite::database& db) {
        return findMany(db << "select s.* from StudentLevels s join Levels l on s.levelId = l.entityId where "
                              "s.studentId = ? order by l.sequence "
                           << studentId->getValue(),
                        &StudentLevelModel::setFromRow);
    });
    for (ssize_t i = 0; i < rows->count(); ++i) {
        withUnsaved(static_cast<StudentLevelModel*>(rows->getObjectAtIndex(i)), studentId->getValue());
    }
    return rows;
}

void SQLStudentLevelFacade::setCurrentLevel(engine::__Integer* studentId, engine::__Integer* studentLevelId) {
    const bool saved = store("setCurrentLevel", [&](const sqlite::database& db) {
        writeCurrentLevel(db, studentId->getValue(), valueOf(studentLevelId));
    });
    if (saved) {
        unsavedCurrent().erase(studentId->getValue());
    } else {
        unsavedCurrent()[studentId->getValue()] = valueOf(studentLevelId);
    }
}

StudentLevelModel* SQLStudentLevelFacade::getCurrentLevel(engine::__Integer* studentId) {
    const auto held = unsavedCurrent().find(studentId->getValue());
    if (held != unsavedCurrent().end()) {
        return held->second == 0 ? nullptr
                                 : withUnsaved(findById(engine::__Integer::create(held->second),
                                                        &StudentLevelModel::setFromRow),
                                               studentId->getValue());
    }
    StudentLevelModel* current =
        lookUp("getCurrentLevel", static_cast<StudentLevelModel*>(nullptr), [&](const sqlite::database& db) {
        return findOne(db << "select s.* from StudentLevels s where s.studentId = ? and s.isCurrent = 1 order "
                             "by s.entityId LIMIT 1 "
                          << studentId->getValue(),
                       &StudentLevelModel::setFromRow);
    });
    return withUnsaved(current, studentId->getValue());
}
