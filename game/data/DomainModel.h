#pragma once

#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

// A curriculum domain: one Domains row.
class DomainModel : public BaseModel {
public:
    static DomainModel* create() { return createModel<DomainModel>(); }

    MODEL_PROPERTY(engine::__String, Code)
    MODEL_PROPERTY(engine::__String, Name)

public:
    // The columns of a Domains row, in table order.
    void setFromRow(int entityId, const std::string& code, const std::string& name);

private:
    friend class BaseModel;
    DomainModel() = default;
};
