/*
 * Joins the generic SQL operations to the LevelFacade interface. Both sides inherit BaseFacade
 * virtually, so they share one base and SQLBaseFacade's methods also serve callers that hold a
 * LevelFacade.
 */
#pragma once

#include "game/data/LevelFacade.h"
#include "game/data/SQLBaseFacade.h"

class SQLLevelFacade : public SQLBaseFacade, public LevelFacade {
public:
    static SQLLevelFacade* getSharedInstance();

    LevelModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "Levels"; }
    std::string getFacadeName() const override { return "SQLLevelFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

    LevelModel* findLevelById(int id) override;
    LevelModel* findFirstLevel() override;

private:
    SQLLevelFacade() = default;
};
