#include "game/data/Session.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "tests/game/levels/PuzzleTestSupport.h"
#include "tools/tilemap/SandboxMaps.h"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace {

// The balancing and friendly-numbers sandboxes played by touches: the level,
// then its lock screen, then the result.
class SandboxPlayTest : public puzzletest::PlayThroughTest {
protected:
    BaseLevel* startSandbox(const leveltest::Map& map, const char* file, const char* type) {
        writeWeightPicturesAtGameSize();
        writeLevelMap(file, map);
        if (!student) seed({{1, type, file}});
        Session::getInstance()->setActiveStudent(student);
        BaseLevel* level = pushLevel(1);
        if (level) load();
        return level;
    }
    std::vector<UserInputObject*> loose(engine::Node* parent) {
        std::vector<UserInputObject*> found;
        for (engine::Node* child : parent->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && child->getTag() == kTagUserInputObject) found.push_back(object);
        }
        return found;
    }
    template <class T> T* childOf(engine::Node* parent) {
        for (engine::Node* child : parent->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) return found;
        }
        return nullptr;
    }
    // A finger on `from` carried to `to` in a few steps, both in the node's
    // space, a frame after each.
    void drag(engine::Node* space, const engine::Vec2& from, const engine::Vec2& to) {
        const engine::Vec2 a = space->convertToWorldSpace(from);
        const engine::Vec2 b = space->convertToWorldSpace(to);
        touch(Phase::Begin, a);
        frame();
        for (int i = 1; i <= 4; ++i) {
            touch(Phase::Move, a + (b - a) * (i / 4.0f));
            frame();
        }
        touch(Phase::End, b);
        frame();
    }
};

// The child waits for Quill at the gap, slides the triangle three units
// left (5 + 10), lays the 5 on the left and the 10 on the right (held by its
// left end, the part in view), watches Quill cross, makes the lock's numbers
// friendly and keys the sum.
TEST_F(SandboxPlayTest, TheFriendlyNumbersSandboxIsWonByTouchesThroughItsLockScreen) {
    puzzletest::PlayedReasons played;
    BaseLevel* level = startSandbox(tilemapwriter::friendlySandbox(), "bridge-007.tmx", "BRIDGE");
    ASSERT_NE(level, nullptr);
    auto* gap = childOf<MovingTriangleConnector>(level);
    ASSERT_NE(gap, nullptr);
    Player* walker = player(level);
    for (int i = 0; i < 600 && walker->getState() != Player::kStopped; ++i) frame();
    ASSERT_EQ(walker->getState(), Player::kStopped);
    slide(gap, -3.5f);
    seconds(1.0f); // the bat's jump
    EXPECT_EQ(gap->getLeftValue(), 5);
    EXPECT_EQ(gap->getRightValue(), 10);

    Block* five = blockOf(level, 5);
    Block* ten = blockOf(level, 10);
    ASSERT_NE(five, nullptr);
    ASSERT_NE(ten, nullptr);
    const auto heldFive = holdReference(five);
    const auto heldTen = holdReference(ten);
    const engine::Vec2 left = gap->getSnapPosition(five);
    drag(level, five->getPosition(), left);
    EXPECT_EQ(five->getTag(), kTagHeldUserInputObject);
    const float unit = gap->getUnitLength();
    const engine::Vec2 right(gap->getTriangleLevelPosition().x + 5 * unit, left.y);
    // Held at its left end: its middle lies past the screen's edge.
    const engine::Vec2 grip(-4.5f * unit, 0.0f);
    EXPECT_LT(level->convertToWorldSpace(right + grip).x, director->getWinSize().width);
    drag(level, ten->getPosition() + grip, right + grip);
    EXPECT_EQ(ten->getTag(), kTagHeldUserInputObject);
    EXPECT_TRUE(gap->isOccupied());

    for (int i = 0; i < 1200 && level->getGameBoard()->getEndReason() != kLevelEndWin; ++i) frame();
    ASSERT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
    winFriendlyLock(level, within<BridgingLockScene>(600));
    if (HasFatalFailure()) return;
    EXPECT_EQ(attempts(), std::vector<std::string>{"COMPLETED"});
    director->popScene();
    frame();
    EXPECT_EQ(played.reasons, std::vector<std::string>{"Win"});
}

// What one play of the balancing sandbox came to.
struct BalancingPlay {
    std::vector<float> angles; // the beam's body angle every frame, level then lock
    float levelSettled = 0;    // degrees, once frozen in the level
    float lockOccupied = 0;    // degrees, when balanced on the lock screen
    float lockSettled = 0;     // degrees, 0.2 s later
    bool crossed = false;
    std::string question;
    int endReason = -1;
    bool result = false;
};

class BalancingSandboxTest : public SandboxPlayTest {
protected:
    UserInputObject* looseOf(engine::Node* parent, int value) {
        for (UserInputObject* object : loose(parent)) {
            if (object->getValue() == value) return object;
        }
        return nullptr;
    }
    LevelObject* rightBottomLink(BeamBalanceConnector* beam) {
        auto* right = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(1));
        return right ? levelObjectOf(right->getLastLinkBody()) : nullptr;
    }
    void watch(BeamBalanceConnector* beam, BalancingPlay& play, int count) {
        for (int i = 0; i < count; ++i) {
            frame();
            if (beam->getBody()) play.angles.push_back(beam->getBody()->GetAngle());
        }
    }

    // The child waits for Quill at the beam, hangs the loose 3 on the right
    // chain, watches Quill cross; on the lock screen moves the 1 lying on
    // the 3 aside, hangs the 3 on the right again and keys 5.
    BalancingPlay play() {
        BalancingPlay play;
        BaseLevel* level = startSandbox(tilemapwriter::balancingSandbox(), "balancing-001.tmx", "BALANCING");
        if (!level) return play;
        auto* beam = childOf<BeamBalanceConnector>(level);
        Player* walker = player(level);
        if (!beam || !walker) return play;
        for (int i = 0; i < 600 && walker->getState() != Player::kStopped; ++i) watch(beam, play, 1);
        UserInputObject* three = looseOf(level, 3);
        LevelObject* bottom = rightBottomLink(beam);
        if (!three || !bottom) return play;
        drag(level, three->getPosition(), bottom->getPosition());
        for (int i = 0; i < 900 && !beam->isOccupied(); ++i) watch(beam, play, 1);
        watch(beam, play, 10);
        play.levelSettled = beam->getRotation();
        for (int i = 0; i < 900 && level->getGameBoard()->getEndReason() != kLevelEndWin; ++i) frame();
        play.crossed = level->getGameBoard()->getEndReason() == kLevelEndWin;

        auto* lock = within<BeamBalanceLockScreen>(600);
        if (!lock || !lock->getConnector()) return play;
        BeamBalanceConnector* puzzle = lock->getConnector();
        watch(puzzle, play, 60);
        UserInputObject* one = looseOf(lock, 1);
        three = looseOf(lock, 3);
        bottom = rightBottomLink(puzzle);
        if (!one || !three || !bottom) return play;
        // The 1 lies next to the 3, its touch margin over it: moved aside
        // to the left wall first.
        drag(lock, one->getPosition(), {20.0f, one->getPositionY()});
        watch(puzzle, play, 30);
        drag(lock, three->getPosition(), bottom->getPosition());
        for (int i = 0; i < 600 && !puzzle->isOccupied(); ++i) watch(puzzle, play, 1);
        play.lockOccupied = puzzle->getRotation();
        // Its angle a fifth of a second later, before the lock glides it up
        // level: still swinging when it went through level fast.
        watch(puzzle, play, 10);
        play.lockSettled = puzzle->getRotation();
        seconds(4.0f);
        play.question = labelText(lock, BaseLockScreen::kQuestionTag);
        press(lock, 5);
        play.endReason = level->getGameBoard()->getEndReason();
        play.result = within<DefaultResultLayer>(300) != nullptr;
        director->popScene();
        frame();
        return play;
    }
};

TEST_F(BalancingSandboxTest, TheBalancingSandboxIsWonByTouchesThroughItsLockScreenTheSameWayEachTime) {
    puzzletest::PlayedReasons played;
    const BalancingPlay first = play();
    EXPECT_TRUE(first.crossed);
    // Level within a degree in the level: the beam froze where it stood.
    EXPECT_GT(first.levelSettled, -1.0f);
    EXPECT_LT(first.levelSettled, 1.0f);
    // On the lock it counts as balanced within two degrees.
    EXPECT_GT(first.lockOccupied, -2.0f);
    EXPECT_LT(first.lockOccupied, 2.0f);
    EXPECT_EQ(first.question, "What is 3 + 2 = ?");
    EXPECT_EQ(first.endReason, kLevelEndWin);
    EXPECT_TRUE(first.result);
    EXPECT_EQ(attempts(), std::vector<std::string>{"COMPLETED"});
    EXPECT_EQ(played.reasons, std::vector<std::string>{"Win"});
    RecordProperty("levelSettledDegrees", std::to_string(first.levelSettled));
    RecordProperty("lockOccupiedDegrees", std::to_string(first.lockOccupied));
    RecordProperty("lockSettledDegrees", std::to_string(first.lockSettled));

    const BalancingPlay second = play();
    ASSERT_FALSE(first.angles.empty());
    EXPECT_EQ(first.angles, second.angles);
    EXPECT_EQ(attempts(), (std::vector<std::string>{"COMPLETED", "COMPLETED"}));
}

} // namespace
