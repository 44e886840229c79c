#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/UserModel.h"

// The parent user: made on first need with placeholder values.
class UserFacade : public virtual BaseFacade {
public:
    static UserFacade* getInstance();

    UserModel* findByEntityId(engine::__Integer* id) override = 0;

    // The parent user, made when there is none; null only when the database
    // can neither give nor save one.
    virtual UserModel* getOrCreateParentUser() = 0;
    // Every Users row, in row order.
    virtual engine::__Array* findAll() = 0;
    // The entity id of the first Users row, -1 when there is none.
    virtual int getParentEntityId() = 0;
    // Forgets the e-mail (NULL) and the offers choice of every Users row.
    virtual void clearEmail() = 0;
    // Stores the e-mail and the offers choice (0 or 1) in every Users row,
    // which is then unverified.
    virtual void updateEmail(engine::__String* email, int isWithOffers) = 0;
};
