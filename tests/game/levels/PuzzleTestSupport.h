#pragma once

// Shared by the puzzle tests (lock screens, moving triangle, beam balance):
// boards of one level whose map holds the gaps given, the pad's key
// pictures, fixed random draws, the pad pressed and the triangle dragged
// by touches where they are drawn, and time in exact eighths of a second.

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/platform/FileUtils.h"
#include "game/data/LearnerDatabase.h"
#include "engine/foundation/__Integer.h"
#include "engine/text/Label.h"
#include "engine/ui/EditBox.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/board/VoiceOver.h"
#include "tests/game/levels/BridgeTestSupport.h"

#include <string>
#include <vector>

namespace puzzletest {

using leveltest::Map;
using leveltest::Object;

// Keeps the end reasons "show_outrow_screen" carried.
class OutroRecorder : public engine::Ref {
public:
    OutroRecorder() {
        engine::__NotificationCenter::getInstance()->addObserver(this, ENG_CALLFUNCO_SELECTOR(OutroRecorder::seen),
                                                                 BaseLevel::kShowOutroScreen, nullptr);
    }
    ~OutroRecorder() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    void seen(engine::Ref* object) {
        auto* reason = dynamic_cast<engine::__Integer*>(object);
        reasons.push_back(reason ? reason->getValue() : -1);
    }
    std::vector<int> reasons;
};

// A gap polyline from tile `from`, `width` tiles long, on the ground line.
inline Object gapLine(int from, int width, const leveltest::Attributes& properties, int rise = 0) {
    Object line = tilemapwriter::placedObject("", "", from * 100, 300, 0, 0, properties);
    line.polyline = "0,0 " + std::to_string(width * 100) + "," + std::to_string(-rise);
    return line;
}

class PuzzleTest : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        bridgetest::BridgeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int key = 0; key <= 12; ++key) {
            writePicture("Game-Assets/image/zorvanta/parental_gate/numbers/" + std::to_string(key) + ".png", 16, 16,
                         engine::Color4B(40, 40, 200, 255));
        }
        writePicture("Assets/image/zorvanta/buttons/text_field.9.png", 30, 30, engine::Color4B(255, 255, 255, 255));
        ZorvantaRandom::setDrawSource([] { return 7u; });
    }
    void TearDown() override {
        ZorvantaRandom::setDrawSource(nullptr);
        if (board) board->release();
        bridgetest::BridgeTest::TearDown();
    }

    // A board of level 1 whose map has these gaps; a unit is 20 points.
    GameBoard* boardWith(const std::vector<Object>& gaps, const char* type = "BRIDGE") {
        Map map = leveltest::playMap(20, {{"cellVsBlockScale", "0.2"}});
        if (!gaps.empty()) leveltest::addGapsOverHoles(map, gaps);
        writeLevelMap("lock.tmx", map);
        if (!student) seed({{1, type, "lock.tmx"}});
        if (board) board->release();
        board = GameBoard::create(record(1));
        board->retain();
        return board;
    }

    // Shown on the scene, and kept by the test after it hands over.
    template <class T> T* show(T* lock) {
        if (!lock) return nullptr;
        lock->retain();
        retained.push_back(lock);
        scene->addChild(lock, 801);
        frame();
        return lock;
    }

    // Taps the pad's key (0-9, or -1 for delete) where it is drawn.
    void press(BaseLockScreen* lock, int key) {
        auto* pad = dynamic_cast<NumPad*>(lock->getChildByTag(NumPad::kTag));
        ASSERT_NE(pad, nullptr);
        tap(pad->convertToWorldSpace(pad->getKeyPosition(key)));
        frame();
    }
    std::string field(BaseLockScreen* lock) {
        auto* box = dynamic_cast<engine::ui::EditBox*>(lock->getChildByTag(BaseLockScreen::kAnswerFieldTag));
        return box ? box->getText() : "<none>";
    }
    std::string labelText(engine::Node* parent, int tag) {
        auto* label = dynamic_cast<engine::Label*>(parent->getChildByTag(tag));
        return label ? label->getString() : "<none>";
    }
    std::vector<std::string> voiceKeys() {
        VoiceOver* current = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
        return current ? current->getKeys() : std::vector<std::string>();
    }
    // Steps of an eighth of a second, exact in binary: a timer's first frame
    // only starts its clock, so a 1 s timer fires after 1.125 s.
    void seconds(float s) { frames(static_cast<int>(s * 8.0f + 0.5f), 0.125f); }

    // Drags the triangle by `units` whole units (and a little).
    void slide(MovingTriangleConnector* gap, float units) {
        const engine::Vec2 from = gap->convertToWorldSpace(gap->getTriangle()->getPosition());
        const engine::Vec2 to = from + engine::Vec2(units * gap->getUnitLength(), 0.0f);
        touch(Phase::Begin, from - engine::Vec2(0.0f, 2.0f));
        frame();
        touch(Phase::Move, to - engine::Vec2(0.0f, 2.0f));
        frame();
        touch(Phase::End, to - engine::Vec2(0.0f, 2.0f));
        frame();
    }

    GameBoard* board = nullptr;
};

// The end reasons of the "Level Played" events posted.
class PlayedReasons : public engine::Ref {
public:
    PlayedReasons() {
        engine::__NotificationCenter::getInstance()->addObserver(this, ENG_CALLFUNCO_SELECTOR(PlayedReasons::seen),
                                                                  "RaiseEvent", nullptr);
    }
    ~PlayedReasons() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    void seen(engine::Ref* object) {
        auto* event = dynamic_cast<engine::__Dictionary*>(object);
        auto* reason = event ? dynamic_cast<engine::__String*>(event->objectForKey("End Reason")) : nullptr;
        if (reason) reasons.push_back(reason->getCString());
    }
    std::vector<std::string> reasons;
};

// Levels played through to their lock screens and results.
class PlayThroughTest : public PuzzleTest {
protected:
    // The first child of the running scene of that class, looked for once a
    // frame for at most `limit` frames.
    template <class T> T* within(int limit) {
        for (int i = 0; i < limit; ++i) {
            for (engine::Node* child : director->getRunningScene()->getChildren()) {
                if (auto* found = dynamic_cast<T*>(child)) return found;
            }
            frame();
        }
        return nullptr;
    }
    // On the friendly-numbers lock of a 8 + 7 gap: slides the triangle to
    // 10 + 5, keys the sum once asked, and sees the result of a win.
    void winFriendlyLock(BaseLevel* level, BridgingLockScene* lock) {
        ASSERT_NE(lock, nullptr);
        ASSERT_NE(lock->getConnector(), nullptr);
        slide(lock->getConnector(), 2.5f);
        seconds(3.0f);
        EXPECT_EQ(labelText(lock, BaseLockScreen::kQuestionTag), "What is 8 + 7 = ?");
        press(lock, 1);
        press(lock, 5);
        ASSERT_NE(within<DefaultResultLayer>(300), nullptr);
        EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
    }
    // The stored attempts' states, oldest first.
    std::vector<std::string> attempts() const {
        return datatest::column(engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName,
                                "select status from StudentLevelAttempts order by entityId");
    }
};

} // namespace puzzletest
