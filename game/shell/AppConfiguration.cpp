/*
 * Puts one front on the services that keep the parent's e-mail, the learner list and the usage
 * count, and copies the shared learners into the learner database. Reads prefer the local value
 * and fall back on the shared one when the local is empty. Changes to the learner list are dropped
 * while the database runs in memory. The import syncs first, then handles the records one by one
 * and looks at the e-mail last, since both come from what the sync brought in.
 */
#include "game/shell/AppConfiguration.h"

#include "engine/foundation/__String.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppService.h"
#include "game/base/ConfigurationKeys.h"
#include "game/base/GameLog.h"
#include "game/base/TimeZone.h"
#include "game/data/GradeFacade.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/UserService.h"

#include <exception>

namespace zorvanta {
namespace configuration {

AppConfiguration* AppConfiguration::getInstance() {
    static AppConfiguration* instance = new AppConfiguration();
    return instance;
}

bool AppConfiguration::isFirstUse() {
    return AppService::getInstance()->isFirstUse();
}

void AppConfiguration::incrementUsage() {
    AppService::getInstance()->incrementUsage();
}

void AppConfiguration::syncFromSharedStore() {
    UserService::getInstance()->syncFromSharedStore();
    StudentService::getInstance()->syncFromSharedStore();
}

std::string AppConfiguration::getUserEmail() {
    const std::string local = UserService::getInstance()->getEmail();
    // The removed marker is text too, so it counts as a local e-mail and is returned as it stands;
    // callers have to compare with it themselves.
    return local.empty() ? UserService::getInstance()->getSharedEmail() : local;
}

void AppConfiguration::setUserEmail(const std::string& email) {
    UserService::getInstance()->setEmail(email);
}

namespace {

// The learners of the seed in memory are not the family's: choosing, adding
// or deleting one there must not reach the list the next launch imports (a
// learner flagged deleted there would be deleted from the file, progress and
// all).
bool sharedListLeftAlone(const char* change, const std::string& name) {
    if (!learnerDatabaseState().inMemory) return false;
    gameLog("The shared learner list is left as it is (%s %s): the learner database plays on the seed in memory",
            change, name.c_str());
    return true;
}

} // namespace

void AppConfiguration::addStudent(const std::string& name, const std::string& grade, int gradeId) {
    if (sharedListLeftAlone("adding", name)) return;
    // The two flags are active, then deleted; removeStudent passes them the other way round.
    StudentService::getInstance()->addOrUpdateStudent({name, grade, gradeId, true, false});
}

void AppConfiguration::removeStudent(const std::string& name, const std::string& grade, int gradeId) {
    if (sharedListLeftAlone("removing", name)) return;
    StudentService::getInstance()->markStudentDeleted({name, grade, gradeId, false, true});
}

std::vector<StudentRecord> AppConfiguration::getStudents() {
    std::vector<StudentRecord> local = StudentService::getInstance()->getLocalStudents();
    return local.empty() ? StudentService::getInstance()->getSharedStudents() : local;
}

} // namespace configuration
} // namespace zorvanta

namespace {

void importRecord(const zorvanta::configuration::StudentRecord& record) {
    engine::__String* login = engine::__String::create(record.name);
    // Deletion is settled first and returns, so a record flagged both deleted and active can't
    // become the active learner.
    if (record.deleted) {
        StudentFacade::getInstance()->deleteStudent(login);
        Session::getInstance()->clearActiveStudentIfLogin(login);
        return;
    }
    const std::string code = record.grade.empty() ? "KG" : record.grade;
    GradeModel* grade = GradeFacade::getInstance()->findByGradeCode(engine::__String::create(code));
    if (grade == nullptr || grade->getEntityId() == nullptr) return;
    StudentModel* student =
        StudentFacade::getInstance()->fetchOrCreateStudent(login, grade->getEntityId()->getValue());
    // The first active record to get here wins, and a learner already playing is kept. With two
    // active records and nobody active, the second is still created but not chosen.
    if (student && record.active && !Session::getInstance()->hasActiveStudent()) {
        Session::getInstance()->setActiveStudent(student);
    }
}

} // namespace

void importSharedConfiguration() {
    using namespace zorvanta::configuration;
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    if (settings && settings->getBoolForKey(kSkipConfigurationKey.c_str(), false)) return;
    try {
        // This comes before the sync, so outside India the placeholder is back even when a later
        // step throws.
        if (!isIndiaTimeZone()) Session::getInstance()->resetParentEmail();
        AppConfiguration* configuration = AppConfiguration::getInstance();
        configuration->syncFromSharedStore();
        // The list is a copy held for the whole loop, so nothing importRecord changes can disturb
        // the walk.
        for (const StudentRecord& record : configuration->getStudents())
            importRecord(record);
        // What the newsletter manager does when the parent's e-mail was removed.
        if (configuration->getUserEmail() == kEmailRemovedMarker) Session::getInstance()->resetParentEmail();
    } catch (const std::exception& error) {
        // Records after the failing one and the e-mail check are passed over. The launch goes on,
        // and the next import starts again from the first record.
        gameLog("the shared configuration could not be imported: %s", error.what());
    }
}
