/*
 * Binds the TopicFacade interface to the Topics table, with SQLBaseFacade's findById doing the
 * lookup.
 */
#pragma once

#include "game/data/TopicFacade.h"
#include "game/data/SQLBaseFacade.h"

class SQLTopicFacade : public SQLBaseFacade, public TopicFacade {
public:
    static SQLTopicFacade* getSharedInstance();

    TopicModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "Topics"; }
    std::string getFacadeName() const override { return "SQLTopicFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

private:
    /* Keeps construction inside the class; other code goes through getSharedInstance. */
    SQLTopicFacade() = default;
};
