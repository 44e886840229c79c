#pragma once

#include "engine/foundation/__Set.h"
#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

class TopicModel;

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
    ~SkillModel() override;

    // The skill's topic, loaded on first use (null while its row is missing).
    virtual TopicModel* getTopic();
    // The grades of the skill's grade ids, looked up once; nothing records
    // those ids, so without them the answer is a new empty set.
    virtual engine::__Set* getGrades();

    // The columns of a Skills row, in table order.
    void setFromRow(int entityId, const std::string& code, int lastNAnswerToConsider, int minAccuracy, int minCorrectAnswers, const std::string& name, int percentageCorrectAnswerPerPlay, int sequence, int topicId);

private:
    friend class BaseModel;
    SkillModel();

    Retained<engine::__Integer> _topicId;
    Retained<TopicModel> _topic;
    Retained<engine::__Set> _gradeIds;
    Retained<engine::__Set> _grades;
};
