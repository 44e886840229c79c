#include "game/data/SQLSkillFacade.h"

SQL_FACADE_SHARED_INSTANCE(SQLSkillFacade)

SkillFacade* SkillFacade::getInstance() {
    return SQLSkillFacade::getSharedInstance();
}

void SQLSkillFacade::createTableIfNotExists() {
    (getDatabase() << "create table if not exists Skills (   entityId integer primary key autoincrement not null,   code text,   lastNAnswerToConsider integer,   minAccuracy integer,   minCorrectAnswers integer,   name text,   percentageCorrectAnswerPerPlay integer,   sequence integer,   topicId integer);").execute();
    (getDatabase() << "create table if not exists Grade_Skills (   entityId integer primary key autoincrement not null,   gradeId integer,   skillId integer,   curriculumId integer);").execute();
}

std::vector<std::string> SQLSkillFacade::getUpdatableColumns() const {
    return {"code", "lastNAnswerToConsider", "minAccuracy", "minCorrectAnswers", "name", "percentageCorrectAnswerPerPlay", "sequence", "topicId"};
}

SkillModel* SQLSkillFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &SkillModel::setFromRow);
}
