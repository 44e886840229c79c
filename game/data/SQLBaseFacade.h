#pragma once

#include "engine/foundation/Ref.h"
#include "game/data/BaseFacade.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/SQLite.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// The SQL side shared by every table's facade: the generic operations on a
// table by its name and the statement templates they use. One instance per
// table class, made on first use and kept for the process. Every operation
// reaches the database through store or lookUp (the learner database's one
// write and read path), so a failing database gives the operation's failure
// value (null, an empty list, false, -1 or 0) and a log line, never an
// exception.
class SQLBaseFacade : public virtual BaseFacade, public engine::Ref {
public:
    engine::__Array* findByEntityIds(engine::__Array* ids) override;
    BaseModel* findByEntityIdString(engine::__String* id) override;
    engine::__Set* findByEntityIdStrings(engine::__Set* ids) override;
    engine::__String* getEntityIdString(BaseModel* model) override;
    void updateRemoteId(engine::__Integer* id, engine::__String* remoteId) override;
    void deleteEntity(engine::__Integer* id) override;
    void updateFields(engine::__Integer* id, engine::__Dictionary* fields) override;

    virtual std::string getTableName() const = 0;
    virtual engine::__Set* getEntityIdStrings(engine::__Set* models);
    virtual bool init() { return true; }
    virtual std::string getFacadeName() const = 0;
    // A copy of the shared database (one connection for every facade).
    virtual sqlite::database getDatabase() const;
    virtual std::string getFindByEntityIdQuery() const;
    virtual std::string getFindAllQuery() const;
    // The find-all text, " where ", then the condition: a constant text with
    // "?" placeholders, never outside values.
    virtual std::string getFindWhereQuery(const std::string& condition) const;
    virtual std::string getUpdateRemoteIdQuery() const;
    virtual std::string getDeleteQuery() const;
    virtual std::string getUpdateQuery(engine::__Array* columnNames) const;

    // The columns that updateFields may set.
    virtual std::vector<std::string> getUpdatableColumns() const = 0;

protected:
    SQLBaseFacade() = default;

    // A change through storeLearnerData, named for the log after the facade
    // and the operation; true when it was saved.
    bool store(const char* operation, const std::function<void(const sqlite::database&)>& write) const;

    // A look-up through readLearnerData: what read returns, or absent when
    // the database fails it.
    template <class Result, class Read> Result lookUp(const char* operation, Result absent, Read&& read) const {
        Result found = absent;
        readLearnerData(getFacadeName() + "::" + operation,
                        [&found, &read](const sqlite::database& db) { found = read(db); });
        return found;
    }

    // A row callback that fills the model with its row filler.
    template <class Model, class... Columns>
    static auto fillWith(Model* model, void (Model::*setFromRow)(Columns...)) {
        return [model, setFromRow](std::decay_t<Columns>... columns) { (model->*setFromRow)(columns...); };
    }

    // Runs a single-row look-up: the model when a row set its entity id, else
    // null (with several rows the last one's values remain).
    template <class Model, class Statement, class... Columns>
    static Model* findOne(Statement&& statement, void (Model::*setFromRow)(Columns...)) {
        Model* model = Model::create();
        if (!model) return nullptr;
        statement >> fillWith(model, setFromRow);
        return model->getEntityId() ? model : nullptr;
    }

    // Runs a list look-up: one new model per row, in row order; empty, never null.
    template <class Model, class Statement, class... Columns>
    static engine::__Array* findMany(Statement&& statement, void (Model::*setFromRow)(Columns...)) {
        engine::__Array* models = engine::__Array::create();
        statement >> [models, setFromRow](std::decay_t<Columns>... columns) {
            if (Model* model = Model::create()) {
                (model->*setFromRow)(columns...);
                models->addObject(model);
            }
        };
        return models;
    }

    // The row of the id through the find-by-id template; null for a null id.
    template <class Model, class... Columns>
    Model* findById(engine::__Integer* id, void (Model::*setFromRow)(Columns...)) const {
        if (!id) return nullptr;
        return lookUp("findByEntityId", static_cast<Model*>(nullptr), [&](const sqlite::database& db) {
            return findOne(db << getFindByEntityIdQuery() << id->getValue(), setFromRow);
        });
    }

    // The same objects in a set.
    static engine::__Set* setOf(engine::__Array* objects);

    // The table name printed into a "%s" template.
    std::string withTableName(const char* format) const;
};

// Each SQL facade's one instance: allocated on first call, never destroyed.
#define SQL_FACADE_SHARED_INSTANCE(Class)                                                                    \
    Class* Class::getSharedInstance() {                                                                      \
        static Class* sharedInstance = new Class();                                                          \
        return sharedInstance;                                                                               \
    }
