#pragma once

#include "engine/foundation/__Set.h"
#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

// A school grade: one Grades row.
class GradeModel : public BaseModel {
public:
    static GradeModel* create() { return createModel<GradeModel>(); }

    MODEL_PROPERTY(engine::__String, Code)
    MODEL_PROPERTY(engine::__String, Name)

public:
    // The grade's skills under the session's curriculum, looked up on the
    // first call and kept: later calls return the same set.
    virtual engine::__Set* getSkills();

    // The columns of a Grades row, in table order.
    void setFromRow(int entityId, const std::string& code, const std::string& name);

private:
    friend class BaseModel;
    GradeModel() = default;

    Retained<engine::__Set> _skills;
};
