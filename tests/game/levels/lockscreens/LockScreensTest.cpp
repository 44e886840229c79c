/*
 * Drives the lock screens through simulated touches and time, and checks both the puzzle that
 * comes first and the question that follows it. A puzzle screen starts from the board's gaps,
 * accepts slides or hung weights, and once it is solved puts up the question, the field, the pad
 * and the count-down. The outcome leaves by two routes, the board's end reason, set at once, and
 * the outro notice, sent about two seconds later. Tests therefore give the board a known end
 * reason first, and create their recorders before the step they listen for. The last two tests
 * play a whole level and read the stored attempt as well.
 */
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Integer.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Weight.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/board/VoiceOver.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/platform/FileUtils.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "game/levels/scenes/ResultLayer.h"
#include "tests/game/levels/PuzzleTestSupport.h"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace {

using bridgetest::BridgeTest;
using bridgetest::NotificationCounter;
using leveltest::Map;
using leveltest::Object;

// A lock screen whose answer is fixed, for the pad and the count-down alone.
class FixedLockScreen : public BaseLockScreen {
public:
    explicit FixedLockScreen(GameBoard* board) : BaseLockScreen(board) {}
    bool init() override { return BaseLockScreen::init(); }
    // Two digits, so that a half-typed answer can be told from a finished one: 3 alone must not
    // win, 3 then 4 must.
    int getExpectedAnswer() override { return 34; }
};

class LockScreensTest : public puzzletest::PuzzleTest {};

using puzzletest::gapLine;
using puzzletest::OutroRecorder;

// Each case runs on a fresh board and lock, with only the field, the pad and the timer added by
// hand, so no puzzle has to be solved first. There is no confirming key: the answer is judged as
// the digits come in.
TEST_F(LockScreensTest, ThePadWritesDigitsAndJudgesTheAnswer) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        const char* shown;
        bool solved;
    };
    // The field holds at most seven digits and never a leading zero: deleting the last digit
    // leaves "0", and the next digit replaces it, so 5, delete, 5 reads "5" and 0, 3 reads "3". A
    // wrong answer is not cleared, and the child must delete it: 35, delete, 4 gives 34.
    const Case cases[] = {
        {"delete the only digit, then 5", {5, -1}, "0", false},
        {"delete to 0 then 5", {5, -1, 5}, "5", false},
        {"34 as 3 then 4", {3, 4}, "34", true},
        {"35 is wrong and stays", {3, 5}, "35", false},
        {"35, delete, 4", {3, 5, -1, 4}, "34", true},
        {"an eighth digit is ignored", {1, 2, 3, 4, 5, 6, 7, 8}, "1234567", false},
        {"zero key", {0, 3}, "3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boardWith({});
        // Starts from a reason other than a win, so that a win found later can only have come from
        // the keyed answer.
        board->setEndReason(kLevelEndAborted);
        auto* lock = show(createLevelObject<FixedLockScreen>(board));
        ASSERT_NE(lock, nullptr);
        lock->addTextField();
        lock->addNumPad();
        lock->addTimer();
        OutroRecorder outro;
        for (int key : c.keys) press(lock, key);
        EXPECT_EQ(field(lock), c.shown);
        EXPECT_EQ(board->getEndReason(), c.solved ? kLevelEndWin : kLevelEndAborted);
        // A right answer replaces the number with the word at once, while a wrong one leaves the
        // count-down running from 60.
        EXPECT_EQ(labelText(lock, BaseLockScreen::kCountDownTag), c.solved ? "Correct!" : "60");
        // The two waits bracket the hand-over: nothing is sent after 1.75 s, and the win is out by
        // 2.25 s. In the unsolved cases the same 2.25 s take two whole seconds off the count, 60 -
        // 2 = 58.
        seconds(1.75f);
        EXPECT_TRUE(outro.reasons.empty());
        seconds(0.5f);
        if (c.solved) {
            EXPECT_EQ(outro.reasons, std::vector<int>{kLevelEndWin});
            // A won lock has taken itself off its parent. An unsolved one is still there and has
            // to be removed by hand, or it would go on counting under the next case.
            EXPECT_EQ(lock->getParent(), nullptr);
        } else {
            EXPECT_TRUE(outro.reasons.empty());
            EXPECT_EQ(labelText(lock, BaseLockScreen::kCountDownTag), "58");
            lock->removeFromParent();
        }
    }
}

TEST_F(LockScreensTest, TheCountDownTurnsRedWarnsAndTimesOut) {
    boardWith({});
    // The level itself was won, so this also shows that running out of time replaces a win already
    // on the board.
    board->setEndReason(kLevelEndWin);
    auto* lock = show(createLevelObject<FixedLockScreen>(board));
    ASSERT_NE(lock, nullptr);
    lock->addTextField();
    lock->addNumPad();
    lock->addTimer();
    OutroRecorder outro;
    auto* label = dynamic_cast<engine::Label*>(lock->getChildByTag(BaseLockScreen::kCountDownTag));
    ASSERT_NE(label, nullptr);
    // The extra quarter of a second keeps each look away from the tick itself: after 56.25 s, 56
    // whole seconds are gone and 60 - 56 = 4 shows. The later looks fall at 57.25, 59.25 and 60.25
    // s, for 3, 1 and 0.
    seconds(56.25f);
    EXPECT_EQ(label->getString(), "4");
    EXPECT_EQ(label->getTextColor(), engine::Color4B(235, 255, 255, 255));
    seconds(1.0f);
    EXPECT_EQ(label->getString(), "3");
    // The colour changes between 4 and 3, so three is the first number shown in red.
    EXPECT_EQ(label->getTextColor(), engine::Color4B(235, 50, 50, 255));
    seconds(2.0f);
    EXPECT_EQ(label->getString(), "1");
    // With 1 showing the reason is still untouched; it changes only when the count reaches 0.
    EXPECT_EQ(board->getEndReason(), kLevelEndWin);
    seconds(1.0f);
    EXPECT_EQ(label->getString(), "0");
    EXPECT_EQ(board->getEndReason(), kLevelEndLockScreenFailed);
    EXPECT_EQ(voiceKeys(), (std::vector<std::string>{"Pause", "Pause", "OopsRanOutOfTime", "Pause"}));
    // Too late: the pad is off.
    press(lock, 3);
    // Nothing was keyed before the time ran out, so a pad still working would have written "3"
    // here.
    EXPECT_EQ(field(lock), "");
    EXPECT_TRUE(outro.reasons.empty());
    seconds(1.75f);
    EXPECT_TRUE(outro.reasons.empty());
    seconds(0.5f);
    EXPECT_EQ(outro.reasons, std::vector<int>{kLevelEndLockScreenFailed});
    EXPECT_EQ(lock->getParent(), nullptr);
}

// A bare falling circle serves as the probe: its height shows whether the world is being stepped,
// and the counter shows whether the notice goes out with the steps.
TEST_F(LockScreensTest, TheLockScreenStepsTheWorldWithoutTheAfterStepNotice) {
    boardWith({});
    b2World* world = board->getLevelConfiguration()->getWorld();
    ASSERT_NE(world, nullptr);
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    definition.position.Set(5.0f, 5.0f);
    b2Body* body = world->CreateBody(&definition);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);
    NotificationCounter after(LevelObject::kAfterPhysicsUpdate);
    auto* lock = show(createLevelObject<FixedLockScreen>(board));
    ASSERT_NE(lock, nullptr);
    const float before = body->GetPosition().y;
    // Box2D adds gravity to the speed before moving the body, so n steps of t seconds drop it by g
    // x t² x n(n+1)/2. With a gravity of 10, ten steps would give 10 x 0.0004 x 55 = 0.22, well
    // past the 0.1 asked for.
    frames(10);
    // Ten or eleven steps of 0.02 s under gravity.
    EXPECT_LT(body->GetPosition().y, before - 0.1f);
    EXPECT_EQ(after.count, 0);
    lock->removeFromParent();
    // With the lock gone nothing steps the world any more, so the height must stay exactly the
    // same and needs no tolerance.
    const float stopped = body->GetPosition().y;
    frames(5);
    EXPECT_EQ(body->GetPosition().y, stopped);
}

// The gap is 15 long with 8 on the left, which leaves 7 on the right. Two slides one second apart
// show that each move restarts the wait before the check, and that the check then ends the sliding
// for good.
TEST_F(LockScreensTest, TheBridgingSceneChecksOnceAfterTheLastMoveAndAsksTheSum) {
    boardWith({gapLine(2, 3, {{"ctype", "MOVING_TRIANGLE"}, {"distance", "15"}, {"left_distance", "8"}})});
    board->setEndReason(kLevelEndAborted);
    BridgingLockScene* lock = show(BridgingLockScene::create(board));
    ASSERT_NE(lock, nullptr);
    MovingTriangleConnector* gap = lock->getConnector();
    ASSERT_NE(gap, nullptr);
    const engine::Size window = director->getWinSize();
    // In the middle, lowered (to a quarter of the height at most) where its
    // sum line needs room above its bats.
    EXPECT_EQ(gap->getPositionX(), window.width / 2);
    EXPECT_LE(gap->getPositionY(), window.height / 2);
    EXPECT_GE(gap->getPositionY(), window.height / 4);
    const float puzzleY = gap->getPositionY();
    EXPECT_EQ(lock->getInitialLeftValue(), 8);
    EXPECT_EQ(lock->getInitialRightValue(), 7);
    EXPECT_FLOAT_EQ(gap->getUnitLength(), 20.0f);
    EXPECT_EQ(lock->getTitle(), "Make numbers friendly!");
    EXPECT_EQ(voiceKeys(), (std::vector<std::string>{"Remember_to_move_the_log_to_make_numbers_friendly_1",
                                                     "10 is a friendly number So is 20_1"}));
    NotificationCounter moved(MovingTriangleConnector::kTriangleMoved);
    OutroRecorder outro;

    // The distance is in units of the gap, and the half beyond the whole number keeps the drop
    // clear of a boundary: 1.5 moves the triangle one unit, from 8 + 7 to 9 + 6.
    slide(gap, 1.5f); // 9 + 6
    frame();
    EXPECT_EQ(labelText(lock, BaseLockScreen::kEquationTag), "8 + 7 = 9 + 6");
    seconds(1.0f);
    slide(gap, 1.5f); // 10 + 5, one second after the first move
    frame();
    EXPECT_EQ(moved.count, 2);
    EXPECT_EQ(labelText(lock, BaseLockScreen::kEquationTag), "8 + 7 = 10 + 5");
    // This is 2.25 s after the first move but only 1.25 s after the second. A check left over from
    // the first move would have come by now; the second move's own check comes within the next
    // half second.
    seconds(1.25f);
    // The first move's check was cancelled: the triangle still moves.
    EXPECT_TRUE(gap->getTriangle()->isVisible());
    seconds(0.5f);
    EXPECT_FALSE(gap->getTriangle()->isVisible());
    // The checked triangle no longer answers a finger, so the count of moves stays at two.
    slide(gap, 1.5f);
    EXPECT_EQ(moved.count, 2);
    seconds(1.25f);
    // Risen, to three quarters of the height at most.
    EXPECT_EQ(gap->getPositionX(), window.width / 2);
    EXPECT_GE(gap->getPositionY(), puzzleY);
    EXPECT_LE(gap->getPositionY(), 3 * window.height / 4);
    // The question asks for the sum the puzzle began with, not the friendly 10 + 5 it was turned
    // into; both make 15.
    EXPECT_EQ(labelText(lock, BaseLockScreen::kQuestionTag), "What is 8 + 7 = ?");
    EXPECT_EQ(lock->getExpectedAnswer(), 15);
    // The 1 is only the first digit of 15 and settles nothing; the 5 completes the answer and wins
    // without a further key.
    press(lock, 1);
    EXPECT_EQ(board->getEndReason(), kLevelEndAborted);
    press(lock, 5);
    EXPECT_EQ(board->getEndReason(), kLevelEndWin);
    seconds(2.25f);
    EXPECT_EQ(outro.reasons, std::vector<int>{kLevelEndWin});
}

TEST_F(LockScreensTest, ALockScreenWithoutItsPuzzleHandsOverAtOnce) {
    struct Case {
        const char* name;
        std::vector<Object> gaps;
        bool beam;
    };
    // The sloping gap has the same properties as the one played in the test above and differs only
    // in its last argument, so it is the slope alone that rules it out.
    const Case cases[] = {
        {"no gap", {}, false},
        {"a simple gap only", {gapLine(2, 3, {{"ctype", "SIMPLE"}, {"distance", "3"}})}, false},
        {"a sloping triangle",
         {gapLine(2, 3, {{"ctype", "MOVING_TRIANGLE"}, {"distance", "15"}, {"left_distance", "8"}}, 100)},
         false},
        {"balance: no beam", {gapLine(2, 3, {{"ctype", "SIMPLE"}, {"distance", "3"}})}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boardWith(c.gaps, "BALANCING");
        board->setEndReason(kLevelEndWin);
        // Listens before the lock is created, because the notice is already expected when show
        // returns, with no time run in between.
        OutroRecorder outro;
        // The two create calls return unrelated pointer types, so both are cast to the base class
        // for the conditional to have one type.
        BaseLockScreen* lock = c.beam ? static_cast<BaseLockScreen*>(BeamBalanceLockScreen::create(board))
                                      : static_cast<BaseLockScreen*>(BridgingLockScene::create(board));
        ASSERT_NE(lock, nullptr);
        show(lock);
        EXPECT_EQ(outro.reasons, std::vector<int>{kLevelEndWin});
        EXPECT_EQ(lock->getChildByTag(BaseLockScreen::kCountDownTag), nullptr);
        seconds(3.0f);
        // Still a single notice after three seconds: the hand-over is not repeated.
        EXPECT_EQ(outro.reasons.size(), 1u);
        lock->removeFromParent();
    }
}

} // namespace

namespace {

// The left chain carries 3 + 2 = 5 and the right one 2, so the loose 3 is the weight that balances
// the beam and the loose 1 is a spare. The simple gap listed after the beam must be passed over in
// the search for the puzzle.
TEST_F(LockScreensTest, TheBalanceLockTakesTheLastBeamAndAsksItsQuestionOnceBalanced) {
    boardWith({gapLine(1, 3,
                       {{"ctype", "BEAM_BALANCE"},
                        {"left_weight", "3,2"},
                        {"right_weight", "2"},
                        {"test_weight", "3,1"},
                        {"question", "What is 3 + 2 = ?"},
                        {"answer", "5"}}),
               gapLine(6, 2, {{"ctype", "SIMPLE"}, {"distance", "2"}})},
              "BALANCING");
    board->setEndReason(kLevelEndAborted);
    BeamBalanceLockScreen* lock = show(BeamBalanceLockScreen::create(board));
    ASSERT_NE(lock, nullptr);
    BeamBalanceConnector* balance = lock->getConnector();
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(lock->getTitle(), "Balance the bridge!");
    EXPECT_EQ(lock->getExpectedAnswer(), 5);
    const engine::Size window = director->getWinSize();
    // In the middle, two thirds of the height up or higher, as far as what
    // hangs from it needs.
    EXPECT_EQ(balance->getPositionX(), window.width / 2);
    EXPECT_GE(balance->getPositionY(), 2 * window.height / 3);
    std::vector<UserInputObject*> loose;
    for (engine::Node* child : lock->getChildren()) {
        if (child->getTag() == kTagUserInputObject) loose.push_back(dynamic_cast<UserInputObject*>(child));
    }
    ASSERT_EQ(loose.size(), 2u);
    // A beam nearly as wide as this window leaves no room beside the reach
    // of what hangs from its ends: the loose weights keep their places
    // under it, a tenth of the width apart.
    ASSERT_GT(balance->getContentSize().width / 2 + Weight::getUnitSize(board).width, window.width / 2);
    EXPECT_EQ(loose[0]->getPosition(), balance->getPosition() + engine::Vec2(-window.width / 10, 0));
    seconds(3.0f);
    // Left alone the beam is out by 5 - 2 = 3, so it must not count as balanced, and no answer
    // field may show yet.
    EXPECT_FALSE(balance->isOccupied());
    EXPECT_EQ(lock->getChildByTag(BaseLockScreen::kAnswerFieldTag), nullptr);

    // The 3 dragged onto the right chain's bottom link. On a phone a weight's
    // touch rectangle reaches a quarter of the window beyond each side, so the
    // loose 1, lying on top, would take a touch meant for the 3: it is held
    // out of the way.
    loose[1]->setTouchEnabled(false);
    Chain* right = dynamic_cast<Chain*>(balance->getChains()->getObjectAtIndex(1));
    LevelObject* bottom = levelObjectOf(right->getLastLinkBody());
    const engine::Vec2 from = lock->convertToWorldSpace(loose[0]->getPosition());
    const engine::Vec2 to = lock->convertToWorldSpace(bottom->getPosition());
    touch(Phase::Begin, from);
    frame();
    touch(Phase::Move, (from + to) / 2);
    frame();
    touch(Phase::Move, to);
    frame();
    touch(Phase::End, to);
    frame();
    // The change of tag is what marks a weight as hung; the clean-up checked further down tells
    // hung weights from loose ones by it.
    EXPECT_EQ(loose[0]->getTag(), kTagHeldUserInputObject);
    // Torque is signed by side, left negative and right positive: -5 against 2 + 3 = 5 adds up to
    // nought.
    EXPECT_FLOAT_EQ(balance->getLeftTorque(), -5.0f);
    EXPECT_FLOAT_EQ(balance->getRightTorque(), 5.0f);
    // Equal torques do not level the beam at once: it still has to swing to rest before it counts
    // as balanced.
    seconds(8.0f);
    EXPECT_TRUE(balance->isOccupied()) << "beam at " << balance->getRotation() << " degrees";
    seconds(2.0f);
    // A hundred steps of a hundredth of the way.
    EXPECT_LT(balance->getPosition().distance(engine::Vec2(window.width / 3, 3 * window.height / 4)), 0.01f);
    EXPECT_EQ(labelText(lock, BaseLockScreen::kQuestionTag), "What is 3 + 2 = ?");
    // When the question comes, the unused loose 1 is taken away, while the hung weights stay on
    // the beam, faded to an opacity of 50.
    int free = 0;
    for (engine::Node* child : lock->getChildren()) {
        free += child->getTag() == kTagUserInputObject;
        if (child->getTag() == kTagHeldUserInputObject) EXPECT_EQ(child->getOpacity(), 50);
    }
    EXPECT_EQ(free, 0);
    // Their bodies left the world with them.
    int freeBodies = 0;
    // Walks the world's own list of bodies, since a node taken off the screen could still leave
    // its body behind. Bodies without a level object are passed over.
    for (b2Body* body = board->getLevelConfiguration()->getWorld()->GetBodyList(); body; body = body->GetNext()) {
        LevelObject* owner = levelObjectOf(body);
        freeBodies += owner && owner->getTag() == kTagUserInputObject;
    }
    EXPECT_EQ(freeBodies, 0);
    press(lock, 5);
    EXPECT_EQ(board->getEndReason(), kLevelEndWin);
}

} // namespace

namespace {

// Plays the same drag twice, each time on a new board and lock, and compares the raw body angles.
// Anything carried over from the first run into the second would show as a difference.
TEST_F(LockScreensTest, TheSameTouchesGiveTheSameBeamAnglesBitForBit) {
    // The beam's angle every frame while the loose 3 is dragged onto the
    // right chain and the beam swings.
    auto watch = [this] {
        boardWith({gapLine(1, 3,
                           {{"ctype", "BEAM_BALANCE"},
                            {"left_weight", "3,2"},
                            {"right_weight", "2"},
                            {"test_weight", "3"},
                            {"answer", "5"}})},
                  "BALANCING");
        BeamBalanceLockScreen* lock = show(BeamBalanceLockScreen::create(board));
        std::vector<float> angles;
        if (!lock || !lock->getConnector()) return angles;
        BeamBalanceConnector* balance = lock->getConnector();
        UserInputObject* loose = nullptr;
        for (engine::Node* child : lock->getChildren()) {
            // The map gives only one loose weight, the 3, so the search finds a single match and
            // no other weight can take the touch.
            if (child->getTag() == kTagUserInputObject) loose = dynamic_cast<UserInputObject*>(child);
        }
        auto* right = dynamic_cast<Chain*>(balance->getChains()->getObjectAtIndex(1));
        const engine::Vec2 from = lock->convertToWorldSpace(loose->getPosition());
        const engine::Vec2 to = lock->convertToWorldSpace(levelObjectOf(right->getLastLinkBody())->getPosition());
        touch(Phase::Begin, from);
        frame();
        touch(Phase::Move, to);
        frame();
        touch(Phase::End, to);
        for (int i = 0; i < 240; ++i) {
            frame();
            angles.push_back(balance->getBody()->GetAngle());
        }
        // The first lock must be gone before the second run begins, or both would receive the
        // touches and the frames.
        lock->removeFromParent();
        return angles;
    };
    const std::vector<float> first = watch();
    const std::vector<float> second = watch();
    // A run that could not build its lock returns an empty list, and two empty lists would compare
    // equal, so the length is checked first.
    ASSERT_EQ(first.size(), 240u);
    EXPECT_EQ(first, second);
    // It did swing.
    EXPECT_NE(first.front(), first.back());
}

// A bridge level whose way is free, with the friendly-numbers gap behind
// the player: it walks to the finish and the lock screen opens.
class LockScreenEndToEndTest : public puzzletest::PlayThroughTest {
protected:
    // Builds and opens the level. The gap runs from x = 100 to 400 and the player starts at 600,
    // beyond it, so the walk to the finish needs no puzzle solved, yet the lock screen still finds
    // its triangle in the map.
    BaseLevel* start() {
        leveltest::Map map = leveltest::playMap(14, {{"minimumSteps", "0"}, {"cellVsBlockScale", "0.2"}});
        // The player starts past the gap, which lies behind it.
        for (leveltest::ObjectGroup& group : map.groups) {
            if (group.name != "levelObjects") continue;
            group.objects.front() = tilemapwriter::placedObject("startPosition", "", 600, 100, 100, 200);
        }
        Object gap = tilemapwriter::placedObject("", "", 100, 300, 0, 0,
                                                 {{"ctype", "MOVING_TRIANGLE"}, {"distance", "15"}, {"left_distance", "8"}});
        gap.polyline = "0,0 300,0";
        leveltest::addGapsOverHoles(map, {gap});
        writeLevelMap("play.tmx", map);
        if (!student) seed({{1, "BRIDGE", "play.tmx"}, {2, "BRIDGE", "play.tmx"}});
        Session::getInstance()->setActiveStudent(student);
        return pushLevel(1);
    }
};

TEST_F(LockScreenEndToEndTest, TheFriendlyNumbersLockIsWonByTouchesAndStoredAsCompleted) {
    puzzletest::PlayedReasons played;
    BaseLevel* level = start();
    ASSERT_NE(level, nullptr);
    winFriendlyLock(level, within<BridgingLockScene>(1800));
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    // The attempt is already stored while the level is still open; the reason for its end is
    // reported only once the scene is popped.
    EXPECT_EQ(attempts(), std::vector<std::string>{"COMPLETED"});
    // Reported as it is left.
    director->popScene();
    frame();
    EXPECT_EQ(played.reasons, std::vector<std::string>{"Win"});
}

// The triangle puzzle is solved but the question is left unanswered: reaching the finish and
// making the numbers friendly are not enough for a completed level.
TEST_F(LockScreenEndToEndTest, ALockScreenTimeOutIsStoredAsFailed) {
    puzzletest::PlayedReasons played;
    BaseLevel* level = start();
    ASSERT_NE(level, nullptr);
    BridgingLockScene* lock = within<BridgingLockScene>(1800);
    ASSERT_NE(lock, nullptr);
    slide(lock->getConnector(), 2.5f); // 10 + 5
    seconds(3.0f);
    // Makes sure the count-down has begun, as the long wait that follows means nothing without it.
    ASSERT_NE(lock->getChildByTag(BaseLockScreen::kCountDownTag), nullptr);
    // Covers the sixty seconds of the count and the roughly two seconds between its end and the
    // hand-over to the result.
    seconds(62.0f);
    ASSERT_NE(within<DefaultResultLayer>(300), nullptr);
    EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndLockScreenFailed);
    EXPECT_EQ(attempts(), std::vector<std::string>{"FAILED"});
    director->popScene();
    frame();
    EXPECT_EQ(played.reasons, std::vector<std::string>{"FailedLockScreen"});
}

} // namespace
