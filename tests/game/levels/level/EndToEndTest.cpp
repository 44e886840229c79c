#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/platform/FileUtils.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/Player.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/board/VoiceOver.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <string>
#include <vector>

namespace {

using leveltest::LevelTest;
using leveltest::object;
using leveltest::PlayedEvents;

class EndToEndTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    EndToEndTest() { drawEveryFrame = false; }

    std::vector<std::string> attempts() const {
        return datatest::column(engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName,
                                "select status || ' ' || stepsToSolveLevel || ' ' || numberOfStars from "
                                "StudentLevelAttempts order by entityId");
    }
    // Frames until the level's scene shows its result (at most the limit).
    DefaultResultLayer* resultWithin(engine::Scene* scene, int limit) {
        for (int i = 0; i < limit; i += 10) {
            frames(10);
            for (engine::Node* child : scene->getChildren()) {
                if (auto* result = dynamic_cast<DefaultResultLayer*>(child)) return result;
            }
        }
        return nullptr;
    }
};

TEST_F(EndToEndTest, AWalkToTheFinishIsStoredAndReportedAsAWinTheSameEachTime) {
    writeLevelMap("play.tmx", leveltest::playMap(12, {{"minimumSteps", "0"}}));
    seed({{1, "BRIDGE", "play.tmx"}, {2, "BRIDGE", "play.tmx"}});
    Session::getInstance()->setActiveStudent(student);
    PlayedEvents played;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        BaseLevel* level = pushLevel(1);
        ASSERT_NE(level, nullptr);
        engine::Scene* scene = director->getRunningScene();
        // The banner announces the way free; the player walks to the finish.
        DefaultResultLayer* result = resultWithin(scene, 1800);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
        EXPECT_FALSE(dynamic_cast<Player*>(level->getChildByTag(kTagPlayer))->isVisible());
        // The result moves on by itself to the learner's current level.
        for (int i = 0; i < 900 && director->getRunningScene() == scene; ++i) frame();
        EXPECT_NE(director->getRunningScene(), scene);
        director->popScene();
        frame();
    }
    EXPECT_EQ(attempts(), (std::vector<std::string>{"COMPLETED 0 1", "COMPLETED 0 1"}));
    // Each win, then the next level that the test leaves at once.
    EXPECT_EQ(played.reasons, (std::vector<std::string>{"Win", "Aborted", "Win", "Aborted"}));
}

TEST_F(EndToEndTest, ABridgeOutOfMaterialEndsWithItsVoiceAndAFailedAttempt) {
    leveltest::Map map = leveltest::playMap(20, {{"slicePower", "0"}, {"joinPower", "0"}});
    leveltest::addGroup(map, "userInputObjects", {object("block", 250, 200, 100, 100, {{"value", "3"}})});
    writeLevelMap("play.tmx", map);
    seed({{1, "BRIDGE", "play.tmx"}});
    Session::getInstance()->setActiveStudent(student);
    BaseLevel* level = pushLevel(1);
    ASSERT_NE(level, nullptr);
    load();
    // A gap in the player's sensors that needs a 5 cut from something.
    Connector* gap =
        SimpleConnector::create(level->getGameBoard(), engine::Vec2(350, 100), engine::Vec2(450, 100), 5);
    gap->addToLevel(level);
    gap->activatePhysics();
    engine::Scene* scene = director->getRunningScene();
    DefaultResultLayer* result = resultWithin(scene, 900);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndPowerExhausted);
    frames(30);
    EXPECT_TRUE(logged("Playing Sound: Assets/audio/sounds/voiceOver/You_used_up_all_the_scissors_and_the_glue_1.aac"));
    EXPECT_EQ(attempts(), std::vector<std::string>{"FAILED 0 0"});
    EXPECT_TRUE(logged("Level Failed") || result->getStars() == 0);
    // A loss leaves the player in sight.
    EXPECT_TRUE(dynamic_cast<Player*>(level->getChildByTag(kTagPlayer))->isVisible());
}

} // namespace
