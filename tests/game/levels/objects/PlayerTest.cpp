/*
 * Plays small bridge levels and checks when the player starts, stops and wins. The first tests
 * send events or call objects directly and compare the player's state, speed and notifications,
 * some of them for two bundle identifiers that change the player and the finish line. The later
 * ones go through the screen: touches drag, cut and drop objects, and the frames then run until
 * the board reports a win. Physics moves on only with frames, so waiting loops have an upper limit
 * and the checks after them decide whether the wait succeeded.
 */
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/shell/linux/MainBundle.h"
#include "engine/text/Label.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "tests/game/levels/BridgeTestSupport.h"
#include "tools/tilemap/SandboxMaps.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstring>

namespace {

using bridgetest::blockAt;
using bridgetest::BridgeTest;
using bridgetest::Gap;
using bridgetest::NotificationCounter;

class PlayerTest : public BridgeTest {
protected:
    // The bundle identifier is global to the process. Resetting it here keeps a test that changed
    // it, even one that stopped at a failed assertion, from passing its edition on to the next.
    void TearDown() override {
        engine::MainBundle::setIdentifier("");
        BridgeTest::TearDown();
    }
    // Sends the event without user data, where no connector or block is involved. The counter in
    // playOnce skips such events.
    void buildBridge() { director->getEventDispatcher()->dispatchCustomEvent(Connector::kBridgeBuilt); }
};

TEST_F(PlayerTest, ABridgeStartsThePlayerAfterTheNextStepAtItsEditionsSpeed) {
    struct Case {
        const char* bundle;
        float speed;
        bool support;
    };
    // The default identifier gives 4.8 m/s and a support body apart from the player's own; the
    // other gives 4.0 and one body for both.
    for (const Case& c : {Case{"", 4.8f, true}, Case{"com.zorvanta.orrinvale-fire-water", 4.0f, false}}) {
        SCOPED_TRACE(c.bundle);
        // Set before the level is loaded, since the player is created with it.
        engine::MainBundle::setIdentifier(c.bundle);
        // The gap covers tiles 12 and 13 and wants a 2. That is far enough from the start for the
        // player to be idle, not stopped, when the level opens.
        BaseLevel* level = play(bridgetest::bridgeMap(20, {Gap{12, 2, "2"}}, {}, {}));
        ASSERT_NE(level, nullptr);
        Player* walker = player(level);
        ASSERT_NE(walker, nullptr);
        EXPECT_EQ(walker->getName(), "PLAYER");
        EXPECT_EQ(walker->getState(), Player::kIdle); // away from any gap it stays idle
        EXPECT_EQ(walker->getSupportBody() != walker->getBody(), c.support);
        NotificationCounter started(Player::kStartedMoving);
        buildBridge();
        // The event only asks for the start. The state changes in the next frame, so code that
        // reads it straight after the event still sees an idle player.
        EXPECT_EQ(walker->getState(), Player::kIdle);
        frame();
        EXPECT_EQ(walker->getState(), Player::kMoving);
        EXPECT_EQ(started.count, 1);
        EXPECT_FLOAT_EQ(walker->getBody()->GetLinearVelocity().x, c.speed);
        frames(5);
        EXPECT_FLOAT_EQ(walker->getBody()->GetLinearVelocity().x, c.speed);
        // A second bridge while walking changes nothing.
        buildBridge();
        frame();
        EXPECT_EQ(started.count, 1);
        // The level is left before the next edition is set, so the two never run side by side.
        leave();
    }
}

TEST_F(PlayerTest, ThePlayerStopsBeforeAnOpenGapAndGoesOnOnceItIsFilled) {
    BaseLevel* level = play(bridgetest::bridgeMap(30, {Gap{10, 2, "2"}}, {blockAt(2, 350, 250)}, {}));
    ASSERT_NE(level, nullptr);
    Player* walker = player(level);
    NotificationCounter stopped(Player::kStoppedMoving);
    NotificationCounter started(Player::kStartedMoving);
    buildBridge();
    // Ends at the stop or after 600 frames. A player that never stops then fails the assertion
    // below instead of hanging the test.
    for (int i = 0; i < 600 && walker->getState() != Player::kStopped; ++i) frame();
    ASSERT_EQ(walker->getState(), Player::kStopped);
    EXPECT_EQ(stopped.count, 1);
    // The gap begins at tile 10, which is x = 1000 with tiles of 100. The player has to halt
    // before that edge, yet must have walked past 500.
    EXPECT_LT(walker->getPositionX(), 1000.0f);
    EXPECT_GT(walker->getPositionX(), 500.0f);
    EXPECT_FLOAT_EQ(walker->getBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(walker->getRotation(), 0.0f); // flat ground: no lean
    // Standing at the gap must not report the stop again: the count stays at 1 over ten more
    // frames.
    frames(10);
    EXPECT_EQ(stopped.count, 1);
    // Filling the gap starts it again.
    Block* block = blockOf(level, 2);
    // Fills the gap directly, with no drag. The player resumes by itself, which makes the second
    // start: one for the event above and one for this.
    block->snapToConnector(gap(level));
    frames(2);
    EXPECT_EQ(walker->getState(), Player::kMoving);
    EXPECT_EQ(started.count, 2);
}

TEST_F(PlayerTest, AnOpenGapInTheSensorsAtTheStartStopsAPlayerThatNeverWalked) {
    // Has to exist before the level is loaded, because the stop happens while the level starts up.
    // A counter made afterwards would read 0.
    NotificationCounter stopped(Player::kStoppedMoving);
    // A gap at tile 3 is already within the player's reach at the start, so it goes to stopped
    // without having walked.
    BaseLevel* level = play(bridgetest::bridgeMap(20, {Gap{3, 2, "2"}}, {}, {}));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(player(level)->getState(), Player::kStopped);
    EXPECT_EQ(stopped.count, 1);
}

TEST_F(PlayerTest, TheFinishLineIsThreeTilesWithItsSignAndWinsOnThePlayersTouch) {
    struct Case {
        const char* bundle;
        bool label;
        float signDivisor;
    };
    // The edition decides whether the finish carries a label and how high its sign sits.
    for (const Case& c : {Case{"", false, 2.25f}, Case{"com.zorvanta.orrinvale-fire-water", true, 2.0f}}) {
        SCOPED_TRACE(c.bundle);
        engine::MainBundle::setIdentifier(c.bundle);
        BaseLevel* level = play(bridgetest::bridgeMap(20, {Gap{3, 2, "2"}}, {}, {}));
        ASSERT_NE(level, nullptr);
        auto* finish = dynamic_cast<FinishLine*>(level->getChildByTag(kTagFinishLine));
        ASSERT_NE(finish, nullptr);
        const float tile = level->getGameBoard()->getLevelConfiguration()->getTileSize().width;
        EXPECT_FLOAT_EQ(finish->getContentSize().width, tile * 3);
        EXPECT_EQ(finish->getLocalZOrder(), 19);
        bool hasLabel = false;
        engine::Sprite* sign = nullptr;
        // Looks through all the children for a label but keeps the first sprite as the sign, so a
        // sprite added before it would be measured instead.
        for (engine::Node* child : finish->getChildren()) {
            hasLabel |= dynamic_cast<engine::Label*>(child) != nullptr;
            if (!sign) sign = dynamic_cast<engine::Sprite*>(child);
        }
        EXPECT_EQ(hasLabel, c.label);
        ASSERT_NE(sign, nullptr);
        // The sign's height on screen is its scale times its picture's height. For 90 pixels the
        // sign sits at 40 with the divisor 2.25 and at 45 with 2.
        EXPECT_FLOAT_EQ(sign->getPositionY(), sign->getScaleY() * sign->getContentSize().height / c.signDivisor);
        b2Fixture* fixture = finish->getBody()->GetFixtureList();
        EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x1100);
        // Box2D wants each side's category in the other's mask. The finish accepts only 0x0100 and
        // has that bit in its own category too, so two finish lines would also match.
        EXPECT_EQ(fixture->GetFilterData().maskBits, 0x0100);
        // Only the player's category meets it.
        EXPECT_FALSE(finish->beginContact(blockOf(level, 2)));
        NotificationCounter exits(BaseLevel::kPlayerReachedExit);
        // The contact is handed in directly, so the player need not walk there. One touch both
        // sends the exit notification and sets the end reason.
        EXPECT_TRUE(finish->beginContact(player(level)));
        EXPECT_EQ(exits.count, 1);
        EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
        leave();
    }
}

TEST_F(PlayerTest, WithoutTheCommonSignTheThemesOwnIsUsed) {
    // Takes the common sign out of the test's resource tree before the level loads, so that the
    // theme's own picture is the one left to find.
    std::remove(tree->path("res/Game-Assets/image/zorvanta/background/exit_sign.png").c_str());
    writePicture("Game-Assets/image/zorvanta/background/0/exit_sign.png", 16, 8, engine::Color4B(0, 0, 200, 255));
    BaseLevel* level = play(bridgetest::bridgeMap(20, {Gap{3, 2, "2"}}, {}, {}));
    ASSERT_NE(level, nullptr);
    auto* finish = dynamic_cast<FinishLine*>(level->getChildByTag(kTagFinishLine));
    ASSERT_NE(finish, nullptr);
    // The default edition adds no label, so the sign is the single child. Its width of 16, that of
    // the picture written above, tells which file was used.
    ASSERT_EQ(finish->getChildrenCount(), 1);
    EXPECT_FLOAT_EQ(finish->getChildren().front()->getContentSize().width, 16.0f);
}

// --- end to end: touches through the view ---------------------------------------------

// A block of 2 beside the player, a gap of 2 at tiles 3 and 4, the finish at
// tile 18: the child drags the block onto the gap and the player walks over.
class BridgeEndToEndTest : public PlayerTest {
protected:
    // What one run leaves behind, copied out as plain values so that it can be checked and
    // compared after the level is gone. The defaults of -1 are no real result, so a run that
    // returned early fails the checks.
    struct Run {
        std::vector<float> positions;
        int bridges = 0;
        // Starts far above any height in the level, so the first position read replaces it.
        float lowest = 1e9f;
        float blockTop = 0;
        int endReason = -1;
        int tag = 0;
        int bodyType = -1;
        uint16_t category = 0;
        float blockRotation = -1;
    };

    // Plays the level once from loading to leaving. The block's state is read right after the
    // finger lifts, before another frame, and the bodies once the player has won or the frames
    // have run out.
    Run playOnce() {
        Run run;
        BaseLevel* level = play(bridgetest::bridgeMap(20, {Gap{3, 2, "2"}}, {blockAt(2, 350, 250)}, {}));
        if (!level) return run;
        NotificationCounter snaps("snapped_to_simple_connector");
        // Counts only bridges announced with user data. The listener writes into the local run, so
        // it is removed before run is returned.
        engine::EventListenerCustom* counter = director->getEventDispatcher()->addCustomEventListener(
            Connector::kBridgeBuilt, [&run](engine::EventCustom* event) { run.bridges += event->getUserData() != nullptr; });
        frames(70); // the banner has gone
        Block* block = blockOf(level, 2);
        if (!block) return run;
        // Keeps a reference to the block, which is still read after the drop has changed its
        // state.
        const auto held = holdReference(block);
        // The finger picks the block up, carries it over the gap and lets go.
        touch(Phase::Begin, onScreen(level, block->getPosition()));
        for (int i = 1; i <= 10; ++i) {
            // Goes from (355, 230) to (400, 50) in ten equal steps. The gap covers tiles 3 and 4,
            // x from 300 to 500, so the finger ends over its middle.
            touch(Phase::Move, onScreen(level, engine::Vec2(350 + 5 * i, 250 - 20 * i)));
            frame();
        }
        touch(Phase::End, onScreen(level, {400, 50}));
        run.tag = block->getTag();
        run.bodyType = block->getBody() ? static_cast<int>(block->getBody()->GetType()) : -1;
        run.category = block->getBody() ? block->getBody()->GetFixtureList()->GetFilterData().categoryBits : 0;
        // The centre plus half the scaled height gives the top edge, which the test compares with
        // the ground: a filled gap has to be level with the path.
        run.blockTop = block->getPositionY() + block->getContentSize().height * block->getScaleY() / 2;
        run.blockRotation = block->getRotation();
        Player* walker = player(level);
        // At most 1200 frames. The lowest height is taken each frame, in pixels at 32 to the
        // metre, and frames in which the player has no body are passed over.
        for (int i = 0; i < 1200 && level->getGameBoard()->getEndReason() != kLevelEndWin; ++i) {
            frame();
            if (walker->getBody()) run.lowest = std::min(run.lowest, walker->getBody()->GetPosition().y * 32);
        }
        run.endReason = level->getGameBoard()->getEndReason();
        for (b2Body* body = world(level)->GetBodyList(); body; body = body->GetNext()) {
            run.positions.push_back(body->GetPosition().x);
            run.positions.push_back(body->GetPosition().y);
            run.positions.push_back(body->GetAngle());
        }
        director->getEventDispatcher()->removeEventListener(counter);
        leave();
        return run;
    }
};

TEST_F(BridgeEndToEndTest, ADraggedBlockBridgesTheGapAndThePlayerWalksToTheFinish) {
    const Run first = playOnce();
    EXPECT_EQ(first.tag, kTagHeldUserInputObject);
    // Once snapped, the block is static, so the player's weight cannot push it out of the gap.
    EXPECT_EQ(first.bodyType, static_cast<int>(b2_staticBody));
    EXPECT_EQ(first.category, 0x1000);
    EXPECT_EQ(first.bridges, 1);
    EXPECT_NEAR(first.blockTop, bridgetest::kGround, 1.0f);
    EXPECT_FLOAT_EQ(first.blockRotation, 0.0f);
    EXPECT_EQ(first.endReason, kLevelEndWin);
    // The player's centre never sank below its standing height over the ground.
    EXPECT_GT(first.lowest, bridgetest::kGround + 100.0f);

    // The same touches on a new copy of the level must give the same bodies bit for bit. The sizes
    // are compared first because memcmp reads as many bytes from the second list as the first one
    // has.
    const Run second = playOnce();
    ASSERT_EQ(first.positions.size(), second.positions.size());
    ASSERT_FALSE(first.positions.empty());
    EXPECT_EQ(std::memcmp(first.positions.data(), second.positions.data(), first.positions.size() * sizeof(float)),
              0);
}

} // namespace

namespace {

// The game's sandbox level as make_tile_map draws it: blocks of 3, 5 and 3, a
// gap of four, a weight and a balloon past it. A swipe cuts the 5 into 4 and 1, the 4 is dragged onto the gap and
// the player walks on to the finish.
class SandboxTest : public BridgeEndToEndTest {
protected:
    // The pictures and the map are written before the level is pushed, as loading reads them.
    // Returns null if the level could not be pushed, so callers check before using it.
    BaseLevel* sandbox() {
        writeWeightPicturesAtGameSize();
        writeLevelMap("bridge-001.tmx", tilemapwriter::bridgeSandbox());
        seed({{1, "BRIDGE", "bridge-001.tmx"}});
        BaseLevel* level = pushLevel(1);
        if (level) load();
        return level;
    }
};

TEST_F(SandboxTest, ACutAndADragBridgeTheSandboxGap) {
    BaseLevel* level = sandbox();
    ASSERT_NE(level, nullptr) << "the sandbox map did not load";
    SimpleConnector* opening = gap(level);
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->getRequiredValue(), 4);
    // The player walks up to the gap and stops.
    for (int i = 0; i < 600 && player(level)->getState() != Player::kStopped; ++i) frame();
    ASSERT_EQ(player(level)->getState(), Player::kStopped);
    frames(30);
    Block* five = blockOf(level, 5);
    ASSERT_NE(five, nullptr);
    const float unit = Block::getUnitSize(level->getGameBoard()).width;
    const engine::Vec2 at = five->getPosition();
    // A block of 5 is five units wide and reaches 2.5 units either side of its middle. A cut 1.5
    // units to the right leaves 4 units on the left and 1 on the right.
    const float x = at.x + 1.5f * unit;
    // A swipe from above the block to below it, one and a half units from its middle.
    touch(Phase::Begin, onScreen(level, {x, at.y + 3 * unit}));
    touch(Phase::Move, onScreen(level, {x, at.y - 0.9f * unit}));
    touch(Phase::End, onScreen(level, {x, at.y - 1.0f * unit}));
    // The pieces exist as soon as the finger lifts, with no frame in between. They are looked up
    // by value, and the pointer to the old block is not used again.
    Block* four = blockOf(level, 4);
    ASSERT_NE(four, nullptr);
    EXPECT_NE(blockOf(level, 1), nullptr);
    frames(60);
    // Dragged onto the gap: it snaps.
    const engine::Vec2 target = opening->getSnapPosition(four);
    const auto held = holdReference(four);
    touch(Phase::Begin, onScreen(level, four->getPosition()));
    for (int i = 1; i <= 10; ++i) {
        // Aims halfway between where the block is now and the target, worked out afresh each time.
        // As the block follows, the way left halves: 320 pixels become 160, then 80, and less than
        // 1 after ten moves.
        touch(Phase::Move, onScreen(level, four->getPosition() + (target - four->getPosition()) * 0.5f));
        frame();
    }
    touch(Phase::Move, onScreen(level, target));
    frame();
    touch(Phase::End, onScreen(level, target));
    EXPECT_EQ(four->getTag(), kTagHeldUserInputObject);
    EXPECT_TRUE(opening->isOccupied());
    // Filling the gap sets the player walking again by itself; no further touch is sent. The limit
    // of 1800 frames only bounds a run that never wins.
    for (int i = 0; i < 1800 && level->getGameBoard()->getEndReason() != kLevelEndWin; ++i) frame();
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
}

// The child swipes across a weight or balloon from outside its touch margin.
TEST_F(SandboxTest, TheWeightFallsTheBalloonRisesAndASwipeSplitsEach) {
    BaseLevel* level = sandbox();
    ASSERT_NE(level, nullptr);
    // Searches the level's children anew at each call. A cut replaces objects, so results from
    // before it must not be used for the pieces.
    auto weightsOf = [level](int value) {
        std::vector<Weight*> found;
        for (engine::Node* child : level->getChildren()) {
            auto* weight = dynamic_cast<Weight*>(child);
            if (weight && weight->getValue() == value) found.push_back(weight);
        }
        return found;
    };
    ASSERT_EQ(weightsOf(4).size(), 1u);
    ASSERT_EQ(weightsOf(-3).size(), 1u);
    Weight* weight = weightsOf(4)[0];
    Weight* balloon = weightsOf(-3)[0];
    const float weightFrom = weight->getPositionY();
    const float balloonFrom = balloon->getPositionY();
    for (int i = 0; i < 600 && player(level)->getState() != Player::kStopped; ++i) frame();
    ASSERT_EQ(player(level)->getState(), Player::kStopped);
    frames(30);
    // The weight lies on the resting floor at the bottom; the balloon went up.
    EXPECT_LT(weight->getPositionY(), weightFrom - 20.0f);
    EXPECT_GT(balloon->getPositionY(), balloonFrom + 20.0f);
    // Half the scaled touch width plus 10 pixels. A swipe has to begin outside the touch area, or
    // it would pick the object up. A width of 120 at scale 1 gives 70.
    const float reach = weight->getTouchRect(weight).size.width * weight->getScaleX() / 2 + 10.0f;
    // Both are in view.
    const engine::Size window = director->getWinSize();
    for (Weight* w : {weight, balloon}) {
        const engine::Vec2 seen = onScreen(level, w->getPosition());
        EXPECT_TRUE(seen.x > 0 && seen.x < window.width && seen.y > 0 && seen.y < window.height) << seen.x;
    }
    struct Case {
        Weight* target;
        int first;
        int second;
    };
    // The parts add up to the whole: 4 gives 2 and 2, while -3 cannot be halved evenly and gives
    // -1 and -2.
    for (const Case& c : {Case{weight, 2, 2}, Case{balloon, -1, -2}}) {
        SCOPED_TRACE(c.target == weight ? "weight" : "balloon");
        // Read before the swipe, so that each cut is seen to cost exactly one step, whatever was
        // counted earlier.
        const int steps = level->getGameBoard()->getStepCount();
        const engine::Vec2 at = c.target->getPosition();
        // From the lower left, outside its touch margin, to just past its
        // middle (the power-up panel lies over the top of the screen).
        const engine::Vec2 from = at + engine::Vec2(-reach, c.target == weight ? 0.0f : -60.0f);
        touch(Phase::Begin, onScreen(level, from));
        touch(Phase::Move, onScreen(level, from + (at - from) * 0.5f));
        // Ends 15 percent beyond the middle. From 70 pixels to the left the finger travels 80.5
        // and stops 10.5 to the right of it, so a cut needs to pass the middle but not the far
        // edge.
        touch(Phase::End, onScreen(level, from + (at - from) * 1.15f));
        frame();
        EXPECT_EQ(level->getGameBoard()->getStepCount(), steps + 1);
        // Equal parts share one value, so one search finds both. Unequal parts are found once each
        // under their own value.
        if (c.first == c.second) {
            EXPECT_EQ(weightsOf(c.first).size(), 2u);
        } else {
            EXPECT_EQ(weightsOf(c.first).size(), 1u);
            EXPECT_EQ(weightsOf(c.second).size(), 1u);
        }
    }
    // The balloon's halves are balloons that pull upwards.
    for (int value : {-1, -2}) {
        const std::vector<Weight*> halves = weightsOf(value);
        ASSERT_EQ(halves.size(), 1u);
        EXPECT_NE(dynamic_cast<FlyingWeight*>(halves[0]), nullptr);
        ASSERT_NE(halves[0]->getBody(), nullptr);
        // Box2D multiplies the world's gravity by this factor for the body, so -1 pulls it up as
        // strongly as a weight of scale 1 is pulled down.
        EXPECT_EQ(halves[0]->getBody()->GetGravityScale(), -1.0f);
    }
}

} // namespace
