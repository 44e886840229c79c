// The catalogue's balancing levels as a child plays them, by touches, on
// every device profile: a weight or balloon dropped on a pan hangs at the
// first drop, however quickly it got there; a hung balloon floats in the
// window pulling on the beam, and one hung on the wrong side can be taken
// off again; loose balloons float clear of the player; a beam-balance lock screen the child has looked at for a while
// (its beam at rest, its loose balloons at its ceiling) still takes the
// balance and the answer; and Restart in the pause menu builds the level
// again, from the level and from its lock screen, for a level opened
// without a learner's choice (as the developer's --level opens one).

#include "engine/foundation/NotificationCenter.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/shell/ButtonsPanelScene.h"
#include "tests/assets/levels/CatalogueLevelSupport.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cataloguetest::allRows;
using cataloguetest::CatalogueBundleTest;

// The steps of the row's solution of its beam ("+r-2", "+l5"), in order.
std::vector<std::string> beamSolution(const levelcatalog::Row& row) {
    std::vector<std::string> steps;
    std::istringstream in(row.solution.empty() ? std::string() : row.solution[0]);
    for (std::string step; std::getline(in, step, ',');) steps.push_back(step);
    return steps;
}

class CatalogueBalanceTest : public CatalogueBundleTest, public ::testing::WithParamInterface<const char*> {
protected:
    const char* profile() const override { return GetParam(); }
    // At the game's own design size for the profile, as it plays: a level's
    // world is as many metres wide as the design is points.
    void SetUp() override {
        CatalogueBundleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        startOnGameBundle(profile(), GAME_BUNDLE_DIR);
    }


    // The level opened, and looked at for a while: its beam at rest.
    BaseLevel* openAndLook(const std::string& code) {
        BaseLevel* level = open(code);
        if (level) frames(60 * 8);
        return level;
    }

    template <class T> T* onRunningScene() {
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) return found;
        }
        return nullptr;
    }
    template <class T> T* within(int limit) {
        for (int i = 0; i < limit; ++i) {
            if (T* found = onRunningScene<T>()) return found;
            frame();
        }
        return onRunningScene<T>();
    }

    // A rectangle in the node's own space, on the screen.
    static engine::Rect onScreen(engine::Node* node, const engine::Rect& rect) {
        const engine::Vec2 low = node->convertToWorldSpace(rect.origin);
        const engine::Vec2 high =
            node->convertToWorldSpace(rect.origin + engine::Vec2(rect.size.width, rect.size.height));
        return engine::Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::fabs(high.x - low.x),
                            std::fabs(high.y - low.y));
    }
    static BeamBalanceConnector* beamOf(engine::Node* parent) {
        for (engine::Node* child : parent->getChildren()) {
            if (auto* beam = dynamic_cast<BeamBalanceConnector*>(child)) return beam;
        }
        return nullptr;
    }
    static std::vector<UserInputObject*> loose(engine::Node* parent) {
        std::vector<UserInputObject*> found;
        for (engine::Node* child : parent->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && object->getTag() == kTagUserInputObject) found.push_back(object);
        }
        return found;
    }
    static UserInputObject* looseOf(engine::Node* parent, int value) {
        for (UserInputObject* object : loose(parent)) {
            if (object->getValue() == value) return object;
        }
        return nullptr;
    }
    static Chain* chainOf(BeamBalanceConnector* beam, int index) {
        return dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(index));
    }
    static bool hangsOn(Chain* chain, UserInputObject* object) {
        const std::vector<UserInputObject*> hanging = chain->getHangingObjects();
        return std::find(hanging.begin(), hanging.end(), object) != hanging.end();
    }

    // A balloon hung on a beam pulls on it: its string is at its full length
    // (a balloon pressed against a ceiling leaves it slack).
    static bool pulls(UserInputObject* balloon) {
        for (b2JointEdge* edge = balloon->getBody()->GetJointList(); edge; edge = edge->next) {
            if (edge->joint->GetType() != e_distanceJoint) continue;
            auto* string = static_cast<b2DistanceJoint*>(edge->joint);
            return string->GetCurrentLength() > string->GetMaxLength() - 0.05f;
        }
        return false;
    }

    static bool pressedByAnother(UserInputObject* balloon) {
        for (b2ContactEdge* edge = balloon->getBody()->GetContactList(); edge; edge = edge->next) {
            if (edge->contact->IsTouching() && dynamic_cast<UserInputObject*>(levelObjectOf(edge->other))) return true;
        }
        return false;
    }

    // The object dragged by a finger from `from` to `to` (screen points), in
    // one quick move, and let go the moment it gets there. On a phone a
    // weight's touch area reaches a quarter of the window beyond it, so the
    // other objects are kept from taking the touch meant for it.
    void drag(UserInputObject* object, const engine::Vec2& from, const engine::Vec2& to) {
        engine::Node* parent = object->getParent();
        std::vector<UserInputObject*> others;
        for (engine::Node* child : parent->getChildren()) {
            auto* other = dynamic_cast<UserInputObject*>(child);
            if (other && other != object && other->isTouchEnabled()) others.push_back(other);
        }
        for (UserInputObject* other : others) other->setTouchEnabled(false);
        touch(Phase::Begin, from);
        frame();
        touch(Phase::Move, to);
        touch(Phase::End, to);
        frame();
        for (UserInputObject* other : others) other->setTouchEnabled(true);
    }

    // The object dragged by its middle onto the pan of the chain (its lowest link).
    void dropOnPan(UserInputObject* object, Chain* chain) {
        engine::__Array* links = chain->getLinks();
        auto* pan = dynamic_cast<engine::Node*>(links->getObjectAtIndex(links->count() - 1));
        drag(object, object->getParent()->convertToWorldSpace(object->getPosition()),
             pan->getParent()->convertToWorldSpace(pan->getPosition()));
    }

    // The window, in screen points.
    engine::Rect window() const {
        return engine::Rect(director->getVisibleOrigin().x, director->getVisibleOrigin().y,
                            director->getVisibleSize().width, director->getVisibleSize().height);
    }
    // The object's picture on the screen.
    static engine::Rect drawn(UserInputObject* object) {
        const engine::Size size = object->getContentSize();
        return onScreen(object, engine::Rect(0, 0, size.width, size.height));
    }
    static std::string where(const engine::Rect& box) {
        return "x " + std::to_string(box.getMinX()) + " to " + std::to_string(box.getMaxX()) + ", y " +
               std::to_string(box.getMinY()) + " to " + std::to_string(box.getMaxY());
    }
    // Whole in the window, give or take a point of rounding.
    bool wholeInWindow(UserInputObject* object) const {
        const engine::Rect box = drawn(object);
        const engine::Rect in = window();
        return box.getMinX() >= in.getMinX() - 1.0f && box.getMaxX() <= in.getMaxX() + 1.0f &&
               box.getMinY() >= in.getMinY() - 1.0f && box.getMaxY() <= in.getMaxY() + 1.0f;
    }
    static std::vector<UserInputObject*> hungBalloons(engine::Node* parent) {
        std::vector<UserInputObject*> found;
        for (engine::Node* child : parent->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && object->getTag() == kTagHeldUserInputObject && object->getValue() < 0) {
                found.push_back(object);
            }
        }
        return found;
    }

    // Taps the pause button of the controls, then Restart in the menu.
    void restartFrom(ControlsLayer* controls) {
        ASSERT_NE(controls, nullptr);
        engine::Node* pause = controls->getPauseButton();
        ASSERT_NE(pause, nullptr);
        tap(pause->getParent()->convertToWorldSpace(pause->getPosition()));
        auto* menu = dynamic_cast<ButtonsPanelScene*>(
            director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kPauseMenuTag));
        ASSERT_NE(menu, nullptr);
        engine::Node* restart =
            menu->getChildByTag(ButtonsPanelScene::kMenuTag)->getChildByTag(ButtonsPanelScene::kRestartTag);
        ASSERT_NE(restart, nullptr);
        tap(restart->getParent()->convertToWorldSpace(restart->getPosition()));
        frame();
    }
};

TEST_P(CatalogueBalanceTest, AWeightOrBalloonDroppedOnAPanHangsAtTheFirstDrop) {
    struct Drop {
        int value;
        int chain;
    };
    struct Case {
        const char* code;
        std::vector<Drop> drops;
    };
    for (const Case& c : {Case{"2-BAL-01", {{-2, 1}}}, Case{"2-BAL-04", {{5, 1}, {-1, 1}}}}) {
        SCOPED_TRACE(c.code);
        BaseLevel* level = open(c.code);
        ASSERT_NE(level, nullptr);
        BeamBalanceConnector* beam = beamOf(level);
        ASSERT_NE(beam, nullptr);
        // The child looks first: the beam comes to rest on its heavier side.
        frames(60 * 8);
        for (const Drop& drop : c.drops) {
            SCOPED_TRACE(drop.value);
            UserInputObject* object = looseOf(level, drop.value);
            ASSERT_NE(object, nullptr);
            dropOnPan(object, chainOf(beam, drop.chain));
            EXPECT_EQ(object->getTag(), kTagHeldUserInputObject);
            EXPECT_TRUE(hangsOn(chainOf(beam, drop.chain), object));
            frames(60 * 2);
        }
        // Balanced, the beam comes level and takes the bridge.
        for (int i = 0; i < 60 * 10 && !beam->isOccupied(); ++i) frame();
        EXPECT_TRUE(beam->isOccupied()) << "the beam at " << beam->getRotation() << " degrees";
        director->popScene();
        frame();
    }
}

// Every balloon a balancing level hangs on its beam, at the start and
// through its intended solution played by touches, floats whole inside the
// window once the beam is at rest or balanced; at rest its string is taut:
// all its lift on the beam.
TEST_P(CatalogueBalanceTest, AHungBalloonFloatsWholeInTheWindowPullingOnTheBeam) {
    int seen = 0;
    for (const levelcatalog::Row& row : allRows()) {
        if (row.kind != levelcatalog::Kind::Balancing) continue;
        const levelcatalog::Gap& gap = row.gaps.front();
        bool balloons = false;
        for (const std::vector<std::string>* texts : {&gap.left, &gap.right}) {
            for (const std::string& text : *texts) balloons = balloons || text.find('-') != std::string::npos;
        }
        for (const std::string& step : beamSolution(row)) balloons = balloons || step.find('-', 2) != std::string::npos;
        if (!balloons) continue;
        SCOPED_TRACE(row.code);
        // The child looks first: the beam comes to rest.
        BaseLevel* level = openAndLook(row.code);
        ASSERT_NE(level, nullptr);
        BeamBalanceConnector* beam = beamOf(level);
        ASSERT_NE(beam, nullptr);
        const auto expectBalloonsInSight = [&](const std::string& when) {
            for (UserInputObject* balloon : hungBalloons(level)) {
                ++seen;
                EXPECT_TRUE(wholeInWindow(balloon))
                    << when << ": the hung balloon " << balloon->getValue() << " lies at " << where(drawn(balloon))
                    << ", the window " << where(window()) << ", the beam at " << beam->getRotation() << " degrees";
                // At rest (a loose balloon risen against it may press it
                // down); the beam just balanced was given a kick to level.
                EXPECT_TRUE(beam->isOccupied() || pulls(balloon) || pressedByAnother(balloon))
                    << when << ": the hung balloon " << balloon->getValue() << " does not pull on the beam";
            }
        };
        expectBalloonsInSight("at the start");
        for (const std::string& step : beamSolution(row)) {
            // "+r-2": hang a -2 on the right chain.
            if (step.size() < 3 || step[0] != '+') continue;
            UserInputObject* object = looseOf(level, std::stoi(step.substr(2)));
            ASSERT_NE(object, nullptr) << step;
            dropOnPan(object, chainOf(beam, step[1] == 'l' ? 0 : 1));
            // At rest, or balanced: then the player walks on, and the view
            // goes with him past what is no longer needed.
            for (int i = 0; i < 60 * 6 && !beam->isOccupied(); ++i) frame();
            expectBalloonsInSight("after " + step);
        }
        director->popScene();
        frame();
    }
    EXPECT_GT(seen, 0);
}

// A balloon hung on the lighter side, whose end the beam turns all the way
// up, can be seen and taken off again: a drag that starts on it inside the
// window lifts it off. On a pad it floats whole inside the window there, and
// on a phone too where the beam stands low enough in the map (4-SUB-01's);
// a phone's window shows the lower four fifths of the map, and over a beam
// as high as 2-BAL-01's the raised end leaves too little room above it for
// all of a balloon even on the shortest string: there its lower half shows.
TEST_P(CatalogueBalanceTest, ABalloonHungOnTheRaisedEndIsInSightAndADragInTheWindowTakesItOff) {
    struct Case {
        const char* code;
        int value;
        bool wholeOnPhones;
    };
    const bool phone = std::string(GetParam()).rfind("phone", 0) == 0;
    for (const Case& c : {Case{"2-BAL-01", -2, false}, Case{"4-SUB-01", -20, true}}) {
        SCOPED_TRACE(c.code);
        BaseLevel* level = openAndLook(c.code);
        ASSERT_NE(level, nullptr);
        BeamBalanceConnector* beam = beamOf(level);
        ASSERT_NE(beam, nullptr);
        // Both levels start with the right side heavier: the left end is up.
        UserInputObject* balloon = looseOf(level, c.value);
        ASSERT_NE(balloon, nullptr);
        dropOnPan(balloon, chainOf(beam, 0));
        ASSERT_TRUE(hangsOn(chainOf(beam, 0), balloon));
        frames(60 * 6);
        EXPECT_GT(beam->getRotation(), 25.0f) << "the left end is not up";
        const engine::Rect box = drawn(balloon);
        const engine::Rect in = window();
        if (!phone || c.wholeOnPhones) {
            EXPECT_TRUE(wholeInWindow(balloon)) << "the balloon at " << where(box) << ", the window " << where(in);
        }
        EXPECT_TRUE(pulls(balloon));
        // The part of it in the window, where a finger can start a drag.
        const float bottom = std::max(box.getMinY(), in.getMinY());
        const float top = std::min(box.getMaxY(), in.getMaxY() - 2.0f);
        ASSERT_GT(top - bottom, box.size.height / 3.0f)
            << "too little of the balloon at " << where(box) << " in the window " << where(in);
        const engine::Vec2 grab(box.getMidX(), (bottom + top) / 2.0f);
        // Away from the beam, right of its right chain, high in the sky.
        const engine::Size beamSize = beam->getContentSize();
        const engine::Rect beamBox = onScreen(beam, engine::Rect(0, 0, beamSize.width, beamSize.height));
        const engine::Vec2 away(std::min(in.getMaxX() - box.size.width, beamBox.getMaxX() + 1.5f * box.size.width),
                                in.getMinY() + in.size.height * 0.7f);
        drag(balloon, grab, away);
        frames(30);
        EXPECT_FALSE(hangsOn(chainOf(beam, 0), balloon)) << "still hung after a drag from " << grab.x << ", " << grab.y;
        EXPECT_FALSE(hangsOn(chainOf(beam, 1), balloon));
        director->popScene();
        frame();
    }
}

TEST_P(CatalogueBalanceTest, LooseBalloonsFloatClearOfThePlayerAndAreDrawnOverHim) {
    for (const levelcatalog::Row& row : allRows()) {
        if (row.kind != levelcatalog::Kind::Balancing) continue;
        SCOPED_TRACE(row.code);
        BaseLevel* level = open(row.code);
        ASSERT_NE(level, nullptr);
        // Risen to the window's ceiling, at rest there.
        frames(60 * 6);
        auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
        ASSERT_NE(player, nullptr);
        const engine::Rect touched = onScreen(player, player->getTouchRect(player));
        for (UserInputObject* balloon : loose(level)) {
            if (balloon->getValue() >= 0) continue;
            const engine::Size size = balloon->getContentSize();
            const engine::Rect box = onScreen(balloon, engine::Rect(0, 0, size.width, size.height));
            EXPECT_FALSE(box.intersectsRect(touched))
                << "the balloon " << balloon->getValue() << " at x " << box.getMinX() << " to " << box.getMaxX()
                << ", y " << box.getMinY() << " to " << box.getMaxY() << "; the player's touch area reaches x "
                << touched.getMaxX() << ", y " << touched.getMaxY();
            // He walks on under the ceiling where it rests: drawn over him,
            // its number stays in view.
            EXPECT_GT(balloon->getLocalZOrder(), player->getLocalZOrder()) << "the balloon " << balloon->getValue();
        }
        director->popScene();
        frame();
    }
}

TEST_P(CatalogueBalanceTest, ASettledLockScreenTakesTheBalanceAndTheAnswer) {
    struct Case {
        const char* code;
        int value; // the test weight that balances the lock's beam
        int chain;
        const char* answer;
    };
    for (const Case& c : {Case{"2-BAL-03", -2, 1, "16"}, Case{"3-SHW-01", 5, 0, "9"}, Case{"1-BAL-03", 4, 1, "12"}}) {
        SCOPED_TRACE(c.code);
        BaseLevel* level = open(c.code);
        ASSERT_NE(level, nullptr);
        // The player reaches the finish, as the finish line reports it.
        level->getGameBoard()->setEndReason(kLevelEndWin);
        engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kPlayerReachedExit);
        BeamBalanceLockScreen* lock = within<BeamBalanceLockScreen>(120);
        ASSERT_NE(lock, nullptr);
        BeamBalanceConnector* beam = lock->getConnector();
        ASSERT_NE(beam, nullptr);
        // The child looks at it for ten seconds before the first move.
        frames(60 * 10);
        UserInputObject* weight = looseOf(lock, c.value);
        ASSERT_NE(weight, nullptr);
        dropOnPan(weight, chainOf(beam, c.chain));
        EXPECT_TRUE(hangsOn(chainOf(beam, c.chain), weight));
        EXPECT_EQ(beam->getLeftTorque() + beam->getRightTorque(), 0.0f);
        // Balanced, it comes level and glides aside for the question. When
        // it counts as balanced every balloon hung on it pulls on it: none
        // rests against the lock screen's ceiling (it would leave its side
        // lighter than its numbers say).
        NumPad* pad = nullptr;
        bool balanced = false;
        int sinceBalanced = 0;
        for (int i = 0; i < 60 * 15 && !pad; ++i) {
            if (!balanced && beam->isOccupied()) {
                balanced = true;
                for (engine::Node* child : lock->getChildren()) {
                    auto* balloon = dynamic_cast<UserInputObject*>(child);
                    if (!balloon || balloon->getTag() != kTagHeldUserInputObject || balloon->getValue() >= 0) continue;
                    EXPECT_TRUE(pulls(balloon)) << "the hung balloon " << balloon->getValue() << " at y "
                                                << balloon->getPositionY() << " does not pull on the beam";
                }
            }
            frame();
            pad = dynamic_cast<NumPad*>(lock->getChildByTag(NumPad::kTag));
            // Once the sides weigh the same and the loose weights have had
            // their time to fade, what hangs from the beam, coming level and
            // gliding aside, passes none that still shows.
            if (balanced && ++sinceBalanced > static_cast<int>(60.0f * BeamBalanceLockScreen::kLooseFade) + 1 && !pad) {
                for (engine::Node* loose : lock->getChildren()) {
                    if (loose->getTag() != kTagUserInputObject || loose->getDisplayedOpacity() == 0) continue;
                    for (engine::Node* hung : lock->getChildren()) {
                        if (hung->getTag() != kTagHeldUserInputObject) continue;
                        EXPECT_FALSE(loose->getBoundingBox().intersectsRect(hung->getBoundingBox()))
                            << "frame " << i << ": the hung " << dynamic_cast<UserInputObject*>(hung)->getValue()
                            << " over the loose " << dynamic_cast<UserInputObject*>(loose)->getValue();
                    }
                }
            }
        }
        ASSERT_NE(pad, nullptr) << "no number pad; the beam at " << beam->getRotation() << " degrees";
        for (const char* digit = c.answer; *digit; ++digit) {
            tap(pad->convertToWorldSpace(pad->getKeyPosition(*digit - '0')));
            frame();
        }
        ASSERT_NE(within<DefaultResultLayer>(60 * 4), nullptr);
        EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
        director->popScene();
        frame();
    }
}

TEST_P(CatalogueBalanceTest, RestartBuildsTheLevelAgainFromTheLevelAndFromItsLockScreen) {
    BaseLevel* level = open("2-BAL-03");
    ASSERT_NE(level, nullptr);
    // Kept, to tell the level built again from it.
    level->retain();
    retained.push_back(level);
    StudentLevelModel* record = level->getGameBoard()->getStudentLevel();
    const size_t scenes = director->getSceneCount();
    restartFrom(dynamic_cast<ControlsLayer*>(director->getRunningScene()->getChildByTag(ControlsLayer::kControlsTag)));
    if (HasFatalFailure()) return;
    auto* again = dynamic_cast<BaseLevel*>(director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kLevelTag));
    ASSERT_NE(again, nullptr) << "no level after Restart";
    EXPECT_NE(again, level) << "the same level still runs";
    again->retain();
    retained.push_back(again);
    EXPECT_EQ(again->getGameBoard()->getStudentLevel()->getEntityId()->getValue(), record->getEntityId()->getValue());
    EXPECT_EQ(director->getSceneCount(), scenes);
    EXPECT_FALSE(director->isPaused());
    load();

    // From the lock screen the level was won to.
    again->getGameBoard()->setEndReason(kLevelEndWin);
    engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kPlayerReachedExit);
    BeamBalanceLockScreen* lock = within<BeamBalanceLockScreen>(120);
    ASSERT_NE(lock, nullptr);
    frames(60);
    restartFrom(dynamic_cast<ControlsLayer*>(lock->getChildByTag(BaseLockScreen::kControlsTag)));
    if (HasFatalFailure()) return;
    auto* third = dynamic_cast<BaseLevel*>(director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kLevelTag));
    ASSERT_NE(third, nullptr) << "no level after Restart on the lock screen";
    EXPECT_NE(third, again) << "the same level still runs";
    EXPECT_EQ(third->getGameBoard()->getStudentLevel()->getEntityId()->getValue(), record->getEntityId()->getValue());
    EXPECT_EQ(onRunningScene<BeamBalanceLockScreen>(), nullptr);
    EXPECT_EQ(director->getSceneCount(), scenes);
    EXPECT_FALSE(director->isPaused());
    load();
    EXPECT_NE(beamOf(third), nullptr);
    director->popScene();
    frame();
}

INSTANTIATE_TEST_SUITE_P(Devices, CatalogueBalanceTest, ::testing::Values("phone", "phone-hd", "pad", "pad-hd"));

} // namespace
