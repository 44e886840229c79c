#include "game/data/UserModel.h"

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
