/*
 * Fills a skill from plain column values, boxing each one, and resolves its topic and grades
 * through their facades only when asked. The ids are kept apart from the loaded objects, so
 * filling many skills looks up no topics.
 */
#include "game/data/SkillModel.h"

#include "game/data/GradeFacade.h"
#include "game/data/TopicFacade.h"

SkillModel::SkillModel() = default;

SkillModel::~SkillModel() = default;

TopicModel* SkillModel::getTopic() {
    return loadLink(_topic, _topicId.get(), TopicFacade::getInstance());
}

engine::__Set* SkillModel::getGrades() {
    return loadLinkedSet(_grades, _gradeIds.get(), GradeFacade::getInstance());
}

void SkillModel::setFromRow(int entityId, const std::string& code, int lastNAnswerToConsider, int minAccuracy, int minCorrectAnswers, const std::string& name, int percentageCorrectAnswerPerPlay, int sequence, int topicId) {
    setEntityId(engine::__Integer::create(entityId));
    setCode(engine::__String::create(code));
    setLastNAnswerToConsider(engine::__Integer::create(lastNAnswerToConsider));
    setMinAccuracy(engine::__Integer::create(minAccuracy));
    setMinCorrectAnswers(engine::__Integer::create(minCorrectAnswers));
    setName(engine::__String::create(name));
    setPercentageCorrectAnswerPerPlay(engine::__Integer::create(percentageCorrectAnswerPerPlay));
    setSequence(engine::__Integer::create(sequence));
    // Only the id is kept here; getTopic() turns it into a model later, so the topic's row need
    // not exist yet.
    _topicId.set(engine::__Integer::create(topicId));
}
