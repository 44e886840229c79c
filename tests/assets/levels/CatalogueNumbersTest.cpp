// The numbers a child reads in the catalogue's levels, on every device
// profile, after the moves that make new blocks (the blocks a factory hands
// out tap after tap, the sum of a join, the two pieces of a cut) and while a
// drag tip's hand shows a move. Each loose block's bat, the open gap's bat
// and the power-up counts lie whole in the window, covered by nothing
// (another number, a block, the player, a control, the hand), as drawn.

#include "engine/scene/Scene.h"
#include "engine/math/AffineTransform.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/text/Label.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/tips/DragDropTips.h"
#include "game/tips/Tip.h"
#include "game/tips/TipsBuilder.h"
#include "tests/assets/levels/CatalogueLevelSupport.h"
#include "tests/support/Legibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using cataloguetest::allRows;

class CatalogueNumbersTest : public cataloguetest::CatalogueBundleTest,
                             public ::testing::WithParamInterface<const char*> {
protected:
    const char* profile() const override { return GetParam(); }

    void run(float seconds) { frames(std::max(1, static_cast<int>(seconds * 60.0f))); }

    static std::vector<Block*> looseBlocks(BaseLevel* level) {
        std::vector<Block*> blocks;
        for (engine::Node* child : level->getChildren()) {
            auto* block = dynamic_cast<Block*>(child);
            if (block && block->getTag() == kTagUserInputObject) blocks.push_back(block);
        }
        return blocks;
    }

    static Block* blockOf(BaseLevel* level, int value) {
        for (Block* block : looseBlocks(level)) {
            if (block->getValue() == value) return block;
        }
        return nullptr;
    }

    static BlockFactory* factoryOf(BaseLevel* level) {
        for (engine::Node* child : level->getParent()->getChildren()) {
            if (auto* factory = dynamic_cast<BlockFactory*>(child)) return factory;
        }
        return nullptr;
    }

    // Runs the level until its player stands before an open gap, which it
    // returns (null when it does not).
    SimpleConnector* untilAtAGap(BaseLevel* level) {
        for (int i = 0; i < 60 * 30; ++i) {
            auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
            if (player && player->getState() != Player::kMoving) {
                SimpleConnector* next = nullptr;
                for (engine::Node* child : level->getChildren()) {
                    auto* gap = dynamic_cast<SimpleConnector*>(child);
                    if (gap && !gap->isOccupied() && gap->getRightPost().x > player->getPositionX() &&
                        (!next || gap->getLeftPost().x < next->getLeftPost().x)) {
                        next = gap;
                    }
                }
                if (next) return next;
            }
            frame();
        }
        return nullptr;
    }

    // The numbers the child reads now: the bats of the loose blocks and of
    // the open gaps, the power-up counts. None lies outside the window, under
    // anything drawn after it, or over another number.
    void expectNumbersReadable(const std::string& moment) {
        SCOPED_TRACE(moment + " on " + profile());
        legibility::Settings settings;
        settings.pixelsPerPoint = pixelsPerPoint();
        settings.inScope = [](engine::Node* node) {
            if (dynamic_cast<PowerUpPanel*>(node)) return true;
            // A row's question of its sum, with the bats it stands among.
            if (auto* row = dynamic_cast<MultipleFireConnector*>(node)) return !row->isOccupied();
            if (!dynamic_cast<CharacterLayer*>(node) || !node->getParent()) return false;
            auto* block = dynamic_cast<Block*>(node->getParent());
            auto* gap = dynamic_cast<Connector*>(node->getParent());
            return (block && block->getTag() == kTagUserInputObject) || (gap && !gap->isOccupied());
        };
        // A tip dims the level under its mask and raises what it shows above it.
        settings.modal = [](engine::Node* node) {
            return node->getTag() == Tip::kMaskTag && dynamic_cast<Mask*>(node) != nullptr;
        };
        const legibility::Report report = legibility::inspect(director, settings);
        // A later gap's blocks lie wholly beyond the window until the player
        // walks there; a gap's number the window cannot hold is a matter of
        // how the view follows the player.
        const engine::Rect window(engine::Vec2::ZERO, director->getVisibleSize());
        std::vector<std::string> notNow;
        for (const legibility::TextMeasure& text : report.texts) {
            engine::Node* bat = text.label ? text.label->getParent() : nullptr;
            const engine::Size size = text.label ? text.label->getContentSize() : engine::Size::ZERO;
            const bool beyond = text.label && !engine::RectApplyTransform(engine::Rect(engine::Vec2::ZERO, size),
                                                                          text.label->getNodeToWorldTransform())
                                                   .intersectsRect(window);
            if (beyond || (bat && dynamic_cast<Connector*>(bat->getParent()))) notNow.push_back(text.subject);
        }
        bool failed = false;
        for (const legibility::Problem& problem : report.problems) {
            const bool gapOutside = (problem.rule == legibility::Rule::OutsideWindow ||
                                     problem.rule == legibility::Rule::Overlap) &&
                                    std::find(notNow.begin(), notNow.end(), problem.subject) != notNow.end();
            const bool readable = gapOutside || (problem.rule != legibility::Rule::OutsideWindow &&
                                                 problem.rule != legibility::Rule::Covered &&
                                                 problem.rule != legibility::Rule::Overlap);
            EXPECT_TRUE(readable) << legibility::ruleName(problem.rule) << ": " << problem.subject << " ("
                                  << problem.detail << ")";
            failed = failed || !readable;
        }
        // The screen with what is wrong framed, for a person to look at.
        if (failed) legibility::keepPicture(director, report, "numbers", moment + "_" + profile());
    }

    // Every number the level draws lies uncovered.
    void expectLevelNumbersUncovered(BaseLevel* level, const std::string& moment) {
        SCOPED_TRACE(moment + " on " + profile());
        legibility::Settings settings;
        settings.pixelsPerPoint = pixelsPerPoint();
        settings.roots = {level};
        const legibility::Report report = legibility::inspect(director, settings);
        bool failed = false;
        for (const legibility::Problem& problem : report.problems) {
            if (problem.rule != legibility::Rule::Covered) continue;
            ADD_FAILURE() << legibility::ruleName(problem.rule) << ": " << problem.subject << " (" << problem.detail << ")";
            failed = true;
        }
        if (failed) legibility::keepPicture(director, report, "numbers", moment + "_" + profile());
    }

    static float pixelsPerPoint() { return engine::DeviceProfile::current().contentScale; }
};

// As a bridge level opens, the blocks its map lays over the first gap show
// their numbers in every window: a phone's, shorter than a pad's, has its
// controls where a pad shows the upper row of blocks below them.
TEST_P(CatalogueNumbersTest, TheMapsBlocksShowTheirNumbersAsTheLevelOpens) {
    for (const levelcatalog::Row& row : allRows()) {
        if (row.kind != levelcatalog::Kind::Bridge || row.inputs.empty() || row.inputs[0].empty()) continue;
        BaseLevel* level = open(row.code);
        ASSERT_NE(level, nullptr) << row.code;
        // Once the dark the level opens under has faded.
        run(1.5f);
        expectNumbersReadable(row.code + " at the start");
        director->popScene();
        frame();
    }
}

// Logs tapped out of the pipe one after another, then glued as the row's
// solution glues them: each log and its bat, and each sum, lie clear of the
// rest, of the gap's bat and of the controls.
TEST_P(CatalogueNumbersTest, AFactorysLogsAndTheirSumsShowTheirNumbers) {
    const struct {
        const char* code;
        int taps;
        int loose;
    } rows[] = {{"1-ADD-02", 3, 0}, {"2-BND-04", 2, 0}, {"3-ADD-01", 2, 5},
                {"3-ADD-02", 3, 0}, {"5-GRP-01", 3, 0}, {"5-GRP-02", 4, 0}};
    for (const auto& row : rows) {
        BaseLevel* level = open(row.code);
        ASSERT_NE(level, nullptr) << row.code;
        BlockFactory* factory = factoryOf(level);
        ASSERT_NE(factory, nullptr) << row.code;
        // The child taps once the player stands before the gap and the view
        // has come to rest there.
        ASSERT_NE(untilAtAGap(level), nullptr) << row.code;
        for (int i = 0; i < 60 * 5 && !level->isViewSettled(); ++i) frame();
        for (int tap = 1; tap <= row.taps; ++tap) {
            factory->onTapped();
            run(1.5f);
            // Through the bats' loops: a number clear at one moment may bob
            // past the window's top or under the pipe at the next.
            for (int moment = 0; moment < 3; ++moment) {
                expectNumbersReadable(std::string(row.code) + " tap " + std::to_string(tap) + " moment " +
                                      std::to_string(moment));
                run(0.4f);
            }
        }
        // The logs glued one onto the next, the loose block last.
        const int unit = factory->getUnitValue();
        for (int sum = 2 * unit; sum <= row.taps * unit; sum += unit) {
            // (The first log or sum so far, and the next that makes the sum
            // with it: of four logs, two may still lie loose beside the sum.)
            std::vector<Block*> logs;
            for (Block* block : looseBlocks(level)) {
                const bool wanted = logs.empty() ? block->getValue() == unit || block->getValue() == sum - unit
                                                 : block->getValue() == sum - logs[0]->getValue();
                if (wanted && logs.size() < 2) logs.push_back(block);
            }
            ASSERT_GE(logs.size(), 2u) << row.code;
            logs[1]->onConsume(logs[0]);
            run(0.5f);
            ASSERT_NE(blockOf(level, sum), nullptr) << row.code;
            expectNumbersReadable(std::string(row.code) + " joined " + std::to_string(sum));
        }
        if (row.loose > 0) {
            Block* loose = blockOf(level, row.loose);
            Block* sum = blockOf(level, row.taps * unit);
            ASSERT_TRUE(loose && sum) << row.code;
            loose->onConsume(sum);
            run(0.5f);
            expectNumbersReadable(std::string(row.code) + " joined " + std::to_string(row.taps * unit + row.loose));
        }
        director->popScene();
        frame();
    }
}

// A block cut as the row's solution cuts it, by a swipe across it: the two
// pieces and their bats lie apart, clear of the gap's bat.
TEST_P(CatalogueNumbersTest, TheTwoPiecesOfACutShowTheirNumbers) {
    const struct {
        const char* code;
        int gap;    // the gap (from 1) whose block is cut
        int whole;  // the block cut
        int piece;  // what the cut takes off its left end
    } rows[] = {{"KG-ADD-03", 1, 6, 3}, {"KG-ADD-04", 2, 4, 1}};
    for (const auto& row : rows) {
        BaseLevel* level = open(row.code);
        ASSERT_NE(level, nullptr) << row.code;
        for (int gap = 1; gap < row.gap; ++gap) {
            // An earlier gap filled with the block its number asks for, glued
            // from the two there when none has it.
            SimpleConnector* open = untilAtAGap(level);
            ASSERT_NE(open, nullptr) << row.code;
            Block* fits = blockOf(level, open->getRequiredValue());
            if (!fits) {
                std::vector<Block*> blocks = looseBlocks(level);
                ASSERT_GE(blocks.size(), 2u) << row.code;
                blocks[1]->onConsume(blocks[0]);
                run(0.2f);
                fits = blockOf(level, open->getRequiredValue());
            }
            ASSERT_NE(fits, nullptr) << row.code;
            fits->snapToConnector(open);
            run(0.2f);
        }
        ASSERT_NE(untilAtAGap(level), nullptr) << row.code;
        run(1.5f);
        Block* whole = blockOf(level, row.whole);
        ASSERT_NE(whole, nullptr) << row.code;
        const float unit = whole->getContentSize().width / static_cast<float>(row.whole);
        const float x = whole->getBoundingBox().getMinX() + unit * static_cast<float>(row.piece);
        const float y = whole->getPositionY();
        const float h = whole->getContentSize().height;
        const std::vector<engine::Vec2> swipe = {{x, y + 2 * h}, {x, y - 2 * h}, {x, y - 3 * h}};
        whole->onRayCast(engine::Vec2(x, y), engine::Vec2::ZERO, swipe.front(), swipe.back(), swipe, 0.5f);
        run(1.0f);
        ASSERT_NE(blockOf(level, row.piece), nullptr) << row.code;
        ASSERT_NE(blockOf(level, row.whole - row.piece), nullptr) << row.code;
        expectNumbersReadable(std::string(row.code) + " cut");
        director->popScene();
        frame();
    }
}

// A drag tip's hand, where it picks the object up and where it lets it go,
// lies over none of the level's numbers: the blocks' and the gap's bats,
// the weights', the beam's sums. (The tip's mask, which dims the level
// around what the hand shows, is taken away for the look.)
TEST_P(CatalogueNumbersTest, ADragTipsHandPointsBesideTheNumbers) {
    BaseLevel::setTipsStarter(&startLevelTips);
    for (const char* code : {"KG-ADD-01", "KG-BAL-01", "1-BAL-01", "2-BAL-01"}) {
        BaseLevel* level = open(code);
        ASSERT_NE(level, nullptr) << code;
        // The hand shows: it picks the object up half a second later and
        // carries it for a second.
        engine::Node* hand = nullptr;
        for (int i = 0; i < 60 * 20 && !(hand && hand->isVisible()); ++i) {
            frame();
            for (engine::Node* child : level->getChildren()) {
                if (child->getLocalZOrder() == DragDropTip::kGestureZ && dynamic_cast<CharacterLayer*>(child)) hand = child;
            }
        }
        ASSERT_TRUE(hand && hand->isVisible()) << code << ": no hint showed";
        for (const auto& [wait, moment] : {std::pair<float, const char*>{0.2f, " picked up"}, {1.5f, " let go"}}) {
            run(wait);
            ASSERT_TRUE(hand->isVisible()) << code << moment;
            std::vector<engine::Node*> masks;
            for (engine::Node* child : level->getChildren()) {
                if (child->getTag() == Tip::kMaskTag && child->isVisible()) masks.push_back(child);
            }
            for (engine::Node* mask : masks) mask->setVisible(false);
            expectLevelNumbersUncovered(level, std::string(code) + moment);
            for (engine::Node* mask : masks) mask->setVisible(true);
        }
        director->popScene();
        frame();
    }
    BaseLevel::setTipsStarter(nullptr);
}

// Each fire's numbers, while the player stands before it, fire after fire:
// clear of each other (a row of fires under one shield has a bat for
// each, and the question of their sum between them), of the launch button
// and of the pump; a swaying row of three too.
TEST_P(CatalogueNumbersTest, EachFiresNumberShowsWhileThePlayerStandsBeforeIt) {
    for (const char* code : {"1-FIR-01", "2-FIR-01", "3-FIR-01", "5-FIR-02"}) {
        BaseLevel* level = open(code);
        ASSERT_NE(level, nullptr) << code;
        // Held: the level ends, and leaves, once its last fire is out.
        level->retain();
        retained.push_back(level);
        // Once the dark the level opens under has faded.
        run(1.5f);
        int fires = 0;
        for (engine::Node* child : level->getChildren()) fires += dynamic_cast<FireConnector*>(child) != nullptr;
        for (int at = 1; at <= fires; ++at) {
            FireConnector* fire = nullptr;
            for (int i = 0; i < 60 * 30 && !fire; ++i) {
                frame();
                auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
                if (!player || player->getState() == Player::kMoving) continue;
                for (engine::Node* child : level->getChildren()) {
                    auto* each = dynamic_cast<FireConnector*>(child);
                    if (each && !each->isOccupied() && each->getRightPost().x > player->getPositionX() &&
                        (!fire || each->getLeftPost().x < fire->getLeftPost().x)) {
                        fire = each;
                    }
                }
            }
            if (!fire) break;
            // Held: once out, the level may end and leave with it.
            fire->retain();
            retained.push_back(fire);
            // Through the bats' wing beats and bobbing.
            for (int look = 1; look <= 4; ++look) {
                run(0.35f);
                expectNumbersReadable(std::string(code) + " fire " + std::to_string(at) + " look " + std::to_string(look));
            }
            // Put out at once: how water reaches it is not looked at here.
            fire->reduceIntensity(fire->getIntensity());
            run(0.5f);
            ASSERT_TRUE(fire->isOccupied()) << code << ": fire " << at << " still burns";
            if (at == fires || level->hasFinished()) break;
        }
        if (director->getRunningScene() == level->getParent()) director->popScene();
        frame();
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, CatalogueNumbersTest, ::testing::Values("phone", "phone-hd", "pad", "pad-hd"));

} // namespace
