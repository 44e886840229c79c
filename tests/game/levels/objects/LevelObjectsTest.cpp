/*
 * Checks how level objects behave on a game board, from power-up counts, placement, touch areas
 * and contacts to the builders that turn a tile map into objects, bodies and factories. The tests
 * share one fixture, which makes a board on first use and gives access to its Box2D world and to
 * map loading. Where only the base class matters, a small probe object is used that counts its
 * touches and contacts. Tests of builders first let the board read a map's settings, then build,
 * then compare positions in pixels with body positions in metres, at 32 pixels to the metre.
 */
#include "engine/foundation/NotificationCenter.h"
#include "engine/renderer/EngineServices.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/levels/scenes/LevelKinds.h"
#include "game/levels/objects/PowerUps.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Weight.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <box2d/box2d.h>

namespace {

using leveltest::LevelTest;
using leveltest::object;

// A level object that records its touches and contacts; it handles a
// contact when told to.
class ProbeObject : public LevelObject {
public:
    ProbeObject(GameBoard* board, const engine::Vec2& position, bool handles)
        : LevelObject(board, position), handles(handles) {}
    static ProbeObject* create(GameBoard* board, const engine::Vec2& position, bool handles = false) {
        return createLevelObject<ProbeObject>(board, position, handles);
    }
    // Calls the sprite's init directly. The touch test relies on the 40 by 20 size: centred at
    // (200, 150), the object has its lower-left corner at (180, 140).
    bool init() override {
        if (!engine::Sprite::init()) return false;
        setContentSize(engine::Size(40, 20));
        return true;
    }
    // Makes a dynamic body at the sprite's position, converted from pixels to metres. SetAsBox
    // takes half sizes, so the box is 1 m square whatever the sprite's content size. The fixture
    // is added through _body, so setBody has to run first.
    void activatePhysics() override {
        b2BodyDef definition;
        definition.type = b2_dynamicBody;
        definition.position.Set(getPositionX() / kPixelsPerMetre, getPositionY() / kPixelsPerMetre);
        setBody(getWorld()->CreateBody(&definition));
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        _body->CreateFixture(&box, 1.0f);
    }
    void onTouchBeganInside(engine::Touch*, const engine::Vec2&, engine::Event*) override { ++touches; }
    // Counts the call before answering, so a contact is recorded even when it is left to the other
    // object.
    bool beginContact(LevelObject*) override {
        ++contacts;
        return handles;
    }
    // The fixed answer given to every contact; true means that this object has dealt with it.
    bool handles;
    // Both counters are running totals that are not reset, so expected values in the tests add up
    // from one case to the next.
    int touches = 0;
    int contacts = 0;
};

// Holds the board shared by the steps of one test. A test that never calls board(), such as the
// power-up count test, runs without one.
class LevelObjectsTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    LevelObjectsTest() { drawEveryFrame = false; }

    // Creates the board on the first call and returns the same one afterwards. The retain gives
    // the fixture its own reference, which is released in TearDown, or earlier when a test changes
    // the device.
    GameBoard* board() {
        if (!_board) {
            _board = GameBoard::create();
            _board->retain();
        }
        return _board;
    }
    // The board is released while the view of the base fixture still exists, so this has to come
    // before the base class's TearDown.
    void TearDown() override {
        if (_board) _board->release();
        LevelTest::TearDown();
    }
    // The world belongs to the board's level configuration, so asking for it also creates the
    // board if there is none yet.
    b2World* world() { return board()->getLevelConfiguration()->getWorld(); }

    // The map loaded at the given scale, its settings read by the board.
    engine::TMXTiledMap* loadMap(const leveltest::Map& map, float scale = 1.0f) {
        // The file has to be written before the map is created from it. Each call uses the same
        // file name, so a later map replaces an earlier one.
        writeLevelMap("objects.tmx", map);
        engine::TMXTiledMap* loaded =
            engine::TMXTiledMap::create(std::string(LevelBuilder::kLevelsFolder) + "objects.tmx");
        // A fatal ASSERT can't be used in a function that returns a value, so a failed load is
        // reported here and null is returned; callers stop the test themselves with ASSERT_NE.
        EXPECT_NE(loaded, nullptr);
        if (loaded) {
            board()->loadConfigurationFromMap(loaded);
            loaded->setScale(scale);
        }
        return loaded;
    }

    // Null until board() is first called. Setting it back to null makes the next call create a new
    // board.
    GameBoard* _board = nullptr;
};

TEST_F(LevelObjectsTest, PowerUpCountsNeverGoBelowZeroAndEveryChangeIsAnnounced) {
    PowerUpManager* manager = PowerUpManager::create();
    std::vector<datatest::Posted> posted;
    // Listens for the count notification from before the setters run, so that the check below can
    // show that setting a count posts nothing.
    auto* counts = new datatest::Recorder(&posted, PowerUpManager::kCountUpdated);
    manager->setSliceCount(2);
    manager->setJoinCount(1);
    manager->setBalloonCount(0);
    EXPECT_TRUE(posted.empty());
    // Pairs a change with the getter that reads its result, as member pointers. The posts field is
    // the total number of notifications so far, not the number for this change.
    struct Case {
        void (PowerUpManager::*change)();
        int (PowerUpManager::*count)();
        int expected;
        size_t posts;
    };
    // The rows depend on their order. Slices start at 2: the first two decrements give 1 and 0
    // with one post each, and the third leaves both the count at 0 and the total at 2. Balloons
    // start at 0, so their decrement posts nothing either, and the increment after it brings the
    // total to 3.
    const Case cases[] = {
        {&PowerUpManager::decrementSliceCount, &PowerUpManager::getSliceCount, 1, 1},
        {&PowerUpManager::decrementSliceCount, &PowerUpManager::getSliceCount, 0, 2},
        {&PowerUpManager::decrementSliceCount, &PowerUpManager::getSliceCount, 0, 2},
        {&PowerUpManager::decrementBalloonCount, &PowerUpManager::getBalloonCount, 0, 2},
        {&PowerUpManager::incrementBalloonCount, &PowerUpManager::getBalloonCount, 1, 3},
        {&PowerUpManager::decrementJoinCount, &PowerUpManager::getJoinCount, 0, 4},
        {&PowerUpManager::decrementJoinCount, &PowerUpManager::getJoinCount, 0, 4},
        {&PowerUpManager::incrementJoinCount, &PowerUpManager::getJoinCount, 1, 5},
        {&PowerUpManager::incrementSliceCount, &PowerUpManager::getSliceCount, 1, 6},
    };
    for (const Case& c : cases) {
        (manager->*c.change)();
        EXPECT_EQ((manager->*c.count)(), c.expected);
        EXPECT_EQ(posted.size(), c.posts);
    }
    EXPECT_TRUE(manager->hasSlicePower() && manager->hasJoinPower() && manager->hasBalloonPower());
    // The recorder was made with new, so this test owns it. It holds the address of the local
    // vector and is let go before that vector is destroyed.
    counts->release();
}

// The sprite's rotation is in degrees and the body's angle in radians, with opposite signs:
// placing at 90 gives a rotation of -90 and an angle of +90 degrees in radians. At 180 the sprite
// stays at 0 while the body is still turned by half a turn.
TEST_F(LevelObjectsTest, PlacingTurnsTheOtherWayExceptHalfATurn) {
    ProbeObject* probe = ProbeObject::create(board(), {10, 20});
    probe->activatePhysics();
    struct Case {
        float angle;
        float rotation;
    };
    for (const Case& c : {Case{90, -90}, Case{180, 0}, Case{-45, 45}, Case{0, 0}}) {
        probe->setPositionAndRotation({64, 32}, c.angle);
        EXPECT_FLOAT_EQ(probe->getRotation(), c.rotation) << c.angle;
        EXPECT_FLOAT_EQ(probe->getBody()->GetAngle(), c.angle * kDegreesToRadians);
        // 64 / 32 = 2 and 32 / 32 = 1. Both divisions are exact in floating point, so plain
        // equality is enough.
        EXPECT_EQ(probe->getBody()->GetPosition(), b2Vec2(2, 1));
    }
    // The position returns to the one given at creation, not to the last placing. The rotation is
    // expected at 90 although the last case left it at 0.
    probe->resetPosition();
    EXPECT_EQ(probe->getPosition(), engine::Vec2(10, 20));
    EXPECT_FLOAT_EQ(probe->getRotation(), 90.0f);
}

TEST_F(LevelObjectsTest, TouchesAreClaimedAroundTheObjectOnPhonesAndPads) {
    for (const char* device : {"phone", "pad"}) {
        SCOPED_TRACE(device);
        // The first pass uses the view that is already running. For the pad, the old board is
        // released and cleared before the view changes, so that board() makes a new one under the
        // new view.
        if (std::string(device) != "phone") {
            if (_board) _board->release();
            _board = nullptr;
            endView();
            startView(device);
        }
        const engine::Size window = engine::services().winSize;
        const bool tablet = ZorvantaUtil::getInstance()->isTablet();
        EXPECT_EQ(tablet, std::string(device) == "pad");
        ProbeObject* probe = ProbeObject::create(board(), {200, 150});
        scene->addChild(probe);
        probe->setTouchEnabled(true);
        // The touch area reaches beyond the sprite by a share of the window. In a window of 960 by
        // 640, that would be 32 at each side, and above and below about 21.3 on a phone but only
        // 6.4 on a tablet.
        const float side = window.width / 30;
        const float vertical = tablet ? window.height / 100 : window.height / 30;
        // The rectangle is in the object's own coordinates, with zero at its lower-left corner.
        // The margin therefore gives a negative origin and is added twice to each size.
        const engine::Rect rect = probe->getTouchRect(probe);
        EXPECT_FLOAT_EQ(rect.origin.x, -side);
        EXPECT_FLOAT_EQ(rect.origin.y, -vertical);
        EXPECT_FLOAT_EQ(rect.size.width, 40 + 2 * side);
        EXPECT_FLOAT_EQ(rect.size.height, 20 + 2 * vertical);
        // The object's lower-left corner is at (180, 140).
        struct Case {
            engine::Vec2 at;
            int touches;
        };
        // Taps just inside the margins raise the total and taps just outside leave it as it was.
        // The fourth tap lies 2 beyond the left margin, so the total stays at the 3 reached by the
        // tap before it.
        const Case cases[] = {
            {{200, 150}, 1},
            {{180 - side + 1, 150}, 2},
            {{220 + side - 1, 150}, 3},
            {{180 - side - 2, 150}, 3},
            {{200, 140 - vertical + 0.5f}, 4},
            {{200, 160 + vertical + 2}, 4},
        };
        for (const Case& c : cases) {
            tap(c.at);
            EXPECT_EQ(probe->touches, c.touches) << c.at.x << "," << c.at.y;
        }
        probe->removeFromParent();
    }
}

// The cascading call is not symmetrical: false reaches the child and the grandchild, while true
// reaches only the object it is called on. Code that switches a tree off this way has to enable
// the descendants one by one afterwards.
TEST_F(LevelObjectsTest, TouchSwitchesOffDownTheTreeButOnForTheObjectAlone) {
    ProbeObject* parent = ProbeObject::create(board(), {0, 0});
    ProbeObject* child = ProbeObject::create(board(), {0, 0});
    ProbeObject* grandchild = ProbeObject::create(board(), {0, 0});
    parent->addChild(child);
    child->addChild(grandchild);
    scene->addChild(parent);
    for (ProbeObject* object : {parent, child, grandchild}) object->setTouchEnabled(true);
    parent->setTouchEnabledCascading(false);
    for (ProbeObject* object : {parent, child, grandchild}) EXPECT_FALSE(object->isTouchEnabled());
    parent->setTouchEnabledCascading(true);
    EXPECT_TRUE(parent->isTouchEnabled());
    EXPECT_FALSE(child->isTouchEnabled());
    EXPECT_FALSE(grandchild->isTouchEnabled());
}

TEST_F(LevelObjectsTest, AVisibleMaskTakesEveryTouch) {
    ProbeObject* probe = ProbeObject::create(board(), {200, 150});
    scene->addChild(probe, 1);
    probe->setTouchEnabled(true);
    // Creating the mask also adds it to the scene, hidden; the parent is checked without any
    // addChild call here.
    Mask* mask = Mask::create(board(), 5, scene);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getTag(), 14);
    EXPECT_EQ(mask->getParent(), scene);
    EXPECT_FALSE(mask->isVisible());
    const engine::Size window = engine::services().winSize;
    EXPECT_EQ(mask->getPosition(), engine::Vec2(window.width / 2, window.height / 2));
    struct Case {
        bool visible;
        int touches;
    };
    // Touch handling follows visibility. The hidden mask lets the first tap through (1), the
    // visible one keeps the second from the probe (still 1), and once hidden again it lets the
    // third through (2).
    for (const Case& c : {Case{false, 1}, Case{true, 1}, Case{false, 2}}) {
        mask->setVisible(c.visible);
        EXPECT_EQ(mask->isTouchEnabled(), c.visible);
        tap({200, 150});
        EXPECT_EQ(probe->touches, c.touches) << c.visible;
    }
}

TEST_F(LevelObjectsTest, SwitchingOffWaitsForTheEndOfTheStep) {
    ProbeObject* falling = ProbeObject::create(board(), {64, 64});
    falling->activatePhysics();
    scene->addChild(falling);
    // Only asks for the switch-off. The step that follows leaves the fixture solid, with Box2D's
    // default category 0x0001.
    falling->deactivatePhysicsAfterUpdate();
    world()->Step(0.02f, 8, 3);
    b2Fixture* fixture = falling->getBody()->GetFixtureList();
    EXPECT_FALSE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0001);
    // Stepping the world directly doesn't send this notification, so the test posts it, and the
    // pending switch-off is carried out.
    engine::__NotificationCenter::getInstance()->postNotification(LevelObject::kAfterPhysicsUpdate);
    EXPECT_TRUE(fixture->IsSensor());
    // Box2D lets two fixtures meet only if each one's mask accepts the other's category. With both
    // values at 0 the fixture meets nothing, not even as a sensor.
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0);
    EXPECT_TRUE(logged("Deactivating physics: LevelObject"));

    // Leaving the stage drops the deferred switch-off.
    ProbeObject* leaving = ProbeObject::create(board(), {64, 64});
    leaving->activatePhysics();
    scene->addChild(leaving);
    // The scene's reference goes away with removeFromParent, so this one keeps the object alive
    // for the checks on its body; the release at the end matches it.
    leaving->retain();
    leaving->removeFromParent();
    engine::__NotificationCenter::getInstance()->postNotification(LevelObject::kAfterPhysicsUpdate);
    EXPECT_FALSE(leaving->getBody()->GetFixtureList()->IsSensor());
    leaving->deletePhysics();
    EXPECT_EQ(leaving->getBody(), nullptr);
    leaving->release();
}

TEST_F(LevelObjectsTest, AContactIsHandledOnceWhicheverSideIsFixtureA) {
    // Made in both orders, so that each object is fixture A once.
    for (bool handlerFirst : {true, false}) {
        SCOPED_TRACE(handlerFirst);
        // The world keeps only a pointer to the listener, which lives for one pass of the loop. It
        // is therefore detached before the pass ends.
        ContactListener listener;
        listener.install(world());
        ProbeObject* handler = ProbeObject::create(board(), {0, 0}, true);
        ProbeObject* other = ProbeObject::create(board(), {0, 0}, false);
        // A body of no level object (as the map's shapes) overlapping both.
        b2BodyDef plainDefinition;
        // The default definition gives a static body at the origin. Its box is 2 m square and
        // covers both 1 m probe boxes. Contacts with it must not be passed to the probes, or the
        // handler would count more than one.
        b2Body* plain = world()->CreateBody(&plainDefinition);
        b2PolygonShape box;
        box.SetAsBox(1, 1);
        plain->CreateFixture(&box, 0.0f);
        (handlerFirst ? handler : other)->activatePhysics();
        (handlerFirst ? other : handler)->activatePhysics();
        world()->Step(0.02f, 8, 3);
        EXPECT_EQ(handler->contacts, 1);
        // The other object's count depends on who is asked first. If it comes first, it counts 1,
        // declines, and the handler is asked next; if the handler comes first, the contact is
        // settled and the other stays at 0.
        EXPECT_LE(other->contacts, 1);
        // Both passes use the same world, so bodies left at the origin would overlap the next pair
        // and add contacts to its counts.
        handler->deletePhysics();
        other->deletePhysics();
        world()->DestroyBody(plain);
        world()->SetContactListener(nullptr);
    }
    // Neither handles: both are asked.
    ContactListener listener;
    listener.install(world());
    ProbeObject* a = ProbeObject::create(board(), {0, 0}, false);
    ProbeObject* b = ProbeObject::create(board(), {0, 0}, false);
    a->activatePhysics();
    b->activatePhysics();
    world()->Step(0.02f, 8, 3);
    EXPECT_EQ(a->contacts, 1);
    EXPECT_EQ(b->contacts, 1);
    world()->SetContactListener(nullptr);
}

TEST_F(LevelObjectsTest, TheBuildersTurnMapObjectsIntoLevelObjects) {
    // Two block sizes are set, so the factory builder is expected to make two block factories,
    // with values 3 and 5 in that order.
    leveltest::Map map = leveltest::smallLevel(20, 10, 32, {{"blockSize", "3,5"}});
    // Four objects give three results in the map's order: a negative weight becomes a
    // FlyingWeight, a positive one a plain Weight, then comes the block, and the unknown type
    // "ball" is passed over.
    leveltest::addGroup(map, "userInputObjects",
                        {object("weight", 32, 32, 32, 32, {{"value", "-3"}}),
                         object("weight", 64, 32, 32, 32, {{"value", "3"}}),
                         object("block", 96, 32, 32, 32, {{"value", "7"}}), object("ball", 128, 32, 32, 32)});
    leveltest::addGroup(map, "powerUps",
                        {object("slicePower", 0, 0, 32, 32), object("slowMotionPower", 0, 0, 32, 32),
                         object("joinPower", 0, 0, 32, 32), object("balloonPower", 0, 0, 32, 32)});
    engine::TMXTiledMap* loaded = loadMap(map);
    ASSERT_NE(loaded, nullptr);

    engine::__Array* inputs = UserInputObjectBuilder::create(board())->build(loaded);
    ASSERT_EQ(inputs->count(), 3);
    EXPECT_NE(dynamic_cast<FlyingWeight*>(inputs->getObjectAtIndex(0)), nullptr);
    auto* weight = dynamic_cast<Weight*>(inputs->getObjectAtIndex(1));
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(dynamic_cast<FlyingWeight*>(weight), nullptr);
    EXPECT_EQ(weight->getValue(), 3);
    EXPECT_TRUE(weight->isTouchEnabled());
    EXPECT_EQ(dynamic_cast<Block*>(inputs->getObjectAtIndex(2))->getValue(), 7);

    // The slow-motion entry yields no object, so the remaining kinds close up and joinPower moves
    // to index 1.
    engine::__Array* powers = PowerUpBuilder::create(board())->build(loaded);
    ASSERT_EQ(powers->count(), 3);
    const char* kinds[] = {"slicePower", "joinPower", "balloonPower"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<BasePowerUp*>(powers->getObjectAtIndex(i))->getKind(), kinds[i]);
    }

    // One block factory per block size, all at one place.
    engine::__Array* factories = UserInputObjectFactoryBuilder::create(board())->build(loaded, 0);
    ASSERT_EQ(factories->count(), 2);
    const engine::Size window = engine::services().winSize;
    for (int i = 0; i < 2; ++i) {
        auto* factory = dynamic_cast<BlockFactory*>(factories->getObjectAtIndex(i));
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->getValue(), i == 0 ? 3 : 5);
        EXPECT_EQ(factory->getTag(), kTagFactory);
        EXPECT_EQ(factory->getPosition(), engine::Vec2(window.width * 5 / 6, window.height * 15 / 16));
    }
    // Water factories step sideways by 1.5 x 2 tiles.
    engine::__Array* water = UserInputObjectFactoryBuilder::create(board())->build(loaded, 2);
    ASSERT_EQ(water->count(), 2);
    // The width of a tile is divided by the content scale to get the units that node positions
    // use.
    const float t = board()->getLevelConfiguration()->getTileSize().width / engine::services().contentScale;
    // The first factory stands at 2 tiles and the second 1.5 x 2 = 3 tiles further on, at 5.
    EXPECT_FLOAT_EQ(static_cast<WaterFactory*>(water->getObjectAtIndex(0))->getPositionX(), 2 * t);
    EXPECT_FLOAT_EQ(static_cast<WaterFactory*>(water->getObjectAtIndex(1))->getPositionX(), 5 * t);
    EXPECT_EQ(static_cast<WaterFactory*>(water->getObjectAtIndex(1))->getTag(), kTagWaterFactory);
    EXPECT_EQ(WaterIndicatorBuilder::create(board())->build(loaded)->getCapacity(), 200);
}

TEST_F(LevelObjectsTest, ShortTextsMakeWeightsAndBlocks) {
    // The builder below works from texts, not from this map; it is loaded so that the board has
    // read a level's settings first.
    ASSERT_NE(loadMap(leveltest::smallLevel(20, 10, 32, {})), nullptr);
    UserInputObjectBuilder* builder = UserInputObjectBuilder::create(board());
    struct Case {
        const char* text;
        const char* className; // "" for nothing
        int value;
        bool frozen;
    };
    // A leading # means frozen, then b means a block and no letter a weight, and the rest is the
    // value. So "#b7" is a frozen Block of 7 and "-2" a FlyingWeight. These cases place the change
    // from Block to BigBlock only somewhere between 7 and 120.
    const Case cases[] = {
        {"#4", "Weight", 4, true},   {"5", "Weight", 5, false},     {"-2", "FlyingWeight", -2, false},
        {"b120", "BigBlock", 120, false}, {"b7", "Block", 7, false}, {"#b7", "Block", 7, true},
        {"0", "", 0, false},
    };
    for (const Case& c : cases) {
        LevelObject* made = builder->createUserInputObject({320, 64}, engine::__String::create(c.text));
        // An empty class name marks a text that must yield nothing. The loop goes on to the next
        // case here, since there is no object to look at.
        if (!*c.className) {
            EXPECT_EQ(made, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.text;
        auto* input = dynamic_cast<UserInputObject*>(made);
        EXPECT_EQ(made->getClassName(), c.className) << c.text;
        EXPECT_EQ(input->getValue(), c.value);
        EXPECT_EQ(input->isFrozen(), c.frozen);
        // The object arrives with its body already made and placed, without a call to
        // activatePhysics here: (320, 64) / 32 gives (10, 2).
        ASSERT_NE(made->getBody(), nullptr);
        EXPECT_EQ(made->getPosition(), engine::Vec2(320, 64));
        EXPECT_EQ(made->getBody()->GetPosition(), b2Vec2(10, 2));
    }
}

TEST_F(LevelObjectsTest, CollisionObjectsBecomeFixturesOfOneStaticBody) {
    leveltest::Map map = leveltest::smallLevel(20, 10, 32, {});
    leveltest::Object polygon = object("polygon", 320, 160, 0, 0);
    polygon.polygon = "0,0 64,0 64,-32";
    // All three points lie on one line, so they enclose no area and can't form a polygon.
    leveltest::Object flat = object("polygon", 320, 160, 0, 0);
    flat.polygon = "0,0 64,0 128,0";
    // Nine corners, one more than the 8 that a Box2D polygon may have by default.
    leveltest::Object many = object("polygon", 200, 100, 0, 0);
    many.polygon = "0,0 10,0 20,5 30,10 30,20 20,30 10,30 0,20 -5,10";
    leveltest::Object circle = object("circle", 64, 32, 64, 64);
    // Five objects should leave three fixtures: the circle, the untyped box and the triangle. The
    // flat and the nine-cornered polygons are skipped and logged without stopping the build.
    leveltest::addGroup(map, "collision", {circle, object("", 0, 0, 64, 32), polygon, flat, many});
    engine::TMXTiledMap* loaded = loadMap(map);
    ASSERT_NE(loaded, nullptr);
    b2Body* body = StaticBodyBuilder::create(board())->build(loaded);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    EXPECT_EQ(levelObjectOf(body), nullptr);
    std::vector<b2Fixture*> fixtures;
    // Box2D puts each new fixture at the head of the body's list. Inserting at the front of the
    // vector turns that round, so the indexes below follow the map's order.
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) fixtures.insert(fixtures.begin(), f);
    ASSERT_EQ(fixtures.size(), 3u);
    // The circle at (64, 32) of width 64: radius 1 m, centred at (3, y + 1) m
    // (the map's y counts from its bottom).
    ASSERT_EQ(fixtures[0]->GetType(), b2Shape::e_circle);
    auto* round = static_cast<b2CircleShape*>(fixtures[0]->GetShape());
    EXPECT_FLOAT_EQ(round->m_radius, 1.0f);
    EXPECT_FLOAT_EQ(round->m_p.x, 3.0f);
    const float mapHeight = 10 * 32;
    // With a map height of 320 this is (320 - 32 - 64) / 32 + 1 = 8: the distance from the map's
    // bottom to the circle's lower edge is 7 m, plus the radius.
    EXPECT_FLOAT_EQ(round->m_p.y, (mapHeight - 32 - 64) / 32 + 1);
    // No type: a box from x, y, width and height.
    ASSERT_EQ(fixtures[1]->GetType(), b2Shape::e_polygon);
    auto* box = static_cast<b2PolygonShape*>(fixtures[1]->GetShape());
    EXPECT_EQ(box->m_count, 4);
    // The check doesn't depend on which corner Box2D stores first; it finds the lowest and highest
    // coordinates and compares the extents, 64 / 32 = 2 and 32 / 32 = 1.
    b2Vec2 low = box->m_vertices[0], high = box->m_vertices[0];
    for (int i = 1; i < box->m_count; ++i) {
        low = b2Min(low, box->m_vertices[i]);
        high = b2Max(high, box->m_vertices[i]);
    }
    EXPECT_NEAR(high.x - low.x, 2.0f, 1e-4f);
    EXPECT_NEAR(high.y - low.y, 1.0f, 1e-4f);
    EXPECT_NEAR(low.x, 0.0f, 1e-4f);
    EXPECT_EQ(static_cast<b2PolygonShape*>(fixtures[2]->GetShape())->m_count, 3);
    for (b2Fixture* f : fixtures) {
        EXPECT_EQ(f->GetFilterData().categoryBits, 0x1000);
        // The mask leaves out the three lowest category bits, so a fixture that still has Box2D's
        // default category 0x0001 passes through these shapes.
        EXPECT_EQ(f->GetFilterData().maskBits, 0xFFF8);
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
    }
    EXPECT_TRUE(logged("Skipping TMX polygon at x=320,y=160 with fewer than three corners"));
    // The logged y counts from the map's bottom: the object was placed at 100 from the top of a
    // map 320 high, which gives 220.
    EXPECT_TRUE(logged("Skipping TMX polygon at x=200,y=220 for exceeding 8 vertices"));
}

TEST_F(LevelObjectsTest, TheLevelBuilderPlacesTheMapAndItsObjects) {
    leveltest::Map map = leveltest::playMap(20, {{"blockSize", "2,4"}});
    leveltest::addGroup(map, "userInputObjects", {object("block", 300, 100, 100, 100, {{"value", "3"}}),
                                                  object("weight", 500, 100, 100, 100, {{"value", "2"}})});
    leveltest::addGroup(map, "powerUps", {object("slicePower", 700, 100, 100, 100)});
    BaseLevel* level = playLevel(map);
    ASSERT_NE(level, nullptr);
    auto* loaded = dynamic_cast<engine::TMXTiledMap*>(level->getChildByTag(kTagTileMap));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getName(), "play.tmx");
    EXPECT_EQ(loaded->getLocalZOrder(), 0);
    EXPECT_FLOAT_EQ(loaded->getScale(), level->getGameBoard()->getLevelConfiguration()->getScale());
    std::list<UserInputObject*> inputs = getUserInputObjectsWithTag(level, kTagUserInputObject);
    ASSERT_EQ(inputs.size(), 2u);
    for (UserInputObject* input : inputs) {
        EXPECT_EQ(input->getLocalZOrder(), 1);
        ASSERT_NE(input->getBody(), nullptr);
    }
    // Lower z orders are drawn first. From back to front, the values checked here are background
    // -11, boundaries -1, map 0, input objects 1, player 20 and power-ups 30.
    EXPECT_EQ(level->getChildByTag(kTagPlayer)->getLocalZOrder(), 20);
    EXPECT_NE(dynamic_cast<FinishLine*>(level->getChildByTag(kTagFinishLine)), nullptr);
    EXPECT_EQ(level->getChildByTag(kTagBoundaries)->getLocalZOrder(), -1);
    auto* background = dynamic_cast<LevelBackgroundLayer*>(level->getChildByTag(kTagBackground));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getLocalZOrder(), -11);
    EXPECT_TRUE(level->getGameBoard()->getLevelConfiguration()->isBackgroundTheme("0"));
    EXPECT_EQ(level->getChildByTag(kTagPowerUp)->getLocalZOrder(), 30);
    // Two block factories and the controls on the scene.
    int factories = 0;
    // The comparison adds 1 for each match. The factories are looked for among the children of the
    // level's parent, not of the level itself.
    for (engine::Node* child : level->getParent()->getChildren()) factories += child->getTag() == kTagFactory;
    EXPECT_EQ(factories, 2);
    EXPECT_NE(level->getParent()->getChildByTag(9999), nullptr);
    // The player's lower left corner is where the map's start area puts it:
    // (x, y - height / 2). The start area: x 100, its bottom 100 above the
    // map's bottom, 200 high.
    engine::Node* player = level->getChildByTag(kTagPlayer);
    const engine::Size size = player->getContentSize();
    // The position is the middle of the sprite, so half the width is taken off to reach the left
    // edge, which should match the start area's x of 100.
    EXPECT_NEAR(player->getPositionX() - size.width / 2, 100.0f, 0.5f);
    EXPECT_NEAR(player->getPositionY() - size.height, 100 - 200 * 0.5f, 0.5f);
}

} // namespace
