/*
 * Creates the Topics table and reads its rows back by id as TopicModel objects; no method here
 * inserts topics.
 */
#include "game/data/SQLTopicFacade.h"

SQL_FACADE_SHARED_INSTANCE(SQLTopicFacade)

TopicFacade* TopicFacade::getInstance() {
    return SQLTopicFacade::getSharedInstance();
}

void SQLTopicFacade::createTableIfNotExists() {
    (getDatabase() << "create table if not exists Topics (   entityId integer primary key autoincrement not null,   code text,   name text,   category text,   subCategory text,   sequence integer,   domainId integer);").execute();
}

// entityId is left out because SQLite assigns it on insert.
std::vector<std::string> SQLTopicFacade::getUpdatableColumns() const {
    return {"code", "name", "category", "subCategory", "sequence", "domainId"};
}

TopicModel* SQLTopicFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &TopicModel::setFromRow);
}
