#pragma once

#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

class StudentLevelModel;

// One finished play of a level: one StudentLevelAttempts row.
class StudentLevelAttemptModel : public BaseModel {
public:
    static StudentLevelAttemptModel* create() { return createModel<StudentLevelAttemptModel>(); }
    ~StudentLevelAttemptModel() override;

    MODEL_PROPERTY(engine::__String, Status)
    MODEL_PROPERTY(engine::__Integer, CompletionDate)
    MODEL_PROPERTY(engine::__Integer, TimeTaken)
    MODEL_PROPERTY(engine::__Integer, Score)
    MODEL_PROPERTY(engine::__Integer, StepsToSolveLevel)
    MODEL_PROPERTY(engine::__Integer, NumberOfStars)
    MODEL_PROPERTY(engine::__String, RemoteId)

public:
    // The learner level of the attempt, loaded on first use.
    virtual StudentLevelModel* getStudentLevel();

    // The nine columns of a StudentLevelAttempts row, in table order.
    void setFromRow(int entityId, int studentLevelId, const std::string& status, int completionDate, int timeTaken,
                    int score, int stepsToSolveLevel, int numberOfStars, const std::string& remoteId);

private:
    friend class BaseModel;
    StudentLevelAttemptModel();

    Retained<engine::__Integer> _studentLevelId;
    Retained<StudentLevelModel> _studentLevel;
};
