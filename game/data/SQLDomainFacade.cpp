/*
 * Creates the Domains table and reads its rows by id, and gives callers of
 * DomainFacade::getInstance the one SQL instance.
 */
#include "game/data/SQLDomainFacade.h"

SQL_FACADE_SHARED_INSTANCE(SQLDomainFacade)

DomainFacade* DomainFacade::getInstance() {
    return SQLDomainFacade::getSharedInstance();
}

void SQLDomainFacade::createTableIfNotExists() {
    (getDatabase() << "create table if not exists Domains (   entityId integer primary key autoincrement not null,   code text,   name text);").execute();
}

// entityId is left out, so updateFields refuses to renumber a row.
std::vector<std::string> SQLDomainFacade::getUpdatableColumns() const {
    return {"code", "name"};
}

DomainModel* SQLDomainFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &DomainModel::setFromRow);
}
