#pragma once

#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

// The placeholder e-mail of a parent user is its random identifier followed by this domain.
static const std::string kMakerEmailDomain = "@zorvanta.invalid";

// The parent user, primary coach of every learner: the one Users row.
class UserModel : public BaseModel {
public:
    static UserModel* create() { return createModel<UserModel>(); }

    MODEL_PROPERTY(engine::__String, Email)
    MODEL_PROPERTY(engine::__String, FirstName)
    MODEL_PROPERTY(engine::__String, LastName)
    MODEL_PROPERTY(engine::__String, Password)
    MODEL_PROPERTY(engine::__Integer, IsWithOffers)
    MODEL_PROPERTY(engine::__Integer, IsVerified)
    MODEL_PROPERTY(engine::__String, RemoteId)

public:
    // The placeholder e-mail: the first name followed by kMakerEmailDomain.
    engine::__String* getDummyEmail() const;
    // True when the e-mail is set, not empty and not the placeholder. Logs
    // only whether it is set and whether it is the placeholder, never the address.
    bool hasRealEmail() const;

    // The columns of a Users row, in table order.
    void setFromRow(int entityId, const std::string& email, const std::string& firstName, const std::string& lastName,
                    const std::string& password, int isWithOffers, int isVerified, const std::string& remoteId);

private:
    friend class BaseModel;
    UserModel() = default;
};
