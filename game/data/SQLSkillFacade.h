/*
 * Joins the generic SQL operations to the SkillFacade interface and adds the look-up by grade; the
 * inherited operations that build on getTableName work on Skills, not on the grade links.
 */
#pragma once

#include "game/data/SkillFacade.h"
#include "game/data/SQLBaseFacade.h"

class SQLSkillFacade : public SQLBaseFacade, public SkillFacade {
public:
    static SQLSkillFacade* getSharedInstance();

    SkillModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "Skills"; }
    std::string getFacadeName() const override { return "SQLSkillFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

    engine::__Set* findByGradeId(engine::__Integer* gradeId) override;

private:
    SQLSkillFacade() = default;
};
