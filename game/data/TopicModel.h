#pragma once

#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

// A curriculum topic: one Topics row.
class TopicModel : public BaseModel {
public:
    static TopicModel* create() { return createModel<TopicModel>(); }

    MODEL_PROPERTY(engine::__String, Category)
    MODEL_PROPERTY(engine::__String, Code)
    MODEL_PROPERTY(engine::__String, Name)
    MODEL_PROPERTY(engine::__String, SubCategory)
    MODEL_PROPERTY(engine::__Integer, Sequence)

public:
    // The columns of a Topics row, in table order.
    void setFromRow(int entityId, const std::string& code, const std::string& name, const std::string& category, const std::string& subCategory, int sequence, int domainId);

private:
    friend class BaseModel;
    TopicModel() = default;
    Retained<engine::__Integer> _domainId;
};
