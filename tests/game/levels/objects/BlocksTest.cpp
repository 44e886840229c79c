#include "engine/foundation/NotificationCenter.h"
#include "engine/math/AffineTransform.h"
#include "engine/text/Label.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LooseRoom.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "tests/game/levels/BridgeTestSupport.h"

#include <box2d/box2d.h>

#include <cmath>
#include <utility>

namespace {

using bridgetest::blockAt;
using bridgetest::BridgeTest;
using bridgetest::Gap;
using bridgetest::NotificationCounter;

// The number a block's bat carries, in the block's parent (the level).
engine::Rect numberOf(Block* block) {
    engine::Node* bat = block->getChildByTag(Block::kBatTag);
    for (engine::Node* child : bat ? bat->getChildren() : engine::Vector<engine::Node*>()) {
        if (!dynamic_cast<engine::Label*>(child)) continue;
        const engine::Rect own(engine::Vec2::ZERO, child->getContentSize());
        return engine::RectApplyTransform(own, block->getParent()->getWorldToNodeTransform() *
                                                   child->getNodeToWorldTransform());
    }
    return engine::Rect();
}

class BlocksTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Seeded draws: even, so joins and cuts are spoken.
        ZorvantaRandom::setDrawSource([] { return 2u; });
    }
    void TearDown() override {
        ZorvantaRandom::setDrawSource(nullptr);
        BridgeTest::TearDown();
    }

    // A level of blocks floating over the ground, old enough to be cut.
    BaseLevel* level(const std::vector<leveltest::Object>& inputs, const leveltest::Attributes& settings) {
        BaseLevel* made = play(bridgetest::bridgeMap(20, {}, inputs, settings));
        if (made) frames(70);
        return made;
    }
    GameBoard* board(BaseLevel* made) { return made->getGameBoard(); }

    // A vertical swipe through x from above the block to below it.
    std::vector<engine::Vec2> verticalSwipe(float x, float top, float bottom) {
        return {{x, top}, {x, (top + bottom) / 2}, {x, bottom}, {x, bottom - 5}};
    }
};

TEST_F(BlocksTest, ABlockIsItsValueInLogUnitsCarriedByABat) {
    BaseLevel* made = level({blockAt(7, 500, 250)}, {});
    ASSERT_NE(made, nullptr);
    Block* block = blockOf(made, 7);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getContentSize(), engine::Size(700, 100));
    EXPECT_FLOAT_EQ(block->getLength(), 700.0f);
    EXPECT_EQ(block->getMinimumPieceValue(), 1);
    EXPECT_NE(block->getChildByTag(Block::kBatTag), nullptr);
    b2Fixture* fixture = block->getBody()->GetFixtureList();
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0001);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFEFF);
    EXPECT_TRUE(block->getBody()->IsFixedRotation());
    // Level blocks float: the builder stopped them.
    EXPECT_FLOAT_EQ(block->getBody()->GetGravityScale(), 0.0f);
    // Units 0-4 and 10-14 use the "_1" picture.
    struct Case {
        int index;
        const char* name;
    };
    for (const Case& c : {Case{0, "Log_1.png"}, Case{4, "Log_1.png"}, Case{5, "Log.png"}, Case{9, "Log.png"},
                          Case{10, "Log_1.png"}, Case{14, "Log_1.png"}, Case{15, "Log.png"}}) {
        EXPECT_EQ(Block::logPictureName(c.index), std::string("Game-Assets/image/zorvanta/levelObjects/") + c.name)
            << c.index;
    }
    // Bad values from a map make no block.
    for (int value : {0, -3, 5000}) EXPECT_EQ(Block::create(board(made), value, false), nullptr) << value;
}

TEST_F(BlocksTest, ACutThreeUnitsFromAnEndGivesThreeAndFourLaidApartWhereTheirPartsLay) {
    BaseLevel* made = level({blockAt(7, 500, 250)}, {{"slicePower", "2"}});
    ASSERT_NE(made, nullptr);
    Block* block = blockOf(made, 7);
    ASSERT_NE(block, nullptr);
    const engine::Vec2 centre = block->getPosition();
    NotificationCounter sliced(Block::kBlockSliced);
    b2Body* old = block->getBody();
    {
        // As inside the level's ray cast: the body waits for its end.
        WorldQueryScope scope(world(made));
        block->onRayCast(centre / 32, {0, 1}, {}, {}, verticalSwipe(centre.x - 50, 400, 100), 0.5f);
        EXPECT_EQ(levelObjectOf(old), nullptr);
        bool stillThere = false;
        for (b2Body* body = world(made)->GetBodyList(); body; body = body->GetNext()) stillThere |= body == old;
        EXPECT_TRUE(stillThere);
    }
    bool stillThere = false;
    for (b2Body* body = world(made)->GetBodyList(); body; body = body->GetNext()) stillThere |= body == old;
    EXPECT_FALSE(stillThere);
    EXPECT_EQ(sliced.count, 1);
    EXPECT_EQ(board(made)->getStepCount(), 1);
    EXPECT_EQ(board(made)->getPowerUpManager()->getSliceCount(), 1);
    Block* three = blockOf(made, 3);
    Block* four = blockOf(made, 4);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(four, nullptr);
    // Where their parts lay: the three left of the four, along the block.
    EXPECT_LT(three->getPositionX(), four->getPositionX());
    EXPECT_NEAR(three->getPositionY(), centre.y, 1e-3f);
    EXPECT_NEAR(four->getPositionY(), centre.y, 1e-3f);
    EXPECT_EQ(three->getLocalZOrder(), 40);
    VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getKeys(), (std::vector<std::string>{"7", "minus", "3", "equal to", "Pause", "4", "Pause"}));
    // Their bodies come 0.01 s later; they float, neither number under the
    // other piece's log or number. (This window, a little over three of
    // these tiles high, has no room for a bat's loops above its log, nor
    // for the two logs apart as well.)
    EXPECT_EQ(three->getBody(), nullptr);
    frames(30);
    ASSERT_NE(three->getBody(), nullptr);
    ASSERT_NE(four->getBody(), nullptr);
    for (Block* piece : {three, four}) {
        EXPECT_FLOAT_EQ(piece->getBody()->GetGravityScale(), 0.0f);
        EXPECT_FLOAT_EQ(piece->getBody()->GetLinearVelocity().Length(), 0.0f);
    }
    for (auto [piece, other] : {std::pair{three, four}, std::pair{four, three}}) {
        EXPECT_FALSE(numberOf(piece).intersectsRect(other->getBoundingBox())) << piece->getValue();
        EXPECT_FALSE(numberOf(piece).intersectsRect(numberOf(other))) << piece->getValue();
    }
}

TEST_F(BlocksTest, CutsThatWouldLeaveNoPieceAreNotMade) {
    struct Case {
        const char* name;
        int value;
        float age; // seconds after the load
        bool marked;
        float swipeTop; // a swipe that ends above the lower edge never crossed it
        bool cut;
    };
    const Case cases[] = {
        {"a one", 1, 1.2f, false, 400, false},
        {"young", 5, 0.5f, false, 400, false},
        {"young but shown by the tip", 5, 0.5f, true, 400, true},
        {"old", 5, 1.2f, false, 400, true},
        {"a swipe that stops inside", 5, 1.2f, false, 240, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseLevel* made = play(bridgetest::bridgeMap(20, {}, {}, {{"slicePower", "3"}}));
        ASSERT_NE(made, nullptr);
        Block* block = Block::create(board(made), c.value, false);
        block->setPosition(500, 250);
        block->activatePhysics();
        block->stopBody();
        made->addChild(block, 1);
        if (c.marked) block->addChild(engine::Node::create(), 0, Block::kSliceTipMarkerTag);
        frames(static_cast<int>(c.age * 60));
        const float x = c.value == 1 ? 500 : 480;
        std::vector<engine::Vec2> swipe = {{x, c.swipeTop}, {x, c.swipeTop < 300 ? 200.0f : 100.0f}, {x, 90}};
        if (c.swipeTop < 300) swipe = {{x, 400}, {x, 240}, {x, 230}};
        block->retain();
        block->onRayCast({}, {}, {}, {}, swipe, 0.5f);
        EXPECT_EQ(block->getParent() == nullptr, c.cut);
        block->release();
        EXPECT_EQ(board(made)->getStepCount(), c.cut ? 1 : 0);
        EXPECT_EQ(board(made)->getPowerUpManager()->getSliceCount(), c.cut ? 2 : 3);
        leave();
    }
}

TEST_F(BlocksTest, ABlockHeldByAGapIsNotCutAndNoScissorsAsksForTheVoice) {
    BaseLevel* made = level({blockAt(5, 500, 250)}, {{"slicePower", "0"}});
    ASSERT_NE(made, nullptr);
    Block* block = blockOf(made, 5);
    block->onRayCast({}, {}, {}, {}, verticalSwipe(480, 400, 100), 0.5f);
    EXPECT_EQ(block->getParent(), made);
    EXPECT_EQ(board(made)->getVoiceCounter()->getOutOfScissorsRequests(), 1);
}

TEST_F(BlocksTest, JoiningMakesTheSumWithinTheMaximum) {
    struct Case {
        int a, b, maximum, join;
        bool joins;
    };
    for (const Case& c : {Case{9, 8, 15, 1, false}, Case{9, 6, 15, 1, true}, Case{2, 3, 15, 0, false},
                          Case{60, 50, 200, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.a) + "+" + std::to_string(c.b));
        BaseLevel* made = level({blockAt(c.a, 900, 250), blockAt(c.b, 900, 150)},
                                {{"maxBlockSize", std::to_string(c.maximum)}, {"joinPower", std::to_string(c.join)}});
        ASSERT_NE(made, nullptr);
        Block* a = blockOf(made, c.a);
        Block* b = blockOf(made, c.b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->canConsume(b), c.joins);
        if (c.joins) {
            NotificationCounter joined(Block::kBlockJoined);
            const auto holdA = holdReference(a);
            const auto holdB = holdReference(b);
            const engine::Vec2 at = b->getPosition();
            a->onConsume(b);
            Block* sum = blockOf(made, c.a + c.b);
            ASSERT_NE(sum, nullptr);
            EXPECT_EQ(sum->getClassName(), c.a + c.b > 100 ? "BigBlock" : "Block");
            EXPECT_EQ(a->getParent(), nullptr);
            EXPECT_EQ(b->getParent(), nullptr);
            EXPECT_EQ(joined.count, 1);
            // From where the block dropped on lay, brought into the window
            // (this one lay past its side).
            EXPECT_LE(sum->getPositionY(), at.y);
            EXPECT_LT(sum->getPositionX(), at.x);
            EXPECT_FLOAT_EQ(sum->getBody()->GetGravityScale(), 0.0f);
            EXPECT_EQ(sum->getLocalZOrder(), 40);
        }
        leave();
    }
}

TEST_F(BlocksTest, AJoinedBlockIsMadeInTheWindowAndStaysThereUntilSomethingIsDraggedOntoIt) {
    // The window's top is the level's: the level scrolls only sideways.
    const engine::Size window = director->getWinSize();
    // A gap stops the player, who would otherwise walk and let no join be made.
    BaseLevel* made = play(bridgetest::bridgeMap(20, {Gap{3, 2, "9"}},
                                                 {blockAt(2, 300, 150), blockAt(3, 700, 150), blockAt(4, 1100, 150)},
                                                 {{"joinPower", "2"}}));
    ASSERT_NE(made, nullptr);
    frames(70);
    Block* two = blockOf(made, 2);
    Block* three = blockOf(made, 3);
    Block* four = blockOf(made, 4);
    ASSERT_TRUE(two && three && four);
    // The three just under the window's top edge, near its right side: its
    // sum's number would come under the pause button's row and past the
    // side. The four under it.
    three->setPositionAndRotation(engine::Vec2(400, window.height - 30), 0.0f);
    four->setPositionAndRotation(engine::Vec2(400, window.height - 130), 0.0f);
    frame();
    const auto holdTwo = holdReference(two);
    const auto holdThree = holdReference(three);
    two->onConsume(three);
    Block* five = blockOf(made, 5);
    ASSERT_NE(five, nullptr);
    // From where the three was, brought down until its bat lies in the
    // window: this window, three tiles high, has no room for the bat below
    // the controls, nor anywhere clear of the four, so it lies as low as
    // the window's foot allows.
    // (The view has moved on to show the whole gap.)
    const float viewLeft = -made->getPositionX();
    const engine::Rect open = looseroom::openWindow(made, window, bridgetest::kTile);
    const engine::Rect bat = looseroom::batBox(five);
    EXPECT_LT(five->getPositionY(), window.height - 30);
    EXPECT_TRUE(engine::Rect(viewLeft, 0, window.width, window.height).containsPoint(bat.origin));
    EXPECT_TRUE(engine::Rect(viewLeft, 0, window.width, window.height)
                    .containsPoint(bat.origin + engine::Vec2(bat.size.width, bat.size.height)));
    EXPECT_NEAR(bat.getMinY(), open.getMinY(), 0.01f);
    // Nothing pushes it out of the window, nor it the four.
    const engine::Vec2 fiveAt = five->getPosition();
    const engine::Vec2 fourAt = four->getPosition();
    frames(30);
    EXPECT_NEAR(five->getPositionY(), fiveAt.y, 0.5f);
    EXPECT_NEAR(four->getPositionX(), fourAt.x, 0.5f);
    // What the child drags onto it joins it.
    drag(made, four, five->getPosition() + engine::Vec2(200, 0));
    frame();
    Block* nine = blockOf(made, 9);
    ASSERT_NE(nine, nullptr);
    // Made where its number lay beyond the window's side, a sum is brought
    // in: its bat's wing at the window's edge.
    Block* two2 = Block::create(made->getGameBoard(), 2, false);
    ASSERT_NE(two2, nullptr);
    made->addChild(two2, 40, kTagUserInputObject);
    two2->activatePhysics();
    nine->setPositionAndRotation(engine::Vec2(viewLeft + 900, 100), 0.0f);
    const auto holdNine = holdReference(nine);
    two2->onConsume(nine);
    Block* eleven = blockOf(made, 11);
    ASSERT_NE(eleven, nullptr);
    EXPECT_NEAR(looseroom::batBox(eleven).getMaxX(), open.getMaxX(), 0.01f);
}

TEST_F(BlocksTest, ASnapRescalesTheBlockAndLeavesNoOldBodyBehind) {
    BaseLevel* made = playLevel(bridgetest::bridgeMap(20, {Gap{8, 3, "3"}}, {blockAt(3, 500, 250)},
                                                      {{"cellVsBlockScale", "0.5"}}));
    ASSERT_NE(made, nullptr);
    Block* block = blockOf(made, 3);
    SimpleConnector* opening = gap(made);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(opening, nullptr);
    b2Body* old = block->getBody();
    {
        // Reached while the world is busy: nothing changes until it is free.
        WorldQueryScope scope(world(made));
        block->snapToConnector(opening);
        EXPECT_EQ(block->getBody(), old);
        EXPECT_FALSE(opening->isOccupied());
    }
    EXPECT_TRUE(opening->isOccupied());
    EXPECT_NE(block->getBody(), old);
    EXPECT_FLOAT_EQ(block->getScale(), 0.5f);
    EXPECT_EQ(bodiesOf(made, block), 1);
    EXPECT_EQ(block->getChildByTag(Block::kBatTag), nullptr);
    b2AABB box;
    block->getBody()->GetFixtureList()->GetShape()->ComputeAABB(&box, b2Transform(b2Vec2_zero, b2Rot(0)), 0);
    EXPECT_NEAR((box.upperBound.x - box.lowerBound.x) * 32, 150.0f, 1.0f);
    // Let go again, it has its bat back.
    opening->releaseObject(block);
    EXPECT_EQ(block->getTag(), kTagUserInputObject);
    EXPECT_NE(block->getChildByTag(Block::kBatTag), nullptr);
}

TEST_F(BlocksTest, BigBlocksStackTensAndOnes) {
    BaseLevel* made = level({}, {{"slicePower", "1"}});
    ASSERT_NE(made, nullptr);
    struct Case {
        int value, tens, units;
    };
    for (const Case& c : {Case{101, 10, 1}, Case{110, 10, 10}, Case{120, 11, 10}, Case{123, 12, 3}}) {
        Block* made_ = BlockFactory::createBlock(board(made), c.value, false);
        auto* big = dynamic_cast<BigBlock*>(made_);
        ASSERT_NE(big, nullptr) << c.value;
        EXPECT_EQ(big->getTens(), c.tens) << c.value;
        EXPECT_EQ(big->getUnits(), c.units) << c.value;
        // tens rods, the ones and the bat.
        EXPECT_EQ(big->getChildrenCount(), c.tens + c.units + 1) << c.value;
        // Rows a ten-rod high (its picture is ten tiles long and a tenth as high).
        EXPECT_FLOAT_EQ(big->getContentSize().height, 100.0f * (c.tens + 1)) << c.value;
    }
    EXPECT_EQ(BlockFactory::createBlock(board(made), 100, false)->getClassName(), "Block");

    // The centre cut of 123 takes one of its three ones.
    auto* big = dynamic_cast<BigBlock*>(BlockFactory::createBlock(board(made), 123, false));
    big->setPosition(600, 200);
    big->activatePhysics();
    big->stopBody();
    made->addChild(big, 1);
    frames(70);
    const engine::Vec2 centre = big->getPosition();
    // (The edges a swipe must pass are a unit from the middle line.)
    big->onRayCast({}, {}, {}, {}, {{centre.x, centre.y + 80}, {centre.x, centre.y - 80}, {centre.x, 1}}, 0.5f);
    EXPECT_NE(blockOf(made, 1), nullptr);
    EXPECT_NE(dynamic_cast<BigBlock*>(blockOf(made, 122)), nullptr);

    // Snapped, a big block lies in one row a tile high.
    auto* row = dynamic_cast<BigBlock*>(BlockFactory::createBlock(board(made), 112, false));
    row->setPosition(300, 200);
    row->activatePhysics();
    made->addChild(row, 1);
    row->layoutRow();
    EXPECT_FLOAT_EQ(row->getContentSize().height, 100.0f);
    EXPECT_FLOAT_EQ(row->getContentSize().width, 11200.0f);
    float y = row->getChildren().front()->getPositionY();
    for (engine::Node* child : row->getChildren()) EXPECT_FLOAT_EQ(child->getPositionY(), y);
    EXPECT_EQ(row->getChildrenCount(), 11 + 2);
    EXPECT_EQ(bodiesOf(made, row), 1);
}

} // namespace
