#pragma once

#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

// A curriculum skill: one Skills row.
class SkillModel : public BaseModel {
public:
    static SkillModel* create() { return createModel<SkillModel>(); }

    MODEL_PROPERTY(engine::__String, Code)
    MODEL_PROPERTY(engine::__Integer, LastNAnswerToConsider)
    MODEL_PROPERTY(engine::__Integer, MinAccuracy)
    MODEL_PROPERTY(engine::__Integer, MinCorrectAnswers)
    MODEL_PROPERTY(engine::__String, Name)
    MODEL_PROPERTY(engine::__Integer, PercentageCorrectAnswerPerPlay)
    MODEL_PROPERTY(engine::__Integer, Sequence)

public:
    // The columns of a Skills row, in table order.
    void setFromRow(int entityId, const std::string& code, int lastNAnswerToConsider, int minAccuracy, int minCorrectAnswers, const std::string& name, int percentageCorrectAnswerPerPlay, int sequence, int topicId);

private:
    friend class BaseModel;
    SkillModel() = default;
    Retained<engine::__Integer> _topicId;
};
