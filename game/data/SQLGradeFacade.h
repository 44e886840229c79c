/*
 * Joins the generic SQL operations to the GradeFacade interface and adds a look-up by code; the
 * table and facade names given here complete the base's statements and log labels.
 */
#pragma once

#include "game/data/GradeFacade.h"
#include "game/data/SQLBaseFacade.h"

class SQLGradeFacade : public SQLBaseFacade, public GradeFacade {
public:
    static SQLGradeFacade* getSharedInstance();

    GradeModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "Grades"; }
    std::string getFacadeName() const override { return "SQLGradeFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

    GradeModel* findByGradeCode(engine::__String* code) override;

private:
    SQLGradeFacade() = default;
};
