#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/SkillModel.h"

// The curriculum's skills and their grade links (read-only content).
class SkillFacade : public virtual BaseFacade {
public:
    static SkillFacade* getInstance();

    SkillModel* findByEntityId(engine::__Integer* id) override = 0;

    // The skills linked to the grade under the session's curriculum, one
    // model per link; empty, never null.
    virtual engine::__Set* findByGradeId(engine::__Integer* gradeId) = 0;
};
