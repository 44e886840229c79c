// The lock screens of the catalogue's levels, on the game's own bundle, on
// each device profile, opened as a won level opens them and played as a
// child plays them: the puzzle looked at, solved, the question answered on
// the pad. At each stage what the child must read or touch lies whole inside
// the window and apart, read from the scene graph (the question, the sum
// line, the answer field, the count-down and "Correct!", the pad's keys,
// the weights, loose and hung, and the title), and, on the screen drawn off
// screen and read back, no text is cut, covered or run into another, and
// every number stands out from what lies under it by 3:1 at least.

#include "engine/math/AffineTransform.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/EditBox.h"
#include "game/data/LevelModel.h"
#include "game/data/Session.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Weight.h"
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/support/Legibility.h"
#include "tests/support/ParamNames.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kLeastContrast = 3.0;

// A part of the lock screen and its box in the window (design units).
struct Part {
    std::string name;
    engine::Rect box;
};

class LockScreenLayoutTest : public bundlegame::ProfileGameTest {
protected:
    void SetUp() override {
        ProfileGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // No tips: the lock screens show none, and a level's would dim it.
        BaseLevel::setTipsStarter(nullptr);
    }

    // The codes of the levels of that type that end on a lock screen, in
    // their order.
    std::vector<std::string> lockLevels(const std::string& type) {
        std::vector<std::string> codes;
        engine::__Array* all =
            StudentLevelFacade::getInstance()->fetchAllForStudent(Session::getInstance()->getActiveStudentId());
        for (ssize_t i = 0; all && i < all->count(); ++i) {
            auto* entry = dynamic_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
            LevelModel* level = entry ? entry->getLevel() : nullptr;
            if (!level || !level->getType() || level->getType()->_string != type || !level->getCode()) continue;
            // Its map says whether its win opens the lock.
            GameBoard* board = GameBoard::create(entry);
            LevelBuilder* builder = board ? LevelBuilder::create(board) : nullptr;
            engine::TMXTiledMap* map = builder ? builder->loadMap() : nullptr;
            if (map && board->loadConfigurationFromMap(map) &&
                !board->getLevelConfiguration()->shouldHideLockScreen()) {
                codes.push_back(level->getCode()->_string);
            }
        }
        return codes;
    }

    // The level of that code won as its player reaching the finish would
    // win it: its lock screen opened over it half a second later.
    BaseLockScreen* openLock(const std::string& code) {
        BaseLevel* level = openLevel(code, 0.5f);
        if (!level) return nullptr;
        level->getGameBoard()->setEndReason(kLevelEndWin);
        level->playerReachedFinishLine(nullptr);
        run(1.0f);
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* lock = dynamic_cast<BaseLockScreen*>(child)) return lock;
        }
        ADD_FAILURE() << code << " opened no lock screen";
        return nullptr;
    }

    // A node's box in the window, as drawn (with what it draws below it).
    static engine::Rect boxOf(engine::Node* node) { return legibility::drawnBox(node); }

    static engine::Rect labelBox(engine::Node* label) {
        return engine::RectApplyAffineTransform(
            engine::Rect(0, 0, label->getContentSize().width, label->getContentSize().height),
            label->getNodeToWorldAffineTransform());
    }

    engine::Rect window() const {
        const engine::Size size = director->getVisibleSize();
        const engine::Vec2 origin = director->getVisibleOrigin();
        return engine::Rect(origin.x, origin.y, size.width, size.height);
    }

    // Each part whole inside the window (a point of slack).
    void expectInside(const std::vector<Part>& parts, const std::string& stage) {
        const engine::Rect w = window();
        const float slack = 1.0f;
        for (const Part& part : parts) {
            EXPECT_TRUE(part.box.getMinX() >= w.getMinX() - slack && part.box.getMinY() >= w.getMinY() - slack &&
                        part.box.getMaxX() <= w.getMaxX() + slack && part.box.getMaxY() <= w.getMaxY() + slack)
                << stage << ": " << part.name << " at (" << part.box.getMinX() << ", " << part.box.getMinY()
                << ")-(" << part.box.getMaxX() << ", " << part.box.getMaxY() << ") is not whole in the "
                << w.size.width << " x " << w.size.height << " window";
        }
    }

    // No part of the first list shares more than a sliver with one of the second.
    static void expectApart(const std::vector<Part>& these, const std::vector<Part>& those, const std::string& stage) {
        const float sliver = 2.0f;
        for (const Part& a : these) {
            for (const Part& b : those) {
                if (&a == &b) continue;
                const float wide = std::min(a.box.getMaxX(), b.box.getMaxX()) - std::max(a.box.getMinX(), b.box.getMinX());
                const float high = std::min(a.box.getMaxY(), b.box.getMaxY()) - std::max(a.box.getMinY(), b.box.getMinY());
                EXPECT_FALSE(wide > sliver && high > sliver) << stage << ": " << a.name << " and " << b.name
                                                             << " share " << wide << " x " << high;
            }
        }
    }

    // The screen drawn and read back: no text of the lock screen cut by the
    // window, covered or running into another, every number at 3:1 at least.
    void expectTextsRead(BaseLockScreen* lock, const std::string& stage) {
        legibility::Settings settings;
        settings.roots = {lock};
        settings.pixelsPerPoint = pixelsPerPoint();
        const legibility::Report report = legibility::inspect(director, settings);
        // The weights turned pale once the beam is balanced lie behind the
        // question by design: nothing the child reads any more.
        std::vector<std::string> pale;
        for (const legibility::TextMeasure& text : report.texts) {
            engine::Node* weight = text.label ? text.label->getParent() : nullptr;
            if (dynamic_cast<Weight*>(weight) && weight->getDisplayedOpacity() < 128) pale.push_back(text.subject);
        }
        const auto isPale = [&pale](const std::string& subject) {
            return std::find(pale.begin(), pale.end(), subject) != pale.end();
        };
        bool failed = false;
        for (const legibility::Problem& problem : report.problems) {
            if (problem.rule != legibility::Rule::OutsideWindow && problem.rule != legibility::Rule::Covered &&
                problem.rule != legibility::Rule::Overlap) {
                continue;
            }
            // (An overlap's detail names the other text: "with \"2\"".)
            if (isPale(problem.subject) || (problem.rule == legibility::Rule::Overlap &&
                                             problem.detail.size() > 5 && isPale(problem.detail.substr(5)))) {
                continue;
            }
            ADD_FAILURE() << stage << ": " << legibility::ruleName(problem.rule) << ": " << problem.subject << " ("
                          << problem.detail << ")";
            failed = true;
        }
        for (const legibility::TextMeasure& text : report.texts) {
            const bool number = text.subject.find_first_of("0123456789") != std::string::npos;
            if (!number || text.visibleShare <= 0.0 || isPale(text.subject)) continue;
            EXPECT_GE(text.fillContrast, kLeastContrast) << stage << ": " << text.subject;
            failed = failed || text.fillContrast < kLeastContrast;
        }
        if (failed || std::getenv("LOCK_SCREEN_PICTURES")) {
            std::string name = stage;
            std::replace(name.begin(), name.end(), ' ', '-');
            legibility::keepPicture(director, report, "lock-screen-layout", name);
        }
    }

    static std::vector<Part> weights(BaseLockScreen* lock, int tag) {
        std::vector<Part> found;
        for (engine::Node* child : lock->getChildren()) {
            auto* weight = dynamic_cast<Weight*>(child);
            if (!weight || child->getTag() != tag || !child->isVisible()) continue;
            found.push_back({std::string(tag == kTagUserInputObject ? "loose " : "hung ") +
                                 std::to_string(weight->getValue()),
                             boxOf(weight)});
        }
        return found;
    }

    static engine::Node* title(BaseLockScreen* lock) {
        engine::Node* controls = lock->getChildByTag(BaseLockScreen::kControlsTag);
        return controls ? controls->getChildByName(ControlsLayer::kTitleName) : nullptr;
    }

    // The answer stage's parts: the question, the sum line when there is
    // one, the field, the count-down and each key of the pad.
    std::vector<Part> answerParts(BaseLockScreen* lock, std::vector<Part>* keys) {
        std::vector<Part> parts;
        for (const auto& [tag, name] : {std::pair<int, const char*>{BaseLockScreen::kQuestionTag, "the question"},
                                        {BaseLockScreen::kEquationTag, "the sum line"},
                                        {BaseLockScreen::kCountDownTag, "the count-down"}}) {
            if (engine::Node* label = lock->getChildByTag(tag)) {
                parts.push_back({std::string(name) + " \"" + dynamic_cast<engine::Label*>(label)->getString() + "\"",
                                 labelBox(label)});
            }
        }
        if (engine::Node* field = lock->getChildByTag(BaseLockScreen::kAnswerFieldTag)) {
            parts.push_back({"the answer field", field->getBoundingBox()});
        }
        if (auto* pad = dynamic_cast<NumPad*>(lock->getChildByTag(NumPad::kTag))) {
            for (int key = -1; key <= 9; ++key) {
                const engine::Vec2 at = pad->convertToWorldSpace(pad->getKeyPosition(key));
                const float side = pad->getKeySize().width;
                keys->push_back({key < 0 ? "the delete key" : "key " + std::to_string(key),
                                 engine::Rect(at.x - side / 2, at.y - side / 2, side, side)});
            }
        }
        return parts;
    }

    // Checks the answer stage: every part inside the window, apart from
    // the others and from the keys, and the title; the texts as drawn.
    void expectAnswerStageLaidOut(BaseLockScreen* lock, const std::string& stage) {
        std::vector<Part> keys;
        std::vector<Part> parts = answerParts(lock, &keys);
        ASSERT_GE(parts.size(), 3u) << stage;
        ASSERT_EQ(keys.size(), 11u) << stage;
        expectInside(parts, stage);
        expectInside(keys, stage);
        for (size_t i = 0; i < parts.size(); ++i) {
            expectApart({parts[i]}, std::vector<Part>(parts.begin() + static_cast<long>(i) + 1, parts.end()), stage);
        }
        expectApart(parts, keys, stage);
        if (engine::Node* heading = title(lock)) expectApart(parts, {{"the title", labelBox(heading)}}, stage);
        expectTextsRead(lock, stage);
    }

    // The right answer keyed on the pad, digit by digit, where the keys show.
    void keyAnswer(BaseLockScreen* lock) {
        auto* pad = dynamic_cast<NumPad*>(lock->getChildByTag(NumPad::kTag));
        ASSERT_NE(pad, nullptr);
        for (char digit : std::to_string(lock->getExpectedAnswer())) {
            tap(pad->convertToWorldSpace(pad->getKeyPosition(digit - '0')));
            run(0.1f);
        }
    }

    // The triangle slid, as a finger slides it, to the nearest place that
    // makes one side a multiple of ten.
    void makeFriendly(BridgingLockScene* lock) {
        MovingTriangleConnector* gap = lock->getConnector();
        ASSERT_NE(gap, nullptr);
        const int left = gap->getLeftValue();
        const int up = (10 - left % 10) % 10;
        const int down = left % 10;
        // Leftwards only while a unit stays on the left of the triangle.
        const int units = (down > 0 && down < up && left - down >= 1) || up == 0 ? -down : up;
        const engine::Vec2 from = gap->convertToWorldSpace(gap->getTriangle()->getPosition()) - engine::Vec2(0, 2);
        const float sign = units < 0 ? -1.0f : 1.0f;
        const engine::Vec2 to = from + engine::Vec2(sign * (static_cast<float>(std::abs(units)) + 0.5f) * gap->getUnitLength(), 0);
        touch(Phase::Begin, from);
        frame();
        touch(Phase::Move, to);
        frame();
        touch(Phase::End, to);
    }

    // The loose weight that balances the beam hung on the chain it balances
    // on, and the beam held level until it counts as balanced.
    void balance(BeamBalanceLockScreen* lock) {
        BeamBalanceConnector* beam = lock->getConnector();
        ASSERT_NE(beam, nullptr);
        std::vector<Chain*> chains;
        for (ssize_t i = 0; i < beam->getChains()->count(); ++i) {
            if (auto* chain = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(i))) chains.push_back(chain);
        }
        ASSERT_EQ(chains.size(), 2u);
        const float torque = beam->getLeftTorque() + beam->getRightTorque();
        UserInputObject* hung = nullptr;
        for (engine::Node* child : lock->getChildren()) {
            auto* weight = dynamic_cast<Weight*>(child);
            if (!weight || child->getTag() != kTagUserInputObject || hung) continue;
            for (Chain* chain : chains) {
                // A chain's lever: -1 at the left end, +1 at the right.
                const float lever = chain->getPositionX() < beam->getPositionX() ? -1.0f : 1.0f;
                if (std::fabs(torque + lever * static_cast<float>(weight->getValue())) > 0.01f || hung) continue;
                weight->setPosition(chain->getPosition());
                weight->snapToConnector(beam);
                hung = weight;
            }
        }
        ASSERT_NE(hung, nullptr) << "no loose weight balances the beam";
        b2Body* body = beam->getBody();
        ASSERT_NE(body, nullptr);
        for (int i = 0; i < 120 && !beam->isOccupied(); ++i) {
            body->SetTransform(body->GetPosition(), 0.0f);
            body->SetAngularVelocity(0.0f);
            run(1.0f / 60);
        }
        ASSERT_TRUE(beam->isOccupied());
    }

    // Runs until the answer stage shows (its count-down), at most that long.
    static bool answerStageShows(BaseLockScreen* lock) { return lock->getChildByTag(BaseLockScreen::kCountDownTag); }
    void untilTheAnswerStage(BaseLockScreen* lock, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && !answerStageShows(lock); ++i) run(1.0f / 60);
        run(0.5f);
    }

    // The solved puzzle's answer stage looked at, the answer keyed and the
    // stage looked at again with "Correct!".
    void answerAndLookAgain(BaseLockScreen* lock, const std::string& code) {
        untilTheAnswerStage(lock, 5.0f);
        ASSERT_TRUE(answerStageShows(lock));
        expectAnswerStageLaidOut(lock, stage(code, "question"));
        if (HasFatalFailure()) return;
        keyAnswer(lock);
        if (HasFatalFailure()) return;
        auto* countDown = dynamic_cast<engine::Label*>(lock->getChildByTag(BaseLockScreen::kCountDownTag));
        ASSERT_NE(countDown, nullptr);
        ASSERT_EQ(countDown->getString(), "Correct!");
        expectAnswerStageLaidOut(lock, stage(code, "answered"));
    }

    std::string stage(const std::string& code, const char* what) const {
        return code + " " + what + " on " + GetParam();
    }
};

// Each bridge level's friendly-numbers lock: the logs and bats of its
// puzzle, then the question with the sum line, then "Correct!".
TEST_P(LockScreenLayoutTest, EveryFriendlyNumbersLockReadsWholeAtEachStage) {
    const std::vector<std::string> codes = lockLevels("BRIDGE");
    ASSERT_GE(codes.size(), 5u);
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        auto* lock = dynamic_cast<BridgingLockScene*>(openLock(code));
        ASSERT_NE(lock, nullptr);
        ASSERT_NE(lock->getConnector(), nullptr);
        expectTextsRead(lock, stage(code, "puzzle"));
        makeFriendly(lock);
        if (HasFatalFailure()) return;
        run(1.0f); // the bat that moved across has landed; the check comes at 1.5 s
        expectTextsRead(lock, stage(code, "moved"));
        answerAndLookAgain(lock, code);
        if (HasFatalFailure()) return;
        director->popScene();
        run(0.1f);
    }
}

// Each balancing level's beam lock: its weights, loose and hung, apart,
// inside the window and clear of the title while the child balances the
// beam; then the question; then "Correct!".
TEST_P(LockScreenLayoutTest, EveryBeamLockReadsWholeAtEachStage) {
    const std::vector<std::string> codes = lockLevels("BALANCING");
    ASSERT_GE(codes.size(), 5u);
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        auto* lock = dynamic_cast<BeamBalanceLockScreen*>(openLock(code));
        ASSERT_NE(lock, nullptr);
        ASSERT_NE(lock->getConnector(), nullptr);
        run(3.0f); // the weights settled
        const std::vector<Part> loose = weights(lock, kTagUserInputObject);
        const std::vector<Part> hung = weights(lock, kTagHeldUserInputObject);
        ASSERT_FALSE(loose.empty());
        ASSERT_FALSE(hung.empty());
        const std::string puzzle = stage(code, "puzzle");
        expectInside(loose, puzzle);
        expectInside(hung, puzzle);
        expectApart(loose, hung, puzzle);
        if (engine::Node* heading = title(lock)) {
            expectApart(loose, {{"the title", labelBox(heading)}}, puzzle);
            expectApart(hung, {{"the title", labelBox(heading)}}, puzzle);
        }
        expectTextsRead(lock, puzzle);
        balance(lock);
        if (HasFatalFailure()) return;
        answerAndLookAgain(lock, code);
        if (HasFatalFailure()) return;
        director->popScene();
        run(0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, LockScreenLayoutTest, ::testing::Values("phone", "phone-hd", "pad", "pad-hd"),
                         testsupport::underscoredParamName);

} // namespace
