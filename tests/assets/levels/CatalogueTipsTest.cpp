// The catalogue levels' tips as the game plays them from the bundle: every
// drag hint a level shows carries a move of its row's intended solution, in
// the order the child needs it, and once the solution is played no hint
// shows any more. A hint that carries another move teaches the child a
// wrong one. A level whose first move is a tap on the factory shows that
// tap; a child who pumps and throws as a fire level's hand shows gets a
// ball the fire takes; while a hint shows, a child who touches another
// piece than the hinted one still moves it; and a cut swiped with the
// desktop's pointer in a real window cuts however its events are bunched.

#include "engine/foundation/__Array.h"
#include "game/base/Json.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/tips/DragDropTips.h"
#include "game/tips/DragTriangleTip.h"
#include "game/tips/SliceBlockTip.h"
#include "game/tips/Tip.h"
#include "game/tips/TipsBuilder.h"
#include "tests/assets/levels/CatalogueLevelSupport.h"
#include "tests/support/DesktopClient.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/WindowCapture.h"
#include "tools/levels/LevelCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cataloguetest::allRows;
using CatalogueRow = levelcatalog::Row;

// One showing of a drag hint: the move the hand makes, in words ("2 onto
// the right pan", "3 off the beam", "3 into gap 1", "2 onto 3"), and the
// voice heard with it ("" on the showings that say nothing).
struct Showing {
    std::string move;
    std::string voice;
};

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by))
        parts.push_back(part);
    return parts;
}

// A beam step of a solution ("+r2", "-l3") as the hand would show it.
std::string beamMove(const std::string& step) {
    const std::string value = step.substr(2);
    if (step[0] == '-') return value + " off the beam";
    return value + (step[1] == 'l' ? " onto the left pan" : " onto the right pan");
}

// The moves of the row's solution that a drag hint may show before the child
// has done anything: a beam's first step; a loose block that fills the first
// gap (or a triangle gap's side) alone, or two loose blocks that are glued
// into it.
std::set<std::string> firstMoves(const CatalogueRow& row) {
    std::set<std::string> moves;
    if (row.solution.empty() || row.gaps.empty()) return moves;
    const std::string& solution = row.solution[0];
    if (row.gaps[0].ctype == "BEAM_BALANCE") {
        moves.insert(beamMove(split(solution, ',').front()));
        return moves;
    }
    for (const std::string& side : split(solution, '/')) {
        std::vector<std::string> loose;
        for (const std::string& term : split(side, '+')) {
            const bool made = !term.empty() && term[0] == 'f';
            const bool cut = term.find('-', 1) != std::string::npos;
            if (!made && !cut) loose.push_back(term);
        }
        if (split(side, '+').size() == 1 && loose.size() == 1) moves.insert(loose[0] + " into gap 1");
        for (const std::string& a : loose) {
            for (const std::string& b : loose) {
                if (&a != &b) moves.insert(a + " onto " + b);
            }
        }
    }
    return moves;
}

// The types of the row's tips, in the order they run; none without tips.
std::vector<std::string> tipTypes(const CatalogueRow& row) {
    std::vector<std::string> types;
    if (row.onboarding.empty()) return types;
    const std::string text = cataloguetest::readFileText(std::string(GAME_BUNDLE_DIR) + "/" +
                                                         TipsBuilder::tipsFilePath(row.onboarding));
    const json::value root = json::parse(text.data(), text.data() + text.size());
    const json::value& chain = root.members->at("AfterStart");
    for (const json::value& tip : *chain.items)
        types.push_back(tip.members->at("type").text);
    return types;
}

bool isDragTip(const std::string& type) {
    return type == "DragDropBlock" || type == "DragDropWeight";
}

// Whether the first of the row's tips that shows a hint (not one that only
// sets the level's state or speaks) is a drag hint: it then shows before
// the child has done anything.
bool opensWithDragHint(const CatalogueRow& row) {
    for (const std::string& type : tipTypes(row)) {
        const bool stateOnly = type.rfind("EnableTouchesOn", 0) == 0 ||
                               type.rfind("SetVisibilityOf", 0) == 0 ||
                               type.rfind("ChangeZOrderOf", 0) == 0 || type == "PlayVoice";
        if (!stateOnly) return isDragTip(type);
    }
    return false;
}

// The rows whose tips have a drag hint, by index. The parameters are made
// before any test runs: a tips file that does not read (the tips kit's test
// names it) is played too.
std::vector<size_t> rowsWithDragTips() {
    std::vector<size_t> indices;
    for (size_t i = 0; i < allRows().size(); ++i) {
        try {
            const std::vector<std::string> types = tipTypes(allRows()[i]);
            if (std::any_of(types.begin(), types.end(), isDragTip)) indices.push_back(i);
        } catch (const std::exception&) {
            indices.push_back(i);
        }
    }
    return indices;
}

class CatalogueTipsTest : public cataloguetest::CatalogueBundleTest {
protected:
    void SetUp() override {
        CatalogueBundleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The levels start their tips as the game's do.
        BaseLevel::setTipsStarter(&startLevelTips);
    }
    void TearDown() override {
        BaseLevel::setTipsStarter(nullptr);
        CatalogueBundleTest::TearDown();
    }

    BaseLevel* open(const CatalogueRow& row) { return CatalogueBundleTest::open(row.code); }

    // The hand of a drag hint that shows: each drag tip adds its own to the
    // level, and leaves it hidden when it ends.
    static engine::Node* shownHand(BaseLevel* level) {
        for (engine::Node* child : level->getChildren()) {
            if (child->getLocalZOrder() == DragDropTip::kGestureZ && child->isVisible() &&
                !dynamic_cast<LevelObject*>(child)) {
                return child;
            }
        }
        return nullptr;
    }

    static BeamBalanceConnector* beamOf(BaseLevel* level) {
        for (engine::Node* child : level->getChildren()) {
            if (auto* beam = dynamic_cast<BeamBalanceConnector*>(child)) return beam;
        }
        return nullptr;
    }

    // KG-ADD-03 opened, and its 6 once the cut's hand shows on it (within
    // 12 s); null, with a failure, otherwise.
    Block* kgAdd03sSixWithTheCutShown(BaseLevel** level) {
        *level = CatalogueBundleTest::open("KG-ADD-03");
        for (int i = 0; *level && i < 12 * 60; ++i) {
            frame();
            auto* block = dynamic_cast<Block*>((*level)->getChildByTag(kTagUserInputObject));
            engine::Node* hand = block ? block->getChildByTag(SliceBlockTip::kGestureTag) : nullptr;
            if (!hand || !hand->isVisible()) continue;
            EXPECT_EQ(block->getValue(), 6);
            return block->getValue() == 6 ? block : nullptr;
        }
        ADD_FAILURE() << "no cut shown in 12 s";
        return nullptr;
    }

    // A node's picture in the level's space.
    static engine::Rect boxInLevel(BaseLevel* level, engine::Node* node) {
        const engine::Size size = node->getContentSize();
        engine::Rect box;
        bool first = true;
        for (const engine::Vec2& corner : {engine::Vec2(0, 0), engine::Vec2(size.width, 0),
                                           engine::Vec2(0, size.height), engine::Vec2(size.width, size.height)}) {
            const engine::Vec2 p = level->convertToNodeSpace(node->convertToWorldSpace(corner));
            box = first ? engine::Rect(p.x, p.y, 0, 0)
                        : engine::ControlUtils::RectUnion(box, engine::Rect(p.x, p.y, 0, 0));
            first = false;
        }
        return box;
    }

    // What the hand let go on with its fingertip at `at`, as a child's drop
    // there takes the carried object: the resting floor (anywhere within
    // `hand` of the hint's marker), the object it joins (raised under the
    // hand), a pan's chain or a weight hanging on it (under the weight let
    // go there), a gap between its posts; "to x N" when it is on none of
    // them.
    static std::string targetAt(BaseLevel* level, const engine::Vec2& at, UserInputObject* dragged, float hand) {
        // Two points of slack: the fingertip is drawn at whole pixels.
        const auto on = [&at](const engine::Rect& box) {
            return engine::Rect(box.origin.x - 2, box.origin.y - 2, box.size.width + 4, box.size.height + 4)
                .containsPoint(at);
        };
        for (engine::Node* child : level->getChildren()) {
            if (child->getTag() == DragDropWeightTip::kFloorMarkerTag && child->getPosition().distance(at) <= hand) {
                return "off the beam";
            }
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && object != dragged && object->getLocalZOrder() == DragDropTip::kTargetZ &&
                on(boxInLevel(level, object))) {
                return "onto " + std::to_string(object->getValue());
            }
        }
        if (BeamBalanceConnector* beam = beamOf(level)) {
            // The chain swings while the hand carries: the weight let go with
            // its middle at the fingertip must lie over the chain or a weight
            // on it, as it takes a child's drop.
            const engine::Rect weight = boxInLevel(level, dragged);
            const engine::Rect dropped(at.x - weight.size.width / 2.0f, at.y - weight.size.height / 2.0f,
                                       weight.size.width, weight.size.height);
            for (ssize_t i = 0; i < beam->getChains()->count(); ++i) {
                auto* chain = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(i));
                if (!chain) continue;
                bool onChain = false;
                engine::__Array* links = chain->getLinks();
                for (ssize_t k = 0; links && k < links->count(); ++k) {
                    if (auto* link = dynamic_cast<engine::Node*>(links->getObjectAtIndex(k))) {
                        onChain = onChain || dropped.intersectsRect(boxInLevel(level, link));
                    }
                }
                for (UserInputObject* hanging : chain->getHangingObjects()) {
                    onChain = onChain || dropped.intersectsRect(boxInLevel(level, hanging));
                }
                if (onChain) {
                    return chain->getPositionX() < beam->getPositionX() ? "onto the left pan" : "onto the right pan";
                }
            }
        }
        std::vector<Connector*> gaps;
        for (engine::Node* child : level->getChildren()) {
            auto* gap = dynamic_cast<Connector*>(child);
            if (gap && !dynamic_cast<BeamBalanceConnector*>(gap)) gaps.push_back(gap);
        }
        std::sort(gaps.begin(), gaps.end(),
                  [](Connector* a, Connector* b) { return a->getLeftPost().x < b->getLeftPost().x; });
        const float reach = 2.0f * boxInLevel(level, dragged).size.height;
        for (size_t i = 0; i < gaps.size(); ++i) {
            const float y = (gaps[i]->getLeftPost().y + gaps[i]->getRightPost().y) / 2.0f;
            if (at.x >= gaps[i]->getLeftPost().x && at.x <= gaps[i]->getRightPost().x && std::fabs(at.y - y) <= reach) {
                return "into gap " + std::to_string(i + 1);
            }
        }
        return "to x " + std::to_string(at.x);
    }

    // Where the hand's fingertip is, in the level: h / 1.2 above its root
    // (gesture.character), when it presses.
    static engine::Vec2 fingertipOf(engine::Node* hand) {
        return hand->getPosition() + engine::Vec2(0.0f, hand->getContentSize().height * hand->getScaleY() / 1.2f);
    }

    // Runs the level for up to that many seconds until a drag hint shows,
    // and on until the hand has carried its object: the showing, or false.
    // A level that has finished (its player reached the finish line) shows
    // no more hints: its tips end there, and the level soon leaves.
    bool nextShowing(BaseLevel* level, float seconds, Showing* showing) {
        bool shown = shownHand(level) != nullptr;
        VoiceOverFactory* voices = VoiceOverFactory::getInstance();
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            VoiceOver* before = voices->getCurrentVoiceOver();
            frame();
            if (level->hasFinished()) return false;
            engine::Node* hand = shownHand(level);
            const bool starts = hand && !shown;
            shown = hand != nullptr;
            if (!starts) continue;
            // The hand starts under the object it carries, raised above the others.
            UserInputObject* dragged = nullptr;
            for (engine::Node* child : level->getChildren()) {
                auto* object = dynamic_cast<UserInputObject*>(child);
                if (object && object->getLocalZOrder() == DragDropTip::kDraggedZ &&
                    (!dragged || std::fabs(object->getPositionX() - hand->getPositionX()) <
                                     std::fabs(dragged->getPositionX() - hand->getPositionX()))) {
                    dragged = object;
                }
            }
            if (!dragged) {
                ADD_FAILURE() << "a drag hint's hand shows over no object";
                return false;
            }
            // A voice made with the showing, not one still current from before.
            VoiceOver* voice = voices->getCurrentVoiceOver();
            showing->voice =
                voice && voice != before && !voice->getKeys().empty() ? voice->getKeys().front() : "";
            const int value = dragged->getValue();
            // Pressed on the object after 0.3 s, carried after half a
            // second's wait, in a second on a straight way and up to two
            // round the numbers between, or lifted and put down where no
            // way passes clear of them: looked at once it has stood still a
            // fifth of a second.
            engine::Node* carried = nullptr;
            engine::Vec2 last;
            bool pickedOnIt = false;
            int still = 0;
            for (int k = 0; k < 200 && still < 12; ++k) {
                frame();
                if (level->hasFinished()) {
                    ADD_FAILURE() << "the level finished while a hint showed";
                    return false;
                }
                engine::Node* now = shownHand(level);
                if (k == 24 && now) pickedOnIt = boxInLevel(level, dragged).containsPoint(fingertipOf(now));
                still = k >= 40 && now && now == carried && now->getPosition().equals(last) ? still + 1 : 0;
                carried = now;
                if (now) last = now->getPosition();
            }
            // A hand that picks up beside the object shows a child a touch
            // that takes nothing.
            showing->move =
                std::to_string(value) + (pickedOnIt ? " " : " picked up beside it, then ") +
                (carried ? targetAt(level, fingertipOf(carried), dragged,
                                    carried->getContentSize().width * carried->getScaleX())
                         : "picked up, then put away");
            return true;
        }
        return false;
    }

    // The catalogue's level of that code, run until its first drag hint
    // has shown; null (a failure) when none shows or it carries another move.
    BaseLevel* openAtFirstShowing(const std::string& code, const std::string& move) {
        BaseLevel* level = CatalogueBundleTest::open(code);
        Showing shown;
        if (!level || !nextShowing(level, 6.0f, &shown)) {
            ADD_FAILURE() << code << ": no drag hint showed";
            return nullptr;
        }
        EXPECT_EQ(shown.move, move) << code;
        return shown.move == move ? level : nullptr;
    }

    // The (last) loose object of that value in the level, or null.
    static UserInputObject* looseOf(BaseLevel* level, int value) {
        UserInputObject* loose = nullptr;
        for (engine::Node* child : level->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && object->getTag() == kTagUserInputObject && object->getValue() == value) loose = object;
        }
        return loose;
    }

    // A beam step played as a child plays it: the loose object of that value
    // dragged to that side's pan and let go there.
    void hang(BaseLevel* level, const std::string& step) {
        ASSERT_EQ(step[0], '+') << "only hanging is played here, not " << step;
        BeamBalanceConnector* beam = beamOf(level);
        ASSERT_NE(beam, nullptr);
        Chain* chain = nullptr;
        for (ssize_t i = 0; i < beam->getChains()->count(); ++i) {
            auto* each = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(i));
            if (each && (each->getPositionX() < beam->getPositionX()) == (step[1] == 'l')) chain = each;
        }
        ASSERT_NE(chain, nullptr);
        const int value = std::stoi(step.substr(2));
        UserInputObject* loose = looseOf(level, value);
        ASSERT_NE(loose, nullptr) << "no loose " << value;
        engine::__Array* links = chain->getLinks();
        ASSERT_TRUE(links && links->count() > 0);
        auto* pan = dynamic_cast<engine::Node*>(links->getObjectAtIndex(links->count() - 1));
        ASSERT_NE(pan, nullptr);
        // Picked up, carried over the pan in a third of a second and let go
        // there once it has followed the finger.
        const engine::Vec2 from = level->convertToWorldSpace(loose->getPosition());
        const engine::Vec2 to = level->convertToWorldSpace(pan->getPosition());
        touch(Phase::Begin, from);
        for (int i = 1; i <= 20; ++i) {
            frame();
            touch(Phase::Move, from + (to - from) * std::min(1.0f, i / 10.0f));
        }
        touch(Phase::End, to);
        frame();
        ASSERT_EQ(loose->getTag(), kTagHeldUserInputObject) << step << " did not hang";
    }

    // The level's block factory, beside the level in its scene.
    static BlockFactory* blockFactory(BaseLevel* level) {
        return dynamic_cast<BlockFactory*>(level->getParent()->getChildByTag(kFactoryTag));
    }
    static engine::Vec2 middleOf(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }
    // Runs the level for up to that many seconds until a tap hint's hand
    // shows with its fingertip on the factory's pipe, where a child's tap
    // takes it: the tip raises the hand far above the factory.
    bool untilTapHandOver(BaseLevel* level, engine::Node* factory, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            frame();
            for (engine::Node* child : level->getParent()->getChildren()) {
                if (child->isVisible() && !dynamic_cast<LevelObject*>(child) &&
                    child->getLocalZOrder() >= factory->getLocalZOrder() + 1000 &&
                    factory->getBoundingBox().containsPoint(fingertipOf(child))) {
                    return true;
                }
            }
        }
        return false;
    }
    // Runs the level until a voice-over says that first clip, or the time
    // is up.
    bool untilSaid(const std::string& clip, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            frame();
            VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
            if (voice && voice->wasPlayed() && voice->isPlaying() && !voice->getKeys().empty() &&
                voice->getKeys().front() == clip) {
                return true;
            }
        }
        return false;
    }
    // A finger on the object, carried by `by` in small moves a frame apart:
    // how far on the screen the object followed it (0 when it never picked
    // it up).
    float carry(BaseLevel* level, engine::Node* object, const engine::Vec2& by) {
        const engine::Vec2 from = level->convertToWorldSpace(object->getPosition());
        touch(Phase::Begin, from);
        for (int i = 1; i <= 10; ++i) {
            frame();
            touch(Phase::Move, from + by * (static_cast<float>(i) / 10.0f));
        }
        frame();
        const float moved = level->convertToWorldSpace(object->getPosition()).distance(from);
        touch(Phase::End, from + by);
        frame();
        return moved;
    }

    static constexpr int kFactoryTag = 6;
};

const CatalogueRow& rowByCode(const std::string& code) {
    const auto at = std::find_if(allRows().begin(), allRows().end(),
                                 [&code](const CatalogueRow& each) { return each.code == code; });
    if (at == allRows().end()) throw std::runtime_error("no row " + code);
    return *at;
}

// The first balance: 3 hangs on the left pan, 1 on the right, a 2 lies
// loose. The beam hangs its own weights just after the level opens; the
// hand still first carries the 2 onto the lighter pan, and says so, again
// and again until a weight is hung; no hint takes a weight off the beam
// before a wrong one hangs there.
TEST_F(CatalogueTipsTest, TheFirstBalanceShowsTheTwoOntoTheLightPanThenAWeightOffOnlyAfterAWrongHang) {
    BaseLevel* level = open(rowByCode("KG-BAL-01"));
    ASSERT_NE(level, nullptr);
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE("showing " + std::to_string(showing));
        Showing shown;
        ASSERT_TRUE(nextShowing(level, 6.0f, &shown));
        EXPECT_EQ(shown.move, "2 onto the right pan");
        // Spoken on the first and the third.
        EXPECT_EQ(shown.voice, showing == 2 ? "" : "AddThisWeight");
    }
    // The 2 on the heavy pan: now a weight comes off, to the floor.
    hang(level, "+l2");
    ASSERT_FALSE(HasFatalFailure());
    Showing shown;
    ASSERT_TRUE(nextShowing(level, 6.0f, &shown));
    EXPECT_EQ(shown.voice, "RemoveThisWeight");
    EXPECT_NE(shown.move.find(" off the beam"), std::string::npos) << shown.move;
}

// A wrong weight taken off again leaves the balance still to be made: the
// first balance's hint, which counts from what the beam and the bank hold,
// shows the 2 onto the light pan once more. (It used to end with the wrong
// hang, and the hint of a weight off with its lifting: the child was left
// with no hint.)
TEST_F(CatalogueTipsTest, AWrongWeightTakenOffAgainLeavesTheFirstBalanceShowingTheWeightThatBalances) {
    BaseLevel* level = openAtFirstShowing("KG-BAL-01", "2 onto the right pan");
    ASSERT_NE(level, nullptr);
    UserInputObject* two = looseOf(level, 2);
    ASSERT_NE(two, nullptr);
    const engine::Vec2 lay = level->convertToWorldSpace(two->getPosition());
    hang(level, "+l2");
    ASSERT_FALSE(HasFatalFailure());
    Showing shown;
    ASSERT_TRUE(nextShowing(level, 6.0f, &shown));
    // (Taken where it hung a moment before: it still swings.)
    EXPECT_NE(shown.move.find(" off the beam"), std::string::npos) << shown.move;
    EXPECT_EQ(shown.voice, "RemoveThisWeight");
    // Lifted off and laid back where it lay.
    EXPECT_GT(carry(level, two, lay - level->convertToWorldSpace(two->getPosition())), 0.0f);
    frames(60);
    ASSERT_EQ(two->getTag(), kTagUserInputObject) << "the 2 stayed on the beam";
    // Said again as the move it shows changes, then on every other showing.
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE("showing " + std::to_string(showing) + " after the 2 came off");
        ASSERT_TRUE(nextShowing(level, 6.0f, &shown));
        EXPECT_EQ(shown.move, "2 onto the right pan");
        EXPECT_EQ(shown.voice, showing == 1 ? "AddThisWeight" : "");
    }
}

// The hint shows the weight that balances the beam, wherever it lies: in
// 1-BAL-01 (6 + 4 against 5, a 5 and a 2 loose) the 5 carried to the far
// side of the 2 is still the one the hand takes to the right pan.
TEST_F(CatalogueTipsTest, TheBalanceHintCarriesTheWeightThatBalancesNotTheNearest) {
    BaseLevel* level = openAtFirstShowing("1-BAL-01", "5 onto the right pan");
    ASSERT_NE(level, nullptr);
    UserInputObject* five = looseOf(level, 5);
    UserInputObject* two = looseOf(level, 2);
    ASSERT_TRUE(five && two);
    // The hint took the leftmost weight: the 5 lies left of the 2.
    ASSERT_LT(five->getPositionX(), two->getPositionX());
    const engine::Vec2 past = level->convertToWorldSpace(two->getPosition()) + engine::Vec2(120.0f, 0.0f);
    EXPECT_GT(carry(level, five, past - level->convertToWorldSpace(five->getPosition())), 0.0f);
    frames(60);
    ASSERT_EQ(five->getTag(), kTagUserInputObject) << "the 5 was hung";
    ASSERT_GT(five->getPositionX(), two->getPositionX()) << "the 5 did not come to lie past the 2";
    Showing shown;
    ASSERT_TRUE(nextShowing(level, 6.0f, &shown));
    EXPECT_EQ(shown.move, "5 onto the right pan");
}

// The balloon tips raise the loose pieces over their shade; a loose
// balloon they do not carry, drawn over the player where it floats by his
// way, stays over him (the tip put 4-SUB-01's decoy of 20 under the bird,
// who walked past it to the finish).
TEST_F(CatalogueTipsTest, TheTipsLeaveEveryLooseBalloonDrawnOverThePlayer) {
    BaseLevel* level = open(rowByCode("4-SUB-01"));
    ASSERT_NE(level, nullptr);
    // The beam hangs its own weights as the level opens, which starts the
    // tip that raises the loose pieces.
    frames(60 * 3);
    engine::Node* player = level->getChildByTag(kTagPlayer);
    ASSERT_NE(player, nullptr);
    // The one the hand carries lies at the carried depth while the hint
    // shows; the other stays over the player.
    int carried = 0;
    int over = 0;
    for (engine::Node* child : level->getChildren()) {
        auto* balloon = dynamic_cast<UserInputObject*>(child);
        if (!balloon || child->getTag() != kTagUserInputObject || balloon->getValue() >= 0) continue;
        if (child->getLocalZOrder() == DragDropTip::kDraggedZ) {
            ++carried;
            continue;
        }
        EXPECT_GT(child->getLocalZOrder(), player->getLocalZOrder()) << "the balloon " << balloon->getValue();
        ++over;
    }
    EXPECT_EQ(carried, 1);
    EXPECT_EQ(over, 1) << "4-SUB-01 lays its balloons of 20 and 40 loose";
}

// Played on the game's default device, the pad.
class CatalogueRowTipsTest : public CatalogueTipsTest, public ::testing::WithParamInterface<size_t> {
protected:
    const char* profile() const override { return "pad"; }
};

// A level's first drag hint shows a move of its solution; on a beam, each
// step of the solution played as the hints show it, and after the last none
// shows any more.
TEST_P(CatalogueRowTipsTest, DragHintsShowTheSolutionsMovesInOrder) {
    const CatalogueRow& row = allRows().at(GetParam());
    BaseLevel* level = open(row);
    ASSERT_NE(level, nullptr);
    const std::set<std::string> moves = firstMoves(row);
    Showing showing;
    if (!nextShowing(level, 6.0f, &showing)) {
        // Tips that open with a tap, a cut or a power-up, or a solution that
        // opens with a tap or a cut, show the drag hint only after the
        // child's first move.
        EXPECT_FALSE(opensWithDragHint(row) && !moves.empty())
            << row.onboarding << ": no drag hint in the first 6 s";
        return;
    }
    EXPECT_TRUE(moves.count(showing.move))
        << row.onboarding << " shows " << showing.move << ", not a move of " << row.solution[0];
    if (row.gaps[0].ctype != "BEAM_BALANCE") return;
    const std::vector<std::string> steps = split(row.solution[0], ',');
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            ASSERT_TRUE(nextShowing(level, 8.0f, &showing)) << "no hint before " << steps[i];
            EXPECT_EQ(showing.move, beamMove(steps[i])) << row.onboarding;
        }
        hang(level, steps[i]);
        if (HasFatalFailure()) return;
    }
    EXPECT_FALSE(nextShowing(level, 8.0f, &showing))
        << row.onboarding << " shows " << showing.move << " once the beam is solved";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueRowTipsTest, ::testing::ValuesIn(rowsWithDragTips()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return cataloguetest::parameterName(allRows().at(info.param));
                         });

// The levels that start with glue and a factory (tips "glue"): the hand
// taps the factory until the child taps it, and once two of its blocks lie
// there it joins them. 3-ADD-01 opens with the factory too.
class CatalogueGlueTipsTest : public CatalogueTipsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CatalogueGlueTipsTest, TheHandTapsTheFactoryThenJoinsTwoBlocks) {
    const CatalogueRow& row = rowByCode(GetParam());
    BaseLevel* level = open(row);
    ASSERT_NE(level, nullptr);
    BlockFactory* factory = blockFactory(level);
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(untilTapHandOver(level, factory, 12.0f)) << row.onboarding << ": no hand on the factory in 12 s";
    for (int i = 0; i < 2; ++i) {
        tap(middleOf(factory));
        frames(30);
    }
    ASSERT_EQ(factory->getProducedTotal(), 2 * factory->getUnitValue());
    Showing showing;
    ASSERT_TRUE(nextShowing(level, 8.0f, &showing)) << row.onboarding << ": no join shown after two taps";
    EXPECT_TRUE(std::regex_match(showing.move, std::regex("\\d+ onto \\d+"))) << showing.move;
    EXPECT_EQ(showing.voice, "join them");
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueGlueTipsTest,
                         ::testing::Values("KG-ADD-05", "4-GRP-01", "5-GRP-01", "3-ADD-01"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return cataloguetest::parameterName(rowByCode(info.param));
                         });

// The fire levels whose tips tap the pump. A child who taps the pump each
// time the hand taps it and throws when the hand shows the throw gets a
// ball the fire takes: a row of fires under a shield lets through only a
// ball of nearly the row's sum, so there the hand pumps that much first.
// Played on from there, each fire given what it needs, the level is won.
std::vector<size_t> rowsWithPumpTips() {
    std::vector<size_t> indices;
    for (size_t i = 0; i < allRows().size(); ++i) {
        try {
            const std::vector<std::string> types = tipTypes(allRows()[i]);
            if (std::find(types.begin(), types.end(), "TapWaterFactory") != types.end()) indices.push_back(i);
        } catch (const std::exception&) {
            indices.push_back(i);
        }
    }
    return indices;
}

class CatalogueFireTipsBase : public CatalogueTipsTest {
protected:
    // The running tip whose hint shows now, of that type, if any.
    static bool hintShows(const std::string& type) {
        for (Tip* tip : Tip::running()) {
            if (tip->getTypeName() == type && tip->isHintShowing()) return true;
        }
        return false;
    }
    static WaterFactory* pumpOf(BaseLevel* level) {
        for (engine::Node* child : level->getParent()->getChildren()) {
            if (auto* pump = dynamic_cast<WaterFactory*>(child)) return pump;
        }
        return nullptr;
    }
    void tapPump(BaseLevel* level) {
        WaterFactory* pump = pumpOf(level);
        ASSERT_NE(pump, nullptr);
        engine::Node* button = pump->getChildByTag(WaterFactory::kPumpButtonTag);
        ASSERT_NE(button, nullptr);
        tap(middleOf(button));
    }
    void tapLaunch(BaseLevel* level) {
        engine::Node* button = level->getParent()->getChildByTag(FactoryNozzle::kLaunchButtonTag);
        ASSERT_NE(button, nullptr);
        tap(middleOf(button));
    }
    static FireConnector* fireAhead(BaseLevel* level) {
        return dynamic_cast<FireConnector*>(
            getNextFreeConnectorAhead(level->getGameBoard()->getLevelConfiguration()->getWorld()));
    }
    static int ballAtNozzle(BaseLevel* level) {
        auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
        UserInputObject* ball = nozzle ? nozzle->getAttachedObject() : nullptr;
        return ball ? ball->getValue() : 0;
    }
    // The hand, followed until it shows the throw (made too) or the level
    // ends: a tap on the pump each time it taps the pump. The pumps made;
    // the ball thrown, 0 when no throw showed, and what the fire ahead burned
    // with then.
    void followTheHand(BaseLevel* level, const std::string& what, int* pumps, int* thrown, int* asked) {
        *pumps = 0;
        *thrown = 0;
        *asked = 0;
        for (int i = 0; i < 90 * 60 && !*thrown && *pumps < 20 && !level->hasFinished(); ++i) {
            frame();
            if (hintShows("TapWaterFactory")) {
                tapPump(level);
                ++*pumps;
            } else if (hintShows("TapShootButton")) {
                ASSERT_GT(ballAtNozzle(level), 0) << what << ": the throw shown with nothing at the nozzle";
                *thrown = ballAtNozzle(level);
                FireConnector* fire = fireAhead(level);
                *asked = fire ? fire->getIntensity() : 0;
                tapLaunch(level);
            }
            if (HasFatalFailure()) return;
        }
    }
    // Played on: at each fire the player stops before, as many pumps as leave
    // at most 4 burning (one at least), thrown; the level must be won.
    void playOnToAWin(BaseLevel* level) {
        WaterFactory* pump = pumpOf(level);
        ASSERT_NE(pump, nullptr);
        for (int i = 0; i < 120 * 60 && !level->hasFinished(); ++i) {
            frame();
            FireConnector* next = fireAhead(level);
            auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
            if (!next || level->isPlayerMoving() || !nozzle || nozzle->getAttachedObject() || i % 120 != 0) continue;
            // A rest of 1 to 4 left by a throw goes out by itself.
            if (next->getIntensity() <= 4 && next->getIntensity() < next->getInitialIntensity()) continue;
            const int unit = pump->getUnitValue();
            const int need = std::max(1, (next->getIntensity() - 4 + unit - 1) / unit);
            for (int k = 0; k < need; ++k) {
                tapPump(level);
                frames(12);
            }
            tapLaunch(level);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(level->hasFinished()) << "not finished in 120 s of play";
        EXPECT_EQ(level->getGameBoard()->getEndReason(), kLevelEndWin);
    }
};

class CatalogueFireTipsTest : public CatalogueFireTipsBase, public ::testing::WithParamInterface<size_t> {};

TEST_P(CatalogueFireTipsTest, AChildWhoFollowsTheHandWins) {
    const CatalogueRow& row = allRows().at(GetParam());
    BaseLevel* level = open(row);
    ASSERT_NE(level, nullptr);
    // The hand, followed: a tap on the pump each time it taps the pump,
    // the throw when it shows the throw.
    int pumps = 0;
    int thrown = 0;
    int asked = 0;
    followTheHand(level, row.onboarding, &pumps, &thrown, &asked);
    if (HasFatalFailure()) return;
    ASSERT_GT(pumps, 0) << row.onboarding << ": the throw shown before any pump";
    ASSERT_GT(thrown, 0) << row.onboarding << ": no throw shown in 90 s, after " << pumps << " pumps";
    FireConnector* fire = fireAhead(level);
    ASSERT_NE(fire, nullptr);
    const int before = fire->getIntensity();
    for (int i = 0; i < 6 * 60 && fire->getIntensity() == before && !fire->isOccupied(); ++i) frame();
    EXPECT_TRUE(fire->isOccupied() || fire->getIntensity() < before)
        << row.onboarding << ": the ball of " << pumps << " pumps the hand showed did not reach the fire of "
        << before;
    playOnToAWin(level);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueFireTipsTest, ::testing::ValuesIn(rowsWithPumpTips()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return cataloguetest::parameterName(allRows().at(info.param));
                         });

// A child who throws a wrong ball first, then follows the hand. A ball the
// shield refuses comes back, water and balloon, and the hand pumps from the
// empty nozzle up to the row's sum before it shows the throw; a ball too
// small for a lone fire lowers it, and the hand pumps what it still burns
// with; a ball too big puts it out and leaves the hand nothing to show.
// Played on from there, the level is won.
struct WrongBall {
    const char* code;
    int pumps; // thrown at the first fire, before any hint is followed
};

class CatalogueFireMistakeTipsTest : public CatalogueFireTipsBase, public ::testing::WithParamInterface<WrongBall> {};

TEST_P(CatalogueFireMistakeTipsTest, AfterAWrongBallTheHandPumpsWhatTheFireStillAsksAndLeadsToTheWin) {
    const WrongBall wrong = GetParam();
    const std::string what = std::string(wrong.code) + " after a ball of " + std::to_string(wrong.pumps) + " pumps";
    BaseLevel* level = CatalogueBundleTest::open(wrong.code);
    ASSERT_NE(level, nullptr);
    FireConnector* fire = nullptr;
    for (int i = 0; i < 60 * 30 && !fire; ++i) {
        frame();
        FireConnector* ahead = fireAhead(level);
        if (!level->isPlayerMoving() && ahead && ahead->getIgniteCount() > 0) fire = ahead;
    }
    ASSERT_NE(fire, nullptr) << what << ": the player never stood before a lit fire";
    for (int k = 0; k < wrong.pumps; ++k) {
        tapPump(level);
        frames(12);
    }
    const int ball = ballAtNozzle(level);
    const int burned = fire->getIntensity();
    PowerUpManager* powers = level->getGameBoard()->getPowerUpManager();
    WaterIndicator* gauge = WaterIndicator::besideLevel(level);
    ASSERT_NE(gauge, nullptr);
    const int produced = gauge->getProducedWater();
    const int balloons = powers->getBalloonCount();
    tapLaunch(level);
    if (HasFatalFailure()) return;
    // It lands: taken, or refused and given back, never both.
    frames(3 * 60);
    const bool taken = fire->getIntensity() < burned;
    EXPECT_EQ(fire->getIntensity(), taken ? std::max(0, burned - ball) : burned) << what;
    EXPECT_EQ(gauge->getProducedWater(), taken ? produced : produced - ball) << what;
    EXPECT_EQ(powers->getBalloonCount(), taken ? balloons - 1 : balloons) << what;
    const bool burns = !fire->isOccupied();
    int pumps = 0;
    int thrown = 0;
    int asked = 0;
    followTheHand(level, what, &pumps, &thrown, &asked);
    if (HasFatalFailure()) return;
    // What the fire still burned with, pumped whole: for a row, its sum.
    if (burns) {
        EXPECT_GT(thrown, 0) << what << ": no throw shown, after " << pumps << " pumps as the hand showed";
        EXPECT_EQ(thrown, asked) << what << ", after " << pumps << " pumps as the hand showed";
    }
    playOnToAWin(level);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueFireMistakeTipsTest,
                         ::testing::Values(WrongBall{"3-FIR-01", 2}, WrongBall{"4-FIR-01", 2},
                                           WrongBall{"5-FIR-01", 2}, WrongBall{"KG-FIR-01", 1},
                                           WrongBall{"KG-FIR-01", 3}, WrongBall{"1-FIR-01", 1}),
                         [](const ::testing::TestParamInfo<WrongBall>& info) {
                             std::string name = info.param.code;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return "L" + name + "_" + std::to_string(info.param.pumps) + "pumps";
                         });

// The scissors' level: the hand cuts the 6, then carries a 3 into the gap;
// the other 3 goes in as well when the child takes that one. (The drag's
// hint showed the shade the cut's hint had made over every block, and
// the shade took every touch. Frames run undrawn from the cut on, as in
// the play-through: a drawn frame sorts the level's children by depth,
// which hid the fault.)
TEST_F(CatalogueTipsTest, AfterTheCutAHalfGoesIntoTheGapWhileTheHintShowsIt) {
    BaseLevel* level = nullptr;
    Block* six = kgAdd03sSixWithTheCutShown(&level);
    ASSERT_NE(six, nullptr);
    // A swipe down across its middle, from well above it to well below.
    const engine::Vec2 top = level->convertToWorldSpace(six->getPosition() + engine::Vec2(0.0f, 120.0f));
    touch(Phase::Begin, top);
    for (int i = 1; i <= 12; ++i) {
        frame();
        touch(Phase::Move, top - engine::Vec2(0.0f, 20.0f * static_cast<float>(i)));
    }
    touch(Phase::End, top - engine::Vec2(0.0f, 240.0f));
    for (int i = 0; i < 30; ++i) frame();
    Showing showing;
    ASSERT_TRUE(nextShowing(level, 6.0f, &showing)) << "no drag shown after the cut";
    EXPECT_EQ(showing.move, "3 into gap 1");
    Connector* gap = nullptr;
    UserInputObject* half = nullptr;
    for (engine::Node* child : level->getChildren()) {
        if (auto* each = dynamic_cast<Connector*>(child)) gap = each;
        auto* object = dynamic_cast<UserInputObject*>(child);
        if (object && object->getTag() == kTagUserInputObject && object->getValue() == 3 &&
            object->getLocalZOrder() != DragDropTip::kDraggedZ) {
            half = object;
        }
    }
    ASSERT_NE(gap, nullptr);
    ASSERT_NE(half, nullptr) << "the 6 was not cut in halves";
    carry(level, half, level->convertToWorldSpace(gap->getSnapPosition(half)) -
                           level->convertToWorldSpace(half->getPosition()));
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(gap->isOccupied()) << "the 3 did not go into the gap";
}

// A friendly-numbers bridge: while its hint says "Move this log...", a tap
// on the factory makes a block and a drag carries the loose 5: a child who
// goes another way than the hand gets the piece under the finger.
TEST_F(CatalogueTipsTest, AFactoryTapAndADragReachTheirPiecesWhileTheTriangleHintSpeaks) {
    BaseLevel* level = open(rowByCode("2-FRN-01"));
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(untilSaid("Move_this_log_to_make_numbers_friendly_1", 12.0f)) << "the hint never spoke";
    UserInputObject* five = nullptr;
    for (engine::Node* child : level->getChildren()) {
        auto* object = dynamic_cast<UserInputObject*>(child);
        if (object && object->getTag() == kTagUserInputObject && object->getValue() == 5) five = object;
    }
    ASSERT_NE(five, nullptr);
    // The loose 5 lies under the hint's shade; the factory's block falls
    // over it, so the drag comes first.
    EXPECT_GT(carry(level, five, engine::Vec2(0.0f, 80.0f)), 60.0f) << "the 5 stayed where it lay";
    BlockFactory* factory = blockFactory(level);
    ASSERT_NE(factory, nullptr);
    tap(middleOf(factory));
    frames(2);
    EXPECT_EQ(factory->getProducedTotal(), factory->getUnitValue()) << "the tap made no block";
    VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->isPlaying() && voice->getKeys().front() == "Move_this_log_to_make_numbers_friendly_1")
        << "the hint had stopped speaking";
}

// On the pad the moving triangle of 5-BND-01 starts right of the window and
// the yellow outline of the hint glides into it, to the split 10 + 9: a
// drag on the outline moves the triangle, as a drag on the triangle does.
class CataloguePadTipsTest : public CatalogueTipsTest {
protected:
    const char* profile() const override { return "pad"; }
};

TEST_F(CataloguePadTipsTest, ADragOnTheHintsTriangleMovesTheTriangle) {
    BaseLevel* level = open(rowByCode("5-BND-01"));
    ASSERT_NE(level, nullptr);
    MovingTriangleConnector* gap = nullptr;
    for (engine::Node* child : level->getChildren()) {
        if (auto* each = dynamic_cast<MovingTriangleConnector*>(child)) gap = each;
    }
    ASSERT_NE(gap, nullptr);
    engine::Node* outline = nullptr;
    for (int i = 0; i < 12 * 60 && !outline; ++i) {
        frame();
        engine::Node* shown = level->getChildByTag(DragTriangleTip::kOutlineTag);
        if (shown && shown->isVisible()) outline = shown;
    }
    ASSERT_NE(outline, nullptr) << "no outline shown in 12 s";
    // Its glide: half a second's wait, a second's move.
    frames(100);
    const int left = gap->getLeftValue();
    ASSERT_EQ(left, 12);
    const engine::Vec2 at = middleOf(outline);
    ASSERT_LT(at.x, director->getVisibleSize().width);
    touch(Phase::Begin, at);
    for (int i = 1; i <= 4; ++i) {
        frame();
        touch(Phase::Move, at + engine::Vec2(static_cast<float>(i), 0.0f));
    }
    touch(Phase::End, at + engine::Vec2(4.0f, 0.0f));
    frames(2);
    // Whole units towards the finger, as a drag on the triangle takes it.
    EXPECT_NE(gap->getLeftValue(), left);
    EXPECT_LE(std::abs(gap->getLeftValue() - 10), 1) << gap->getLeftValue();
}

// The levels in a real window on the test's display, played with the
// desktop's own pointer: the events reach the game the way a person's mouse
// sends them, through the window system. A pad-HD frame is shown scaled
// into the display's screen.
class CatalogueWindowTipsTest : public CatalogueTipsTest {
protected:
    void SetUp() override {
        OPEN_TEST_DISPLAY(display);
        windowed = true;
        CatalogueTipsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string why;
        ASSERT_TRUE(desktop.open(&why)) << why;
    }
    const char* profile() const override { return "pad-hd"; }

    testsupport::TestDisplay display;
    testsupport::DesktopClient desktop;
};

// KG-ADD-03's cut as a child on a busy machine makes it: a swipe of 210
// screen pixels straight down across the 6 where the hand shows it, whose
// press, moves and release all reach the window while the game is still in
// one frame. It is measured from the press to the release and cuts the 6
// in halves. (Read as the pointer stood when the frame got to the press,
// the swipe began where it ended and was "not long enough".)
TEST_F(CatalogueWindowTipsTest, KgAdd03sSwipeWhoseEventsComeWithinOneFrameCutsTheSix) {
    BaseLevel* level = nullptr;
    Block* six = kgAdd03sSixWithTheCutShown(&level);
    ASSERT_NE(six, nullptr);
    // The screen is drawn once before the swipe, as a child sees it.
    frames(1);

    int x = 0;
    int y = 0;
    testsupport::screenPointOf(view, view->getPlatformView(), level->convertToWorldSpace(six->getPosition()), &x,
                               &y);
    const int top = y - 105;
    desktop.moveTo(x, top);
    desktop.pressLeft();
    for (int step = 1; step <= 7; ++step) {
        desktop.moveTo(x, top + 30 * step);
    }
    desktop.releaseLeft();
    desktop.sync();
    log.clear();
    for (int i = 0; i < 60 && !logged("onTouchEnded"); ++i) frames(1);
    ASSERT_TRUE(logged("onTouchEnded")) << "the swipe never reached the level";

    for (const std::string& line : log) {
        EXPECT_EQ(line.find("minimum distance not reached"), std::string::npos) << line;
    }
    frames(30);
    int halves = 0;
    for (engine::Node* child : level->getChildren()) {
        auto* piece = dynamic_cast<UserInputObject*>(child);
        if (piece && piece->getTag() == kTagUserInputObject && piece->getValue() == 3) ++halves;
    }
    EXPECT_EQ(halves, 2) << "the 6 was not cut in halves";
}

} // namespace
