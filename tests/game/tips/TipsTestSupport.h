#pragma once

// Shared by the tips tests: the bridge fixture with the hand's skeleton,
// tips files written into the bundle's tips folder, and a chain started on a
// built level as the level's own hook starts it.

#include "engine/foundation/NotificationCenter.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/tips/TipsBuilder.h"
#include "tests/game/levels/BridgeTestSupport.h"
#include "tests/game/levels/CharacterTestSupport.h"

#include <string>
#include <vector>

namespace tipstest {

class TipsTest : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        writeResource("gesture/gesture.json", charactertest::skeletonJson());
        writeResource("gesture/gesture.atlas", charactertest::skeletonAtlas());
        writePicture("gesture/px.png", 4, 4, engine::Color4B(255, 220, 180, 255));
        writePicture("Game-Assets/image/zorvanta/levelObjects/MovingConnector_outline.png", 8, 8,
                     engine::Color4B(255, 255, 255, 255));
    }

    // The tips file of that onboarding name.
    void writeTips(const std::string& name, const std::string& json) {
        writeResource("Game-Assets/json/gameSceneTips/" + name + ".json", json);
    }
    // "{"AfterStart": [tips...]}" from the tip objects' texts.
    static std::string chain(const std::vector<std::string>& tips) {
        std::string text = "{\"AfterStart\": [";
        for (size_t i = 0; i < tips.size(); ++i)
            text += (i ? ", " : "") + tips[i];
        return text + "]}";
    }
    // The level's board names the tips file; its chain is built and started
    // as the level's hook does.
    void startTips(BaseLevel* level, const std::string& name) {
        level->getGameBoard()->getLevelConfiguration()->setOnboardingName(name);
        startLevelTips(level->getGameBoard());
    }
    // A level without tips of its own (the tests start theirs) whose player
    // waits at a gap of 3 from x 400 to 700 for as long as a test needs:
    // with scissors and glue left the level is never out of material.
    BaseLevel* bridgeLevel(const std::vector<leveltest::Object>& inputs = {},
                           leveltest::Attributes settings = {}) {
        for (const char* power : {"slicePower", "joinPower"}) {
            bool given = false;
            for (const auto& setting : settings)
                given = given || setting.first == power;
            if (!given) settings.emplace_back(power, "5");
        }
        return play(bridgetest::bridgeMap(20, {bridgetest::Gap{4, 3, "3"}}, inputs, settings));
    }
};

} // namespace tipstest
