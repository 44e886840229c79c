/*
 * Fills a domain from plain column values, wrapping each in an engine object.
 */
#include "game/data/DomainModel.h"

void DomainModel::setFromRow(int entityId, const std::string& code, const std::string& name) {
    setEntityId(engine::__Integer::create(entityId));
    setCode(engine::__String::create(code));
    setName(engine::__String::create(name));
}
