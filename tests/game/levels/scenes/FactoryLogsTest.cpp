// Where a factory's new log comes to rest, on the game's own level and
// bundle, on each device profile: 2-BND-02's pipe makes a 10 while its two
// loose 4s lie in the window. The 10 covers neither 4 (it lies apart from
// them or, where the window has no room, beneath them), is not laid end to
// end with one, lies in no gap, and its number shows in the window.

#include "engine/math/AffineTransform.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LooseRoom.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "tests/game/levels/scenes/LevelPieces.h"
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/game/shell/GameLegibility.h"
#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>

namespace {

// A rectangle of the node's space in `space`.
engine::Rect boxIn(engine::Node* node, engine::Node* space, const engine::Rect& rect) {
    return engine::RectApplyTransform(rect, space->getWorldToNodeTransform() * node->getNodeToWorldTransform());
}

// More than touching along an edge.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.size.width > 0 && b.size.width > 0 && a.getMinX() + 0.5f < b.getMaxX() &&
           b.getMinX() + 0.5f < a.getMaxX() && a.getMinY() + 0.5f < b.getMaxY() && b.getMinY() + 0.5f < a.getMaxY();
}

// The number a block's bat carries, in the level's space.
engine::Rect numberOf(Block* block, engine::Node* level) {
    engine::Node* bat = block->getChildByTag(Block::kBatTag);
    for (engine::Node* child : bat ? bat->getChildren() : engine::Vector<engine::Node*>()) {
        if (dynamic_cast<engine::Label*>(child)) return boxIn(bat, level, child->getBoundingBox());
    }
    return engine::Rect();
}

// Whether `a` is drawn after `b`, two children of one node.
bool drawnOver(engine::Node* a, engine::Node* b) {
    return a->getLocalZOrder() > b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() > b->getOrderOfArrival());
}

class FactoryLogsTest : public bundlegame::ProfileGameTest {
protected:
    // The level run until its player stands at its gap and the view rests.
    bool untilAtTheGap(BaseLevel* level) {
        for (int i = 0; i < 60 * 30; ++i) {
            auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
            if (player && player->getState() == Player::kStopped && level->isViewSettled()) return true;
            run(1.0f / 60);
        }
        return false;
    }

};

TEST_P(FactoryLogsTest, AFactorysTenIn2BND02ComesToRestClearOfTheFours) {
    BaseLevel* level = openLevel("2-BND-02");
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(untilAtTheGap(level)) << "the player never stood at the gap";
    BlockFactory* factory = nullptr;
    for (engine::Node* child : level->getParent()->getChildren()) {
        if (auto* each = dynamic_cast<BlockFactory*>(child)) factory = each;
    }
    ASSERT_NE(factory, nullptr);
    const std::list<UserInputObject*> fours = getUserInputObjectsWithTag(level, kTagUserInputObject);
    ASSERT_EQ(fours.size(), 2u);
    for (UserInputObject* four : fours) ASSERT_TRUE(dynamic_cast<Block*>(four) && four->getValue() == 4);
    factory->onTapped();
    run(1.0f);
    Block* ten = nullptr;
    for (UserInputObject* each : getUserInputObjectsWithTag(level, kTagUserInputObject)) {
        if (std::find(fours.begin(), fours.end(), each) == fours.end()) ten = dynamic_cast<Block*>(each);
    }
    ASSERT_NE(ten, nullptr) << "the pipe made nothing";
    EXPECT_EQ(ten->getValue(), 10);
    const engine::Rect picture = ten->getBoundingBox();
    const engine::Rect number = numberOf(ten, level);
    const engine::Size unit = Block::getUnitSize(level->getGameBoard());
    for (UserInputObject* loose : fours) {
        auto* four = static_cast<Block*>(loose);
        const engine::Rect theirs = four->getBoundingBox();
        // Drawn over a 4, the 10 would hide its logs or its number.
        if (overlap(picture, theirs) || overlap(picture, numberOf(four, level))) {
            EXPECT_TRUE(drawnOver(four, ten)) << "the 10 lies over a 4";
        }
        EXPECT_FALSE(overlap(theirs, number)) << "a 4 lies over the 10's number";
        // Side by side in a row, a log unit apart at least: end to end the
        // two would read as one log of 14.
        const float sideBySide = std::min(picture.getMaxY(), theirs.getMaxY()) -
                                 std::max(picture.getMinY(), theirs.getMinY());
        const float apart = std::max(theirs.getMinX() - picture.getMaxX(), picture.getMinX() - theirs.getMaxX());
        if (sideBySide > 0.0f && apart >= 0.0f) EXPECT_GE(apart, 0.99f * unit.width) << "end to end with a 4";
    }
    // In no gap: its picture clear of the gap's bars.
    for (Connector* gap : levelpieces::openGaps(level)) {
        for (engine::Node* part : gap->getChildren()) {
            if (part->getTag() != kTagGapBar && part->getTag() != MovingTriangleConnector::kRightBarTag) continue;
            EXPECT_FALSE(overlap(picture, boxIn(part, level, engine::Rect(engine::Vec2::ZERO, part->getContentSize()))))
                << "the 10 lies in the gap";
        }
    }
    // Its number in the window, below the controls.
    const engine::Rect open = looseroom::openWindow(level, engine::services().winSize,
                                                    level->getGameBoard()->getLevelConfiguration()->getTileSize().width /
                                                        engine::services().contentScale);
    EXPECT_TRUE(open.containsPoint(number.origin) &&
                open.containsPoint(number.origin + engine::Vec2(number.size.width, number.size.height)))
        << "the 10's number is out of the window";
}

INSTANTIATE_TEST_SUITE_P(Profiles, FactoryLogsTest, ::testing::ValuesIn(gamelegibility::kProfiles),
                         testsupport::underscoredParamName);

} // namespace
