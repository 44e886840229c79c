/*
 * Checks what happens between the end of a level and the player's leaving it: lock screen, result,
 * stored attempt and reported event. A test usually sets an end reason on the game board, posts a
 * notification such as the one finish() sends, lets frames pass and then looks for layers among
 * the children of the level's scene. The order matters, because the notification itself carries no
 * win or loss and its work is done in later frames. Stored attempts are read straight from the
 * database, and a Recorder listens for reported events.
 */
#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Utils.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"
#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/MainBundle.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "game/levels/scenes/LevelKinds.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/objects/Player.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/board/VoiceOver.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <string>
#include <vector>

namespace {

using leveltest::LevelTest;

// Keeps what a notification carried and when, among the others it watches.
class Recorder : public engine::Ref {
public:
    // Every name is bound to the same seen(), which receives the payload but not the name. Entries
    // in `order` can therefore be told apart only by what was sent along.
    explicit Recorder(std::vector<std::string> names) {
        for (const std::string& name : names) {
            engine::__NotificationCenter::getInstance()->addObserver(
                this, ENG_CALLFUNCO_SELECTOR(Recorder::seen), name, nullptr);
            // The observer gets no name: one selector per name instead.
        }
        _names = std::move(names);
    }
    // Recorders are locals of a test, so they must be taken off the notification center before
    // they are gone, or a later post would reach a dead object.
    ~Recorder() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    // Sorts a payload into one of three marks: "RaiseEvent" for a dictionary whose EventName is
    // "Level Played", "object" for anything else that was sent, other dictionaries included, and
    // "none" for null. Only the first kind also adds an entry to `played`.
    void seen(engine::Ref* object) {
        if (auto* event = dynamic_cast<engine::__Dictionary*>(object)) {
            // A missing key and a value that is not a string both read as "-", so a test fails on
            // the comparison and not on a null pointer.
            auto text = [event](const char* key) {
                auto* value = dynamic_cast<engine::__String*>(event->objectForKey(key));
                return value ? std::string(value->getCString()) : std::string("-");
            };
            if (text("EventName") == "Level Played") {
                played.push_back({text("Name"), text("Duration"), text("End Reason")});
                order.push_back("RaiseEvent");
                return;
            }
        }
        order.push_back(object ? "object" : "none");
    }
    struct Played {
        std::string name, duration, reason;
    };
    std::vector<Played> played;
    std::vector<std::string> order;

private:
    std::vector<std::string> _names;
};

class LevelEndTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    LevelEndTest() { drawEveryFrame = false; }

    void TearDown() override {
        // A test may install a clock that refers to one of its own locals, which no longer exists
        // here. It is removed before the base TearDown, so that nothing run there reads it.
        engine::utils::setTimeInMillisecondsSource(nullptr);
        engine::MainBundle::setIdentifier("");
        LevelTest::TearDown();
    }

    // A level 1 of 20 columns with these settings, pushed and loaded; the
    // learner is the active one.
    BaseLevel* level(const leveltest::Attributes& settings, const char* type = "BRIDGE") {
        writeLevelMap("play.tmx", leveltest::playMap(20, settings));
        // The learner is seeded once per test and used again by later calls, while the map file is
        // written anew each time. So `type` counts only in the first call, and attempts from
        // several rounds pile up for one learner.
        if (!student) seed({{1, type, "play.tmx"}, {2, type, "play.tmx"}});
        Session::getInstance()->setActiveStudent(student);
        log.clear();
        BaseLevel* made = pushLevel(1);
        if (made) load();
        return made;
    }

    engine::Scene* scene() const { return director->getRunningScene(); }

    // Looks at direct children only and returns the first that is a T or derived from it, or null.
    template <class T> T* childOf(engine::Node* parent) {
        for (engine::Node* child : parent->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) return found;
        }
        return nullptr;
    }
    template <class T> int countOf(engine::Node* parent) {
        int count = 0;
        for (engine::Node* child : parent->getChildren()) count += dynamic_cast<T*>(child) ? 1 : 0;
        return count;
    }

    void finish() { engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kPlayerReachedExit); }

    std::string databasePath() const {
        return engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName;
    }
    // One text per attempt, oldest first, as status, steps and stars: "FAILED 0 0" is a failed
    // attempt with no steps and no stars.
    std::vector<std::string> attempts() const {
        return datatest::column(databasePath(), "select status || ' ' || stepsToSolveLevel || ' ' || "
                                                "numberOfStars from StudentLevelAttempts order by entityId");
    }
};

// Only the first row meets all three conditions: a win, a triangle connector and a lock screen
// that is not hidden. Each other row breaks one of them and must go straight to the result.
TEST_F(LevelEndTest, TheLockScreenOpensOnlyAfterAWinWithItsConnectorAndNotHidden) {
    struct Case {
        const char* name;
        int reason;
        bool triangle;
        const char* hide;
        bool lockScreen;
    };
    const Case cases[] = {
        {"win, triangle, shown", kLevelEndWin, true, "false", true},
        {"win, triangle, hidden", kLevelEndWin, true, "true", false},
        {"win, no triangle", kLevelEndWin, false, "false", false},
        {"out of power", kLevelEndPowerExhausted, true, "false", false},
        {"out of time", kLevelEndTimeOver, true, "false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseLevel* made = level({{"hideLockScreen", c.hide}});
        ASSERT_NE(made, nullptr);
        GameBoard* board = made->getGameBoard();
        board->setEndReason(c.reason);
        board->getLevelConfiguration()->setHasMovingTriangleConnector(c.triangle);
        // Kept because the checks below look in the level's own scene, where both the lock screen
        // and the result are added.
        engine::Scene* levelScene = scene();
        finish();
        frames(2);
        // Stopped at once: no updates, no touches on the screen base.
        EXPECT_FALSE(made->isTouchEnabled());
        if (c.lockScreen) {
            EXPECT_EQ(childOf<DefaultResultLayer>(levelScene), nullptr);
            // The two frames after finish() count as well: 2 + 24 = 26 frames at 60 a second are
            // 0.43 s, and 8 more make 34, or 0.57 s. The lock screen has to appear between these
            // two points.
            frames(24); // 0.43 s
            EXPECT_EQ(childOf<BaseLockScreen>(levelScene), nullptr);
            frames(8); // 0.57 s: the puzzle (which hands over at once) is in
            BaseLockScreen* lock = childOf<BaseLockScreen>(levelScene);
            ASSERT_NE(lock, nullptr);
            EXPECT_EQ(lock->getLocalZOrder(), 801);
            EXPECT_STREQ(lock->getDescription().c_str(), "BridgingLockScene");
            // Gives the lock screen time to hand over, so that the result can be looked for in the
            // same way for every row.
            frames(2);
        }
        DefaultResultLayer* result = childOf<DefaultResultLayer>(levelScene);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->getLocalZOrder(), DefaultResultLayer::kResultZ);
        if (!c.lockScreen) EXPECT_EQ(childOf<BaseLockScreen>(levelScene), nullptr);
        // A loss keeps the player in sight under the result.
        Player* walker = dynamic_cast<Player*>(made->getChildByTag(kTagPlayer));
        ASSERT_NE(walker, nullptr);
        EXPECT_EQ(walker->isVisible(), c.reason != kLevelEndWin);
        director->popScene();
        frame();
    }
}

// The notification may carry a number that becomes the end reason. With 5 the board's time-over
// reason is replaced by the failed lock screen; with null it stays as it was set.
TEST_F(LevelEndTest, TheOutroStoresTheLockScreensEndReasonOrKeepsTheBoards) {
    for (bool withObject : {true, false}) {
        SCOPED_TRACE(withObject);
        BaseLevel* made = level({});
        ASSERT_NE(made, nullptr);
        made->getGameBoard()->setEndReason(kLevelEndTimeOver);
        engine::__NotificationCenter::getInstance()->postNotification(
            BaseLevel::kShowOutroScreen, withObject ? engine::__Integer::create(5) : nullptr);
        frames(2);
        EXPECT_EQ(made->getGameBoard()->getEndReason(), withObject ? kLevelEndLockScreenFailed : kLevelEndTimeOver);
        EXPECT_NE(childOf<DefaultResultLayer>(scene()), nullptr);
        EXPECT_EQ(logged("Showing the outrow screen now: 5, 5"), withObject);
        // The second round adds its row to the same learner's attempts, so only the last one
        // belongs to this round.
        EXPECT_EQ(attempts().back(), "FAILED 0 0");
        director->popScene();
        frame();
    }
}

TEST_F(LevelEndTest, ASecondFinishOpensNoSecondLockScreenOrResult) {
    BaseLevel* made = level({});
    ASSERT_NE(made, nullptr);
    made->getGameBoard()->setEndReason(kLevelEndWin);
    made->getGameBoard()->getLevelConfiguration()->setHasMovingTriangleConnector(true);
    engine::Scene* levelScene = scene();
    // Two posts without a frame between them test the case where the first has not been worked off
    // yet. The third comes after 40 frames, once the lock screen is in, and the outro is asked for
    // on top. One attempt row shows that the result was stored just once.
    finish();
    finish();
    frames(40);
    finish();
    engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kShowOutroScreen);
    frames(40);
    EXPECT_EQ(countOf<BaseLockScreen>(levelScene), 1);
    EXPECT_EQ(countOf<DefaultResultLayer>(levelScene), 1);
    EXPECT_EQ(attempts().size(), 1u);
}

TEST_F(LevelEndTest, ALockScreenDueAfterItsSceneLeftIsDropped) {
    BaseLevel* made = level({});
    ASSERT_NE(made, nullptr);
    made->getGameBoard()->setEndReason(kLevelEndWin);
    made->getGameBoard()->getLevelConfiguration()->setHasMovingTriangleConnector(true);
    engine::Scene* levelScene = scene();
    // Keeps the scene alive after the pop, so its children can still be searched. The 60 frames
    // that follow are about a second, well past the half second after which a lock screen opens.
    levelScene->retain();
    finish();
    frames(2);
    director->popScene();
    frames(60);
    EXPECT_EQ(childOf<BaseLockScreen>(levelScene), nullptr);
    EXPECT_EQ(childOf<BaseLockScreen>(scene()), nullptr);
    levelScene->release();
}

TEST_F(LevelEndTest, LeavingReportsThePlayInOrderAndCancelsOnlyTheLevelsWork) {
    int64_t now = 1'000'000;
    // Set before the level is made, so its start is taken from this clock as well. The later step
    // of 95,400 ms is then the whole play time and is reported as "95" seconds.
    engine::utils::setTimeInMillisecondsSource([&now] { return now; });
    BaseLevel* made = level({});
    ASSERT_NE(made, nullptr);
    Recorder recorder({"RaiseEvent", "exit_level"});
    made->getGameBoard()->setEndReason(kLevelEndWin);
    // As the back key's pop does: from the engine queue, while the finish
    // contact's work waits in it for the next tick, beside another part's.
    bool otherRan = false;
    engine::Scheduler* scheduler = director->getScheduler();
    // Functions queued while this one runs wait for the next tick. The finish is queued first, the
    // other part's function second, and then the level is popped, so both are still waiting when
    // the level leaves.
    scheduler->performFunctionInEngineThread([this, scheduler, &otherRan] {
        finish();
        scheduler->performFunctionInEngineThread([&otherRan] { otherRan = true; });
        director->popScene();
    });
    now += 95'400;
    frame(); // the level leaves
    EXPECT_FALSE(otherRan);
    frame();
    EXPECT_TRUE(otherRan);
    // The level's waiting work was dropped as it left, while the other function in the same queue
    // still ran. Clearing the whole queue would lose that one too.
    EXPECT_FALSE(logged("Player reached exit!!!!!!!!"));
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_EQ(recorder.played[0].name, "Level 1");
    EXPECT_EQ(recorder.played[0].duration, "95");
    EXPECT_EQ(recorder.played[0].reason, "Win");
    // The play is reported first, then exit_level is posted without an object.
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"RaiseEvent", "none"}));
    EXPECT_TRUE(logged("Level finished"));
    EXPECT_EQ(VoiceOverFactory::getInstance()->getCurrentVoiceOver(), nullptr);
}

// With no end reason set, the play is still reported, as "Aborted", but no attempt is stored.
TEST_F(LevelEndTest, QuittingBeforeAnyEndIsAborted) {
    BaseLevel* made = level({});
    ASSERT_NE(made, nullptr);
    Recorder recorder({"RaiseEvent"});
    director->popScene();
    frame();
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_EQ(recorder.played[0].reason, "Aborted");
    EXPECT_TRUE(attempts().empty());
}

// The listed reasons run from 0 to 5. The values just outside, 6 and -1, must give the fallback
// texts.
TEST_F(LevelEndTest, EndReasonTextsAndCodes) {
    struct Case {
        int reason;
        const char* text;
        const char* code;
    };
    for (const Case& c : {Case{0, "Aborted", "LEVEL_ABORTED"}, Case{1, "Win", "WIN"},
                          Case{2, "TimeOver", "RAN_OUT_OF_TIME"}, Case{3, "WaterExhausted", "WATER_EXHAUSTED"},
                          Case{4, "PowerExhausted", "POWER_EXHAUSTED"}, Case{5, "FailedLockScreen", "FAILED_LOCK_SCREEN"},
                          Case{6, "Unknown", "REASON_NOT_LISTED"}, Case{-1, "Unknown", "REASON_NOT_LISTED"}}) {
        EXPECT_EQ(getLevelEndReasonText(c.reason), c.text);
        EXPECT_EQ(DefaultResultLayer::getEndReasonCode(c.reason), c.code);
    }
}

TEST_F(LevelEndTest, ABalancingLevelAnnouncesItsLoadTwiceAndOpensTheBalancePuzzleOnItsOwnBoard) {
    int loaded = 0;
    // Has to listen before level() is called, because the load is announced during that call.
    Recorder loads({BaseLevel::kLevelLoaded});
    BaseLevel* made = level({}, "BALANCING");
    ASSERT_NE(made, nullptr);
    loaded = static_cast<int>(loads.order.size());
    EXPECT_EQ(loaded, 2);
    made->getGameBoard()->setEndReason(kLevelEndWin);
    made->getGameBoard()->getLevelConfiguration()->setHasBeamBalanceConnector(true);
    made->getGameBoard()->getLevelConfiguration()->setBackgroundTheme("winter");
    engine::Scene* levelScene = scene();
    finish();
    frames(36);
    BaseLockScreen* lock = childOf<BaseLockScreen>(levelScene);
    ASSERT_NE(lock, nullptr);
    EXPECT_STREQ(lock->getDescription().c_str(), "BeamBalanceLockScreen");
    // The puzzle plays on a board of its own, so its end reason and settings stay apart from the
    // level's. The theme and the student level are handed over, which the next two checks confirm.
    EXPECT_NE(lock->getGameBoard(), made->getGameBoard());
    EXPECT_EQ(lock->getGameBoard()->getLevelConfiguration()->getBackgroundTheme(), "winter");
    EXPECT_EQ(lock->getGameBoard()->getStudentLevel(), made->getGameBoard()->getStudentLevel());
}

} // namespace

namespace {

// The limit is 10. Three times 3 gives 9, which still allows more; 1 more reaches 10 exactly, and
// production is then refused. After cleanUp() the indicator no longer hears the event, so the 5 is
// not added and the count stays at 10.
TEST_F(LevelEndTest, TheWaterIndicatorCountsWhatTheFactoryProduces) {
    BaseLevel* made = level({});
    ASSERT_NE(made, nullptr);
    WaterIndicator* indicator = WaterIndicator::create(made->getGameBoard(), engine::Vec2(0, 100), 10);
    ASSERT_NE(indicator, nullptr);
    made->addChild(indicator);
    // Amounts travel as a custom event through the director's dispatcher, not through the
    // notification center used elsewhere here.
    auto pump = [this](int amount) {
        director->getEventDispatcher()->dispatchCustomEvent(WaterIndicator::kWaterProduced,
                                                            engine::__Integer::create(amount));
    };
    for (int amount : {3, 3, 3}) {
        pump(amount);
        EXPECT_TRUE(indicator->canProduceWater()) << indicator->getProducedWater();
    }
    pump(1);
    EXPECT_EQ(indicator->getProducedWater(), 10);
    EXPECT_FALSE(indicator->canProduceWater());
    EXPECT_TRUE(logged("Total Units produced So far: 10"));
    indicator->cleanUp(nullptr);
    pump(5);
    EXPECT_EQ(indicator->getProducedWater(), 10);
}

} // namespace
