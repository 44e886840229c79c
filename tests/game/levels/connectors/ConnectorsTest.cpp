/*
 * Builds gaps from tile map objects and property maps and checks what comes out: class, posts,
 * size, values, chains and the flags set on the level configuration. The tests first load a board
 * from a small generated map, because unit sizes, tile widths and block sizes come from its
 * configuration. Most then go through ConnectorBuilder, while the later ones create a
 * SimpleConnector directly to follow it through drawing, physics, taking a block and being moved.
 * The fixture owns the board, and loading a second map reuses that board unless a test has let it
 * go first. Expected positions are worked out from the map's tile size, so the two have to be
 * changed together.
 */
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "tests/game/levels/BridgeTestSupport.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

using bridgetest::BridgeTest;
using bridgetest::Gap;
using bridgetest::NotificationCounter;

// Holds the one board a test works on and the helper that fills it from a map written for that
// test.
class ConnectorsTest : public BridgeTest {
protected:
    // The draw source is cleared because a test may have installed a lambda that refers to its own
    // local counter, which is gone once the test body ends. The board is released here, before the
    // base class takes down what it set up.
    void TearDown() override {
        ZorvantaRandom::setDrawSource(nullptr);
        if (board) board->release();
        BridgeTest::TearDown();
    }

    // A board configured from a map of `rows` rows of `tile` pixels.
    engine::TMXTiledMap* loadBoard(int columns, int rows, int tile, const leveltest::Attributes& settings,
                                   const std::vector<leveltest::Object>& gaps = {}, bool properties = true) {
        // `properties` false leaves out the "mapProperties" group altogether, which is not the
        // same as having the group with no settings in it. A non-empty `gaps` becomes the
        // "connectors" group. The result is null when the map can't be loaded or the board refuses
        // it, so callers assert on it.
        leveltest::Map map = leveltest::smallLevel(columns, rows, tile, settings);
        if (!properties) {
            // The groups are filtered into a new list rather than erased while the loop walks over
            // them.
            std::vector<leveltest::ObjectGroup> kept;
            for (auto& group : map.groups) {
                if (group.name != "mapProperties") kept.push_back(group);
            }
            map.groups = kept;
        }
        if (!gaps.empty()) leveltest::addGroup(map, "connectors", gaps);
        writeLevelMap("gaps.tmx", map);
        engine::TMXTiledMap* loaded =
            engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "gaps.tmx");
        // Only the first call makes a board; a later call loads its map into the same one. A test
        // that needs a board with no trace of the previous map has to release it and set the
        // pointer to null before calling. The retain is matched by the release in TearDown or by
        // that test's own.
        if (!board) {
            board = GameBoard::create();
            board->retain();
        }
        if (!loaded || !board->loadConfigurationFromMap(loaded)) return nullptr;
        // The scale is part of the configuration just read from this map, so it can't be applied
        // any earlier.
        loaded->setScale(board->getLevelConfiguration()->getScale());
        return loaded;
    }

    // Null until the first loadBoard, then owned through one retain. Whoever releases it early
    // must also set it to null, or TearDown would release it a second time.
    GameBoard* board = nullptr;
};

TEST_F(ConnectorsTest, ThePostsAreThePolylineEndsLoweredByOneSnappingUnit) {
    // The positions expected below are written for a content scale of 1, so another scale is
    // caught here and not as a puzzling offset later.
    ASSERT_FLOAT_EQ(engine::services().contentScale, 1.0f);
    leveltest::Object line = tilemapwriter::placedObject("", "", 100, 200, 0, 0, {{"ctype", "SIMPLE"}});
    // Polyline points are relative to the object's own place, so the line runs from x 100 to 100 +
    // 96 = 196.
    line.polyline = "0,0 96,0";
    // Ten rows of 40: the level's scale is 1 and a snapping unit 40 high.
    engine::TMXTiledMap* map = loadBoard(20, 10, 40, {}, {line});
    ASSERT_NE(map, nullptr);
    ASSERT_FLOAT_EQ(Block::getSnappingUnitSize(board).height, 40.0f);
    engine::__Array* built = ConnectorBuilder::create(board)->build(map);
    ASSERT_EQ(built->count(), 1);
    auto* connector = dynamic_cast<SimpleConnector*>(built->getObjectAtIndex(0));
    ASSERT_NE(connector, nullptr);
    // The line's height 200 less the unit of 40 gives 160. The connector itself stands midway
    // between its posts, at (100 + 196) / 2 = 148.
    EXPECT_EQ(connector->getLeftPost(), engine::Vec2(100, 160));
    EXPECT_EQ(connector->getRightPost(), engine::Vec2(196, 160));
    EXPECT_EQ(connector->getPosition(), engine::Vec2(148, 160));
    EXPECT_FLOAT_EQ(connector->getGapLength(), 96.0f);
}

TEST_F(ConnectorsTest, TheTypeNamesTheKindWordForWord) {
    // Five rows of 60 drawn at a map scale of 0.75: the level's scale is 1,
    // a tile 60 wide.
    ASSERT_NE(loadBoard(20, 5, 60, {{"scale", "0.75"}}), nullptr);
    ASSERT_FLOAT_EQ(board->getLevelConfiguration()->getTileSize().width, 60.0f);
    ConnectorBuilder* builder = ConnectorBuilder::create(board);
    const engine::Vec2 left(100, 400);
    const engine::Vec2 right(400, 400);
    auto build = [&](const engine::ValueMap& object) { return builder->createConnector(left, right, object); };

    struct Case {
        const char* type;
        const char* className;
        int connectorType;
    };
    // The class name and the connector type are checked apart because they don't map one to one:
    // both fire classes share kConnectorFire, and the two moving kinds share a class and report
    // kConnectorNone. The last three entries show that lower case, an empty type and a trailing
    // space each give no connector at all.
    for (const Case& c : {Case{"SIMPLE", "SimpleConnector", kConnectorSimple},
                          Case{"MOVING_TRIANGLE", "MovingTriangleConnector", kConnectorMovingTriangle},
                          Case{"FIRE", "FireConnector", kConnectorFire},
                          Case{"MULTIPLE_FIRE", "MultipleFireConnector", kConnectorFire},
                          Case{"HORIZONTAL_MOVING_FIRE", "HorizontalMovingFireConnector", kConnectorNone},
                          Case{"HORIZONTAL_ADDITION_MOVING_FIRE", "HorizontalMovingFireConnector", kConnectorNone},
                          Case{"BEAM_BALANCE", "BeamBalanceConnector", kConnectorBeamBalance},
                          Case{"simple", nullptr, 0}, Case{"", nullptr, 0}, Case{"SIMPLE ", nullptr, 0}}) {
        SCOPED_TRACE(c.type);
        // The same intensity goes to all the kinds, so the table also shows that a kind with no
        // use for it is still built.
        Connector* made = build({{"ctype", engine::Value(c.type)}, {"intensity", engine::Value("3")}});
        if (!c.className) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getClassName(), c.className);
        EXPECT_EQ(made->getConnectorType(), c.connectorType);
        EXPECT_EQ(made->getLeftPost(), left);
        EXPECT_EQ(made->getRightPost(), right);
        EXPECT_EQ(made->getTag(), kTagConnector);
    }

    // "distance" is the value a simple gap asks for, not a length on the screen. Here the numbers
    // are passed as integers, where the loop above passed text.
    auto* simple = dynamic_cast<SimpleConnector*>(build({{"ctype", engine::Value("SIMPLE")}, {"distance", engine::Value(7)}}));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->getRequiredValue(), 7);

    auto* fire = dynamic_cast<FireConnector*>(build({{"ctype", engine::Value("FIRE")}, {"intensity", engine::Value(6)}}));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->getIntensity(), 6);
    auto* fires = dynamic_cast<MultipleFireConnector*>(
        build({{"ctype", engine::Value("MULTIPLE_FIRE")}, {"intensity", engine::Value("2,5")}}));
    ASSERT_NE(fires, nullptr);
    EXPECT_EQ(fires->getIntensities()->count(), 2);
    // A row of fires starts with the sum of its entries, 2 + 5 = 7.
    EXPECT_EQ(fires->getInitialIntensity(), 7);
}

// The builder reports these kinds to the board's configuration as it creates them. The order of
// the builds matters: a flag has to be read as false before the first connector that raises it is
// made.
TEST_F(ConnectorsTest, OnlyAMovingTriangleGapRaisesItsFlagAndABalanceRaisesItsOwn) {
    ASSERT_NE(loadBoard(20, 5, 60, {{"scale", "0.75"}}), nullptr);
    LevelConfiguration* configuration = board->getLevelConfiguration();
    ConnectorBuilder* builder = ConnectorBuilder::create(board);
    builder->createConnector({0, 0}, {300, 0}, {{"ctype", engine::Value("SIMPLE")}});
    EXPECT_FALSE(configuration->hasMovingTriangleConnector());
    EXPECT_FALSE(configuration->hasBeamBalanceConnector());
    auto* triangle = dynamic_cast<MovingTriangleConnector*>(builder->createConnector(
        {0, 0}, {300, 0},
        {{"ctype", engine::Value("MOVING_TRIANGLE")}, {"distance", engine::Value(12)}, {"left_distance", engine::Value(5)}}));
    ASSERT_NE(triangle, nullptr);
    EXPECT_TRUE(configuration->hasMovingTriangleConnector());
    // "distance" is the total and "left_distance" the part of it that starts on the left, here 5
    // of 12.
    EXPECT_EQ(triangle->getTotalValue(), 12);
    EXPECT_EQ(triangle->getStartLeftValue(), 5);
    EXPECT_FALSE(configuration->hasBeamBalanceConnector());
    builder->createConnector({0, 0}, {300, 0}, {{"ctype", engine::Value("BEAM_BALANCE")}});
    EXPECT_TRUE(configuration->hasBeamBalanceConnector());
}

TEST_F(ConnectorsTest, MovingFiresStandFiveTilesApartCentredOnTheLeftPost) {
    ASSERT_NE(loadBoard(20, 5, 60, {{"scale", "0.75"}}), nullptr);
    // Seeded draws: each holder's speed is 70 + draw % 131 hundredths.
    uint32_t draw = 0;
    // The counter is raised before it is returned, so the first draw is 40 and not 0. All three
    // draws used below are under 131, so the remainder leaves them as they are: 70 + 40 = 110
    // hundredths, or 1.10.
    ZorvantaRandom::setDrawSource([&draw] { return draw += 40; });
    ConnectorBuilder* builder = ConnectorBuilder::create(board);
    const engine::Vec2 left(100, 400);
    auto* group = dynamic_cast<HorizontalMovingFireConnector*>(builder->createConnector(
        left, {400, 400},
        {{"ctype", engine::Value("HORIZONTAL_MOVING_FIRE")}, {"intensity", engine::Value("3,4,5")}}));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getHolders()->count(), 3);
    // Five tiles of 60 make a step of 300. An entry stands (index - count / 2) steps from the left
    // post, with the division rounded down: for three entries that is -1, 0 and 1.
    const float offsets[] = {-300, 0, 300};
    // Draws 40, 80 and 120.
    const float speeds[] = {1.10f, 1.50f, 1.90f};
    for (int i = 0; i < 3; ++i) {
        auto* holder = dynamic_cast<MovingConnectorHolder*>(group->getHolders()->getObjectAtIndex(i));
        auto* fire = dynamic_cast<FireConnector*>(holder->getConnector());
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->getClassName(), "FireConnector");
        EXPECT_EQ(fire->getIntensity(), 3 + i);
        EXPECT_FLOAT_EQ(holder->getSpeed(), speeds[i]);
        EXPECT_EQ(fire->getLeftPost(), engine::Vec2(100, 400 + offsets[i]));
        // The fire ends 180 to the right of its left post for intensities 3, 4 and 5 alike;
        // neither the intensity nor the right post at 400 decides its width.
        EXPECT_EQ(fire->getRightPost(), engine::Vec2(280, 400 + offsets[i]));
    }

    // Commas separate the fires and a plus joins values within one, so "2+3,4" is two holders: a
    // MultipleFireConnector worth 5 and a plain FireConnector worth 4.
    auto* sums = dynamic_cast<HorizontalMovingFireConnector*>(builder->createConnector(
        left, {400, 400},
        {{"ctype", engine::Value("HORIZONTAL_ADDITION_MOVING_FIRE")}, {"intensity", engine::Value("2+3,4")}}));
    ASSERT_NE(sums, nullptr);
    ASSERT_EQ(sums->getHolders()->count(), 2);
    // Neither cast nor index is checked in here, so it relies on the count asserted just above and
    // on i being 0 or 1.
    auto fireAt = [sums](int i) {
        return dynamic_cast<MovingConnectorHolder*>(sums->getHolders()->getObjectAtIndex(i))->getConnector();
    };
    auto* pair = dynamic_cast<MultipleFireConnector*>(fireAt(0));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->getInitialIntensity(), 5);
    EXPECT_EQ(pair->getIntensities()->count(), 2);
    EXPECT_FLOAT_EQ(pair->getGapLength(), 300.0f);
    auto* single = dynamic_cast<FireConnector*>(fireAt(1));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getClassName(), "FireConnector");
    EXPECT_EQ(single->getIntensity(), 4);
    // In this kind a single value gets the same 300 wide gap as a sum, where the plain moving
    // fires above were 180 wide.
    EXPECT_FLOAT_EQ(single->getGapLength(), 300.0f);
    // Two entries: offsets -1 and 0 steps.
    EXPECT_FLOAT_EQ(pair->getLeftPost().y, 100.0f);
    // With two entries, count / 2 is 1, so the first stands a step from the post at 400 - 300 =
    // 100 and the second on the post itself. An even number of fires is therefore not centred
    // evenly.
    EXPECT_FLOAT_EQ(single->getLeftPost().y, 400.0f);
}

TEST_F(ConnectorsTest, ABalanceGetsAChainForEachOfItsFirstTwoWeightLists) {
    ASSERT_NE(loadBoard(20, 5, 60, {{"scale", "0.75"}}), nullptr);
    ConnectorBuilder* builder = ConnectorBuilder::create(board);
    // With "left_weight" absent, the one list present still gets a chain. Chains are handed out in
    // the order lists are found, not by the side named in the key.
    auto* only = dynamic_cast<BeamBalanceConnector*>(builder->createConnector(
        {100, 0}, {500, 0},
        {{"ctype", engine::Value("BEAM_BALANCE")}, {"right_weight", engine::Value("3,#2")},
         {"question", engine::Value("3+2=?")}, {"answer", engine::Value(5)}, {"prompt", engine::Value("a,b")}}));
    ASSERT_NE(only, nullptr);
    ASSERT_EQ(only->getChains()->count(), 1);
    auto* chain = dynamic_cast<Chain*>(only->getChains()->getObjectAtIndex(0));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getPosition(), engine::Vec2(100, 0)); // the first key found hangs at the left end
    EXPECT_EQ(chain->getLinkCount(), 2);
    EXPECT_EQ(chain->getMaxObjects(), 10);
    EXPECT_FLOAT_EQ(chain->getLinkDensity(), 1.0f);
    ASSERT_EQ(only->getWeights()->count(), 1);
    // The # belongs to its entry and doesn't split the list, so "3,#2" counts as two weights.
    EXPECT_EQ(dynamic_cast<engine::__Array*>(only->getWeights()->getObjectAtIndex(0))->count(), 2);
    EXPECT_EQ(only->getQuestion(), "3+2=?");
    EXPECT_EQ(only->getAnswer(), 5);
    EXPECT_EQ(only->getPrompt(), "a,b");

    auto* three = dynamic_cast<BeamBalanceConnector*>(builder->createConnector(
        {100, 0}, {500, 0},
        {{"ctype", engine::Value("BEAM_BALANCE")}, {"left_weight", engine::Value("1")},
         {"right_weight", engine::Value("2")}, {"test_weight", engine::Value("3")}}));
    ASSERT_NE(three, nullptr);
    // All three lists are kept but there are only two chains, so an index into the weights is not
    // sure to be a valid index into the chains.
    EXPECT_EQ(three->getWeights()->count(), 3);
    ASSERT_EQ(three->getChains()->count(), 2);
    EXPECT_EQ(dynamic_cast<Chain*>(three->getChains()->getObjectAtIndex(1))->getPosition(), engine::Vec2(500, 0));
}

// --- the simple gap --------------------------------------------------------------------

TEST_F(ConnectorsTest, WhatASimpleGapNeedsFollowsTheFirstBlockSize) {
    struct Case {
        const char* sizes; // nullptr: a map without "mapProperties"
        int required;
        bool occupied;
        bool joining;
        bool slicing;
    };
    // An empty gap asks for joining when its value is above the first block size, and for slicing
    // when it is no multiple of that size. With 3 first, 6 is 3 + 3 and needs joining alone, 4
    // needs both, and 2 has to be cut from a 3. With a first size of 0, or no settings, a value of
    // 0 needs nothing and a positive one needs both. An occupied gap needs neither.
    const Case cases[] = {
        {"3,5", 3, false, false, false}, {"3,5", 6, false, true, false}, {"3,5", 4, false, true, true},
        {"3,5", 2, false, false, true},  {"3,5", 4, true, false, false}, {"0", 0, false, false, false},
        {"0", 5, false, true, true},     {nullptr, 0, false, false, false}, {nullptr, 4, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sizes ? c.sizes : "no settings") + " / " + std::to_string(c.required));
        // loadBoard would otherwise reuse the board of the previous case, and the cases without
        // settings are meant to start from a board that has read none.
        if (board) {
            board->release();
            board = nullptr;
        }
        ASSERT_NE(loadBoard(20, 4, 100, c.sizes ? leveltest::Attributes{{"blockSize", c.sizes}} : leveltest::Attributes{},
                            {}, c.sizes != nullptr),
                  nullptr);
        SimpleConnector* gap = SimpleConnector::create(board, {0, 0}, {300, 0}, c.required);
        ASSERT_NE(gap, nullptr);
        gap->setOccupied(c.occupied);
        EXPECT_EQ(gap->requiresJoining(), c.joining);
        EXPECT_EQ(gap->requiresSlicing(), c.slicing);
    }
}

// An empty list is refused before any value is compared. After that one of three things is enough:
// the gap takes any value (0), its value is the first block size, or an object in the list has
// exactly its value.
TEST_F(ConnectorsTest, AcceptableObjectsNeedAListAndAMatchOrTheFirstSize) {
    ASSERT_NE(loadBoard(20, 4, 100, {{"blockSize", "3,5"}}), nullptr);
    Block* three = Block::create(board, 3, false);
    Block* four = Block::create(board, 4, false);
    struct Case {
        int required;
        std::vector<UserInputObject*> objects;
        bool acceptable;
    };
    const Case cases[] = {
        {3, {}, false},           // empty, even though 3 is the first size
        {3, {four}, true},        // the first size can always be made
        {4, {three, four}, true}, // a match
        {4, {three}, false},      {0, {three}, true}, // any value
        {0, {}, false},
    };
    for (const Case& c : cases) {
        SimpleConnector* gap = SimpleConnector::create(board, {0, 0}, {300, 0}, c.required);
        EXPECT_EQ(gap->hasAcceptableObject(c.objects), c.acceptable) << c.required << " of " << c.objects.size();
    }
    // Without "mapProperties" the first size is 0: nothing matches it but 0.
    board->release();
    board = nullptr;
    ASSERT_NE(loadBoard(20, 4, 100, {}, {}, false), nullptr);
    // Missing settings give an empty list of sizes, not a null one.
    EXPECT_EQ(board->getLevelConfiguration()->getBlockSizes()->count(), 0);
    EXPECT_FALSE(SimpleConnector::create(board, {0, 0}, {300, 0}, 0)->hasAcceptableObject({}));
    EXPECT_TRUE(SimpleConnector::create(board, {0, 0}, {300, 0}, 0)->hasAcceptableObject({three}));
    // The gap wants 4 and is offered a 3. It isn't saved by the first size either, since that is 0
    // here.
    EXPECT_FALSE(SimpleConnector::create(board, {0, 0}, {300, 0}, 4)->hasAcceptableObject({three}));
}

TEST_F(ConnectorsTest, TheGapBarSpansThePostsWithItsBat) {
    ASSERT_NE(loadBoard(20, 4, 100, {}), nullptr);
    struct Case {
        int required;
        const char* animation;
    };
    for (const Case& c : {Case{0, "up_down_0"}, Case{7, "up_down_7"}, Case{23, "up_down_11"}}) {
        SimpleConnector* gap = SimpleConnector::create(board, {100, 0}, {400, 0}, c.required);
        ASSERT_NE(gap, nullptr);
        auto* bar = dynamic_cast<engine::Sprite*>(gap->getChildByTag(kTagGapBar));
        ASSERT_NE(bar, nullptr);
        // The bar is a sprite stretched to the gap, so its width has to be read with its scale:
        // 400 - 100 = 300.
        EXPECT_FLOAT_EQ(bar->getContentSize().width * bar->getScaleX(), 300.0f);
        EXPECT_FLOAT_EQ(gap->getBarHeight(), 100.0f);
        // Positions are relative to the gap, whose origin is midway between the posts. Half the
        // bar's height of 100 puts its lower edge on the line of the posts.
        EXPECT_EQ(bar->getPosition(), engine::Vec2(0, 50));
        EXPECT_EQ(bar->getOpacity(), 50);
        engine::Node* bat = gap->getChildByTag(kTagGapBat);
        ASSERT_NE(bat, nullptr) << c.required;
        EXPECT_EQ(bat->getLocalZOrder(), 100);
        // Creating the gap has already added a bar. Calling this again must not leave a second
        // one, as a lookup by tag would find just one of the two.
        gap->addGapBar();
        int bars = 0;
        for (engine::Node* child : gap->getChildren()) bars += child->getTag() == kTagGapBar;
        EXPECT_EQ(bars, 1);
    }
}

TEST_F(ConnectorsTest, AGapTakesOneObjectAndAnnouncesTheBridgeOnce) {
    ASSERT_NE(loadBoard(20, 4, 100, {{"joinPower", "0"}}), nullptr);
    // The gap and the block share this parent, so their positions can be compared directly.
    engine::Node* level = engine::Node::create();
    scene->addChild(level);
    SimpleConnector* gap = SimpleConnector::create(board, {100, 0}, {400, 0}, 3);
    gap->addToLevel(level);
    gap->activatePhysics();
    EXPECT_EQ(gap->getLocalZOrder(), kConnectorZ);
    Block* block = Block::create(board, 3, false);
    block->setPosition(250, 300);
    block->activatePhysics();
    level->addChild(block);
    // A second block of the right value, to tell a gap that is full from one that doesn't want the
    // object.
    Block* second = Block::create(board, 3, false);

    NotificationCounter snaps("snapped_to_simple_connector");
    int built = 0;
    Connector* builtBy = nullptr;
    // The listener writes to locals of this test by reference, so it has to be removed before they
    // go out of scope. The event carries the connector as its user data.
    engine::EventListenerCustom* listener = director->getEventDispatcher()->addCustomEventListener(
        Connector::kBridgeBuilt, [&](engine::EventCustom* event) {
            ++built;
            builtBy = static_cast<Connector*>(event->getUserData());
        });
    EXPECT_TRUE(gap->canConsume(block));
    block->snapToConnector(gap);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(builtBy, gap);
    EXPECT_EQ(snaps.count, 1);
    EXPECT_TRUE(gap->isOccupied());
    EXPECT_EQ(gap->getChildByTag(kTagGapBat), nullptr);
    EXPECT_EQ(block->getTag(), kTagHeldUserInputObject);
    EXPECT_FALSE(block->isTouchEnabled());
    ASSERT_NE(block->getBody(), nullptr);
    // Once held, the block can't be dragged and no longer moves under forces. Its fixture is
    // solid, not a sensor, so other bodies can rest on it.
    EXPECT_EQ(block->getBody()->GetType(), b2_staticBody);
    b2Fixture* fixture = block->getBody()->GetFixtureList();
    EXPECT_FALSE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x1000);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFF8);
    // The block was dropped at height 300 and is moved to the middle of the gap: x is (100 + 400)
    // / 2 = 250, and y is half a unit above the posts.
    EXPECT_EQ(block->getPosition(), engine::Vec2(250, 50));
    EXPECT_FLOAT_EQ(block->getRotation(), 0.0f);
    // Its top lies on the line the posts were lowered from.
    EXPECT_NEAR(block->getPositionY() + block->getContentSize().height * block->getScaleY() / 2, 100.0f, 1.0f);
    // The gap's own body stays a sensor.
    EXPECT_TRUE(gap->getBody()->GetFixtureList()->IsSensor());

    // canConsume takes into account that the gap is full, while acceptsObject answers for the
    // object whatever the gap holds. Callers have to pick the one they mean.
    EXPECT_FALSE(gap->canConsume(second));
    EXPECT_TRUE(gap->acceptsObject(second));
    // objectSnapped(null) posts and dispatches nothing.
    gap->objectSnapped(nullptr);
    // Clearing the gap still raises the snap count from 1 to 2, but no bridge is announced and the
    // gap is free again.
    EXPECT_EQ(snaps.count, 2);
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(gap->isOccupied());
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ConnectorsTest, MovingAGapMovesBothPostsAndKeepsItsLength) {
    ASSERT_NE(loadBoard(20, 4, 100, {}), nullptr);
    SimpleConnector* gap = SimpleConnector::create(board, {100, 0}, {400, 40}, 0);
    const float length = gap->getGapLength();
    // The rise is 40 over a run of 300, about 7.6 degrees; 57.29578 turns radians into degrees.
    EXPECT_NEAR(gap->getGapAngle(), std::atan2(40.0f, 300.0f) * 57.29578f, 1e-4f);
    // The gap's position is the midpoint of its posts, so it goes from (250, 20) to (300, 0) and
    // both posts have to shift by the same (50, -20).
    gap->setPosition(gap->getPosition() + engine::Vec2(50, -20));
    EXPECT_EQ(gap->getLeftPost(), engine::Vec2(150, -20));
    EXPECT_EQ(gap->getRightPost(), engine::Vec2(450, 20));
    EXPECT_FLOAT_EQ(gap->getGapLength(), length);
}

TEST_F(ConnectorsTest, AGapBoxHasAPositiveHeightWhateverThePostsSlope) {
    ASSERT_NE(loadBoard(20, 4, 100, {}), nullptr);
    struct Case {
        float rightY;
        float height; // points
    };
    // Unit 100: the box is (rise / 2 + 50) * 2 high, or for a right post a
    // unit or more below the left, the fall plus a unit.
    for (const Case& c : {Case{0, 100}, Case{60, 160}, Case{-60, 40}, Case{-100, 200}, Case{-250, 350}}) {
        SimpleConnector* gap = SimpleConnector::create(board, {0, 0}, {300, c.rightY}, 0);
        gap->activatePhysics();
        ASSERT_NE(gap->getBody(), nullptr) << c.rightY;
        b2AABB box;
        b2Fixture* fixture = gap->getBody()->GetFixtureList();
        // The identity transform leaves the body's own place out, so the box measured is the shape
        // alone. It is in metres, at 32 points each.
        fixture->GetShape()->ComputeAABB(&box, b2Transform(b2Vec2_zero, b2Rot(0)), 0);
        // (Box2D rounds the corners by its polygon radius.)
        EXPECT_NEAR((box.upperBound.y - box.lowerBound.y) * 32, c.height, 1.0f) << c.rightY;
        EXPECT_TRUE(fixture->IsSensor());
        EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0200);
        // A kinematic body isn't pushed by forces or contacts, and as a sensor it reports what
        // overlaps it without stopping it.
        EXPECT_EQ(gap->getBody()->GetType(), b2_kinematicBody);
    }
}

TEST_F(ConnectorsTest, ARefusedObjectSeesLightningOverTheGap) {
    ASSERT_NE(loadBoard(20, 4, 100, {}), nullptr);
    SimpleConnector* gap = SimpleConnector::create(board, {100, 0}, {400, 0}, 5);
    // The gap is put into the scene so that running frames later also advances what is played on
    // it.
    scene->addChild(gap);
    // Counted after creation because the gap already has children of its own, such as its bar.
    const ssize_t before = gap->getChildrenCount();
    gap->showLightning(nullptr);
    ASSERT_EQ(gap->getChildrenCount(), before + 1);
    engine::Node* strike = gap->getChildren().back();
    // The same height as the middle of the bar, half a unit above the posts.
    EXPECT_EQ(strike->getPosition(), engine::Vec2(0, 50));
    // The strike takes itself away once played.
    frames(60);
    EXPECT_FALSE(strike->isVisible() && strike->getParent() == gap && gap->getChildrenCount() > before);
}

} // namespace
