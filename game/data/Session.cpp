#include "game/data/Session.h"

#include "game/app/base/TimeZone.h"

namespace {

Session* s_sharedSession = nullptr;

} // namespace

Session* Session::getInstance() {
    if (!s_sharedSession) {
        s_sharedSession = new Session();
        s_sharedSession->init();
    }
    return s_sharedSession;
}

Session::~Session() {
    if (s_sharedSession == this) s_sharedSession = nullptr;
}

bool Session::init() {
    return true;
}

std::string Session::getCurriculum() {
    return isIndiaTimeZone() ? "CBSE" : "CORE";
}
