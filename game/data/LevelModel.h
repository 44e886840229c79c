#pragma once

#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

#include <string>

// A playable level: one Levels row.
class LevelModel : public BaseModel {
public:
    static LevelModel* create() { return createModel<LevelModel>(); }

    MODEL_PROPERTY(engine::__String, Name)
    MODEL_PROPERTY(engine::__String, Code)
    MODEL_PROPERTY(engine::__String, Type)
    MODEL_PROPERTY(engine::__String, JsonFile)
    MODEL_PROPERTY(engine::__Integer, Sequence)

public:
    // The columns of a Levels row, in table order.
    virtual void setFromRow(int entityId, const std::string& name, const std::string& code, const std::string& type, const std::string& jsonFile, int sequence);

    // The level's kind, by exact comparison of its type.
    bool isBridgeLevel() const;
    bool isBalancingLevel() const;
    bool isFireWaterLevel() const;

private:
    friend class BaseModel;
    LevelModel() = default;
};
