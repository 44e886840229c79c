/*
 * Fills a topic from plain column values and resolves its links on request. setFromRow stores the
 * domain as an id, which getDomain passes to the domain facade; getSkills does the same with a set
 * of ids and the skill facade.
 */
#include "game/data/TopicModel.h"

#include "game/data/DomainFacade.h"
#include "game/data/SkillFacade.h"

TopicModel::TopicModel() = default;

TopicModel::~TopicModel() = default;

DomainModel* TopicModel::getDomain() {
    return loadLink(_domain, _domainId.get(), DomainFacade::getInstance());
}

engine::__Set* TopicModel::getSkills() {
    return loadLinkedSet(_skills, _skillIds.get(), SkillFacade::getInstance());
}

// Leaves the skill ids untouched, as the row has no column for them.
void TopicModel::setFromRow(int entityId, const std::string& code, const std::string& name, const std::string& category, const std::string& subCategory, int sequence, int domainId) {
    setEntityId(engine::__Integer::create(entityId));
    setCode(engine::__String::create(code));
    setName(engine::__String::create(name));
    setCategory(engine::__String::create(category));
    setSubCategory(engine::__String::create(subCategory));
    setSequence(engine::__Integer::create(sequence));
    _domainId.set(engine::__Integer::create(domainId));
}
