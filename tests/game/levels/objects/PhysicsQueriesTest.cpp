/*
 * Checks how level objects find each other in a Box2D world and how map shapes become ground
 * bodies. The fixture loads a small map into a board, and most tests place blocks, connectors or a
 * player in that board's world, refresh the contacts and compare what a query returns with what
 * was placed. The ground tests write a map, build a static body from it and look at its fixtures
 * or at how bodies move against it. The last two load whole levels instead, one to compare two
 * runs and one to read pixels. Positions are in pixels and Box2D works in metres, at 32 pixels to
 * the metre.
 */
#include "engine/foundation/__Array.h"
#include "game/levels/scenes/LevelKinds.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <box2d/box2d.h>

#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace {

using leveltest::LevelTest;
using leveltest::object;

// Owns one board with a loaded configuration, so a test has a world without starting a level. The
// helpers below all work on that board's world.
class PhysicsQueriesTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    PhysicsQueriesTest() { drawEveryFrame = false; }

    void SetUp() override {
        LevelTest::SetUp();
        // A skipped or failed base set-up leaves board null, which is why TearDown tests it before
        // releasing.
        if (IsSkipped() || HasFatalFailure()) return;
        board = GameBoard::create();
        // This reference belongs to the fixture and is given back in TearDown, before the base
        // class takes its own parts down.
        board->retain();
        // Objects are a tile wide: let the tile be 64 pixels (2 m).
        leveltest::Map map = leveltest::smallLevel(20, 10, 64, {});
        writeLevelMap("queries.tmx", map);
        engine::TMXTiledMap* loaded =
            engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "queries.tmx");
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(board->loadConfigurationFromMap(loaded));
    }
    void TearDown() override {
        if (board) board->release();
        LevelTest::TearDown();
    }
    b2World* world() { return board->getLevelConfiguration()->getWorld(); }

    // The position is set before physics is activated, because the queries work on the body and
    // its contacts. The object then becomes a child of the test's scene, and its concrete type is
    // handed back.
    template <class T> T* place(T* made, float x, float y) {
        made->setPosition(x, y);
        made->activatePhysics();
        scene->addChild(made);
        return made;
    }
    Block* block(float x, float y, int value = 3) { return place(Block::create(board, value, false), x, y); }
    // The two end points lie 50 pixels either side of x, so a connector at 110 reaches from 60 to
    // 160.
    SimpleConnector* connector(float x, float y, bool occupied = false) {
        SimpleConnector* made = place(SimpleConnector::create(board, {x - 50, y}, {x + 50, y}, 0), x, y);
        made->setOccupied(occupied);
        return made;
    }
    // Collision checks only (no forces): the world's contacts are updated.
    void collide() { world()->Step(0.0f, 1, 1); }

    GameBoard* board = nullptr;
};

// Each row is compared with each row, itself included and in both orders: 19 rows give 361 checks.
// Box2D's answer is the same both ways round, so a new meeting has to be entered in both rows.
TEST_F(PhysicsQueriesTest, EveryPairOfCategoriesMeetsAsTheTableSays) {
    struct Row {
        const char* name;
        CollisionFilter filter;
        // Looked up by the other row's name. A misspelled entry is never asked for by itself, but
        // the correctly named row then counts as not meeting and the check fails if the filters do
        // meet.
        std::set<std::string> meets;
    };
    const std::vector<Row> rows = {
        {"free object", collision::kFreeObject,
         {"free object", "block", "dragged", "left wall", "floor", "connector", "fire shield", "resting floor"}},
        {"block", collision::kBlock,
         {"free object", "block", "dragged", "left wall", "floor", "connector", "fire shield", "resting floor"}},
        {"no collision", collision::kNoCollision, {}},
        {"dragged", collision::kDragged,
         {"free object", "block", "dragged", "chain link", "left wall", "right wall", "floor", "on beam balance",
          "connector", "resting floor"}},
        {"chain link", collision::kChainLink, {"dragged", "on beam balance"}},
        {"left wall", collision::kLeftWall,
         {"free object", "block", "dragged", "left wall", "right wall", "floor", "player", "fire shield", "map shape",
          "resting floor"}},
        {"right wall", collision::kRightWall,
         {"dragged", "left wall", "right wall", "floor", "player", "fire shield", "map shape", "resting floor"}},
        {"floor", collision::kFloor,
         {"free object", "block", "dragged", "left wall", "right wall", "floor", "player", "connector",
          "beam balance", "fire shield", "map shape", "resting floor"}},
        {"power-up", collision::kPowerUp, {"player"}},
        {"player", collision::kPlayer,
         {"left wall", "right wall", "floor", "power-up", "player", "connector", "beam balance", "map shape",
          "finish line"}},
        {"player sensor", collision::kPlayerSensor, {"connector", "beam balance"}},
        {"switched off", collision::kSwitchedOff, {}},
        {"on beam balance", collision::kOnBeamBalance, {"dragged", "chain link", "on beam balance", "connector"}},
        {"connector", collision::kConnectorSensor,
         {"free object", "block", "dragged", "floor", "player", "player sensor", "on beam balance", "connector",
          "beam balance", "map shape"}},
        {"beam balance", collision::kBeamBalance, {"floor", "player", "player sensor", "connector", "beam balance"}},
        {"fire shield", collision::kFireShield, {"free object", "block", "left wall", "right wall", "floor"}},
        {"map shape", collision::kMapShape, {"left wall", "right wall", "floor", "player", "connector", "map shape"}},
        {"resting floor", collision::kRestingFloor,
         {"free object", "block", "dragged", "left wall", "right wall", "floor"}},
        {"finish line", collision::kFinishLine, {"player", "finish line"}},
    };
    // One fixture per row, filtered through setCollisionFilter, asked of
    // Box2D's own filter.
    std::vector<b2Fixture*> fixtures;
    for (const Row& row : rows) {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        b2Body* body = world()->CreateBody(&definition);
        b2CircleShape circle;
        circle.m_radius = 1;
        fixtures.push_back(body->CreateFixture(&circle, 1));
        setCollisionFilter(fixtures.back(), row.filter);
        // Two fixtures sharing a non-zero group index are decided by that index before the masks
        // are read, so the table holds only while the index is zero.
        EXPECT_EQ(fixtures.back()->GetFilterData().groupIndex, 0);
    }
    // Box2D's default filter lets a pair meet when each one's category bits appear in the other's
    // mask. It reads only the filter data, so no step is run and it does not matter that all the
    // bodies lie at the origin.
    b2ContactFilter box2d;
    for (size_t a = 0; a < rows.size(); ++a) {
        for (size_t b = 0; b < rows.size(); ++b) {
            EXPECT_EQ(box2d.ShouldCollide(fixtures[a], fixtures[b]), rows[a].meets.count(rows[b].name) == 1)
                << rows[a].name << " with " << rows[b].name;
        }
    }
}

TEST_F(PhysicsQueriesTest, TouchingObjectsAreFoundThroughTheirContacts) {
    // The centres of a and b are 30 pixels apart, less than half a 64 pixel tile, so they overlap.
    // The third block is 500 pixels away and touches neither of them nor the connector.
    Block* a = block(100, 100);
    Block* b = block(130, 100);
    Block* away = block(600, 100);
    SimpleConnector* gap = connector(110, 100);
    collide();
    EXPECT_EQ(getTouchingUserInputObject(a), b);
    EXPECT_EQ(getTouchingUserInputObject(away), nullptr);
    // Here a overlaps more than one level object, and which one comes first depends on the order
    // of its contacts, so only a result of some kind is asked for.
    EXPECT_NE(getTouchingLevelObject(a), nullptr);
    EXPECT_EQ(getTouchingConnector(a), gap);
    EXPECT_EQ(getTouchingConnector(away), nullptr);
    EXPECT_FALSE(areTouchedConnectorsOccupied(a->getBody()));
    gap->setOccupied(true);
    EXPECT_TRUE(areTouchedConnectorsOccupied(a->getBody()));
    // With no connector touched there is none left open, so the answer is true. A caller that
    // needs a connector to be there must ask for that separately; only a null body gives false.
    EXPECT_TRUE(areTouchedConnectorsOccupied(away->getBody()));
    EXPECT_FALSE(areTouchedConnectorsOccupied(nullptr));

    // A connector that wants a 3 takes the block.
    gap->setOccupied(false);
    gap->setRequiredValue(3);
    EXPECT_EQ(getAcceptingConnector(a), gap);
    // The block has the helper's default value of 3, so asking for 4 turns it down although the
    // two still touch and the gap is free.
    gap->setRequiredValue(4);
    EXPECT_EQ(getAcceptingConnector(a), nullptr);

    // A dragged object's fixtures are sensors: it still finds what it overlaps.
    setBodySensor(a->getBody(), true);
    // The dragged filter still meets blocks and connectors in the table above, so the overlaps
    // survive the change. The contacts are refreshed afterwards because they were made under the
    // old filter.
    for (b2Fixture* f = a->getBody()->GetFixtureList(); f; f = f->GetNext()) setCollisionFilter(f, collision::kDragged);
    collide();
    EXPECT_EQ(getTouchingUserInputObject(a), b);
    EXPECT_EQ(getTouchingConnector(a), gap);

    // The ground shapes of the map have no level object.
    b2BodyDef groundDefinition;
    // A default body definition gives a static body at the origin, so the box's centre can be
    // given in world metres. No user data is set, which leaves nothing to lead from this body to a
    // level object.
    b2Body* ground = world()->CreateBody(&groundDefinition);
    b2PolygonShape box;
    // Half sizes of 2 and 0.5 make a box 4 m by 1 m, centred on the far block: 600 / 32 = 18.75 m
    // and 100 / 32 = 3.125 m.
    box.SetAsBox(2, 0.5f, b2Vec2(600.0f / 32, 100.0f / 32), 0);
    setCollisionFilter(ground->CreateFixture(&box, 0), collision::kMapShape);
    // A map shape meets the player but not a block, so without the player's filter no contact with
    // the ground would arise.
    setCollisionFilter(away->getBody()->GetFixtureList(), collision::kPlayer);
    collide();
    EXPECT_EQ(getTouchingStaticBody(away), ground);
    EXPECT_EQ(getTouchingStaticBody(b), nullptr);
}

// The two searches part here: one reports the object behind the circle, the other passes it over
// because of its fixture's shape.
TEST_F(PhysicsQueriesTest, ACircleTouchingAnObjectIsNoTouchingObject) {
    Block* a = block(100, 100);
    Block* balloon = block(140, 100);
    balloon->getBody()->DestroyFixture(balloon->getBody()->GetFixtureList());
    b2CircleShape circle;
    circle.m_radius = 1;
    // A radius of 1 m is 32 pixels, so the circle reaches from 108 to 172 and overlaps the block
    // at 100. It was made from a shape and a density alone and so has Box2D's default filter,
    // which has category 1 and accepts all categories.
    balloon->getBody()->CreateFixture(&circle, 1);
    collide();
    EXPECT_NE(getTouchingLevelObject(a), nullptr);
    EXPECT_EQ(getTouchingUserInputObject(a), nullptr);
}

// With the player at x = 300, the connectors at 300 and 100 are not ahead, the one at 500 is
// occupied, and 700 is nearer than 900. That leaves 700 as the answer.
TEST_F(PhysicsQueriesTest, TheNextFreeGapLiesStrictlyAheadOfThePlayer) {
    Player* player = place(Player::create(board, {300, 100}), 300, 100);
    connector(300, 400);       // at the player's x
    connector(100, 400);       // behind
    connector(500, 400, true); // occupied
    Connector* next = connector(700, 400);
    connector(900, 400);
    EXPECT_EQ(findPlayer(world()), player);
    EXPECT_EQ(getNextFreeConnectorAhead(world()), next);
    // The full list takes in occupied connectors and those behind the player as well; only the
    // search ahead leaves them out.
    EXPECT_EQ(getAllConnectors(world()).size(), 5u);
    // Without the player's body there is no position to search ahead of, so the result is null
    // although free connectors remain.
    player->deletePhysics();
    EXPECT_EQ(getNextFreeConnectorAhead(world()), nullptr);
}

// The weight is joined to the link and the link to the balance, never the weight to the balance,
// so the search has to pass through a body in between.
TEST_F(PhysicsQueriesTest, TheBeamBalanceIsFoundOverTheJointGraph) {
    BeamBalanceConnector* balance =
        place(BeamBalanceConnector::create(board, {-50, 400}, {50, 400}, nullptr, nullptr), 0, 400);
    Block* link = block(0, 300);
    Block* weight = block(0, 200);
    // The anchors are the two body positions, so the joint's length is the distance at which the
    // blocks were placed.
    auto join = [this](LevelObject* a, LevelObject* b) {
        b2DistanceJointDef definition;
        definition.Initialize(a->getBody(), b->getBody(), a->getBody()->GetPosition(), b->getBody()->GetPosition());
        world()->CreateJoint(&definition);
    };
    join(balance, link);
    join(link, weight);
    EXPECT_EQ(findBeamBalanceConnector(weight, engine::__Array::create()), balance);
    // A loop without a balance ends.
    Block* first = block(400, 300);
    Block* second = block(400, 200);
    // Two joints between the same pair, one each way, make the smallest loop. A search that did
    // not remember where it had been would go round it forever.
    join(first, second);
    join(second, first);
    engine::__Array* visited = engine::__Array::create();
    EXPECT_EQ(findBeamBalanceConnector(first, visited), nullptr);
    // The array passed in collects the objects visited. Each of the two appears once, even though
    // two joints lead to each.
    EXPECT_EQ(visited->count(), 2);
}

TEST_F(PhysicsQueriesTest, ObjectsWithATagAreTheLevelsChildrenInOrder) {
    engine::Node* level = engine::Node::create();
    Block* a = Block::create(board, 2, false);
    engine::Node* stranger = engine::Node::create();
    Block* b = Block::create(board, 5, false);
    Block* held = Block::create(board, 4, false);
    level->addChild(a, 0, kTagUserInputObject);
    // Has the right tag but is no user input object. It comes back as a null entry in its own
    // place instead of being dropped, so callers must test each element.
    level->addChild(stranger, 0, kTagUserInputObject);
    level->addChild(b, 0, kTagUserInputObject);
    level->addChild(held, 0, kTagHeldUserInputObject);
    const std::list<UserInputObject*> free = getUserInputObjectsWithTag(level, kTagUserInputObject);
    EXPECT_EQ(free, (std::list<UserInputObject*>{a, nullptr, b}));
    EXPECT_EQ(getUserInputObjectsWithTag(level, kTagHeldUserInputObject), (std::list<UserInputObject*>{held}));
    EXPECT_TRUE(getUserInputObjectsWithTag(nullptr, 1).empty());
}

// --- the map's ground lines --------------------------------------------------------------

TEST_F(PhysicsQueriesTest, AGroundLineHoldsFromBothSidesWithoutCatchingAtItsJoints) {
    // Ten tiles of 64 pixels make the map 640 high. A line at y = 640 - 160 therefore lies 160
    // pixels above the bottom, which is 5 m.
    leveltest::Map map = leveltest::smallLevel(40, 10, 64, {});
    // A flat line of short segments across the map, 5 m up (the map's y runs down).
    leveltest::Object line = object("polyLine", 0, 640 - 160, 0, 0);
    // Ten segments of 64 pixels, 2 m each, are followed by one of 640. The joints the slider could
    // catch on lie every 2 m.
    line.polyline = "0,0 64,0 128,0 192,0 256,0 320,0 384,0 448,0 512,0 576,0 640,0 1280,0";
    leveltest::addGroup(map, "collision", {line});
    writeLevelMap("line.tmx", map);
    engine::TMXTiledMap* loaded = engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "line.tmx");
    ASSERT_NE(loaded, nullptr);
    // At scale 1 the line's 160 map pixels stay 160 pixels in the world, which lineY below relies
    // on.
    loaded->setScale(1.0f);
    b2Body* ground = StaticBodyBuilder::create(board)->build(loaded);
    ASSERT_NE(ground, nullptr);
    b2Fixture* forward = ground->GetFixtureList()->GetNext(); // listed newest first
    ASSERT_EQ(forward->GetType(), b2Shape::e_chain);
    // The first chain runs in map order, for the player's slope.
    auto* chain = static_cast<b2ChainShape*>(forward->GetShape());
    EXPECT_LT(chain->m_vertices[0].x, chain->m_vertices[1].x);
    // With friction off on both sides, a loss of speed can come only from catching at a joint. It
    // is set before the first step because Box2D mixes the friction of two fixtures when their
    // contact is made.
    for (b2Fixture* f = ground->GetFixtureList(); f; f = f->GetNext()) f->SetFriction(0.0f);
    const float lineY = 5.0f;

    // A block sliding along the line keeps its speed over the joints.
    Block* slider = block(64, lineY * 32 + 32 + 1);
    // In the filter table map shapes meet the player but not blocks, so both blocks borrow the
    // player's filter.
    setCollisionFilter(slider->getBody()->GetFixtureList(), collision::kPlayer);
    slider->getBody()->GetFixtureList()->SetFriction(0.0f);
    slider->getBody()->SetLinearVelocity(b2Vec2(6, 0));
    slider->getBody()->SetFixedRotation(true);
    // A block below the line thrown up at it.
    Block* below = block(900, lineY * 32 - 96);
    setCollisionFilter(below->getBody()->GetFixtureList(), collision::kPlayer);
    below->getBody()->SetLinearVelocity(b2Vec2(0, 15));
    float slowest = 6;
    // 120 steps of 0.02 s are 2.4 s. At 6 m/s the slider covers 14.4 m from its start at 2 m and
    // passes several joints. The lowest speed is kept because a catch may show for one step only.
    for (int i = 0; i < 120; ++i) {
        world()->Step(0.02f, 8, 3);
        slowest = std::min(slowest, slider->getBody()->GetLinearVelocity().x);
    }
    // Allows 5 percent of the way to be lost: 2 + 14.4 * 0.95 = 15.68 m must be passed.
    EXPECT_GT(slider->getBody()->GetPosition().x, 64.0f / 32 + 6 * 2.4f * 0.95f);
    EXPECT_GT(slowest, 5.9f);
    const float half = slider->getContentSize().height / 2 / 32;
    EXPECT_NEAR(slider->getBody()->GetPosition().y, lineY + half, 0.02f);
    // The centre has to stay about half a block under the line. For a block 2 m high that is 1 m,
    // of which the 0.9 leaves a tenth for overlap.
    EXPECT_LT(below->getBody()->GetPosition().y, lineY - 0.9f);
}

TEST_F(PhysicsQueriesTest, AShortOrStraightGroundLineIsSkipped) {
    leveltest::Map map = leveltest::smallLevel(20, 10, 64, {});
    leveltest::Object dot = object("polyLine", 64, 64, 0, 0);
    // Both points coincide, so the line has no length. The builder still returns a body, only
    // without a fixture.
    dot.polyline = "0,0 0,0";
    leveltest::addGroup(map, "collision", {dot});
    writeLevelMap("dot.tmx", map);
    engine::TMXTiledMap* loaded = engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "dot.tmx");
    ASSERT_NE(loaded, nullptr);
    b2Body* ground = StaticBodyBuilder::create(board)->build(loaded);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetFixtureList(), nullptr);
}

TEST_F(PhysicsQueriesTest, AShapeFarOutsideTheWorldIsSkippedWithoutOverflowingItsLogLine) {
    // Coordinates a damaged map may hold: past the world, and past what the
    // log line's whole numbers can show once read as floats.
    struct Case {
        const char* type;
        int x;
        int y;
    };
    // Each case puts one coordinate at an end of the int range. The largest int, 2147483647,
    // becomes 2147483648 as a float, which no longer fits an int when it is turned back for
    // printing.
    const Case cases[] = {
        {"box", std::numeric_limits<int>::max(), 64},
        {"box", 64, std::numeric_limits<int>::max()},
        {"circle", std::numeric_limits<int>::min(), 64},
        {"polyLine", 64, std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        leveltest::Map map = leveltest::smallLevel(20, 10, 64, {});
        leveltest::Object far = object(c.type, c.x, c.y, 64, 64);
        // Three distinct points with a bend make a usable line, so only its position can be the
        // reason for leaving it out.
        if (std::string(c.type) == "polyLine") far.polyline = "0,0 64,0 128,32";
        leveltest::addGroup(map, "collision", {far});
        writeLevelMap("far.tmx", map);
        engine::TMXTiledMap* loaded =
            engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "far.tmx");
        ASSERT_NE(loaded, nullptr);
        b2Body* ground = StaticBodyBuilder::create(board)->build(loaded);
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->GetFixtureList(), nullptr);
    }
}

// --- whole levels ----------------------------------------------------------------------------

TEST_F(PhysicsQueriesTest, AScriptedPlayGivesTheSamePositionsEveryTime) {
    leveltest::Map map = leveltest::playMap(30, {{"slicePower", "3"}});
    std::vector<leveltest::Object> blocks;
    for (int i = 0; i < 12; ++i) {
        // Two rows of six, 90 pixels apart but 100 wide, so neighbours overlap and the solver has
        // to push them apart. Block 7, for instance, is at x = 240, y = 20 with value 8. Such a
        // crowd shows up differences in order or rounding.
        blocks.push_back(object("block", 150 + 90 * (i % 6), 20 * (i / 6), 100, 100,
                                {{"value", std::to_string(1 + i % 9)}}));
    }
    leveltest::addGroup(map, "userInputObjects", blocks);
    writeLevelMap("play.tmx", map);
    seed({{1, "BRIDGE", "play.tmx"}});
    std::vector<std::vector<float>> runs;
    for (int run = 0; run < 2; ++run) {
        BaseLevel* level = pushLevel(1);
        ASSERT_NE(level, nullptr);
        load();
        std::vector<float> positions;
        for (int i = 0; i < 600; ++i) {
            // The swipe is tied to frame numbers, one event a frame, so both runs get the same
            // input at the same step.
            if (i == 100) touch(Phase::Begin, {120, 150});
            if (i == 101) touch(Phase::Move, {300, 160});
            if (i == 102) touch(Phase::End, {460, 170});
            frame();
        }
        // The bodies are read in the world's list order. The runs therefore agree only if bodies
        // are also made and destroyed in the same order.
        for (b2Body* body = level->getGameBoard()->getLevelConfiguration()->getWorld()->GetBodyList(); body;
             body = body->GetNext()) {
            positions.push_back(body->GetPosition().x);
            positions.push_back(body->GetPosition().y);
            positions.push_back(body->GetAngle());
        }
        runs.push_back(positions);
        // The first level is popped and a frame run before the next push, so the second run does
        // not start on top of the first.
        director->popScene();
        frame();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // Twelve blocks alone would give 36 numbers. Asking for more makes sure that the blocks and at
    // least one other body were compared, not two empty lists.
    ASSERT_GT(runs[0].size(), 12u * 3);
    // The comparison is bit for bit, with no tolerance: even 0 against -0 would count as
    // different.
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

TEST_F(PhysicsQueriesTest, AMapTileIsDrawnWhereTheScaleAndTheScrollPutIt) {
    drawEveryFrame = true;
    BaseLevel* level = playLevel(leveltest::playMap(20, {}));
    ASSERT_NE(level, nullptr);
    frames(90); // the name banner is gone
    // The banner started the player: standing, it leaves the view alone.
    dynamic_cast<Player*>(level->getChildByTag(kTagPlayer))->setState(Player::kIdle);
    level->setPositionX(-300.0f);
    frame();
    readFrame();
    saveFrame("level-scrolled");
    // Red is in the top byte and blue in the third, so 0x102030ff gives 16, 32, 48. The lowest
    // byte is ignored and alpha set to 255.
    auto colour = [](uint32_t rgba) {
        return engine::Color4B(static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                               static_cast<uint8_t>(rgba >> 8), 255);
    };
    // Tiles of 100: the bottom row's tile c has colour c % 8 in its lower half;
    // the scroll brings column 3 to the left edge.
    struct Case {
        float x;
        int column;
    };
    // The column is (300 + x) / 100 rounded down: 20 and 80 give 3, 120 gives 4 and 450 gives 7.
    // The first two lie near both edges of one tile, so a small error in scale or scroll would
    // show.
    for (const Case& c : {Case{20, 3}, Case{80, 3}, Case{120, 4}, Case{450, 7}}) {
        const engine::Color4B expected = colour(tilemapwriter::tileColour(c.column % 8));
        // At a height of 10 the pixel is in the lower half of a 100 pixel tile, where the column's
        // own colour is.
        const engine::Color4B seen = pixelAt({c.x, 10});
        EXPECT_NEAR(seen.r, expected.r, 3) << c.x;
        EXPECT_NEAR(seen.g, expected.g, 3) << c.x;
        EXPECT_NEAR(seen.b, expected.b, 3) << c.x;
    }
}

} // namespace
