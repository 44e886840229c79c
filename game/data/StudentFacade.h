#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/StudentModel.h"

// The learners: create, find, list, count, regrade and delete.
class StudentFacade : public virtual BaseFacade {
public:
    // The shared SQL facade seen as this interface.
    static StudentFacade* getInstance();

    StudentModel* findByEntityId(engine::__Integer* id) override = 0;

    // The learner of that login, made (with its level rows) when there is none;
    // null when it could be neither found nor saved.
    virtual StudentModel* fetchOrCreateStudent(engine::__String* login, int gradeId) = 0;
    // The learner whose login matches, ignoring ASCII letter case; null when none.
    virtual StudentModel* fetchStudentByLogin(engine::__String* login) = 0;
    virtual engine::__Array* fetchAllStudents() = 0;
    virtual int countAllStudents() = 0;
    // Inserts a learner and its level rows in one transaction; no check for
    // an existing learner of the same login. Null when it could not be saved.
    virtual StudentModel* createStudent(engine::__String* login, int gradeId) = 0;
    // Deletes the learner with its level rows and attempts; nothing when no learner matches.
    virtual void deleteStudent(engine::__String* login) = 0;
    // gradeId: an __Integer, or an __String holding the number. Null when
    // there is no such learner or the change could not be saved.
    virtual StudentModel* updateStudentGrade(engine::__Integer* studentId, engine::Ref* gradeId) = 0;
};
