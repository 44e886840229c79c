/*
 * Creates the Levels table and reads single levels from it, by id or as the first in sequence.
 */
#include "game/data/SQLLevelFacade.h"

SQL_FACADE_SHARED_INSTANCE(SQLLevelFacade)

LevelFacade* LevelFacade::getInstance() {
    return SQLLevelFacade::getSharedInstance();
}

void SQLLevelFacade::createTableIfNotExists() {
    (getDatabase() << "create table if not exists Levels (   entityId integer primary key not null,   name text,   code text,   type text,   jsonFile text,   sequence integer);").execute();
}

std::vector<std::string> SQLLevelFacade::getUpdatableColumns() const {
    return {"name", "code", "type", "jsonFile", "sequence"};
}

LevelModel* SQLLevelFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &LevelModel::setFromRow);
}

// Wrapping the number gives findById a non-null id even for 0, so its null check doesn't stop the
// look-up.
LevelModel* SQLLevelFacade::findLevelById(int id) {
    return findByEntityId(engine::__Integer::create(id));
}

// With sequences 3, 1 and 2 the row of 1 is read. An empty table sets no entity id, so findOne
// gives null.
LevelModel* SQLLevelFacade::findFirstLevel() {
    return lookUp("findFirstLevel", static_cast<LevelModel*>(nullptr), [](const sqlite::database& db) {
        return findOne(db << "select * from Levels order by sequence asc limit 1", &LevelModel::setFromRow);
    });
}
