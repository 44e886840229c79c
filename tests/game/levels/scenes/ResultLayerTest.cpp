#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/shell/linux/MainBundle.h"
#include "engine/text/Label.h"
#include "game/base/ZorvantaRandom.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "game/data/StudentLevelFacade.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/DataNotices.h"
#include "game/levels/objects/Player.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/board/VoiceOver.h"
#include "tests/game/levels/CharacterTestSupport.h"
#include "tests/game/levels/LevelTestSupport.h"
#include "tests/support/ContrastRatio.h"
#include "tests/support/ReviewSheet.h"
#include "tests/support/SQLiteFaults.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using leveltest::LevelTest;

// Quill's skeleton with the water tank it carries in fire levels.
std::string quillSkeleton() {
    std::string json = charactertest::skeletonJson();
    auto replace = [&json](const std::string& from, const std::string& to) {
        const size_t at = json.find(from);
        if (at != std::string::npos) json.replace(at, from.size(), to);
    };
    replace(R"({"name": "eyelids", "bone": "face"})",
            R"({"name": "eyelids", "bone": "face"}, {"name": "water_tank", "bone": "body", "attachment": "water_tank"})");
    replace(R"("eyelids": {"lids")",
            R"("water_tank": {"water_tank": {"type": "region", "path": "px", "width": 30, "height": 30}},
      "eyelids": {"lids")");
    return json;
}

class ResultLayerTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    ResultLayerTest() { drawEveryFrame = false; }

    void SetUp() override {
        LevelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string quill = "Game-Assets/image/zorvanta/yquill/yquill";
        writeResource(quill + ".json", quillSkeleton());
        writeResource(quill + ".atlas", charactertest::skeletonAtlas());
        writePicture("Game-Assets/image/zorvanta/yquill/px.png", 4, 4, engine::Color4B(255, 255, 255, 255));
        writeSheet("Assets/image/zorvanta/result", {"OutroBackground.png", "result_star_base.png", "result_star.png",
                                                    "trophy.png"},
                   30, 30, engine::Color4B(200, 120, 40, 255));
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Assets/image/zorvanta/result.plist");
        ZorvantaRandom::setDrawSource([this] { return draw; });
        // The points and the message are written in the brush face.
        std::ifstream font(std::string(GAME_BUNDLE_DIR) + "/CaveatBrush-Regular.ttf", std::ios::binary);
        writeResource("CaveatBrush-Regular.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
    }
    void TearDown() override {
        ZorvantaRandom::setDrawSource(nullptr);
        engine::MainBundle::setIdentifier("");
        VoiceOverFactory::getInstance()->setCurrentVoiceOver(nullptr);
        LevelTest::TearDown();
    }

    // Level 1 (par from the settings), loaded, with the learner active.
    BaseLevel* level(int par) {
        writeLevelMap("play.tmx", leveltest::playMap(20, {{"minimumSteps", std::to_string(par)}}));
        if (!student) seed({{1, "BRIDGE", "play.tmx"}, {2, "BRIDGE", "play.tmx"}});
        Session::getInstance()->setActiveStudent(student);
        BaseLevel* made = pushLevel(1);
        if (made) load();
        return made;
    }

    static void takeSteps(GameBoard* board, int steps) {
        while (board->getStepCount() < steps) board->incrementStepCount();
    }

    std::vector<std::string> attempts() const {
        return datatest::column(engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName,
                                "select status || ' ' || stepsToSolveLevel || ' ' || numberOfStars from "
                                "StudentLevelAttempts order by entityId");
    }
    std::vector<std::string> learnerRow(int levelId) const {
        return datatest::column(engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName,
                                "select status || ' ' || ifnull(minStepsToSolveLevel, '-') || ' ' || "
                                "ifnull(maxNumberOfStars, '-') from StudentLevels where levelId = " +
                                    std::to_string(levelId));
    }

    std::string pointsText(DefaultResultLayer* layer) {
        auto* label = dynamic_cast<engine::Label*>(layer->getChildByTag(DefaultResultLayer::kPointsTag));
        return label ? label->getString() : "";
    }

    // Frames until t seconds after the start (60 a second).
    void until(float t) {
        while (elapsed + 1.0f / 60 <= t + 1e-4f) {
            frame();
            elapsed += 1.0f / 60;
        }
    }

    static skeleton::SkeletonAnimation* skeletonIn(engine::Node* node) {
        if (!node) return nullptr;
        if (auto* found = dynamic_cast<skeleton::SkeletonAnimation*>(node)) return found;
        for (engine::Node* child : node->getChildren()) {
            if (auto* found = skeletonIn(child)) return found;
        }
        return nullptr;
    }
    static bool playing(const skeleton::SkeletonAnimation* node, const std::string& name) {
        if (!node->getState()) return false;
        for (const auto* track : node->getState()->tracks) {
            if (track && track->animation && name == track->animation->name) return true;
        }
        return false;
    }

    uint32_t draw = 0;
    float elapsed = 0.0f;
};

TEST_F(ResultLayerTest, StarsAndPointsFollowTheStepsAgainstThePar) {
    struct Case {
        const char* bundle;
        int par, steps, reason;
        int stars, points;
        const char* message; // draw 0: the first line of the row
    };
    const char* fw = "com.zorvanta.orrinvale-fire-water";
    seed({{1, "BRIDGE", "play.tmx"}});
    const Case cases[] = {
        {"", 10, 17, kLevelEndWin, 1, 13, "That was close!"},
        {fw, 10, 17, kLevelEndWin, 1, 11, "That was close!"},
        {"", 10, 14, kLevelEndWin, 2, 15, "Not bad"},
        {fw, 10, 14, kLevelEndWin, 2, 15, "Not bad"},
        {"", 10, 12, kLevelEndWin, 3, 17, "Awesome!"},
        {fw, 10, 12, kLevelEndWin, 2, 15, "Not bad"},
        {"", 10, 18, kLevelEndWin, 0, 0, "Uh oh, try again!"},
        {fw, 10, 18, kLevelEndWin, 0, 0, "Uh oh, try again!"},
        {"", 10, 5, kLevelEndPowerExhausted, 0, 0, "Uh oh, try again!"},
        {"", 0, 0, kLevelEndWin, 1, 0, "That was close!"},
        {fw, 0, 0, kLevelEndWin, 2, 0, "Awesome!"},
        {"", 1, 1, kLevelEndWin, 1, 1, "That was close!"},
        {fw, 1, 1, kLevelEndWin, 2, 1, "Awesome!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + " par " + std::to_string(c.par) + " steps " + std::to_string(c.steps));
        engine::MainBundle::setIdentifier(c.bundle);
        GameBoard* board = GameBoard::create();
        board->retain();
        retained.push_back(board);
        leveltest::Map map = leveltest::playMap(20, {{"minimumSteps", std::to_string(c.par)}});
        writeLevelMap("stars.tmx", map);
        engine::TMXTiledMap* tiles = engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "stars.tmx");
        ASSERT_NE(tiles, nullptr);
        ASSERT_TRUE(board->loadConfigurationFromMap(tiles));
        board->setEndReason(c.reason);
        takeSteps(board, c.steps);
        DefaultResultLayer* layer = DefaultResultLayer::create();
        EXPECT_EQ(layer->initWithLevel(0, board), c.stars);
        EXPECT_EQ(layer->getStars(), c.stars);
        EXPECT_EQ(layer->getPointsTarget(), c.points);
        EXPECT_EQ(layer->getMessage(), c.message);
    }
}

TEST_F(ResultLayerTest, TheMessageAndItsVoiceComeFromOneDraw) {
    struct Case {
        uint32_t draw;
        int steps;
        const char* message;
        const char* voice;
    };
    BaseLevel* made = level(10);
    ASSERT_NE(made, nullptr);
    GameBoard* board = made->getGameBoard();
    board->setEndReason(kLevelEndWin);
    for (const Case& c : {Case{0, 14, "Not bad", "NotBad"}, Case{1, 14, "You did it!", "YouDidIt"},
                          Case{5, 14, "Very Good Work!", "VeryGoodWork"}, Case{1, 12, "Excellent work!", "ExcellentWork"},
                          Case{2, 17, "Good Work!", "GoodWork"}, Case{4, 18, "Let's try again!", ""}}) {
        draw = c.draw;
        // A fresh board of the same level for each case.
        GameBoard* fresh = GameBoard::create(board->getStudentLevel());
        fresh->setLevelConfiguration(board->getLevelConfiguration());
        fresh->setEndReason(kLevelEndWin);
        takeSteps(fresh, c.steps);
        VoiceOverFactory::getInstance()->stopCurrentVoiceOver(false);
        DefaultResultLayer* layer = DefaultResultLayer::create();
        layer->initWithLevel(1, fresh);
        EXPECT_EQ(layer->getMessage(), c.message);
        EXPECT_EQ(layer->getVoiceClipKey(), c.voice);
        auto* message = dynamic_cast<engine::Label*>(layer->getChildByTag(DefaultResultLayer::kMessageTag));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->getString(), c.message);
        VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
        ASSERT_NE(voice, nullptr);
        // An encouragement line has no clip: only the pause is queued.
        const std::vector<std::string> keys =
            std::string(c.voice).empty() ? std::vector<std::string>{"Pause"} : std::vector<std::string>{c.voice, "Pause"};
        EXPECT_EQ(voice->getKeys(), keys);
    }
}

TEST_F(ResultLayerTest, AWinCountsLightsStarsStoresAndMovesToTheCurrentLevel) {
    BaseLevel* made = level(10);
    ASSERT_NE(made, nullptr);
    GameBoard* board = made->getGameBoard();
    board->setEndReason(kLevelEndWin);
    takeSteps(board, 14);
    engine::Scene* levelScene = director->getRunningScene();
    DefaultResultLayer* layer = DefaultResultLayer::show(levelScene, board);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(attempts(), std::vector<std::string>{"COMPLETED 14 2"});
    const std::vector<std::string> row = learnerRow(1);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_NE(row[0].find(" 14 2"), std::string::npos) << row[0];
    EXPECT_EQ(layer->getName(), "Level 1");
    // Quill dances without the water tank.
    skeleton::SkeletonAnimation* quill = skeletonIn(layer->getChildByTag(DefaultResultLayer::kCharacterTag));
    ASSERT_NE(quill, nullptr);
    EXPECT_TRUE(playing(quill, "dab6"));
    const skSkeleton* bones = quill->getSkeleton();
    const int tank = skSkeletonData_findSlotIndex(bones->data, "water_tank");
    ASSERT_GE(tank, 0);
    EXPECT_EQ(bones->slots[static_cast<size_t>(tank)]->attachment, nullptr);
    struct Check {
        float t;
        const char* points;
        bool left, middle, right;
        bool trophy;
    };
    // Points from 0.1 s at 20 a second up to 15 (0.85 s); the stars at
    // 0.1 + 0.75 + 0.5 = 1.35 s, lit 0.5 s apart from 1.85 s.
    for (const Check& c : {Check{0.05f, "Points Earned = 0", false, false, false, false},
                           Check{0.53f, "Points Earned = 8", false, false, false, false},
                           Check{1.0f, "Points Earned = 15", false, false, false, false},
                           Check{1.8f, "Points Earned = 15", false, false, false, false},
                           Check{1.9f, "Points Earned = 15", true, false, false, false},
                           Check{2.4f, "Points Earned = 15", true, true, false, true},
                           Check{3.0f, "Points Earned = 15", true, true, false, true}}) {
        until(c.t);
        SCOPED_TRACE(c.t);
        EXPECT_EQ(pointsText(layer), c.points);
        EXPECT_EQ(layer->getChildByTag(899)->isVisible(), c.left);
        EXPECT_EQ(layer->getChildByTag(799)->isVisible(), !c.left);
        EXPECT_EQ(layer->getChildByTag(900)->isVisible(), c.middle);
        EXPECT_EQ(layer->getChildByTag(901)->isVisible(), c.right);
    }
    // Rating asked at 1.35 + 0.8 + 1 = 3.15 s, the next screen 3 s later.
    until(6.1f);
    EXPECT_EQ(director->getRunningScene(), levelScene);
    until(6.25f);
    EXPECT_TRUE(logged("Vital Stats: SceneName: Level 1"));
    EXPECT_NE(director->getRunningScene(), levelScene);
}

TEST_F(ResultLayerTest, ALossStoresFailedAndPlaysTheSameLevelAgain) {
    BaseLevel* made = level(10);
    ASSERT_NE(made, nullptr);
    GameBoard* board = made->getGameBoard();
    board->setEndReason(kLevelEndPowerExhausted);
    takeSteps(board, 3);
    StudentLevelModel* played = board->getStudentLevel();
    played->retain();
    retained.push_back(played);
    engine::Scene* levelScene = director->getRunningScene();
    const size_t scenes = director->getSceneCount();
    DefaultResultLayer* layer = DefaultResultLayer::show(levelScene, board);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(attempts(), std::vector<std::string>{"FAILED 3 0"});
    EXPECT_EQ(layer->getChildByTag(DefaultResultLayer::kCharacterTag), nullptr);
    EXPECT_TRUE(logged("Computed the number of stars: 0"));
    // No stars: the rating at 0.1 + 0.5 + 1 = 1.6 s, the next screen at 4.6 s.
    until(4.7f);
    engine::Scene* again = director->getRunningScene();
    ASSERT_NE(again, levelScene);
    EXPECT_EQ(director->getSceneCount(), scenes);
    auto* replay = dynamic_cast<BaseLevel*>(again->getChildByTag(ZorvantaLayerBase::kLevelTag));
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->getGameBoard()->getStudentLevel(), played);
}

namespace {

// While it lives, refused saves are told as the game tells them, and the
// alerts shown are kept for the test to read.
class ToldRefusals : public engine::NativeAlertPresenter {
public:
    ToldRefusals() {
        engine::NativeAlertPresenter::set(this);
        tellRefusedSaves();
    }
    ~ToldRefusals() override {
        setSaveRefusalListener(nullptr);
        engine::NativeAlertPresenter::set(nullptr);
        for (engine::NativeAlertView* alert : shown) alert->release();
    }
    void present(engine::NativeAlertView* alert) override {
        alert->retain();
        shown.push_back(alert);
    }
    std::vector<engine::NativeAlertView*> shown;
};

// Another program holding the working copy's lock (the statement given)
// while the game saves through the lock seam: the busy time-out's sleeps are
// counted, not slept, a frame's saves wait for the lock once, and refusals
// are told as the game tells them.
struct HeldByAnotherProgram {
    HeldByAnotherProgram(const std::string& working, const char* lock) {
        bootstrapDatabase(false);
        waitForLockedSavesOncePerFrame();
        held = sqlite3_open(working.c_str(), &other) == SQLITE_OK &&
               sqlite3_exec(other, lock, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldByAnotherProgram() {
        letGo();
        setDatabaseMomentSource(nullptr);
    }
    void letGo() {
        if (!other) return;
        sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    }

    std::optional<testsupport::SQLiteFaults> seam{testsupport::SQLiteFaults::Fault::None};
    testsupport::SQLiteFaults::SimulatedSleeps sleeps;
    ToldRefusals alerts;
    sqlite3* other = nullptr;
    bool held = false;
};

} // namespace

TEST_F(ResultLayerTest, AResultStoredWhileAnotherProgramHoldsTheLockIsToldOnceAndPlayGoesOn) {
    BaseLevel* made = level(10);
    ASSERT_NE(made, nullptr);
    // An earlier play of the level, saved.
    StudentLevelFacade::getInstance()->createStudentLevelEntry(student->getEntityId(), engine::__Integer::create(1),
                                                               "FAILED", 20, 0);
    const std::vector<std::string> attemptsBefore = attempts();
    const std::vector<std::string> rowBefore = learnerRow(1);
    ASSERT_EQ(attemptsBefore, std::vector<std::string>{"FAILED 20 0"});

    ToldRefusals alerts;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName).c_str(),
                           &other),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    // No real wait: the lock is still held when the time-out ends.
    getSharedDatabase().set_busy_timeout(0);

    GameBoard* board = made->getGameBoard();
    board->setEndReason(kLevelEndWin);
    takeSteps(board, 14);
    engine::Scene* levelScene = director->getRunningScene();
    DefaultResultLayer* layer = nullptr;
    ASSERT_NO_THROW(layer = DefaultResultLayer::show(levelScene, board));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(alerts.shown.size(), 1u);
    // The result is held, and saved once the lock goes.
    EXPECT_EQ(alerts.shown[0]->getTitle(), "Progress not saved yet");
    EXPECT_EQ(alerts.shown[0]->getMessage().rfind("Another program is using the progress file. The game keeps the "
                                                  "progress made meanwhile",
                                                  0),
              0u)
        << alerts.shown[0]->getMessage();
    EXPECT_TRUE(logged("SQLStudentLevelFacade::createStudentLevelEntry was not saved: the working database is locked "
                       "by another program (database is locked)"));

    // The stars are counted and the next level opens, its changes refused too
    // but told no more.
    until(3.0f);
    EXPECT_EQ(pointsText(layer), "Points Earned = 15");
    EXPECT_TRUE(layer->getChildByTag(900)->isVisible());
    until(6.25f);
    EXPECT_NE(director->getRunningScene(), levelScene);
    EXPECT_TRUE(logged("SQLStudentLevelFacade::setCurrentLevel was not saved: the working database is locked by "
                       "another program (database is locked)"));
    EXPECT_EQ(alerts.shown.size(), 1u);

    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(attempts(), attemptsBefore);
    EXPECT_EQ(learnerRow(1), rowBefore);
}

// The issue a family met: another program holds the write lock (a backup or
// sync tool, a second copy of the game saving) as a level is won. The result
// waits the busy time-out for it, as every save does, is refused and held;
// the parent is told it will be saved once that program lets go. The lock
// goes, and the game is ended on the result screen before it saves again:
// the win and its stars are in the file.
TEST_F(ResultLayerTest, AWinHeldBehindAWriteLockIsInTheFileWhenTheGameEndsOnTheResultScreen) {
    BaseLevel* made = level(10);
    ASSERT_NE(made, nullptr);
    const std::vector<std::string> rowBefore = learnerRow(1);
    ASSERT_EQ(rowBefore, std::vector<std::string>{"IN_PROGRESS - -"});
    HeldByAnotherProgram lock(engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName,
                              "begin immediate;");
    ASSERT_TRUE(lock.held);

    GameBoard* board = made->getGameBoard();
    board->setEndReason(kLevelEndWin);
    takeSteps(board, 12);
    ASSERT_NE(DefaultResultLayer::show(director->getRunningScene(), board), nullptr);
    EXPECT_NEAR(lock.sleeps.seconds(), 3.0, 0.01) << "the result waits the busy time-out";
    EXPECT_TRUE(logged("SQLStudentLevelFacade::createStudentLevelEntry was not saved: the working database is locked "
                       "by another program (database is locked)"));
    ASSERT_EQ(lock.alerts.shown.size(), 1u);
    EXPECT_EQ(lock.alerts.shown[0]->getTitle(), "Progress not saved yet");
    // On the result screen, its three stars shown; then the lock goes.
    until(3.0f);
    lock.letGo();
    EXPECT_EQ(learnerRow(1), rowBefore);

    // The game ends here (the window closed): what the application does last.
    saveHeldProgress();
    EXPECT_EQ(learnerRow(1), std::vector<std::string>{"COMPLETED 12 3"});
    EXPECT_EQ(attempts(), std::vector<std::string>{"COMPLETED 12 3"});
}

// Behind another program's write lock every save of a result and of the move
// on is refused, and the game holds them: after each of five wins the next
// level opens (not the one after the last stored), the wins' stars and the
// unlocked levels are there for the level picker, the table keeps what it
// held, and the refusal is told once.
TEST_F(ResultLayerTest, FiveWinsBehindAWriteLockMoveOnLevelByLevelFromTheProgressHeldInMemory) {
    writeLevelMap("play.tmx", leveltest::playMap(20, {{"minimumSteps", "10"}}));
    seed({{1, "BRIDGE", "play.tmx"}, {2, "BRIDGE", "play.tmx"}, {3, "BRIDGE", "play.tmx"},
          {4, "BRIDGE", "play.tmx"}, {5, "BRIDGE", "play.tmx"}, {6, "BRIDGE", "play.tmx"}});
    Session::getInstance()->setActiveStudent(student);
    ASSERT_NE(pushLevel(1), nullptr);
    load();
    const std::string working = engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName;
    const std::string rowsQuery = "select levelId || ' ' || status || ' ' || isCurrent || ' ' || "
                                  "ifnull(maxNumberOfStars, 0) from StudentLevels order by levelId";
    const std::vector<std::string> rowsBefore = datatest::column(working, rowsQuery);

    HeldByAnotherProgram lock(working, "begin exclusive;");
    ASSERT_TRUE(lock.held);

    const auto levelOnScreen = [this]() -> BaseLevel* {
        engine::Scene* scene = director->getRunningScene();
        return scene ? dynamic_cast<BaseLevel*>(scene->getChildByTag(ZorvantaLayerBase::kLevelTag)) : nullptr;
    };
    const auto levelIdOf = [](BaseLevel* level) {
        StudentLevelModel* record = level ? level->getGameBoard()->getStudentLevel() : nullptr;
        return record && record->getLevel() ? record->getLevel()->getEntityId()->getValue() : 0;
    };
    for (int won = 1; won <= 5; ++won) {
        SCOPED_TRACE("win " + std::to_string(won));
        BaseLevel* playing = levelOnScreen();
        ASSERT_EQ(levelIdOf(playing), won);
        GameBoard* board = playing->getGameBoard();
        board->setEndReason(kLevelEndWin);
        takeSteps(board, 12);
        engine::Scene* levelScene = director->getRunningScene();
        ASSERT_NE(DefaultResultLayer::show(levelScene, board), nullptr);
        // Three stars: the next screen 0.1 + 1.1 + 0.5 + 2.2 + 3 s later.
        elapsed = 0.0f;
        until(7.5f);
        ASSERT_NE(director->getRunningScene(), levelScene) << "the result did not move on";
        EXPECT_EQ(levelIdOf(levelOnScreen()), won + 1);
        load();
    }

    // The picker's rows as the game holds them: five levels won with three
    // stars, the sixth open and current.
    engine::__Array* rows = StudentLevelFacade::getInstance()->fetchAllForStudent(student->getEntityId());
    ASSERT_EQ(rows->count(), 6);
    for (ssize_t i = 0; i < rows->count(); ++i) {
        auto* row = static_cast<StudentLevelModel*>(rows->getObjectAtIndex(i));
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(std::string(row->getStatus()->getCString()), i < 5 ? "COMPLETED" : "IN_PROGRESS");
        EXPECT_EQ(row->getMaxNumberOfStars()->getValue(), i < 5 ? 3 : 0);
        EXPECT_EQ(row->isCurrentLevel(), i == 5);
    }
    EXPECT_EQ(lock.alerts.shown.size(), 1u);
    // The lock was met through the seam, and waited for at most once in each
    // of a win's two frames that save (its result; the next level unlocked
    // and made current).
    EXPECT_GT(lock.sleeps.seconds(), 0.0);
    EXPECT_LE(lock.sleeps.seconds(), 5 * 2 * 3.0 + 0.01);
    lock.seam.reset();
    lock.letGo();
    EXPECT_EQ(datatest::column(working, rowsQuery), rowsBefore) << "the table keeps what it held";
}

TEST_F(ResultLayerTest, LeavingEarlyRemovesTheBurstsAndStopsTheTimers) {
    BaseLevel* made = level(10);
    ASSERT_NE(made, nullptr);
    GameBoard* board = made->getGameBoard();
    board->setEndReason(kLevelEndWin);
    takeSteps(board, 12);
    engine::Scene* levelScene = director->getRunningScene();
    DefaultResultLayer* layer = DefaultResultLayer::show(levelScene, board);
    ASSERT_NE(layer, nullptr);
    layer->retain();
    until(2.5f); // two stars lit, their bursts flying
    EXPECT_NE(layer->getChildByTag(392020), nullptr);
    layer->removeFromParent();
    EXPECT_EQ(layer->getChildByTag(392020), nullptr);
    EXPECT_EQ(layer->getChildByTag(392021), nullptr);
    EXPECT_EQ(layer->getChildByTag(392022), nullptr);
    until(12.0f);
    EXPECT_FALSE(layer->getChildByTag(901)->isVisible());
    EXPECT_FALSE(logged("Vital Stats: SceneName: Level 1"));
    EXPECT_EQ(director->getRunningScene(), levelScene);
    layer->release();
}

TEST_F(ResultLayerTest, TheCardsTextsReadOnItAndStayClearOfTheTrophy) {
    // Two stars (the trophy shows), 15 points and the longest praise line,
    // on the bundle's card and stars, at each profile's design size.
    seed({{1, "BRIDGE", "play.tmx"}});
    writeLevelMap("card.tmx", leveltest::playMap(20, {{"minimumSteps", "10"}}));
    draw = 5;
    const engine::Color4B light(255, 254, 114, 255);
    for (const char* profile : {"phone", "phone-hd", "pad", "pad-hd"}) {
        SCOPED_TRACE(profile);
        startOnGameBundle(profile, GAME_BUNDLE_DIR);
        GameBoard* board = GameBoard::create();
        board->retain();
        retained.push_back(board);
        engine::TMXTiledMap* tiles = engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "card.tmx");
        ASSERT_NE(tiles, nullptr);
        ASSERT_TRUE(board->loadConfigurationFromMap(tiles));
        board->setEndReason(kLevelEndWin);
        takeSteps(board, 14);
        DefaultResultLayer* layer = DefaultResultLayer::create();
        ASSERT_EQ(layer->initWithLevel(1, board), 2);
        scene->addChild(layer, 1000);
        elapsed = 0.0f;
        until(2.6f);
        ASSERT_EQ(pointsText(layer), "Points Earned = 15");
        // The bursts of the lit stars fly over everything for a while.
        for (int tag : {392020, 392021, 392022}) layer->removeChildByTag(tag, true);
        frames(1);
        readFrame();
        testsupport::saveReviewPicture("result", std::string("card_") + profile, lastFrame().data(),
                                       view->getPlatformView()->getWidth(), view->getPlatformView()->getHeight(),
                                       false);

        const auto worldBox = [](engine::Node* node) {
            const engine::Rect box = node->getBoundingBox();
            const engine::Vec2 low = node->getParent()->convertToWorldSpace(box.origin);
            const engine::Vec2 high =
                node->getParent()->convertToWorldSpace(engine::Vec2(box.getMaxX(), box.getMaxY()));
            return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
        };
        engine::Node* card = layer->getChildByTag(DefaultResultLayer::kPanelTag);
        ASSERT_NE(card, nullptr);
        const engine::Rect cardBox = worldBox(card);
        engine::Node* trophy = nullptr;
        std::vector<engine::Label*> texts;
        for (engine::Node* child : layer->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) texts.push_back(label);
            if (dynamic_cast<engine::Sprite*>(child) && child->getLocalZOrder() == 1) trophy = child;
        }
        ASSERT_EQ(texts.size(), 3u); // the title, the points and the praise
        ASSERT_NE(trophy, nullptr);
        const engine::Rect trophyBox = worldBox(trophy);
        std::vector<engine::Rect> boxes;
        for (engine::Label* text : texts) {
            const engine::Rect box = worldBox(text);
            EXPECT_GE(box.getMinX(), cardBox.getMinX()) << text->getString();
            EXPECT_LE(box.getMaxX(), cardBox.getMaxX()) << text->getString();
            EXPECT_GE(box.getMinY(), cardBox.getMinY()) << text->getString();
            EXPECT_LE(box.getMaxY(), cardBox.getMaxY()) << text->getString();
            EXPECT_FALSE(box.intersectsRect(trophyBox)) << text->getString();
            boxes.push_back(box);
            text->setVisible(false);
        }
        frames(1);
        readFrame();
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_GE(testsupport::lowestContrastUnder([this](const engine::Vec2& at) { return pixelAt(at); },
                                                       boxes[i], light),
                      4.5)
                << texts[i]->getString();
        }
        layer->removeFromParent();
        frames(1);
    }
}

} // namespace
