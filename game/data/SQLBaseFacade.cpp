/*
 * Builds statement texts around the table name that a derived facade gives, and runs the changes
 * common to the tables. A change goes through store, which labels it with the facade's name and
 * hands the lambda to storeLearnerData; look-ups of several ids call the derived class's
 * findByEntityId once per id. Table and column names are pasted into the text, since SQL can't
 * bind them, while values go to "?" placeholders. These are filled from left to right, so the
 * order of the << operators must follow the statement text.
 */
#include "game/data/SQLBaseFacade.h"

#include "game/base/GameLog.h"
#include "game/data/LearnerDatabase.h"

#include <algorithm>
#include <cstdio>

// The first snprintf only measures and the second prints; the extra 1 is room for the terminator.
// With "select * from %s " and Levels the length is 21. The format must hold one "%s" and no other
// conversion.
std::string SQLBaseFacade::withTableName(const char* format) const {
    std::string table = getTableName();
    std::string text(std::snprintf(nullptr, 0, format, table.c_str()), '\0');
    std::snprintf(&text[0], text.size() + 1, format, table.c_str());
    return text;
}

sqlite::database SQLBaseFacade::getDatabase() const {
    return getSharedDatabase();
}

bool SQLBaseFacade::store(const char* operation, const std::function<void(const sqlite::database&)>& write) const {
    return storeLearnerData(getFacadeName() + "::" + operation, write);
}

std::string SQLBaseFacade::getFindByEntityIdQuery() const {
    return withTableName("select * from %s where entityId = ?");
}

std::string SQLBaseFacade::getFindAllQuery() const {
    return withTableName("select * from %s ");
}

std::string SQLBaseFacade::getFindWhereQuery(const std::string& condition) const {
    return getFindAllQuery() + " where " + condition;
}

std::string SQLBaseFacade::getUpdateRemoteIdQuery() const {
    return withTableName("update %s set remoteId = ? where entityId = ?");
}

std::string SQLBaseFacade::getDeleteQuery() const {
    return withTableName("delete from %s where entityId = ?");
}

// The placeholders follow the order of columnNames, with the id last, and the caller must bind in
// that order. For code and name the assignments are "code = ?, name = ?": the last column gets no
// comma.
std::string SQLBaseFacade::getUpdateQuery(engine::__Array* columnNames) const {
    std::string assignments = " ";
    ssize_t count = columnNames ? columnNames->count() : 0;
    for (ssize_t i = 0; i < count; ++i) {
        auto* name = static_cast<engine::__String*>(columnNames->getObjectAtIndex(i));
        assignments += name->getCString();
        assignments += " = ?";
        if (i + 1 < count) assignments += ", ";
    }
    return "update " + getTableName() + " set " + assignments + " where entityId = ?";
}

// Ids without a row are skipped, so positions in the result needn't match those in ids: for 4, 9,
// 5 with no row 9 it holds the models of 4 and 5.
engine::__Array* SQLBaseFacade::findByEntityIds(engine::__Array* ids) {
    engine::__Array* models = engine::__Array::create();
    if (!ids) return models;
    for (ssize_t i = 0; i < ids->count(); ++i) {
        if (BaseModel* model = findByEntityId(static_cast<engine::__Integer*>(ids->getObjectAtIndex(i)))) {
            models->addObject(model);
        }
    }
    return models;
}

// A null id is looked up as 0.
BaseModel* SQLBaseFacade::findByEntityIdString(engine::__String* id) {
    return findByEntityId(engine::__Integer::create(id ? id->intValue() : 0));
}

engine::__Set* SQLBaseFacade::findByEntityIdStrings(engine::__Set* ids) {
    engine::__Array* numbers = engine::__Array::create();
    if (ids) {
        for (engine::Ref* id : *ids) {
            numbers->addObject(engine::__Integer::create(static_cast<engine::__String*>(id)->intValue()));
        }
    }
    return setOf(findByEntityIds(numbers));
}

engine::__Set* SQLBaseFacade::setOf(engine::__Array* objects) {
    engine::__Set* set = engine::__Set::create();
    for (ssize_t i = 0; i < objects->count(); ++i) set->addObject(objects->getObjectAtIndex(i));
    return set;
}

// A null model, or one without an id, gives "0", the same text as entity id 0.
engine::__String* SQLBaseFacade::getEntityIdString(BaseModel* model) {
    engine::__Integer* id = model ? model->getEntityId() : nullptr;
    return engine::__String::createWithFormat("%d", id ? id->getValue() : 0);
}

engine::__Set* SQLBaseFacade::getEntityIdStrings(engine::__Set* models) {
    engine::__Set* texts = engine::__Set::create();
    if (!models) return texts;
    for (engine::Ref* model : *models) texts->addObject(getEntityIdString(static_cast<BaseModel*>(model)));
    return texts;
}

void SQLBaseFacade::updateRemoteId(engine::__Integer* id, engine::__String* remoteId) {
    store("updateRemoteId", [&](const sqlite::database& db) {
        (db << getUpdateRemoteIdQuery() << remoteId->getCString() << id->getValue()).execute();
    });
}

void SQLBaseFacade::deleteEntity(engine::__Integer* id) {
    store("deleteEntity", [&](const sqlite::database& db) { (db << getDeleteQuery() << id->getValue()).execute(); });
}

// Checks the keys and values before the write starts, so one refused column leaves the whole row
// as it was. For id 7 and gradeId 3, values becomes {"3"} and the binds are "3", then "7".
void SQLBaseFacade::updateFields(engine::__Integer* id, engine::__Dictionary* fields) {
    engine::__Array* keys = fields ? fields->allKeys() : nullptr;
    if (!keys) {
        gameLog("%s: no fields to update", getFacadeName().c_str());
        return;
    }
    // Column names become part of the statement: only known columns, and only
    // values that can be bound, or nothing runs.
    const std::vector<std::string> allowed = getUpdatableColumns();
    // Filled in key order, so values[i] belongs to the placeholder that getUpdateQuery makes from
    // key i.
    std::vector<std::string> values;
    for (ssize_t i = 0; i < keys->count(); ++i) {
        auto* key = dynamic_cast<engine::__String*>(keys->getObjectAtIndex(i));
        if (!key || std::find(allowed.begin(), allowed.end(), key->getCString()) == allowed.end()) {
            gameLog("%s: refusing to update column \"%s\" of %s", getFacadeName().c_str(),
                    key ? key->getCString() : "(not a name)", getTableName().c_str());
            return;
        }
        engine::Ref* value = fields->objectForKey(key->getCString());
        if (auto* text = dynamic_cast<engine::__String*>(value)) {
            values.push_back(text->getCString());
        } else if (auto* number = dynamic_cast<engine::__Integer*>(value)) {
            // Bound as text; SQLite's column affinity makes it an integer again in a column
            // declared integer.
            values.push_back(std::to_string(number->getValue()));
        } else {
            gameLog("%s: refusing to update column \"%s\" with a value that is neither text nor integer",
                    getFacadeName().c_str(), key->getCString());
            return;
        }
    }
    store("updateFields", [&](const sqlite::database& db) {
        sqlite::database_binder statement = db << getUpdateQuery(keys);
        for (const std::string& value : values) statement << value;
        statement << std::to_string(id->getValue());
        statement.execute();
    });
}
