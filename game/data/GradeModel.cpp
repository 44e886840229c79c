/*
 * Fills a grade from row values and looks up its skills lazily by entity id.
 */
#include "game/data/GradeModel.h"

#include "game/data/SkillFacade.h"

engine::__Set* GradeModel::getSkills() {
    // A null result is not remembered: the next call asks again.
    if (!_skills.get()) _skills.set(SkillFacade::getInstance()->findByGradeId(getEntityId()));
    return _skills.get();
}

void GradeModel::setFromRow(int entityId, const std::string& code, const std::string& name) {
    setEntityId(engine::__Integer::create(entityId));
    setCode(engine::__String::create(code));
    setName(engine::__String::create(name));
}
