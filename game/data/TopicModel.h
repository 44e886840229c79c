#pragma once

#include "engine/foundation/__Set.h"
#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

class DomainModel;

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
    ~TopicModel() override;

    // The topic's domain, loaded on first use (null while its row is missing).
    virtual DomainModel* getDomain();
    // The skills of the topic's skill ids, looked up once; nothing records
    // those ids, so without them the answer is a new empty set.
    virtual engine::__Set* getSkills();

    // The columns of a Topics row, in table order.
    void setFromRow(int entityId, const std::string& code, const std::string& name, const std::string& category, const std::string& subCategory, int sequence, int domainId);

private:
    friend class BaseModel;
    TopicModel();

    Retained<engine::__Integer> _domainId;
    Retained<DomainModel> _domain;
    Retained<engine::__Set> _skillIds;
    Retained<engine::__Set> _skills;
};
