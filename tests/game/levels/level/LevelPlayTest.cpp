#include "engine/scene/EventDispatcher.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/shell/linux/MainBundle.h"
#include "engine/scene/MotionStreak.h"
#include "engine/renderer/EngineServices.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/scenes/LevelKinds.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/board/VoiceOver.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

using leveltest::LevelTest;
using leveltest::object;

// Counts the posts of one notification.
class PostCounter : public engine::Ref {
public:
    explicit PostCounter(const char* name) {
        engine::__NotificationCenter::getInstance()->addObserver(this, ENG_CALLFUNCO_SELECTOR(PostCounter::seen),
                                                                  name, nullptr);
    }
    ~PostCounter() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    void seen(engine::Ref*) { ++count; }
    int count = 0;
};

// A block that says when the slicing ray asks it.
class RecordingBlock : public Block {
public:
    static RecordingBlock* create(GameBoard* board, int value) {
        return createLevelObject<RecordingBlock>(board, value);
    }
    float onRayCast(const engine::Vec2&, const engine::Vec2&, const engine::Vec2&, const engine::Vec2&,
                    const std::vector<engine::Vec2>&, float fraction) override {
        fractions.push_back(fraction);
        return 1.0f;
    }
    std::vector<float> fractions;

    RecordingBlock(GameBoard* board, int value) : Block(board, value, false) {}
};

class LevelPlayTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    LevelPlayTest() { drawEveryFrame = false; }

    void TearDown() override {
        engine::MainBundle::setIdentifier("");
        LevelTest::TearDown();
    }

    b2World* world(BaseLevel* level) { return level->getGameBoard()->getLevelConfiguration()->getWorld(); }
    Player* player(BaseLevel* level) { return dynamic_cast<Player*>(level->getChildByTag(kTagPlayer)); }

    // A swipe from a to b (design points), the finger moving through the middle.
    void swipe(const engine::Vec2& a, const engine::Vec2& b) {
        touch(Phase::Begin, a);
        touch(Phase::Move, (a + b) * 0.5f);
        touch(Phase::End, b);
    }

    // The map as level 1, pushed and loaded; the seed is made once.
    BaseLevel* open(const leveltest::Map& map) {
        writeLevelMap("play.tmx", map);
        if (!student) seed({{1, "BRIDGE", "play.tmx"}});
        BaseLevel* level = pushLevel(1);
        if (level) load();
        return level;
    }

    bool loggedStart(const std::string& prefix) const {
        for (const std::string& line : log) {
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
};

TEST_F(LevelPlayTest, TheWorldStepsAFixedStepPerFrameOnlyAfterTheLoad) {
    ASSERT_FLOAT_EQ(engine::services().winSize.height, 320.0f);
    for (float dt : {1.0f / 30, 1.0f / 120}) {
        SCOPED_TRACE(dt);
        leveltest::Map map = leveltest::playMap(20, {{"slicePower", "1"}});
        // A weight in the air, far from the ground (level blocks float).
        leveltest::addGroup(map, "userInputObjects", {object("weight", 1200, 0, 100, 100, {{"value", "3"}})});
        writeLevelMap("play.tmx", map);
        if (!student) seed({{1, "BRIDGE", "play.tmx"}});
        PostCounter steps(LevelObject::kAfterPhysicsUpdate);
        BaseLevel* level = pushLevel(1);
        ASSERT_NE(level, nullptr);
        // No step before the load 0.1 s after the entry.
        float waited = 0.0f;
        while (waited + dt < BaseLevel::kLoadDelay - 0.001f) {
            frame(dt);
            waited += dt;
        }
        EXPECT_FALSE(level->isLoaded());
        EXPECT_EQ(steps.count, 0);
        while (!level->isLoaded()) frame(dt);
        const int before = steps.count;
        UserInputObject* block = getUserInputObjectsWithTag(level, kTagUserInputObject).front();
        ASSERT_NE(block, nullptr);
        const float startVelocity = block->getBody()->GetLinearVelocity().y;
        frames(10, dt);
        EXPECT_EQ(steps.count - before, 10);
        // Ten steps of 0.02 s under the world's gravity.
        const float gravity = world(level)->GetGravity().y;
        EXPECT_NEAR(block->getBody()->GetLinearVelocity().y - startVelocity, gravity * 0.2f, 1e-3f);
        director->popScene();
        frame();
    }
}

TEST_F(LevelPlayTest, TheViewFollowsAWalkingPlayerAndTheWallsFollowTheView) {
    BaseLevel* level = playLevel(leveltest::playMap(60, {}));
    ASSERT_NE(level, nullptr);
    const float m = level->getVisibleSize().width / 5.0f;
    const float w = level->getGameBoard()->getLevelConfiguration()->getMapSize().width;
    ASSERT_FLOAT_EQ(w, 6000.0f);
    Player* walker = player(level);
    ASSERT_NE(walker, nullptr);
    struct Case {
        float playerX;
        float levelX;
    };
    // Near the start the level stays; in the middle the player stays a fifth
    // of the width from the left; near the end the view stops at the map's edge.
    // The walker is moved with its body, held still for the frame's step and
    // touching nothing (the walls, the finish) where it is put.
    auto moveTo = [walker](float x) {
        for (b2Fixture* fixture = walker->getBody()->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            setCollisionFilter(fixture, collision::kSwitchedOff);
        }
        walker->getBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        walker->getBody()->SetGravityScale(0.0f);
        walker->setPositionAndRotation(engine::Vec2(x, walker->getPositionY()), 0.0f);
    };
    for (const Case& c : {Case{m / 2, 0.0f}, Case{w / 2, m - w / 2}, Case{w - m / 2, 5 * m - w}}) {
        walker->setState(Player::kMoving);
        moveTo(c.playerX);
        frame();
        EXPECT_FLOAT_EQ(level->getPositionX(), c.levelX) << c.playerX;
    }
    // A standing player leaves the view where it is.
    walker->setState(Player::kIdle);
    moveTo(m);
    frame();
    EXPECT_FLOAT_EQ(level->getPositionX(), 5 * m - w);

    // After a scroll of -300 the walls stand at the screen's edges.
    auto* boundaries = dynamic_cast<Boundaries*>(level->getChildByTag(kTagBoundaries));
    ASSERT_NE(boundaries, nullptr);
    level->setPositionX(-300.0f);
    level->updateLeftBoundary();
    level->updateRightBoundary();
    const float width = engine::services().winSize.width;
    EXPECT_FLOAT_EQ(boundaries->getLeftWall()->GetPosition().x, 300.0f / 32);
    EXPECT_FLOAT_EQ(boundaries->getRightWall()->GetPosition().x, (width + 300.0f) / 32);
}

// The walk's view (a fifth of the window behind the player) cannot show a
// gap longer than the window reaches past the player's stop: standing
// before it, the player sees the view glide on until the whole gap shows,
// or, wider than the window, until the gap is centred in it. The left wall
// stays behind him, and walking on the view never scrolls back.
TEST_F(LevelPlayTest, ThePlayerStandingBeforeAGapSeesTheViewGlideOnToShowIt) {
    const float room = BaseLevel::kGapViewRoom * 100.0f;
    struct Case {
        float leftPost, rightPost;
        float levelX;
    };
    for (const Case& c : {Case{300, 400, 0.0f},
                          // Fits the window, its right post past the edge: just far enough.
                          Case{350, 650, -(650 + room - 480)},
                          // Wider than the window: centred.
                          Case{350, 1150, -((350 - room + 1150 + room - 480) / 2)}}) {
        SCOPED_TRACE(c.rightPost);
        BaseLevel* level = open(leveltest::playMap(40, {}));
        ASSERT_NE(level, nullptr);
        ASSERT_FLOAT_EQ(level->getVisibleSize().width, 480.0f);
        Connector* gap = SimpleConnector::create(level->getGameBoard(), engine::Vec2(c.leftPost, 100),
                                                 engine::Vec2(c.rightPost, 100), 0);
        gap->addToLevel(level);
        gap->activatePhysics();
        Player* waiting = player(level);
        ASSERT_NE(waiting, nullptr);
        frame();
        ASSERT_EQ(waiting->getState(), Player::kStopped);
        const float standsAt = waiting->getPositionX();
        frame();
        if (c.levelX != 0.0f) {
            // A glide, not a jump.
            EXPECT_LT(level->getPositionX(), 0.0f);
            EXPECT_GT(level->getPositionX(), c.levelX + 10.0f);
            EXPECT_FALSE(level->isViewSettled());
        }
        frames(90);
        EXPECT_FLOAT_EQ(level->getPositionX(), c.levelX);
        EXPECT_TRUE(level->isViewSettled());
        // The left wall where the walk left the view, the player unpushed.
        auto* boundaries = dynamic_cast<Boundaries*>(level->getChildByTag(kTagBoundaries));
        ASSERT_NE(boundaries, nullptr);
        EXPECT_FLOAT_EQ(boundaries->getLeftWall()->GetPosition().x, 0.0f);
        EXPECT_FLOAT_EQ(boundaries->getRightWall()->GetPosition().x, (480.0f - c.levelX) / 32);
        EXPECT_NEAR(waiting->getPositionX(), standsAt, 0.5f);
        director->popScene();
        frame();
    }

    // Bridged, the wide gap lets the player walk into the view before it follows him.
    BaseLevel* level = open(leveltest::playMap(40, {}));
    ASSERT_NE(level, nullptr);
    auto* gap = SimpleConnector::create(level->getGameBoard(), engine::Vec2(350, 100), engine::Vec2(1150, 100), 0);
    gap->addToLevel(level);
    gap->activatePhysics();
    frames(92);
    const float shown = level->getPositionX();
    ASSERT_LT(shown, -400.0f);
    Block* log = Block::create(level->getGameBoard(), 8, false);
    ASSERT_NE(log, nullptr);
    log->setPosition(750, 150);
    level->addChild(log, 1, kTagUserInputObject);
    log->activatePhysics();
    log->snapToConnector(gap);
    Player* walker = player(level);
    float before = shown;
    for (int i = 0; i < 600 && walker->getPositionX() < 1500.0f; ++i) {
        frame();
        // Never back; still until the player is a fifth of the window in.
        EXPECT_LE(level->getPositionX(), before);
        before = level->getPositionX();
        if (walker->getPositionX() < -shown + 96.0f) EXPECT_FLOAT_EQ(level->getPositionX(), shown);
    }
    ASSERT_GE(walker->getPositionX(), 1500.0f);
    EXPECT_NEAR(level->getPositionX(), 96.0f - walker->getPositionX(), 8.0f);
}

TEST_F(LevelPlayTest, TheLevelNameBannerFadesAndAnnouncesTheFirstBridge) {
    leveltest::Map map = leveltest::playMap(20, {});
    writeLevelMap("play.tmx", map);
    seed({{1, "BRIDGE", "play.tmx"}});
    BaseLevel* level = pushLevel(1);
    ASSERT_NE(level, nullptr);
    while (!level->isLoaded()) frame();
    PostCounter bridges(BaseLevel::kBridgeBuilt);
    engine::Node* label = level->getChildByName("fadeOutLevelName");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(level->getName(), "Level 1");
    struct Check {
        int frame; // 60 a second since the banner started
        bool labelVisible;
        int bridgesBuilt;
    };
    int at = 0;
    for (const Check& c : {Check{54, true, 0}, Check{66, true, 1}, Check{90, true, 1}, Check{102, false, 1},
                           Check{300, false, 1}}) {
        frames(c.frame - at);
        at = c.frame;
        EXPECT_EQ(label->isVisible(), c.labelVisible) << c.frame;
        EXPECT_EQ(level->getBridgesBuilt(), c.bridgesBuilt) << c.frame;
    }
    EXPECT_TRUE(logged("BridgeBuilt: 0"));
}

TEST_F(LevelPlayTest, ALevelWithoutMaterialEndsAtTheThirdCheckInARow) {
    leveltest::Map map = leveltest::playMap(20, {{"slicePower", "0"}, {"joinPower", "0"}});
    leveltest::addGroup(map, "userInputObjects", {object("block", 250, 200, 100, 100, {{"value", "3"}})});
    BaseLevel* level = playLevel(map);
    ASSERT_NE(level, nullptr);
    // A gap ahead of the player that needs a 5 cut from something.
    GameBoard* board = level->getGameBoard();
    // (No block size given: the first size is 2, so a 5 needs a cut.) The
    // gap lies in the player's sensors: it never walks.
    Connector* gap = SimpleConnector::create(board, engine::Vec2(350, 100), engine::Vec2(450, 100), 5);
    gap->addToLevel(level);
    gap->activatePhysics();
    PostCounter ends(BaseLevel::kPlayerReachedExit);
    auto check = [this] { frames(120); };

    check();
    check();
    EXPECT_EQ(level->getRanOutCount(), 2);
    // A walking player starts the count again (walking on the spot: a
    // static body neither moves nor meets the gap's sensor).
    player(level)->getBody()->SetType(b2_staticBody);
    player(level)->setState(Player::kMoving);
    check();
    EXPECT_EQ(level->getRanOutCount(), 0);
    player(level)->setState(Player::kIdle);
    player(level)->getBody()->SetType(b2_dynamicBody);
    check();
    check();
    EXPECT_EQ(ends.count, 0);
    check();
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(board->getEndReason(), kLevelEndPowerExhausted);
    VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->wasPlayed());
    EXPECT_EQ(voice->getKeys(),
              (std::vector<std::string>{"You_used_up_all_the_scissors_and_the_glue_1", "Pause"}));
    EXPECT_TRUE(logged("should end the level"));
    // The level stopped its checks when the player reached the exit.
    check();
    EXPECT_EQ(ends.count, 1);
}

TEST_F(LevelPlayTest, AMatchingBlockOnScreenKeepsTheLevelGoing) {
    leveltest::Map map = leveltest::playMap(20, {});
    leveltest::addGroup(map, "userInputObjects", {object("block", 250, 200, 100, 100, {{"value", "5"}})});
    BaseLevel* level = playLevel(map);
    ASSERT_NE(level, nullptr);
    Connector* gap =
        SimpleConnector::create(level->getGameBoard(), engine::Vec2(350, 100), engine::Vec2(450, 100), 5);
    gap->addToLevel(level);
    gap->activatePhysics();
    frames(120 * 4);
    EXPECT_EQ(level->getRanOutCount(), 0);
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndAborted);
}

// A level lost says what ran out only while its counters show none of it
// left; one lost with scissors, glue or (in a fire level) balloons still
// counted says the plain loss line.
TEST_F(LevelPlayTest, TheEndingVoiceFollowsTheReasonTheEditionAndWhatTheCountersShow) {
    using Shown = BaseLevel::CountersShown;
    const std::vector<std::string> usedUp = {"You_used_up_all_the_scissors_and_the_glue_1", "Pause"};
    const std::vector<std::string> noBalloons = {"there_are_no_balloons_left", "Pause"};
    const std::vector<std::string> plain = {"Oh_no_lets_try_again_1", "Pause"};
    struct Case {
        const char* bundle;
        int reason;
        Shown shown;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"", kLevelEndTimeOver, {}, {"sorry_you_ran_out_of_time", "Pause"}},
        {"", kLevelEndWaterExhausted, {2, 1, 3, true}, {"you_ran_out_of_water", "Pause"}},
        {"", kLevelEndPowerExhausted, {0, 0, 2, false}, usedUp},
        {"", kLevelEndPowerExhausted, {1, 0, 0, false}, plain},
        {"", kLevelEndPowerExhausted, {0, 2, 0, false}, plain},
        {"", kLevelEndPowerExhausted, {0, 0, 0, true}, noBalloons},
        {"", kLevelEndPowerExhausted, {0, 0, 1, true}, plain},
        {"com.zorvanta.orrinvale-fire-water", kLevelEndPowerExhausted, {1, 1, 0, false}, noBalloons},
        {"com.zorvanta.orrinvale-fire-water-free", kLevelEndPowerExhausted, {0, 0, 0, false}, noBalloons},
        {"com.zorvanta.orrinvale-fire-water-free", kLevelEndPowerExhausted, {0, 0, 2, false}, plain},
        {"com.zorvanta.orrinvale-compensation", kLevelEndPowerExhausted, {0, 0, 0, false}, usedUp},
        {"", kLevelEndWin, {}, {}},
        {"", kLevelEndAborted, {}, {}},
    };
    for (const Case& c : cases) {
        engine::MainBundle::setIdentifier(c.bundle);
        EXPECT_EQ(BaseLevel::endVoiceKeys(c.reason, c.shown), c.keys)
            << c.bundle << " " << c.reason << " with " << c.shown.slices << " scissors, " << c.shown.joins
            << " glue, " << c.shown.balloons << " balloons";
    }
}

// --- the slicing swipe ------------------------------------------------------------------

TEST_F(LevelPlayTest, ASwipeCastsARayOnlyWhenLongerThanATileAndAHalfTwentieth) {
    BaseLevel* level = playLevel(leveltest::playMap(20, {{"slicePower", "2"}}));
    ASSERT_NE(level, nullptr);
    ASSERT_FLOAT_EQ(level->getGameBoard()->getLevelConfiguration()->getTileSize().width, 100.0f);
    struct Case {
        engine::Vec2 from, to;
        bool casts;
    };
    // The finger's points go through the view's pixels and back, so a swipe
    // of exactly 105 may come back a hair longer: 104.99 stands for it.
    // Right of the player, which claims the touches on it.
    const Case cases[] = {
        {{250, 200}, {354.99f, 200}, false},
        {{250, 200}, {356, 200}, true},
        {{250, 10}, {250, 116}, true},
        {{350, 150}, {350, 150}, false}, // a tap
    };
    for (const Case& c : cases) {
        log.clear();
        swipe(c.from, c.to);
        EXPECT_EQ(loggedStart("cast a ray x:"), c.casts) << c.to.x << "," << c.to.y;
        EXPECT_EQ(loggedStart("Looks like minimum distance not reached"), !c.casts);
    }
    log.clear();
    swipe({250, 200}, {354.99f, 200});
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].rfind("Looks like minimum distance not reached dist:104.99", 0), 0u) << log[2];
    EXPECT_NE(log[2].find(" minDist:105.000000\n"), std::string::npos) << log[2];
    // The last ray, in metres.
    swipe({250, 200}, {570, 264});
    EXPECT_NEAR(level->getRayStart().x, 250.0f / 32, 1e-4f);
    EXPECT_NEAR(level->getRayStart().y, 200.0f / 32, 1e-4f);
    EXPECT_NEAR(level->getRayEnd().x, 570.0f / 32, 1e-4f);
    EXPECT_NEAR(level->getRayEnd().y, 264.0f / 32, 1e-4f);
}

TEST_F(LevelPlayTest, TheTrailFollowsTheFingerWhileSlicePowerLasts) {
    BaseLevel* level = playLevel(leveltest::playMap(20, {{"slicePower", "1"}}));
    ASSERT_NE(level, nullptr);
    touch(Phase::Begin, {250, 200});
    touch(Phase::Move, {300, 220});
    auto* streak = dynamic_cast<engine::MotionStreak*>(level->getChildByTag(BaseLevel::kStreakTag));
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(level->getSwipePoints().size(), 2u);
    EXPECT_NEAR(streak->getPosition().x, 300.0f, 1e-3f);
    EXPECT_NEAR(streak->getPosition().y, 220.0f, 1e-3f);
    touch(Phase::End, {450, 220});
    EXPECT_EQ(level->getSwipePoints().size(), 3u);

    // A walking player: the trail still follows, but nothing is cast.
    player(level)->setState(Player::kMoving);
    log.clear();
    swipe({250, 200}, {550, 200});
    EXPECT_EQ(level->getSwipePoints().size(), 3u);
    EXPECT_FALSE(loggedStart("cast a ray x:"));
    EXPECT_FALSE(loggedStart("Looks like minimum distance not reached"));
    player(level)->setState(Player::kIdle);

    // Without slice power: no trail points, the trail stays, a ray all the same.
    level->getGameBoard()->getPowerUpManager()->setSliceCount(0);
    log.clear();
    swipe({250, 200}, {550, 200});
    streak = dynamic_cast<engine::MotionStreak*>(level->getChildByTag(BaseLevel::kStreakTag));
    ASSERT_NE(streak, nullptr);
    EXPECT_TRUE(level->getSwipePoints().empty());
    EXPECT_EQ(streak->getPosition(), engine::Vec2::ZERO);
    EXPECT_TRUE(loggedStart("cast a ray x:"));
}

TEST_F(LevelPlayTest, TheRayAsksObjectsOnlyAwayFromItsEnds) {
    BaseLevel* level = playLevel(leveltest::playMap(20, {{"slicePower", "1"}}));
    ASSERT_NE(level, nullptr);
    // One unit: a block one tile long.
    RecordingBlock* block = RecordingBlock::create(level->getGameBoard(), 1);
    block->setPosition(500, 200);
    block->activatePhysics();
    level->addChild(block, 1);
    struct Case {
        float fraction;
        bool asked;
    };
    b2Fixture* fixture = block->getBody()->GetFixtureList();
    for (const Case& c : {Case{0.03f, false}, Case{0.05f, true}, Case{0.5f, true}, Case{0.95f, true},
                          Case{0.97f, false}}) {
        block->fractions.clear();
        const float answer = level->ReportFixture(fixture, {15, 6}, {-1, 0}, c.fraction);
        EXPECT_EQ(block->fractions.size(), c.asked ? 1u : 0u) << c.fraction;
        EXPECT_FLOAT_EQ(answer, c.asked ? 1.0f : -1.0f);
    }
    // A fixture of no level object (the ground) is passed over.
    b2Body* ground = nullptr;
    for (b2Body* body = world(level)->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() == b2_staticBody && !levelObjectOf(body) && body->GetFixtureList()) ground = body;
    }
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(level->ReportFixture(ground->GetFixtureList(), {0, 0}, {0, 1}, 0.5f), -1.0f);

    // A real swipe across the block asks it once, in the middle of the ray.
    block->fractions.clear();
    swipe({300, 200}, {700, 200});
    ASSERT_EQ(block->fractions.size(), 1u);
    EXPECT_NEAR(block->fractions[0], (500.0f - 50.0f - 300.0f) / 400.0f, 0.01f);
}

} // namespace
