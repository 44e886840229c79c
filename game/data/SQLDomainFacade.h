/*
 * Joins the generic SQL operations to the DomainFacade interface: the table name completes the
 * base's statement templates, and the facade name labels its log lines.
 */
#pragma once

#include "game/data/DomainFacade.h"
#include "game/data/SQLBaseFacade.h"

class SQLDomainFacade : public SQLBaseFacade, public DomainFacade {
public:
    static SQLDomainFacade* getSharedInstance();

    DomainModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "Domains"; }
    std::string getFacadeName() const override { return "SQLDomainFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

private:
    SQLDomainFacade() = default;
};
