#pragma once

#include "engine/foundation/__Double.h"
#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

class LevelModel;
class StudentModel;

// A learner's state on one level: one StudentLevels row.
class StudentLevelModel : public BaseModel {
public:
    static StudentLevelModel* create() { return createModel<StudentLevelModel>(); }
    ~StudentLevelModel() override;

    MODEL_PROPERTY(engine::__String, Status)
    MODEL_PROPERTY(engine::__Integer, IsCurrent)
    MODEL_PROPERTY(engine::__Double, CompletionDate)
    MODEL_PROPERTY(engine::__Double, MinTimeTaken)
    MODEL_PROPERTY(engine::__Integer, MaxScore)
    MODEL_PROPERTY(engine::__Integer, MinStepsToSolveLevel)
    MODEL_PROPERTY(engine::__Integer, MaxNumberOfStars)
    MODEL_PROPERTY(engine::__String, RemoteId)

public:
    // The learner and the level of the row, loaded on first use.
    virtual StudentModel* getStudent();
    virtual LevelModel* getLevel();

    // The eleven columns of a StudentLevels row, in table order.
    void setFromRow(int entityId, int studentId, int levelId, const std::string& status, int isCurrent,
                    int completionDate, int minTimeTaken, int maxScore, int minStepsToSolveLevel,
                    int maxNumberOfStars, const std::string& remoteId);

    bool isNotStarted() const;
    bool isCompleted() const;
    bool isCurrentLevel() const;

private:
    friend class BaseModel;
    StudentLevelModel();

    Retained<engine::__Integer> _studentId;
    Retained<engine::__Integer> _levelId;
    Retained<StudentModel> _student;
    Retained<LevelModel> _level;
};
