/*
 * Creates the Grades table and finds a grade by id or by code, both through the base's findOne,
 * which fills a GradeModel from the row.
 */
#include "game/data/SQLGradeFacade.h"

SQL_FACADE_SHARED_INSTANCE(SQLGradeFacade)

GradeFacade* GradeFacade::getInstance() {
    return SQLGradeFacade::getSharedInstance();
}

void SQLGradeFacade::createTableIfNotExists() {
    (getDatabase() << "create table if not exists Grades (   entityId integer primary key autoincrement not null,   code  text,   name  text);").execute();
}

std::vector<std::string> SQLGradeFacade::getUpdatableColumns() const {
    return {"code", "name"};
}

GradeModel* SQLGradeFacade::findByEntityId(engine::__Integer* id) {
    return findById(id, &GradeModel::setFromRow);
}

// The table doesn't force codes to be unique; if two rows shared one, the model would hold the
// values of the last row read.
GradeModel* SQLGradeFacade::findByGradeCode(engine::__String* code) {
    if (!code) return nullptr;
    return lookUp("findByGradeCode", static_cast<GradeModel*>(nullptr), [&](const sqlite::database& db) {
        return findOne(db << getFindWhereQuery("code = ?") << code->getCString(), &GradeModel::setFromRow);
    });
}
