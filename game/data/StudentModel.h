#pragma once

#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

class GradeModel;
class UserModel;

// A learner: one Students row. The one name entered for a learner is its
// first name, last name and login alike; the login is the look-up key.
class StudentModel : public BaseModel {
public:
    static StudentModel* create() { return createModel<StudentModel>(); }
    ~StudentModel() override;

    MODEL_PROPERTY(engine::__String, Firstname)
    MODEL_PROPERTY(engine::__String, Lastname)
    MODEL_PROPERTY(engine::__String, Login)
    MODEL_PROPERTY(engine::__String, Gender)
    MODEL_PROPERTY(engine::__String, RemoteId)

public:
    // True when fetchOrCreateStudent created the learner.
    virtual bool isNew() const { return _isNew; }
    virtual void setIsNew(bool isNew) { _isNew = isNew; }
    // The learner's grade and parent user, loaded on first use (null when
    // their rows are missing).
    virtual GradeModel* getGrade();
    virtual UserModel* getPrimaryCoach();

    // The eight columns of a Students row, in table order.
    void setFromRow(int entityId, const std::string& firstname, const std::string& lastname,
                    const std::string& login, const std::string& gender, int primaryCoachId, int gradeId,
                    const std::string& remoteId);

    // Adds "Login" and, when the learner has a grade, "Grade" (its code);
    // returns the dictionary.
    engine::__Dictionary* addAnalyticsProperties(engine::__Dictionary* properties);

private:
    friend class BaseModel;
    StudentModel();

    Retained<engine::__Integer> _primaryCoachId;
    Retained<engine::__Integer> _gradeId;
    Retained<GradeModel> _grade;
    Retained<UserModel> _primaryCoach;
    bool _isNew = false;
};
