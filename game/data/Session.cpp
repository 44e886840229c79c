/*
 * Keeps the active learner in fields backed by the key-value settings, and passes curriculum,
 * language and parent e-mail requests on to the time zone, the settings and the user facade. The
 * learner getters first call activeForThisRunOnly(), which settles whether the fields alone count
 * or the settings may fill them. That answer follows the learner database: while it is in memory,
 * learner changes stay in the fields; once it is a file, they are written through and flushed.
 */
#include "game/data/Session.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "game/base/GameLog.h"
#include "game/base/SettingsKeys.h"
#include "game/base/SharedConstants.h"
#include "game/base/TimeZone.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentModel.h"
#include "game/data/UserFacade.h"

namespace {

engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }

// Null gives empty text, so a learner without a login or name is stored as "" instead of failing.
std::string textOf(engine::__String* text) { return text ? text->getCString() : std::string(); }

} // namespace

Session* Session::getInstance() { return ProcessInstance<Session>::get(); }

Session::~Session() { ProcessInstance<Session>::forget(this); }

// Not a plain query: the first call after the database has gone from memory back to a file also
// drops the run-only learner. With the id back at -1 and the login empty, the getters then read
// the file's learner from the settings. Call it before looking at the fields.
bool Session::activeForThisRunOnly() {
    if (_runOnly && !learnerDatabaseState().inMemory) {
        // A learner of the seed in memory means nothing to the file now open.
        _runOnly = false;
        _activeStudentId = -1;
        _activeStudentLogin.clear();
        _activeStudentFirstName.clear();
    }
    return _runOnly;
}

void Session::setActiveStudent(StudentModel* student) {
    if (!student) {
        clearActiveStudent();
        return;
    }
    engine::__Integer* id = student->getEntityId();
    // A model without an entity id gives -1, which hasActiveStudent() reports as no learner.
    _activeStudentId = id ? id->getValue() : -1;
    _activeStudentLogin = textOf(student->getLogin());
    // Decided anew at each call, so the mode matches the database this learner came from.
    _runOnly = learnerDatabaseState().inMemory;
    if (_runOnly) {
        _activeStudentFirstName = textOf(student->getFirstname());
        gameLog("The learner %d is active for this run only: the learner database plays on the seed in memory",
                _activeStudentId);
    } else {
        settings()->setIntegerForKey(kSettingStudentId->getCString(), _activeStudentId);
        settings()->setStringForKey(kSettingStudentLogin->getCString(), _activeStudentLogin);
        settings()->setStringForKey(kSettingStudentFirstName->getCString(), textOf(student->getFirstname()));
        settings()->setStringForKey(kSettingStudentLastName->getCString(), textOf(student->getLastname()));
        settings()->flush();
    }
    // Posted last, so that observers asking the session already get the new learner. Clearing, by
    // contrast, returns earlier and posts nothing.
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationActiveUserChanged);
}

bool Session::hasActiveStudent() { return getActiveStudentId()->getValue() > 0; }

void Session::clearActiveStudent() {
    _activeStudentId = -1;
    _activeStudentLogin.clear();
    _activeStudentFirstName.clear();
    // In memory none is active for the rest of the run, and the settings
    // still name the learner of the file.
    _runOnly = learnerDatabaseState().inMemory;
    // With _runOnly set, the getters do not fall back to the settings; otherwise the file's
    // learner would become active again on the next read.
    if (_runOnly) return;
    for (engine::__String* key :
         {kSettingStudentId, kSettingStudentLogin, kSettingStudentFirstName, kSettingStudentLastName}) {
        settings()->deleteValueForKey(key->getCString());
    }
    settings()->flush();
}

void Session::clearActiveStudentIfLogin(engine::__String* login) {
    // Goes through the getter, so a login still only in the settings is compared as well.
    if (login && textOf(getActiveStudentLogin()) == login->getCString()) clearActiveStudent();
}

StudentModel* Session::getActiveStudent() {
    StudentFacade* students = StudentFacade::getInstance();
    return students ? students->findByEntityId(getActiveStudentId()) : nullptr;
}

engine::__Integer* Session::getActiveStudentId() {
    const bool runOnly = activeForThisRunOnly();
    // Any id of 0 or below counts as unset. With nothing stored, -1 becomes 0 and the settings are
    // asked again at the next call; after a clear in memory, -1 is returned as it is.
    if (_activeStudentId <= 0 && !runOnly) {
        _activeStudentId = settings()->getIntegerForKey(kSettingStudentId->getCString(), 0);
    }
    return engine::__Integer::create(_activeStudentId);
}

engine::__String* Session::getActiveStudentFirstName() {
    if (activeForThisRunOnly()) return engine::__String::create(_activeStudentFirstName);
    return engine::__String::create(settings()->getStringForKey(kSettingStudentFirstName->getCString(), ""));
}

engine::__String* Session::getActiveStudentLogin() {
    const bool runOnly = activeForThisRunOnly();
    if (_activeStudentLogin.empty() && !runOnly) {
        _activeStudentLogin = settings()->getStringForKey(kSettingStudentLogin->getCString(), "");
    }
    return engine::__String::create(_activeStudentLogin);
}

void Session::setCurrentMusic(engine::__String* music) {
    if (music) _currentMusic = music->getCString();
}

engine::__String* Session::getCurrentMusic() { return engine::__String::create(_currentMusic); }

void Session::setSelectedLanguage(engine::__String* language) {
    settings()->setStringForKey(kSettingSelectedLanguage->getCString(), textOf(language));
    settings()->flush();
}

engine::__String* Session::getSelectedLanguage() {
    const std::string stored = settings()->getStringForKey(kSettingSelectedLanguage->getCString(), "");
    if (!stored.empty()) return engine::__String::create(stored);
    // Storing the default means the next call finds a stored language and returns above.
    setSelectedLanguage(kDefaultLanguage);
    return engine::__String::create(kDefaultLanguage->getCString());
}

bool Session::init() { return true; }

std::string Session::getCurriculum() { return isIndiaTimeZone() ? "CBSE" : "CORE"; }

void Session::setParentEmail(engine::__String* email, bool withOffers) {
    UserFacade* users = UserFacade::getInstance();
    // Makes sure a parent user has been asked for before its e-mail is updated.
    users->getOrCreateParentUser();
    users->updateEmail(email, withOffers ? 1 : 0);
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationUserIdentifiedByEmail);
    gameLog("Set of subscription finished!");
}

void Session::resetParentEmail() {
    UserFacade* users = UserFacade::getInstance();
    // No parent user (its creation refused): no e-mail to put back.
    if (UserModel* parent = users->getOrCreateParentUser()) users->updateEmail(parent->getDummyEmail(), 0);
}

std::string Session::getParentEmail() {
    UserModel* parent = UserFacade::getInstance()->getOrCreateParentUser();
    // The condition groups as (parent && hasRealEmail()), so a missing parent and a placeholder
    // address both give empty text.
    return parent && parent->hasRealEmail() ? textOf(parent->getEmail()) : std::string();
}
