/*
 * Turns a level's map into the objects of a playable level, through a chain of steps that share
 * one game board. LevelBuilder's withLevel has to run first: it checks and loads the map, fills
 * the board's configuration and hangs the map on the level under its file name. The later steps
 * look the map up by that name, let a smaller builder read one of its object groups, and add the
 * result to the level or to the node around it. A failed load sets a flag that turns the later
 * steps into no-ops, so a caller can chain them without testing each.
 */
#include "game/levels/level/LevelBuilders.h"

#include "engine/foundation/Value.h"
#include "engine/foundation/__Integer.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/LevelMapCheck.h"
#include "game/levels/board/LevelMapValues.h"
#include "game/levels/objects/PowerUps.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/objects/Weight.h"
#include "game/levels/objects/PhysicsQueries.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One switch for the whole program, not one per builder: loadMap reads it on whichever
// LevelBuilder is at work.
bool s_testFileEnabled = false;

// The map's values, read as the map check reads them.
using levelmap::find;
using levelmap::forEachObject;
using levelmap::number;
using levelmap::pointsOf;
using levelmap::text;
using levelmap::wholeNumber;

// A map coordinate as the whole number a log line shows: a value from a
// damaged map may be no number or lie past int's range.
int wholeForLog(float value) {
    // Has to come first: comparisons with a NaN are false, so it would pass both range checks and
    // reach the cast, which is undefined for it. Infinities also become 0 here, not a limit.
    if (!std::isfinite(value)) return 0;
    // 2147483520 is the largest float below 2 to the power 31. The next float up is already past
    // int's range, so the clamp starts here and costs at most 127.
    if (value >= 2147483520.0f) return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 alone does not fit an int.
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// The convex hull's area of the points, after welding those closer than
// Box2D welds them; 0 when fewer than three distinct points remain.
float hullArea(const std::vector<b2Vec2>& input) {
    std::vector<b2Vec2> points;
    // Half of Box2D's linear slop is the distance at which b2PolygonShape::Set merges vertices, so
    // this count of distinct corners matches the one Box2D will reach.
    const float weld = 0.5f * b2_linearSlop;
    for (const b2Vec2& p : input) {
        // Compares with the points already kept, so the first of a close group stays. Squared
        // distances save the root.
        bool unique = std::none_of(points.begin(), points.end(),
                                   [&](const b2Vec2& q) { return b2DistanceSquared(p, q) < weld * weld; });
        if (unique) points.push_back(p);
    }
    if (points.size() < 3) return 0.0f;
    // The hull walk below needs the points from left to right, and from bottom to top where x is
    // equal.
    std::sort(points.begin(), points.end(),
              [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive when the path o, a, b turns left, zero when the three lie on one line.
    auto cross = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Two passes over the points append at most twice their number, so the hull never outgrows
    // this.
    std::vector<b2Vec2> hull(points.size() * 2);
    size_t k = 0;
    // Lower half of the hull. A corner that does not turn left is taken back; as zero counts too,
    // points in the middle of a straight edge are dropped.
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    // Upper half, walked back from the last point but one, since the last already stands in the
    // hull. The limit k + 1 keeps this pass from taking back corners of the lower half. Three
    // points on one line leave k at 3 (first, last, first again), which the next check turns into
    // area 0.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    if (k < 4) return 0.0f; // the first point closes the hull: fewer than three corners
    float area = 0.0f;
    // Shoelace sum; the repeated first point supplies the closing edge. For the square (0,0),
    // (1,0), (1,1), (0,1) the terms are 0, 1, 1 and 0, and half of their sum is the area 1.
    for (size_t i = 0; i + 1 < k; ++i) area += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
    return std::fabs(area) * 0.5f;
}

// Box2D's default limit for a polygon's vertices; b2PolygonShape::Set asserts on more.
constexpr size_t kMaxPolygonPoints = 8;

// A coordinate Box2D can work with (metres): a map may scale its shapes out
// of any sane range.
bool sane(float metres) { return std::isfinite(metres) && std::fabs(metres) < 1e6f; }
bool sane(const b2Vec2& point) { return sane(point.x) && sane(point.y); }

} // namespace

// --- static bodies -----------------------------------------------------------------

b2Body* StaticBodyBuilder::build(engine::TMXTiledMap* map) {
    // A missing group, configuration or world ends the build before a body exists, so the caller
    // gets null and the world is unchanged.
    engine::TMXObjectGroup* group = map ? map->getObjectGroup("collision") : nullptr;
    LevelConfiguration* configuration = getGameBoard() ? getGameBoard()->getLevelConfiguration() : nullptr;
    b2World* world = configuration ? configuration->getWorld() : nullptr;
    if (!group || !world) return nullptr;
    // The default definition is a static body at the origin, so the shapes' own coordinates below
    // are world coordinates in metres.
    b2BodyDef definition;
    b2Body* body = world->CreateBody(&definition);
    const engine::Vec2 scale = mapScale(map);
    const float c = contentScale();

    // CreateFixture clones the shape, which is why the callers can pass shapes that live on their
    // stack. Density 0 is enough for a body that never moves.
    auto addFixture = [body](const b2Shape& shape) {
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.friction = 0.2f;
        fixture.restitution = 0.0f;
        fixture.density = 0.0f;
        setCollisionFilter(body->CreateFixture(&fixture), collision::kMapShape);
    };

    // A return inside this function skips one object only; the rest of the group is still built.
    forEachObject(group, [&](const engine::ValueMap& object) {
        const std::string type = text(object, "type");
        const float x = scale.x * number(object, "x") / kPixelsPerMetre;
        const float y = scale.y * number(object, "y") / kPixelsPerMetre;
        // Tested before a shape is chosen, so the branches below can rely on a usable x and y and
        // need to check only what they add to them.
        if (!sane(x) || !sane(y)) {
            gameLog("Skipping TMX object at x=%d,y=%d out of the world's range", wholeForLog(number(object, "x")),
                    wholeForLog(number(object, "y")));
            return;
        }
        if (type == "circle") {
            b2CircleShape circle;
            // The map gives the lower left corner of the circle's box. The radius comes from the
            // width alone, the height is not read: a width of 64 at scale 1 gives a radius of 32
            // pixels and a centre 32 right of and 32 above that corner.
            circle.m_radius = scale.x * number(object, "width") * 0.5f / kPixelsPerMetre;
            circle.m_p.Set(x + circle.m_radius, y + circle.m_radius);
            if (circle.m_radius > 0.0f && sane(circle.m_radius) && sane(circle.m_p)) addFixture(circle);
        } else if (type == "polyLine") {
            std::vector<b2Vec2> line;
            // The polyline's points are divided by the content scale and the
            // polygon's below are not. It reads like a slip, but it is what the
            // shipped levels were laid out against: their ground and slopes
            // are polylines, and dividing the polygons too (or neither) would
            // move one or the other away from the art on any screen whose
            // content scale is not 1. The two stay as the maps expect them.
            for (const engine::Vec2& p : pointsOf(object, "polylinePoints")) {
                // Point offsets count downwards in the map while the world's y grows upwards,
                // hence the minus sign.
                const b2Vec2 vertex(x + scale.x * p.x / c / kPixelsPerMetre,
                                    y - scale.y * p.y / c / kPixelsPerMetre);
                // One unusable point drops the whole line: leaving out just that point would join
                // its neighbours by a slope the map does not have.
                if (!sane(vertex)) return;
                // Box2D refuses a chain with points closer than its linear slop.
                if (line.empty() || b2DistanceSquared(line.back(), vertex) > b2_linearSlop * b2_linearSlop) {
                    // The distance is measured from the last point kept, not the last one read, so
                    // small steps add up. With a slop of 0.005 m and points every 0.003 m, the
                    // point at 0.003 is dropped and the one at 0.006 is kept.
                    line.push_back(vertex);
                }
            }
            // CreateChain asserts on fewer than two points, and the thinning above may have left
            // just one.
            if (line.size() < 2) return;
            // Chains are solid on one side only: the line in map order (the
            // player reads its slope) and the same line reversed, so that it
            // holds from above and from below without catching at its joints.
            b2ChainShape forward;
            // The last two arguments are the neighbours Box2D assumes beyond the ends. An open
            // line has none, so each end point stands in for its own.
            forward.CreateChain(line.data(), static_cast<int32>(line.size()), line.front(), line.back());
            addFixture(forward);
            std::vector<b2Vec2> reversed(line.rbegin(), line.rend());
            b2ChainShape backward;
            backward.CreateChain(reversed.data(), static_cast<int32>(reversed.size()), reversed.front(),
                                 reversed.back());
            addFixture(backward);
        } else if (type == "polygon") {
            const std::vector<engine::Vec2> points = pointsOf(object, "points");
            // Counts the points as the map lists them, before near duplicates are merged, so nine
            // points are refused even if two of them coincide.
            if (points.size() > kMaxPolygonPoints) {
                gameLog("Skipping TMX polygon at x=%d,y=%d for exceeding %d vertices",
                        wholeForLog(number(object, "x")), wholeForLog(number(object, "y")),
                        static_cast<int>(kMaxPolygonPoints));
                return;
            }
            std::vector<b2Vec2> vertices;
            for (const engine::Vec2& p : points) {
                vertices.emplace_back(x + scale.x * p.x / kPixelsPerMetre, y - scale.y * p.y / kPixelsPerMetre);
                if (!sane(vertices.back())) return;
            }
            // Written as "not greater" so that an area that is no number is refused as well.
            // Without this check a polygon whose points coincide or lie on one line would reach
            // Set, which cannot make a shape of it.
            if (!(hullArea(vertices) > b2_linearSlop * b2_linearSlop)) {
                gameLog("Skipping TMX polygon at x=%d,y=%d with fewer than three corners",
                        wholeForLog(number(object, "x")), wholeForLog(number(object, "y")));
                return;
            }
            b2PolygonShape polygon;
            // Set takes the convex hull of the points, so a dent in the map's outline is filled in
            // and the order of the points does not matter.
            polygon.Set(vertices.data(), static_cast<int32>(vertices.size()));
            addFixture(polygon);
        } else {
            // Whatever is not a circle, polyLine or polygon ends up here and is taken as a box
            // with its lower left corner at x, y.
            const float width = scale.x * number(object, "width") / kPixelsPerMetre;
            const float height = scale.y * number(object, "height") / kPixelsPerMetre;
            const b2Vec2 corners[4] = {b2Vec2(x, y), b2Vec2(x, y + height), b2Vec2(x + width, y + height),
                                       b2Vec2(x + width, y)};
            // The far corner is enough to test: the other three are made of its coordinates and of
            // x and y, which were checked above.
            if (!sane(corners[2])) return;
            // A box with no width or no height has hull area 0 and is skipped. A negative size
            // still spans an area and passes.
            if (!(hullArea(std::vector<b2Vec2>(corners, corners + 4)) > b2_linearSlop * b2_linearSlop)) {
                gameLog("Skipping TMX box at x=%d,y=%d without an area", wholeForLog(number(object, "x")),
                        wholeForLog(number(object, "y")));
                return;
            }
            b2PolygonShape box;
            box.Set(corners, 4);
            addFixture(box);
        }
    });
    // The world owns the body. It is returned even when each object was skipped, and then carries
    // no fixture.
    return body;
}

// --- movable objects, power-ups, player, finish ------------------------------------

engine::__Array* PowerUpBuilder::build(engine::TMXTiledMap* map) {
    engine::__Array* powerUps = engine::__Array::create();
    // Without a map the caller gets an empty list, not null.
    if (!map) return powerUps;
    GameBoard* board = getGameBoard();
    const engine::Vec2 scale = mapScale(map);
    forEachObject(map->getObjectGroup("powerUps"), [&](const engine::ValueMap& object) {
        // In points, not metres: unlike the static shapes, this is not divided by kPixelsPerMetre.
        const engine::Vec2 position(scale.x * number(object, "x"), scale.y * number(object, "y"));
        const std::string type = text(object, "type");
        // Stays null for a type not named below, and the object is then left out of the list.
        BasePowerUp* made = nullptr;
        if (type == "slicePower") {
            made = SlicePower::create(board, position);
        } else if (type == "joinPower") {
            made = JoinPower::create(board, position);
        } else if (type == "balloonPower") {
            made = BalloonPower::create(board, position);
        }
        if (made) powerUps->addObject(made);
    });
    return powerUps;
}

namespace {

// The position of a named "levelObjects" entry: (s x, s (y - height / 2)).
bool levelObjectPosition(engine::TMXTiledMap* map, GameBoard* board, const char* name, engine::Vec2* position) {
    // The position is written on success only; on false the caller's value is untouched.
    engine::TMXObjectGroup* group = map ? map->getObjectGroup("levelObjects") : nullptr;
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    if (!group || !configuration) return false;
    const engine::ValueMap object = group->getObject(name);
    if (object.empty()) return false;
    // Uses the configuration's single scale, so the configuration must be filled first. With s =
    // 0.5, x = 200, y = 300 and height = 64 the result is (100, 134), as 300 - 32 = 268 is halved.
    const float s = configuration->getScale();
    *position = engine::Vec2(s * number(object, "x"), s * (number(object, "y") - number(object, "height") * 0.5f));
    return true;
}

} // namespace

Player* PlayerBuilder::build(engine::TMXTiledMap* map) {
    engine::Vec2 position;
    // A map without a "startPosition" entry gives no player, and addPlayer then adds nothing.
    if (!levelObjectPosition(map, getGameBoard(), "startPosition", &position)) return nullptr;
    Player* player = Player::create(getGameBoard(), position);
    // Physics is activated here, so addPlayer only has to add the player to the level.
    if (player) player->activatePhysics();
    return player;
}

FinishLine* FinishLineBuilder::build(engine::TMXTiledMap* map) {
    engine::Vec2 position;
    // Same path as the player's, with "finishPosition" as the entry looked for.
    if (!levelObjectPosition(map, getGameBoard(), "finishPosition", &position)) return nullptr;
    FinishLine* finish = FinishLine::create(getGameBoard(), position);
    if (finish) finish->activatePhysics();
    return finish;
}

// --- factories, water indicator, background, connectors -----------------------------

engine::__Array* UserInputObjectFactoryBuilder::build(engine::TMXTiledMap* map, int kind) {
    GameBoard* board = getGameBoard();
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    // Null here means that the map or configuration cannot serve factories; an empty array further
    // down means that no factory was made. The "mapProperties" group is only required to exist,
    // the sizes come from the configuration.
    if (!map || !map->getObjectGroup("mapProperties") || !configuration) return nullptr;
    engine::__Array* factories = engine::__Array::create();
    engine::__Array* sizes = configuration->getBlockSizes();
    const float tile = configuration->getTileSize().width;
    const float c = contentScale();
    for (ssize_t i = 0; sizes && i < sizes->count(); ++i) {
        auto* entry = dynamic_cast<engine::__Integer*>(sizes->getObjectAtIndex(i));
        // An entry that is no integer ends the list, so sizes after it get no factory.
        if (!entry) break;
        BaseFactory* factory = nullptr;
        // Kinds 0 and 1 put each factory on this same spot, whatever its index: in a 960 by 640
        // window that is (800, 600).
        engine::Vec2 position(_windowSize.width * 5.0f / 6.0f, _windowSize.height * 15.0f / 16.0f);
        if (kind == 0) {
            factory = BlockFactory::create(board, entry->getValue());
        } else if (kind == 1) {
            factory = WeightFactory::create(board, entry->getValue());
        } else if (kind == 2) {
            factory = WaterFactory::create(board, entry->getValue());
            // Water factories stand in a row near the lower left, three tiles apart: i = 0, 1 and
            // 2 give 2, 5 and 8 tiles, divided by the content scale.
            position = engine::Vec2((1.0f + 1.5f * static_cast<float>(i)) * 2.0f * tile / c,
                                    2.0f * tile / c);
        }
        // For a kind other than 0, 1 or 2 this ends the loop at once, leaving an empty array.
        if (!factory) break;
        factory->setPosition(position);
        factories->addObject(factory);
    }
    return factories;
}

WaterIndicator* WaterIndicatorBuilder::build(engine::TMXTiledMap* map) {
    engine::TMXObjectGroup* group = map ? map->getObjectGroup("mapProperties") : nullptr;
    if (!group) return nullptr;
    // A map that does not set the capacity gets 200.
    const engine::Value* capacity = find(group->getProperties(), "maximumFactoryCapacity");
    return WaterIndicator::create(getGameBoard(), engine::Vec2(0.0f, _windowSize.height * 0.5f),
                                  capacity ? capacity->asInt() : 200);
}

LevelBackgroundLayer* BackgroundBuilder::build() {
    // The compensation editions are tested first and have a theme of their own. The fire and water
    // editions differ from the rest only in the logged line, not in the theme.
    if (isCompensationFreeEdition() || isCompensationEdition()) {
        gameLog("OV_COMPENSATION MansionTheme");
        return MansionTheme::createForGameBoard(getGameBoard());
    }
    gameLog(isFireWaterFreeEdition() || isFireWaterEdition() ? "OV_FIRE_WATER BridgingTheme" : "BridgingTheme");
    return BridgingTheme::createForGameBoard(getGameBoard());
}

engine::__Array* ConnectorBuilder::build(engine::TMXTiledMap* map) {
    engine::__Array* connectors = engine::__Array::create();
    engine::TMXObjectGroup* group = map ? map->getObjectGroup("connectors") : nullptr;
    if (!group || !getGameBoard()) return connectors;
    const engine::Vec2 scale = mapScale(map);
    // Both posts are lowered by the height of one block snapping unit, so they do not sit exactly
    // on the points drawn in the map.
    const float lowered = Block::getSnappingUnitSize(getGameBoard()).height;
    const float c = contentScale();
    forEachObject(group, [&](const engine::ValueMap& object) {
        const std::vector<engine::Vec2> points = pointsOf(object, "polylinePoints");
        // The first point becomes the left post and the second the right one; points after those
        // are not read.
        if (points.size() < 2) {
            gameLog("A gap needs two points; this one has %d", static_cast<int>(points.size()));
            return;
        }
        const engine::Vec2 origin(scale.x * number(object, "x"), scale.y * number(object, "y"));
        // Divides by the content scale like the ground's polylines, so the posts stay in line with
        // the ground. With scale 1, c = 2, lowered = 10 and an origin of (100, 200), the point
        // (64, 0) gives the post (132, 190).
        auto post = [&](const engine::Vec2& p) {
            return engine::Vec2(origin.x + scale.x * p.x / c, origin.y - scale.y * p.y / c - lowered);
        };
        // An object whose type is unknown, or whose connector could not be made, is left out
        // without ending the build of the others.
        if (Connector* made = createConnector(post(points[0]), post(points[1]), object)) {
            connectors->addObject(made);
        }
    });
    return connectors;
}

Connector* ConnectorBuilder::createConnector(const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                             const engine::ValueMap& object) {
    GameBoard* board = getGameBoard();
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    // The makers called below use the board and its configuration unchecked and rely on this test.
    if (!configuration) return nullptr;
    const std::string type = text(object, "ctype");
    if (type == "SIMPLE") return SimpleConnector::create(board, leftPost, rightPost, wholeNumber(object, "distance"));
    if (type == "MOVING_TRIANGLE") {
        // Set before the connector is made, so it holds even if create returns null; the beam
        // balance's flag is set only after success.
        configuration->setHasMovingTriangleConnector(true);
        return MovingTriangleConnector::create(board, leftPost, rightPost, wholeNumber(object, "left_distance"),
                                               wholeNumber(object, "distance"));
    }
    if (type == "FIRE") return FireConnector::create(board, leftPost, rightPost, wholeNumber(object, "intensity"));
    if (type == "MULTIPLE_FIRE") {
        return MultipleFireConnector::create(board, leftPost, rightPost,
                                             ZorvantaUtil::splitString(text(object, "intensity")));
    }
    if (type == "HORIZONTAL_MOVING_FIRE") return createMovingFires(leftPost, rightPost, object, false);
    if (type == "HORIZONTAL_ADDITION_MOVING_FIRE") return createMovingFires(leftPost, rightPost, object, true);
    if (type == "BEAM_BALANCE") return createBeamBalance(leftPost, rightPost, object);
    return nullptr;
}

Connector* ConnectorBuilder::createMovingFires(const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                               const engine::ValueMap& object, bool addition) {
    GameBoard* board = getGameBoard();
    const float t = board->getLevelConfiguration()->getTileSize().width / contentScale();
    // Neighbouring fires stand five tiles apart vertically.
    const float step = 5.0f * t;
    const float width = (addition ? 5.0f : 3.0f) * t;
    engine::__Array* entries = ZorvantaUtil::splitString(text(object, "intensity"));
    const int count = static_cast<int>(entries->count());
    engine::__Array* fires = engine::__Array::create();
    for (int i = 0; i < count; ++i) {
        auto* entry = dynamic_cast<engine::__String*>(entries->getObjectAtIndex(i));
        if (!entry) break;
        // The whole-number division centres the column on the left post. Three entries get the
        // offsets -1, 0 and 1 steps; four get -2, -1, 0 and 1, so an even count reaches one step
        // further down than up.
        const float y = leftPost.y + step * static_cast<float>(i - count / 2);
        const engine::Vec2 left(leftPost.x, y);
        // The fire's width is counted from the left post: three tiles, or five where sums are
        // shown. The right post's own distance does not matter here.
        const engine::Vec2 right(leftPost.x + width, y);
        Connector* fire = nullptr;
        if (!addition) {
            fire = FireConnector::create(board, left, right, ZorvantaUtil::parseInteger(entry->getCString()));
        } else {
            // Turning plus signs into commas lets the same splitter read the sum: "3+4" becomes
            // "3,4" and makes a multiple fire of two parts, while an entry without a plus makes a
            // plain fire.
            std::string sum = entry->getCString();
            std::replace(sum.begin(), sum.end(), '+', ',');
            engine::__Array* parts = ZorvantaUtil::splitString(sum);
            if (parts->count() >= 2) {
                fire = MultipleFireConnector::create(board, left, right, parts);
            } else if (auto* part = dynamic_cast<engine::__String*>(parts->getObjectAtIndex(0))) {
                fire = FireConnector::create(board, left, right, ZorvantaUtil::parseInteger(part->getCString()));
            }
        }
        // A fire that could not be made leaves its place in the column empty; the others keep
        // their heights, which depend on the index and not on the fires made.
        if (fire) fires->addObject(fire);
    }
    return HorizontalMovingFireConnector::create(board, leftPost, rightPost, fires);
}

Connector* ConnectorBuilder::createBeamBalance(const engine::Vec2& leftPost, const engine::Vec2& rightPost,
                                               const engine::ValueMap& object) {
    GameBoard* board = getGameBoard();
    engine::__Array* weights = engine::__Array::create();
    engine::__Array* chains = engine::__Array::create();
    const engine::Vec2 middle = (leftPost + rightPost) / 2.0f;
    const float span = leftPost.distance(rightPost);
    // Counts the weight keys present in the object, not the keys tried.
    int found = 0;
    for (const char* key : {"left_weight", "right_weight", "test_weight"}) {
        if (!find(object, key)) continue;
        // Each present key adds one array, so weights is an array of arrays in the order of the
        // keys above.
        weights->addObject(ZorvantaUtil::splitString(text(object, key)));
        if (found < 2) {
            // The first two keys present get a chain, one at each end of the beam; a third adds
            // weights only. For posts at x = 100 and 300 the middle is 200 and half the span 100,
            // which puts the chains at 100 and 300.
            const float direction = found == 0 ? -1.0f : 1.0f;
            const engine::Vec2 position = middle + engine::Vec2(direction * span * 0.5f, 0.0f);
            if (Chain* chain = Chain::create(board, position, nullptr, 2, 10, 1.0f)) chains->addObject(chain);
        }
        ++found;
    }
    BeamBalanceConnector* balance = BeamBalanceConnector::create(board, leftPost, rightPost, weights, chains);
    if (!balance) return nullptr;
    // The answer is read only together with a question; an "answer" on its own has no effect.
    if (find(object, "question")) balance->setQuestion(text(object, "question"), wholeNumber(object, "answer"));
    if (find(object, "prompt")) balance->setPrompt(text(object, "prompt"));
    board->getLevelConfiguration()->setHasBeamBalanceConnector(true);
    return balance;
}

// --- the level builder -------------------------------------------------------------------

void LevelBuilder::setTestFileEnabled(bool enabled) {
    // Both switches have to change together: this one lets loadMap choose the writable path, the
    // engine's lets that path be read.
    s_testFileEnabled = enabled;
    // The engine reads maps from the writable folder only when allowed.
    engine::TMXMapInfo::setWritableFolderMapsAllowed(enabled);
}
bool LevelBuilder::isTestFileEnabled() { return s_testFileEnabled; }

namespace {

// A map name from the level record is a plain file name inside the levels
// folder: no folders, no way out of it.
bool isPlainMapName(const std::string& name) {
    // Separators of both kinds are refused whatever the platform. A zero character is refused
    // because a std::string can hold one while a C string made from it would end there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

engine::TMXTiledMap* LevelBuilder::loadMap() {
    GameBoard* board = getGameBoard();
    // Without a board the name is empty, which isPlainMapName refuses, so the code after the path
    // is chosen can use the board unchecked.
    const std::string name = board ? board->getLevelFileName() : std::string();
    std::string path;
    // The name only has to contain "testFile.tmx"; the path is then fixed and takes nothing else
    // from it. With the switch off, such a name is treated like any other.
    if (s_testFileEnabled && name.find("testFile.tmx") != std::string::npos) {
        path = engine::FileUtils::getInstance()->getWritablePath() + "testFile.tmx";
    } else if (isPlainMapName(name)) {
        path = std::string(kLevelsFolder) + name;
    } else {
        gameLog("Refusing the level map name \"%s\": not a file of the levels folder", name.c_str());
        return nullptr;
    }
    // Bounds what reading the map may take, before it is read: the size of
    // its files (the map and its tileset files), then what their text holds
    // of what parsing costs.
    const std::string filesFault = levelMapFilesFault(path);
    if (!filesFault.empty()) {
        gameLog("The level map %s is refused: %s", path.c_str(), filesFault.c_str());
        return nullptr;
    }
    engine::TMXTiledMap* map = engine::TMXTiledMap::create(path);
    if (!map) {
        gameLog("The level map %s cannot be read", path.c_str());
        return nullptr;
    }
    if (!map->getObjectGroup("levelObjects")) {
        gameLog("The level map %s has no \"levelObjects\"", path.c_str());
        return nullptr;
    }
    // Checks the parsed map before the board reads its configuration from it, so a refused map
    // does not alter the board.
    const std::string fault = levelMapFault(map);
    if (!fault.empty()) {
        gameLog("The level map %s is refused: %s", path.c_str(), fault.c_str());
        return nullptr;
    }
    if (!board->loadConfigurationFromMap(map)) {
        gameLog("The level map %s cannot be configured", path.c_str());
        return nullptr;
    }
    map->setPosition(engine::Vec2::ZERO);
    // getMap finds the map by this name; without it the later steps would find no map and build
    // nothing from it.
    map->setName(name);
    // The scale comes from the configuration, so this has to follow loadConfigurationFromMap.
    map->setScale(board->getLevelConfiguration()->getScale());
    return map;
}

// Each step finds the map again by name instead of keeping the one withLevel
// added: the steps are public and each may run on its own, on any node that
// holds the level's map under its file name (the name the map is given when
// it is loaded), so none of them may rely on an earlier step of the same
// builder. A level without that child gets nothing from the step.
engine::TMXTiledMap* LevelBuilder::getMap(engine::Node* level) {
    if (!level || !getGameBoard()) return nullptr;
    // Gives null as well when a child of that name exists but is not a tile map.
    return dynamic_cast<engine::TMXTiledMap*>(level->getChildByName(getGameBoard()->getLevelFileName()));
}

LevelBuilder* LevelBuilder::withLevel(BaseLevel* level) {
    engine::TMXTiledMap* map = level ? loadMap() : nullptr;
    if (!map) {
        // Nothing in the steps below clears this, so one failed load silences the rest of the
        // chain while it still returns the builder.
        _failed = true;
        return this;
    }
    level->addChild(map, 0, kTagTileMap);
    return this;
}

LevelBuilder* LevelBuilder::addBackground(BaseLevel* level) {
    if (_failed) return this;
    BackgroundBuilder* builder = BackgroundBuilder::create(getGameBoard());
    LevelBackgroundLayer* background = builder ? builder->build() : nullptr;
    if (!background) return this;
    // The lowest depth used here, so the background is drawn behind the boundaries at -1 and the
    // map at 0.
    level->addChild(background, -11);
    // Reads the configuration unchecked: the board must have been configured, as loadMap does,
    // before this step.
    getGameBoard()->getLevelConfiguration()->setBackgroundTheme(background->getThemeName());
    return this;
}

LevelBuilder* LevelBuilder::addBoundaries(engine::Node* level) {
    if (_failed) return this;
    Boundaries* boundaries = Boundaries::create(getGameBoard());
    if (!boundaries) return this;
    boundaries->activatePhysics();
    level->addChild(boundaries, -1, kTagBoundaries);
    return this;
}

LevelBuilder* LevelBuilder::addStaticBodies(BaseLevel* level) {
    if (_failed) return this;
    // The returned body is not needed, as the world keeps it. Without a map the builder returns
    // before making one.
    if (StaticBodyBuilder* builder = StaticBodyBuilder::create(getGameBoard())) builder->build(getMap(level));
    return this;
}

LevelBuilder* LevelBuilder::addRestingFloor(engine::Node* level) {
    if (_failed) return this;
    if (auto* floor = UserInputObjectRestingFloor::create(getGameBoard())) level->addChild(floor, 0);
    return this;
}

LevelBuilder* LevelBuilder::addPlayer(BaseLevel* level) {
    if (_failed) return this;
    PlayerBuilder* builder = PlayerBuilder::create(getGameBoard());
    // Depth 20 draws the player over the map, the blocks at 1 and the nozzle at 10, and under the
    // power-ups at 30.
    if (Player* player = builder ? builder->build(getMap(level)) : nullptr) level->addChild(player, 20);
    return this;
}

LevelBuilder* LevelBuilder::addFinishLine(BaseLevel* level) {
    if (_failed) return this;
    FinishLineBuilder* builder = FinishLineBuilder::create(getGameBoard());
    if (FinishLine* finish = builder ? builder->build(getMap(level)) : nullptr) level->addChild(finish);
    return this;
}

namespace {

// Walks a builder's list in order, stopping at its first missing entry.
template <class T, class Visit> void walk(engine::__Array* list, Visit visit) {
    // A null list counts as empty, so the steps can pass on a builder's null result. An entry that
    // is not a T ends the walk, so T has to fit the whole list.
    for (ssize_t i = 0; list && i < list->count(); ++i) {
        T* entry = dynamic_cast<T*>(list->getObjectAtIndex(i));
        if (!entry) break;
        visit(entry);
    }
}

} // namespace

LevelBuilder* LevelBuilder::addConnectors(BaseLevel* level) {
    if (_failed) return this;
    ConnectorBuilder* builder = ConnectorBuilder::create(getGameBoard());
    walk<Connector>(builder ? builder->build(getMap(level)) : nullptr, [level](Connector* connector) {
        // The connector puts itself into the level instead of being added here, and does so before
        // its physics starts; the other objects activate theirs before they join.
        connector->addToLevel(level);
        connector->activatePhysics();
    });
    return this;
}

LevelBuilder* LevelBuilder::addUserInputObjects(BaseLevel* level) {
    if (_failed) return this;
    UserInputObjectBuilder* builder = UserInputObjectBuilder::create(getGameBoard());
    // Walks the list as LevelObject and narrows inside: an object that is not a UserInputObject is
    // then skipped, where walking as UserInputObject would stop there and lose the rest.
    walk<LevelObject>(builder ? builder->build(getMap(level)) : nullptr, [level](LevelObject* object) {
        auto* input = dynamic_cast<UserInputObject*>(object);
        if (!input) return;
        input->activatePhysics();
        // A balloon rises to the window's ceiling, where the player walks
        // past under it on the high ground: drawn over him, as a hung one
        // is, its number stays in view.
        level->addChild(input, input->getValue() < 0 ? kBalloonZ : 1);
        // Only blocks are stopped once placed; other objects keep the state activatePhysics left
        // them in.
        if (dynamic_cast<Block*>(input)) input->stopBody();
    });
    return this;
}

LevelBuilder* LevelBuilder::addPowerUps(BaseLevel* level) {
    if (_failed) return this;
    PowerUpBuilder* builder = PowerUpBuilder::create(getGameBoard());
    walk<BasePowerUp>(builder ? builder->build(getMap(level)) : nullptr,
                      [level](BasePowerUp* powerUp) { level->addChild(powerUp, 30); });
    return this;
}

LevelBuilder* LevelBuilder::addFactories(engine::Node* node) {
    if (_failed || !node) return this;
    // The node is the level's parent, not the level. A node without a level yields no map and so
    // no factories.
    engine::Node* level = node->getChildByTag(ZorvantaLayerBase::kLevelTag);
    UserInputObjectFactoryBuilder* builder = UserInputObjectFactoryBuilder::create(getGameBoard());
    // Kind 0 and the type BlockFactory belong together: walk stops at an entry of another type.
    // The factories join the node beside the level, so scrolling the level does not carry them
    // along.
    walk<BlockFactory>(builder ? builder->build(getMap(level), 0) : nullptr,
                       [node](BlockFactory* factory) { node->addChild(factory, 50); });
    return this;
}

LevelBuilder* LevelBuilder::addWaterFactories(engine::Node* node) {
    if (_failed || !node) return this;
    engine::Node* level = node->getChildByTag(ZorvantaLayerBase::kLevelTag);
    // Looked up once for both the factories and the indicator; null without a level, and then
    // neither is made.
    engine::TMXTiledMap* map = getMap(level);
    UserInputObjectFactoryBuilder* builder = UserInputObjectFactoryBuilder::create(getGameBoard());
    walk<WaterFactory>(builder ? builder->build(map, 2) : nullptr,
                       [node](WaterFactory* factory) { node->addChild(factory, 50); });
    if (level) {
        // Unlike the factories, the nozzle becomes a child of the level and so moves with it when
        // the view scrolls.
        if (FactoryNozzle* nozzle = FactoryNozzle::create(getGameBoard())) level->addChild(nozzle, 10);
    }
    WaterIndicatorBuilder* indicatorBuilder = WaterIndicatorBuilder::create(getGameBoard());
    // Null when the map has no "mapProperties" group; the level then simply shows no indicator.
    if (WaterIndicator* indicator = indicatorBuilder ? indicatorBuilder->build(map) : nullptr) {
        node->addChild(indicator);
    }
    return this;
}
