#include "game/data/Session.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/connectors/FireConnectors.h"
#include "tests/game/levels/FireWaterSupport.h"
#include "tools/tilemap/FireWaterSandbox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using firewatertest::FireWaterTest;

class FireWaterEndToEndTest : public FireWaterTest {
protected:
    // The sandbox as level 11, as the seed names it, settings changed where
    // given; pushed for the active learner.
    BaseLevel* sandbox(const leveltest::Attributes& changes = {}) {
        leveltest::Map map = tilemapwriter::fireWaterSandbox();
        for (leveltest::ObjectGroup& group : map.groups) {
            if (group.name != "mapProperties") continue;
            for (const auto& change : changes) {
                bool replaced = false;
                for (auto& property : group.properties) {
                    if (property.first == change.first) {
                        property.second = change.second;
                        replaced = true;
                    }
                }
                if (!replaced) group.properties.push_back(change);
            }
        }
        writeLevelMap("fire-water-001.tmx", map);
        if (!student) seed({{11, "FIRE_WATER", "fire-water-001.tmx"}});
        Session::getInstance()->setActiveStudent(student);
        // The same seeded draws for every level made: its group sways the same.
        _draw = 0;
        BaseLevel* level = pushLevel(11);
        if (level) load();
        return level;
    }
    // The level's fires from left to right (a group counts as its fire).
    std::vector<FireConnector*> firesInOrder(BaseLevel* level) {
        std::vector<FireConnector*> fires = all<FireConnector>(level);
        std::sort(fires.begin(), fires.end(),
                  [](FireConnector* a, FireConnector* b) { return a->getPositionX() < b->getPositionX(); });
        return fires;
    }
    // Frames until the player has walked up to something and stopped.
    void untilPlayerStops(BaseLevel* level, int limit = 900) {
        frames(30);
        for (int i = 0; i < limit && level->isPlayerMoving(); ++i) frame();
        frames(10);
    }
    // Pumps and throws until the fire is out (at most `tries` throws);
    // records where the player and every water ball were after each throw.
    bool putOut(BaseLevel* level, FireConnector* fire, int pumps, std::vector<float>* trace, int tries = 3) {
        for (int attempt = 0; attempt < tries && !fire->isOccupied(); ++attempt) {
            untilPlayerStops(level);
            for (int i = 0; i < pumps; ++i) {
                tapPump(level);
                frames(3);
            }
            frames(5);
            tapLaunch(level);
            for (int i = 0; i < 150 && !fire->isOccupied(); ++i) {
                frame();
                if (trace && i % 15 == 0) {
                    trace->push_back(player(level)->getPositionX());
                    trace->push_back(player(level)->getPositionY());
                    for (Water* water : all<Water>(level)) {
                        trace->push_back(water->getPositionX());
                        trace->push_back(water->getPositionY());
                    }
                }
            }
        }
        return fire->isOccupied();
    }
    DefaultResultLayer* resultWithin(int limit) {
        engine::Scene* scene = director->getRunningScene();
        for (int i = 0; i < limit; i += 10) {
            frames(10);
            for (engine::Node* child : scene->getChildren()) {
                if (auto* result = dynamic_cast<DefaultResultLayer*>(child)) return result;
            }
        }
        return nullptr;
    }
    // Plays the sandbox through with the pump and launch buttons.
    void winSandbox(std::vector<float>* trace, const leveltest::Attributes& changes = {}) {
        BaseLevel* level = sandbox(changes);
        ASSERT_NE(level, nullptr);
        std::vector<FireConnector*> fires = firesInOrder(level);
        ASSERT_EQ(fires.size(), 3u);
        EXPECT_EQ(fires[0]->getIntensity(), 6);
        EXPECT_NE(dynamic_cast<MultipleFireConnector*>(fires[1]), nullptr);
        EXPECT_EQ(fires[2]->getIntensity(), 5);
        const int pumps[] = {2, 2, 1};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(putOut(level, fires[i], pumps[i], trace));
        }
        DefaultResultLayer* result = resultWithin(1800);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
        director->popScene();
        frame();
    }
};

TEST_F(FireWaterEndToEndTest, TheSandboxIsWonWithThePumpAndLaunchButtonsTheSameWayEachTime) {
    // Without the first-time tips, which only the first attempt shows.
    std::vector<float> first;
    winSandbox(&first, {{"onboarding", ""}});
    if (HasFatalFailure()) return;
    // A second learner of the same grade plays it as the first did.
    student = StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("Second"), 6);
    ASSERT_NE(student, nullptr);
    student->retain();
    retained.push_back(student);
    std::vector<float> second;
    winSandbox(&second, {{"onboarding", ""}});
    if (HasFatalFailure()) return;
    ASSERT_FALSE(first.empty());
    // Bit for bit.
    ASSERT_EQ(first.size(), second.size());
    const auto differ = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_TRUE(differ.first == first.end()) << "from entry " << (differ.first - first.begin()) << ": "
                                             << *differ.first << " against " << *differ.second;
}

TEST_F(FireWaterEndToEndTest, TheFireWaterEditionWinsTheSandboxToo) {
    engine::MainBundle::setIdentifier("com.zorvanta.orrinvale-fire-water");
    winSandbox(nullptr);
}

TEST_F(FireWaterEndToEndTest, WaterUsedUpEndsTheLevel) {
    BaseLevel* level = sandbox({{"maximumFactoryCapacity", "3"}});
    ASSERT_NE(level, nullptr);
    std::vector<FireConnector*> fires = firesInOrder(level);
    ASSERT_FALSE(fires.empty());
    untilPlayerStops(level);
    tapPump(level);
    frames(5);
    tapLaunch(level);
    DefaultResultLayer* result = resultWithin(900);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWaterExhausted);
    // The 3 left of the first fire went out by itself; the second still
    // burns and no water is left for it.
    EXPECT_TRUE(fires[0]->isOccupied());
    EXPECT_FALSE(fires[1]->isOccupied());
}

} // namespace
