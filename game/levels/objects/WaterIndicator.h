#pragma once

// Depends on: the level object base and the level's board (tile size); the
// custom event "waterProduced" arrives through the node's event dispatcher.
//
// The dispenser beside the water pump: it counts the water the pump makes
// against the level's maximum and shows what is left as a column, red for a
// tenth of a second after each change, then blue.

#include "engine/math/Vec2.h"
#include "game/levels/objects/LevelObject.h"

#include <string>

namespace engine {
class EventListenerCustom;
}

class WaterIndicator : public LevelObject {
public:
    static WaterIndicator* create(GameBoard* board, const engine::Vec2& position, int maxWater);
    ~WaterIndicator() override;
    std::string getClassName() override { return "WaterIndicator"; }

    int getMaxWater() const { return _maxWater; }
    int getCapacity() const { return _maxWater; }
    int getProducedWater() const { return _producedWater; }
    float getDisplayedLevel() const { return _displayedLevel; }
    // Produced water below the maximum.
    bool canProduceWater() const { return _producedWater < _maxWater; }
    bool hasWaterLeft() const { return canProduceWater(); }
    // The fraction of the water left, 0 for a level without water.
    float waterLeft() const;
    // Draws the column at fraction x of its full height.
    void displayWaterLevel(float x);
    // Water that came back unspent (a ball the shield refused) counts as
    // never made; never more than was made.
    void giveBack(int amount);
    // The indicator beside the level node, in the level's scene; null when
    // the level has none.
    static WaterIndicator* besideLevel(engine::Node* level);

    void onEnter() override;
    void update(float dt) override;
    // Stops counting and the pending colour change.
    void cleanUp(engine::Ref* sender) override;

    static constexpr int kColumnTag = 361;
    static constexpr const char* kColourChangeKey = "WATER_COLOR_CHANGE";
    // Kept word for word: the water factory dispatches it.
    static constexpr const char* kWaterProduced = "waterProduced";

protected:
    WaterIndicator(GameBoard* board, const engine::Vec2& position, int maxWater)
        : LevelObject(board, position), _maxWater(maxWater) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    void drawColumn(float x, bool settled);
    void stopListening();

    float _displayedLevel = 1.0f;
    int _producedWater = 0;
    int _maxWater;
    engine::EventListenerCustom* _waterListener = nullptr;
};
