#pragma once

// Shared by the fire-and-water tests: level maps with fires over the ground
// line (tiles 100, the level's scale 1, as in the bridge tests), the level
// pieces a fire-and-water level puts beside itself, and seeded draws.

#include "engine/renderer/EngineServices.h"
#include "engine/shell/linux/MainBundle.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Water.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"
#include "tests/game/levels/BridgeTestSupport.h"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace firewatertest {

struct Fire {
    int from;  // first tile
    int width; // tiles
    std::string type;
    std::string intensity;
};

// columns tiles of ground (it runs on under the fires), the fires given.
inline leveltest::Map fireMap(int columns, const std::vector<Fire>& fires, const leveltest::Attributes& settings) {
    leveltest::Map map = leveltest::playMap(columns, settings);
    std::vector<leveltest::Object> lines;
    for (const Fire& fire : fires) {
        leveltest::Object line = tilemapwriter::placedObject("", "", fire.from * 100, 300, 0, 0,
                                                             {{"ctype", fire.type}, {"intensity", fire.intensity}});
        line.polyline = "0,0 " + std::to_string(fire.width * 100) + ",0";
        lines.push_back(line);
    }
    if (!lines.empty()) leveltest::addGroup(map, "connectors", lines);
    return map;
}

// A tile in points.
inline float tileOf(BaseLevel* level) {
    return level->getGameBoard()->getLevelConfiguration()->getTileSize().width / engine::services().contentScale;
}

class FireWaterTest : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        ZorvantaRandom::setDrawSource([this] { return _draw += 37; });
    }
    void TearDown() override {
        ZorvantaRandom::setDrawSource(nullptr);
        engine::MainBundle::setIdentifier("");
        BridgeTest::TearDown();
    }

    // The map as a fire-and-water level 1, pushed and loaded.
    BaseLevel* playFire(const leveltest::Map& map, const std::string& name = "fire.tmx") {
        writeLevelMap(name, map);
        if (!student) seed({{1, "FIRE_WATER", name}});
        BaseLevel* level = pushLevel(1);
        if (level) load();
        return level;
    }

    template <class T> std::vector<T*> all(engine::Node* parent) {
        std::vector<T*> found;
        for (engine::Node* child : parent->getChildren()) {
            if (auto* each = dynamic_cast<T*>(child)) found.push_back(each);
        }
        return found;
    }
    template <class T> T* first(engine::Node* parent) {
        std::vector<T*> found = all<T>(parent);
        return found.empty() ? nullptr : found.front();
    }
    WaterFactory* pump(BaseLevel* level) { return first<WaterFactory>(level->getParent()); }
    WaterIndicator* indicator(BaseLevel* level) {
        return dynamic_cast<WaterIndicator*>(level->getParent()->getChildByTag(kTagWaterIndicator));
    }
    FactoryNozzle* nozzle(BaseLevel* level) {
        return dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
    }
    // A widget's centre in design points.
    engine::Vec2 centreOf(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }
    void tapPump(BaseLevel* level) {
        engine::Node* button = pump(level)->getChildByTag(WaterFactory::kPumpButtonTag);
        ASSERT_NE(button, nullptr);
        tap(centreOf(button));
    }
    void tapLaunch(BaseLevel* level) {
        engine::Node* button = level->getParent()->getChildByTag(FactoryNozzle::kLaunchButtonTag);
        ASSERT_NE(button, nullptr);
        tap(centreOf(button));
    }
    // A water object of the value in the level, with its body.
    Water* waterAt(BaseLevel* level, int value, const engine::Vec2& at) {
        Water* water = Water::create(level->getGameBoard(), value, true, false);
        if (!water) return nullptr;
        water->setPosition(at);
        level->addChild(water, 40);
        water->activatePhysics();
        return water;
    }

    uint32_t _draw = 0;
};

} // namespace firewatertest
