/*
 * Carries the parent's e-mail and the learners into AppConfiguration when the 4.9 step is due.
 * AppMigrator only forwards the call to AppMigrator_Linux, which hands a static function to a
 * local MFMigrationManager. That function opens the learner database, reads parent and students
 * through the facades and adds them one by one. If it cannot work on the real file it throws
 * MigrationPostponed, which migrate() catches and logs, so that the launch goes on.
 */
#include "game/shell/AppMigrator.h"

#include "engine/foundation/__Array.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/MFMigrationManager.h"
#include "game/base/GameLog.h"
#include "game/data/GradeModel.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/UserFacade.h"

#include <stdexcept>
#include <string>

AppMigrator* AppMigrator::getInstance() {
    return ProcessInstance<AppMigrator>::get();
}

AppMigrator::~AppMigrator() {
    ProcessInstance<AppMigrator>::forget(this);
}

bool AppMigrator::init() {
    return true;
}

void AppMigrator::migrate() {
    AppMigrator_Linux::sharedInstance()->migrate();
}

AppMigrator_Linux* AppMigrator_Linux::sharedInstance() {
    static AppMigrator_Linux* instance = new AppMigrator_Linux();
    return instance;
}

namespace {

// A migration that cannot be done in this launch: it is not recorded, and
// runs again (with those after it) at the next launch.
class MigrationPostponed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

void AppMigrator_Linux::migrate() {
    MFMigrationManager manager;
    try {
        manager.whenMigratingToVersion("4.9", &AppMigrator_Linux::migrateTo4_9);
    } catch (const MigrationPostponed& reason) {
        gameLog("The migrations wait for the next launch: %s", reason.what());
    }
}

namespace {

std::string textOf(const engine::__String* text) {
    return text ? text->getCString() : std::string();
}

void shareStudent(StudentModel* student) {
    GradeModel* grade = student->getGrade();
    // A learner without a grade, or whose grade has no entity id, is shared with id 0; without a
    // grade the code is empty too.
    const int gradeId = grade && grade->getEntityId() ? grade->getEntityId()->getValue() : 0;
    zorvanta::configuration::AppConfiguration::getInstance()->addStudent(
        textOf(student->getFirstname()), grade ? textOf(grade->getCode()) : std::string(), gradeId);
}

} // namespace

void AppMigrator_Linux::migrateTo4_9() {
    gameLog("###I will Run only when the app migrates to 4.9 version###");
    gameLog("running actual migration");
    // Must come first: the inMemory flag tested next and the facades below depend on the database
    // being opened.
    bootstrapDatabase(false);
    // The seed in memory has none of the family's learners: sharing its
    // empty list would use the migration up on nothing.
    if (learnerDatabaseState().inMemory) {
        // Thrown before the first write to the configuration, so a postponed run leaves nothing
        // half copied.
        throw MigrationPostponed("the learner database plays on the seed in memory (another program holds it)");
    }
    auto* configuration = zorvanta::configuration::AppConfiguration::getInstance();
    UserModel* parent = UserFacade::getInstance()->getOrCreateParentUser();
    // Without a real address the e-mail already in the configuration is left as it is.
    if (parent && parent->hasRealEmail()) configuration->setUserEmail(textOf(parent->getEmail()));
    if (engine::__Array* students = StudentFacade::getInstance()->fetchAllStudents()) {
        for (ssize_t i = 0; i < students->count(); ++i) {
            auto* student = dynamic_cast<StudentModel*>(students->getObjectAtIndex(i));
            if (student == nullptr) break;
            shareStudent(student);
        }
    }
    // With no active learner, the last one of the list stays the last one shared.
    if (StudentModel* active = Session::getInstance()->getActiveStudent()) shareStudent(active);
    gameLog("###DONE RUNNING app migrates to 4.9 version###");
}
