#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/UserModel.h"

// The parent user: made on first need with placeholder values.
class UserFacade : public virtual BaseFacade {
public:
    static UserFacade* getInstance();

    UserModel* findByEntityId(engine::__Integer* id) override = 0;

    // The parent user, made when there is none; never null.
    virtual UserModel* getOrCreateParentUser() = 0;
    // Every Users row, in row order.
    virtual engine::__Array* findAll() = 0;
};
