#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/GradeModel.h"

// The school grades (read-only content); learners refer to them.
class GradeFacade : public virtual BaseFacade {
public:
    static GradeFacade* getInstance();

    GradeModel* findByEntityId(engine::__Integer* id) override = 0;

    // The grade whose code is exactly this text (case counts), or null.
    virtual GradeModel* findByGradeCode(engine::__String* code) = 0;
};
