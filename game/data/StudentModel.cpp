/*
 * Builds a learner from plain column values and supplies the learner's part of an analytics event.
 * The grade and the coach are stored as ids by setFromRow and become models through loadLink when
 * they are first wanted, so filling a row needs no other table.
 */
#include "game/data/StudentModel.h"

#include "game/base/AnalyticsConstants.h"
#include "game/base/SharedConstants.h"
#include "game/data/GradeFacade.h"
#include "game/data/UserFacade.h"

StudentModel::StudentModel() = default;
StudentModel::~StudentModel() = default;

GradeModel* StudentModel::getGrade() {
    return loadLink(_grade, _gradeId.get(), GradeFacade::getInstance());
}

UserModel* StudentModel::getPrimaryCoach() {
    return loadLink(_primaryCoach, _primaryCoachId.get(), UserFacade::getInstance());
}

void StudentModel::setFromRow(int entityId, const std::string& firstname, const std::string& lastname,
                              const std::string& login, const std::string& gender, int primaryCoachId,
                              int gradeId, const std::string& remoteId) {
    setEntityId(engine::__Integer::create(entityId));
    setFirstname(engine::__String::create(firstname));
    setLastname(engine::__String::create(lastname));
    setLogin(engine::__String::create(login));
    setGender(engine::__String::create(gender));
    _primaryCoachId.set(engine::__Integer::create(primaryCoachId));
    _gradeId.set(engine::__Integer::create(gradeId));
    setRemoteId(engine::__String::create(remoteId));
}

// Entries are added to the caller's own dictionary, which is returned. An unset login, a missing
// grade row or a grade without a code leaves its key out, so no null object is handed to
// setObject.
engine::__Dictionary* StudentModel::addAnalyticsProperties(engine::__Dictionary* properties) {
    if (getLogin()) properties->setObject(getLogin(), kAnalyticsPropertyLogin);
    if (GradeModel* grade = getGrade()) {
        if (grade->getCode()) properties->setObject(grade->getCode(), kAnalyticsPropertyGrade);
    }
    return properties;
}
