/*
 * Joins the generic SQL operations to the StudentFacade interface. Logins identify learners when
 * fetching, creating and deleting, while a grade change goes by entity id. Methods that return a
 * learner read the row into a new model, so two calls give separate objects that don't follow each
 * other's changes.
 */
#pragma once

#include "game/data/SQLBaseFacade.h"
#include "game/data/StudentFacade.h"

class SQLStudentFacade : public SQLBaseFacade, public StudentFacade {
public:
    static SQLStudentFacade* getSharedInstance();

    StudentModel* findByEntityId(engine::__Integer* id) override;
    void createTableIfNotExists() override;
    std::string getTableName() const override { return "Students"; }
    std::string getFacadeName() const override { return "SQLStudentFacade"; }
    std::vector<std::string> getUpdatableColumns() const override;

    StudentModel* fetchOrCreateStudent(engine::__String* login, int gradeId) override;
    StudentModel* fetchStudentByLogin(engine::__String* login) override;
    engine::__Array* fetchAllStudents() override;
    int countAllStudents() override;
    StudentModel* createStudent(engine::__String* login, int gradeId) override;
    void deleteStudent(engine::__String* login) override;
    StudentModel* updateStudentGrade(engine::__Integer* studentId, engine::Ref* gradeId) override;

private:
    SQLStudentFacade() = default;
};
