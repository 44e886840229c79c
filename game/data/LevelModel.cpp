/*
 * Fills a level from the columns of one row and tells its kind by comparing the stored type text
 * with the shared constants.
 */
#include "game/data/LevelModel.h"

#include "game/base/SharedConstants.h"

// Setting the entity id also marks the model as found: SQLBaseFacade::findOne returns null for a
// model without one.
void LevelModel::setFromRow(int entityId, const std::string& name, const std::string& code, const std::string& type, const std::string& jsonFile, int sequence) {
    setEntityId(engine::__Integer::create(entityId));
    setName(engine::__String::create(name));
    setCode(engine::__String::create(code));
    setType(engine::__String::create(type));
    setJsonFile(engine::__String::create(jsonFile));
    setSequence(engine::__Integer::create(sequence));
}

namespace {

// A level without a type is of no kind, and the null check must come before getCString.
bool typeIs(const engine::__String* type, const std::string& expected) {
    return type && expected == type->getCString();
}

} // namespace

bool LevelModel::isBridgeLevel() const {
    return typeIs(getType(), kLevelTypeBridge);
}

bool LevelModel::isBalancingLevel() const {
    return typeIs(getType(), kLevelTypeBalancing);
}

bool LevelModel::isFireWaterLevel() const {
    return typeIs(getType(), kLevelTypeFireWater);
}
