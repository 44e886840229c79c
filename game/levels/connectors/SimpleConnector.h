#pragma once

// Depends on: the connector base (objects/Connectors.h) and the movable
// objects (what the gap takes).

#include "engine/math/Vec2.h"
#include "game/levels/objects/Connectors.h"

#include <string>
#include <vector>

namespace engine {
class Sprite;
} // namespace engine

class GameBoard;
class LevelObject;
class UserInputObject;

// The plain gap of a bridge: one object of the required value, or of any
// value when that is 0.
class SimpleConnector : public Connector {
public:
    static SimpleConnector* create(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                   int requiredValue);

    virtual int& getRequiredValue() { return _requiredValue; }
    virtual void setRequiredValue(const int& value) { _requiredValue = value; }

    bool canConsume(LevelObject* object) override;
    bool acceptsObject(UserInputObject* object) override;
    bool hasAcceptableObject(const std::vector<UserInputObject*>& objects) override;
    bool requiresJoining() override;
    bool canBeCompletedWith(const bridgeplan::BridgeStock& stock) override;
    bool requiresSlicing() override;
    engine::Vec2 getSnapPosition(LevelObject* object) override;
    void setOccupied(bool occupied) override;
    std::string getSnapNotificationName() override { return "snapped_to_simple_connector"; }
    std::string getClassName() override { return "SimpleConnector"; }

    // The half-see-through bar over the gap (again: an earlier one goes).
    void addGapBar();

protected:
    SimpleConnector(GameBoard* board, const engine::Vec2& leftPost, const engine::Vec2& rightPost, int requiredValue);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    void addValueBat(engine::Sprite* bar);

private:
    int _requiredValue;
};
