/*
 * Keeps no copy of the e-mail itself: each getter asks its store again, and both setters write the
 * local copy under the same settings key.
 */
#include "game/data/UserService.h"

#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"
#include "game/data/UserGlobalServiceHandler.h"

namespace zorvanta {
namespace configuration {

UserService* UserService::getInstance() {
    static UserService* service = new UserService();
    return service;
}

void UserService::syncFromSharedStore() {
    const std::string shared = UserGlobalServiceHandler::getInstance()->getSharedEmail();
    if (!shared.empty()) setConfigurationValue(kUserEmailKey, shared);
}

void UserService::setEmail(const std::string& email) {
    // The marker makes a removal non-empty text, so syncFromSharedStore, which skips empty text,
    // still carries it over to the local copy.
    const std::string& stored = email.empty() ? kEmailRemovedMarker : email;
    setConfigurationValue(kUserEmailKey, stored);
    UserGlobalServiceHandler::getInstance()->setSharedEmail(stored);
}

std::string UserService::getEmail() {
    return getConfigurationValue(kUserEmailKey);
}

std::string UserService::getSharedEmail() {
    return UserGlobalServiceHandler::getInstance()->getSharedEmail();
}

} // namespace configuration
} // namespace zorvanta
