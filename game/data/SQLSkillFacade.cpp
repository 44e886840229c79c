/*
 * Creates the Skills table and the Grade_Skills links, and reads skills by id or by grade. The
 * look-up by grade also depends on the session's current curriculum, so the same grade can give
 * different skills after the curriculum changes.
 */
#include "game/data/SQLSkillFacade.h"

#include "game/data/Session.h"

SQL_FACADE_SHARED_INSTANCE(SQLSkillFacade)

SkillFacade* SkillFacade::getInstance() {
    return SQLSkillFacade::getSharedInstance();
}

void SQLSkillFacade::createTableIfNotExists() {
    (getDatabase() << "create table if not exists Skills (   entityId integer primary key autoincrement not null,   code text,   lastNAnswerToConsider integer,   minAccuracy integer,   minCorrectAnswers integer,   name text,   percentageCorrectAnswerPerPlay integer,   sequence integer,   topicId integer);").execute();
    (getDatabase() << "create table if not exists Grade_Skills (   entityId integer primary key autoincrement not null,   gradeId integer,   skillId integer,   curriculumId integer);").execute();
}

// These are columns of Skills alone: getTableName gives that table, so updateFields doesn't reach
// Grade_Skills.
std::vector<std::string> SQLSkillFacade::getUpdatableColumns() const {
    return {"code", "lastNAnswerToConsider", "minAccuracy", "minCorrectAnswers", "name", "percentageCorrectAnswerPerPlay", "sequence", "topicId"};
}

SkillModel* SQLSkillFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &SkillModel::setFromRow);
}

// Selecting s.* keeps the link and curriculum columns out of the row, which must fit
// SkillModel::setFromRow by position. The inner joins drop links whose skill or curriculum has no
// row.
engine::__Set* SQLSkillFacade::findByGradeId(engine::__Integer* gradeId) {
    if (!gradeId) return engine::__Set::create();
    const std::string curriculum = Session::getInstance()->getCurriculum();
    // The fallback is an empty array because setOf reads its argument without a null check.
    return setOf(lookUp("findByGradeId", engine::__Array::create(), [&](const sqlite::database& db) {
        return findMany(db << "select s.* from Grade_Skills gs join Skills s on gs.skillId = s.entityId "
                              "join Curriculums c on gs.curriculumId = c.entityId "
                              "where gs.gradeId = ? and c.code = ?"
                           << gradeId->getValue() << curriculum,
                        &SkillModel::setFromRow);
    }));
}
