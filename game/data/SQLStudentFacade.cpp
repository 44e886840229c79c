/*
 * Stores learners and announces changes to them. fetchOrCreateStudent looks a login up first and
 * goes on to createStudent when there is none; that method needs a parent user, inserts the row
 * and its levels in one store call, posts a notification and reads the learner back. Notifications
 * are posted after store has returned, so observers can read the saved row. Deletion removes the
 * dependent rows before the learner.
 */
#include "game/data/SQLStudentFacade.h"

#include "engine/foundation/NotificationCenter.h"
#include "game/analytics/Listener.h"
#include "game/base/AnalyticsConstants.h"
#include "game/base/SharedConstants.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/UserFacade.h"

SQL_FACADE_SHARED_INSTANCE(SQLStudentFacade)

StudentFacade* StudentFacade::getInstance() {
    return SQLStudentFacade::getSharedInstance();
}

// The nocase collation on login makes comparisons ignore ASCII case, so fetchStudentByLogin with
// "ABC1" also finds "abc1".
void SQLStudentFacade::createTableIfNotExists() {
    const char* sql =
        "create table if not exists Students (   entityId integer primary key autoincrement not null,   firstname text,   lastname text,   login text collate nocase,   gender text,   primaryCoachId integer,   gradeId integer,   remoteId text);";
    (getDatabase() << sql).execute();
}

std::vector<std::string> SQLStudentFacade::getUpdatableColumns() const {
    return {"firstname", "lastname", "login", "gender", "primaryCoachId", "gradeId", "remoteId"};
}

StudentModel* SQLStudentFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &StudentModel::setFromRow);
}

// Nothing in the table makes logins unique. With several matches this takes the first row, where
// findOne would keep the last one's values.
StudentModel* SQLStudentFacade::fetchStudentByLogin(engine::__String* login) {
    return lookUp("fetchStudentByLogin", static_cast<StudentModel*>(nullptr), [&](const sqlite::database& db) {
        engine::__Array* found =
            findMany(db << getFindWhereQuery("login = ?") << login->getCString(), &StudentModel::setFromRow);
        return static_cast<StudentModel*>(found->getObjectAtIndex(0));
    });
}

engine::__Array* SQLStudentFacade::fetchAllStudents() {
    return lookUp("fetchAllStudents", engine::__Array::create(), [&](const sqlite::database& db) {
        return findMany(db << getFindAllQuery(), &StudentModel::setFromRow);
    });
}

// A count of 0 can mean an empty table or a failed look-up.
int SQLStudentFacade::countAllStudents() {
    return lookUp("countAllStudents", 0, [](const sqlite::database& db) {
        int count = 0;
        (db << "select count(*) from Students") >> [&count](int value) { count = value; };
        return count;
    });
}

StudentModel* SQLStudentFacade::createStudent(engine::__String* login, int gradeId) {
    UserModel* parent = UserFacade::getInstance()->getOrCreateParentUser();
    // Without a parent row (its creation refused) no learner can be saved.
    if (!parent || !parent->getEntityId()) return nullptr;
    // The login also serves as first and last name. The insert names neither gender nor remoteId,
    // so these stay null.
    const std::string name = login->getCString();

    engine::__Integer* studentId = nullptr;
    const bool saved = store("createStudent", [&](const sqlite::database& db) {
        (db << "insert into Students (firstname, lastname, login, primaryCoachId, gradeId) values (?,?,?,?,?);"
            << name << name << name << parent->getEntityId()->getValue() << gradeId)
            .execute();
        // Must be read before the levels are created: a further insert on this connection would
        // replace the last row id.
        studentId = engine::__Integer::create(static_cast<int>(db.last_insert_rowid()));
        StudentLevelFacade::getInstance()->createStudentLevels(studentId);
    });
    if (!saved) return nullptr;

    engine::__NotificationCenter::getInstance()->postNotification(kNotificationStudentCreated->getCString(),
                                                                   studentId);
    return fetchStudentByLogin(login);
}

// gradeId counts only for a new learner: a login stored with grade 2 and passed with 5 comes back
// still in grade 2. The isNew flag tells the caller which case it was, and the analytics event is
// raised only for a creation.
StudentModel* SQLStudentFacade::fetchOrCreateStudent(engine::__String* login, int gradeId) {
    StudentModel* student = fetchStudentByLogin(login);
    if (student && student->getEntityId()) {
        student->setIsNew(false);
        return student;
    }
    student = createStudent(login, gradeId);
    // Not saved: no learner, and nothing to tell analytics.
    if (!student) return nullptr;
    student->setIsNew(true);

    engine::__Dictionary* event =
        zorvanta::analytics::Listener::getInstance()->createEvent(kAnalyticsEventStudentCreated);
    // The properties must be added before the event is posted, as observers get this same
    // dictionary.
    student->addAnalyticsProperties(event);
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationRaiseEvent, event);
    return student;
}

// An unknown login changes nothing.
void SQLStudentFacade::deleteStudent(engine::__String* login) {
    StudentModel* student = fetchStudentByLogin(login);
    if (!student) return;
    const int id = student->getEntityId()->getValue();

    // Attempts go first because they are found through the learner's StudentLevels rows; once
    // those were deleted, the subquery would match nothing and the attempts would stay behind.
    store("deleteStudent", [id](const sqlite::database& db) {
        (db << "delete from StudentLevelAttempts where studentLevelId in (select sl.entityId from StudentLevels sl "
               "where sl.studentId = ?)"
            << id)
            .execute();
        (db << "delete from StudentLevels where studentId = ?" << id).execute();
        (db << "delete from Students where entityId = ?" << id).execute();
    });
}

// The grade travels as a field value, so updateFields takes it as text or as an integer: "3" and 3
// are bound alike.
StudentModel* SQLStudentFacade::updateStudentGrade(engine::__Integer* studentId, engine::Ref* gradeId) {
    engine::__Dictionary* fields = engine::__Dictionary::create();
    fields->setObject(gradeId, "gradeId");

    const bool saved =
        store("updateStudentGrade", [&](const sqlite::database&) { updateFields(studentId, fields); });
    if (!saved) return nullptr;

    engine::__NotificationCenter::getInstance()->postNotification(kNotificationStudentUpdated->getCString(),
                                                                   studentId);
    // This reads a new model; a StudentModel fetched earlier keeps its old grade.
    return findByEntityId(studentId);
}
