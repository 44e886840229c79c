#include "game/data/GradeModel.h"

void GradeModel::setFromRow(int entityId, const std::string& code, const std::string& name) {
    setEntityId(engine::__Integer::create(entityId));
    setCode(engine::__String::create(code));
    setName(engine::__String::create(name));
}
