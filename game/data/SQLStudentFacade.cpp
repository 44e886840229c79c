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

StudentModel* SQLStudentFacade::fetchStudentByLogin(engine::__String* login) {
    engine::__Array* found =
        findMany(getDatabase() << getFindWhereQuery("login = ?") << login->getCString(), &StudentModel::setFromRow);
    return static_cast<StudentModel*>(found->getObjectAtIndex(0));
}

engine::__Array* SQLStudentFacade::fetchAllStudents() {
    return findMany(getDatabase() << getFindAllQuery(), &StudentModel::setFromRow);
}

int SQLStudentFacade::countAllStudents() {
    int count = 0;
    (getDatabase() << "select count(*) from Students") >> [&count](int value) { count = value; };
    return count;
}

StudentModel* SQLStudentFacade::createStudent(engine::__String* login, int gradeId) {
    UserModel* parent = UserFacade::getInstance()->getOrCreateParentUser();
    const std::string name = login->getCString();

    sqlite::database db = getDatabase();
    sqlite::transaction transaction(db);
    (db << "insert into Students (firstname, lastname, login, primaryCoachId, gradeId) values (?,?,?,?,?);" << name
        << name << name << parent->getEntityId()->getValue() << gradeId)
        .execute();
    engine::__Integer* studentId = engine::__Integer::create(static_cast<int>(db.last_insert_rowid()));
    StudentLevelFacade::getInstance()->createStudentLevels(studentId);
    transaction.commit();

    engine::__NotificationCenter::getInstance()->postNotification(kNotificationStudentCreated->getCString(),
                                                                   studentId);
    return fetchStudentByLogin(login);
}

StudentModel* SQLStudentFacade::fetchOrCreateStudent(engine::__String* login, int gradeId) {
    StudentModel* student = fetchStudentByLogin(login);
    if (student && student->getEntityId()) {
        student->setIsNew(false);
        return student;
    }
    student = createStudent(login, gradeId);
    student->setIsNew(true);

    engine::__Dictionary* event =
        zorvanta::analytics::Listener::getInstance()->createEvent(kAnalyticsEventStudentCreated);
    student->addAnalyticsProperties(event);
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationRaiseEvent, event);
    return student;
}

void SQLStudentFacade::deleteStudent(engine::__String* login) {
    StudentModel* student = fetchStudentByLogin(login);
    if (!student) return;
    const int id = student->getEntityId()->getValue();

    sqlite::database db = getDatabase();
    sqlite::transaction transaction(db);
    (db << "delete from StudentLevelAttempts where studentLevelId in (select sl.entityId from StudentLevels sl where "
           "sl.studentId = ?)"
        << id)
        .execute();
    (db << "delete from StudentLevels where studentId = ?" << id).execute();
    (db << "delete from Students where entityId = ?" << id).execute();
    transaction.commit();
}

StudentModel* SQLStudentFacade::updateStudentGrade(engine::__Integer* studentId, engine::Ref* gradeId) {
    engine::__Dictionary* fields = engine::__Dictionary::create();
    fields->setObject(gradeId, "gradeId");

    sqlite::database db = getDatabase();
    sqlite::transaction transaction(db);
    updateFields(studentId, fields);
    transaction.commit();

    engine::__NotificationCenter::getInstance()->postNotification(kNotificationStudentUpdated->getCString(),
                                                                   studentId);
    return findByEntityId(studentId);
}
