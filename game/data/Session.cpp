#include "game/data/Session.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "game/base/GameLog.h"
#include "game/base/SettingsKeys.h"
#include "game/base/SharedConstants.h"
#include "game/base/TimeZone.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentModel.h"
#include "game/data/UserFacade.h"

namespace {

engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }

std::string textOf(engine::__String* text) { return text ? text->getCString() : std::string(); }

} // namespace

Session* Session::getInstance() { return ProcessInstance<Session>::get(); }

Session::~Session() { ProcessInstance<Session>::forget(this); }

void Session::setActiveStudent(StudentModel* student) {
    if (!student) {
        clearActiveStudent();
        return;
    }
    engine::__Integer* id = student->getEntityId();
    _activeStudentId = id ? id->getValue() : -1;
    _activeStudentLogin = textOf(student->getLogin());
    settings()->setIntegerForKey(kSettingStudentId->getCString(), _activeStudentId);
    settings()->setStringForKey(kSettingStudentLogin->getCString(), _activeStudentLogin);
    settings()->setStringForKey(kSettingStudentFirstName->getCString(), textOf(student->getFirstname()));
    settings()->setStringForKey(kSettingStudentLastName->getCString(), textOf(student->getLastname()));
    settings()->flush();
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationActiveUserChanged);
}

bool Session::hasActiveStudent() { return getActiveStudentId()->getValue() > 0; }

void Session::clearActiveStudent() {
    _activeStudentId = -1;
    _activeStudentLogin.clear();
    for (engine::__String* key :
         {kSettingStudentId, kSettingStudentLogin, kSettingStudentFirstName, kSettingStudentLastName}) {
        settings()->deleteValueForKey(key->getCString());
    }
    settings()->flush();
}

void Session::clearActiveStudentIfLogin(engine::__String* login) {
    if (login && textOf(getActiveStudentLogin()) == login->getCString()) clearActiveStudent();
}

StudentModel* Session::getActiveStudent() {
    StudentFacade* students = StudentFacade::getInstance();
    return students ? students->findByEntityId(getActiveStudentId()) : nullptr;
}

engine::__Integer* Session::getActiveStudentId() {
    if (_activeStudentId <= 0) _activeStudentId = settings()->getIntegerForKey(kSettingStudentId->getCString(), 0);
    return engine::__Integer::create(_activeStudentId);
}

engine::__String* Session::getActiveStudentFirstName() {
    return engine::__String::create(settings()->getStringForKey(kSettingStudentFirstName->getCString(), ""));
}

engine::__String* Session::getActiveStudentLogin() {
    if (_activeStudentLogin.empty()) {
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
    setSelectedLanguage(kDefaultLanguage);
    return engine::__String::create(kDefaultLanguage->getCString());
}

bool Session::init() { return true; }

std::string Session::getCurriculum() { return isIndiaTimeZone() ? "CBSE" : "CORE"; }

void Session::setParentEmail(engine::__String* email, bool withOffers) {
    UserFacade* users = UserFacade::getInstance();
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
    return parent && parent->hasRealEmail() ? textOf(parent->getEmail()) : std::string();
}
