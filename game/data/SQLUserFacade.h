#pragma once

#include "game/data/SQLBaseFacade.h"
#include "game/data/UserFacade.h"

class SQLUserFacade : public SQLBaseFacade, public UserFacade {
public:
    static SQLUserFacade* getSharedInstance();

    UserModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "Users"; }
    std::string getFacadeName() const override { return "SQLUserFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

    UserModel* getOrCreateParentUser() override;
    engine::__Array* findAll() override;
    int getParentEntityId() override;
    // The first Users row, or null.
    virtual UserModel* findParentUser();
    // Inserts the parent user with a random identifier as names, a placeholder
    // e-mail and a random password; null when it could not be saved.
    virtual UserModel* createParentUser();
    void clearEmail() override;
    void updateEmail(engine::__String* email, int isWithOffers) override;

private:
    SQLUserFacade() = default;
};
