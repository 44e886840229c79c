/*
 * Fills the parent user from plain column values and tells a real e-mail from the placeholder
 * built out of the first name.
 */
#include "game/data/UserModel.h"

#include "game/base/GameLog.h"

void UserModel::setFromRow(int entityId, const std::string& email, const std::string& firstName,
                           const std::string& lastName, const std::string& password, int isWithOffers, int isVerified,
                           const std::string& remoteId) {
    setEntityId(engine::__Integer::create(entityId));
    setEmail(engine::__String::create(email));
    setFirstName(engine::__String::create(firstName));
    setLastName(engine::__String::create(lastName));
    setPassword(engine::__String::create(password));
    setIsWithOffers(engine::__Integer::create(isWithOffers));
    setIsVerified(engine::__Integer::create(isVerified));
    setRemoteId(engine::__String::create(remoteId));
}

// A first name of Ann gives Ann followed directly by kMakerEmailDomain; without a first name the
// domain stands alone.
engine::__String* UserModel::getDummyEmail() const {
    const engine::__String* firstName = getFirstName();
    return engine::__String::create(std::string(firstName ? firstName->getCString() : "") + kMakerEmailDomain);
}

// The placeholder is rebuilt from the present first name, so a stored placeholder counts as real
// once that name changes. The log tells the outcome, not the address.
bool UserModel::hasRealEmail() const {
    const engine::__String* email = getEmail();
    const bool set = email && email->length() > 0;
    const bool placeholder = email && email->_string == getDummyEmail()->_string;
    gameLog("Email: %s, placeholder: %s", set ? "set" : "not set", placeholder ? "yes" : "no");
    return set && !placeholder;
}
