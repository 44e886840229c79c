#include "game/levels/objects/LooseRoom.h"

#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"
#include "engine/math/AffineTransform.h"
#include "engine/text/Label.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace looseroom {
namespace {

// A bat's wings beat and its body bobs beyond the box of its still pose.
constexpr float kBatWingRoom = 0.1f;
constexpr float kBatBobRoom = 0.25f;
// Boxes that only touch along an edge do not meet.
constexpr float kTouching = 0.5f;
// Room left between two pictures, and between a picture and the ground, in
// tiles: more than the bodies' skins, which would push them apart.
constexpr float kPictureRoom = 0.1f;
// Kept between a piece and the window's edge, in tiles.
constexpr float kEdgeRoom = 0.25f;

engine::Rect unite(const engine::Rect& a, const engine::Rect& b) {
    const float left = std::min(a.getMinX(), b.getMinX());
    const float bottom = std::min(a.getMinY(), b.getMinY());
    return engine::Rect(left, bottom, std::max(a.getMaxX(), b.getMaxX()) - left,
                        std::max(a.getMaxY(), b.getMaxY()) - bottom);
}

bool meet(const engine::Rect& a, const engine::Rect& b) {
    return a.size.width > 0.0f && b.size.width > 0.0f && a.getMinX() + kTouching < b.getMaxX() &&
           b.getMinX() + kTouching < a.getMaxX() && a.getMinY() + kTouching < b.getMaxY() &&
           b.getMinY() + kTouching < a.getMaxY();
}

// The box, in `space` (an ancestor), of a rectangle of the node's own space.
engine::Rect boxIn(engine::Node* node, engine::Node* space, const engine::Rect& rect) {
    return engine::RectApplyTransform(rect, space->getWorldToNodeTransform() * node->getNodeToWorldTransform());
}

// What a piece draws, in the level's space: its picture, its bat (a
// character's layer draws its skeleton around its origin; its wings beat
// and its body bobs beyond the box of its still pose) and the number on
// it. Empty boxes where it has none.
struct Drawn {
    engine::Rect picture, bat, number;
    // The player's touch area: a touch there goes to the player.
    bool playersReach = false;
    // Where the child takes it: its middle. The block laid last is drawn
    // over the others: its picture must leave their middles uncovered.
    engine::Rect grip;
};

void addBat(engine::Node* layer, engine::Node* space, Drawn* drawn) {
    const engine::Size size = layer->getContentSize();
    const float w = size.width * (0.5f + kBatWingRoom);
    const float h = size.height * 0.5f;
    drawn->bat = boxIn(layer, space, engine::Rect(-w, -h, 2.0f * w, 2.0f * h + size.height * kBatBobRoom));
    for (engine::Node* child : layer->getChildren()) {
        auto* label = dynamic_cast<engine::Label*>(child);
        if (!label) continue;
        // It bobs with the bat.
        const engine::Rect own(0, 0, label->getContentSize().width, label->getContentSize().height);
        drawn->number = boxIn(label, space, own);
        drawn->number.size.height += size.height * kBatBobRoom * layer->getScaleY();
    }
}

Drawn drawnOf(engine::Node* object, engine::Node* space) {
    Drawn drawn;
    drawn.picture = object->getBoundingBox();
    const float side = std::min(drawn.picture.size.width, drawn.picture.size.height) * 0.5f;
    drawn.grip = engine::Rect(drawn.picture.getMidX() - side / 2.0f, drawn.picture.getMidY() - side / 2.0f, side, side);
    engine::Node* bat = object->getChildByTag(Block::kBatTag);
    if (bat && bat->isVisible() && dynamic_cast<CharacterLayer*>(bat)) addBat(bat, space, &drawn);
    return drawn;
}

// How strictly a place must be clear, from the first choice to the last.
enum class Room {
    Apart,                   // nothing meets
    PicturesMeet,            // a picture may lie over another
    PicturesInPlayersReach,  // a picture may also reach into the player's touch area
    NumbersOnly,             // and over another's middle: only the numbers are kept clear
};

// No number of the one lies under what the other draws, nor (as far as
// the room asks) does a picture lie over another or in the player's reach.
bool clear(const Drawn& a, const Drawn& b, Room room, float margin) {
    const engine::Rect roomy(a.picture.origin - engine::Vec2(margin, margin),
                             engine::Size(a.picture.size.width + 2.0f * margin, a.picture.size.height + 2.0f * margin));
    const bool picturesApart = room == Room::Apart || (b.playersReach && room == Room::PicturesMeet);
    return !(picturesApart && meet(roomy, b.picture)) && !meet(a.number, b.picture) && !meet(a.number, b.bat) &&
           !meet(b.number, a.picture) && !meet(b.number, a.bat) &&
           (room == Room::NumbersOnly || !meet(b.grip, a.picture));
}

// What the other pieces of the level draw: the loose and held objects,
// the player, the bats over the open gaps.
std::vector<Drawn> takenBoxes(engine::Node* level, engine::Node* except) {
    std::vector<Drawn> taken;
    for (engine::Node* child : level->getChildren()) {
        if (child == except || !child->isVisible()) continue;
        if (dynamic_cast<UserInputObject*>(child)) {
            taken.push_back(drawnOf(child, level));
        } else if (auto* player = dynamic_cast<LevelObject*>(child); player && child->getTag() == kTagPlayer) {
            // Where a touch goes to the player, not to what lies there.
            taken.push_back({boxIn(player, level, player->getTouchRect(player)), {}, {}, true});
        } else if (auto* gap = dynamic_cast<Connector*>(child)) {
            if (gap->isOccupied()) continue;
            for (engine::Node* part : gap->getChildren()) {
                if (!part->isVisible() || !dynamic_cast<CharacterLayer*>(part)) continue;
                Drawn bat;
                addBat(part, level, &bat);
                taken.push_back(bat);
            }
        }
    }
    // The pipes beside the level, the log they hint at under their mouths
    // and their numbers: nothing goes under them.
    engine::Node* scene = level->getParent();
    for (engine::Node* child : scene ? scene->getChildren() : engine::Vector<engine::Node*>()) {
        if (child == level || !child->isVisible() || !dynamic_cast<BaseFactory*>(child)) continue;
        engine::Rect box = boxIn(child, level, engine::Rect(0, 0, child->getContentSize().width, child->getContentSize().height));
        for (engine::Node* part : child->getChildren()) {
            if (part->isVisible()) box = unite(box, boxIn(part, level, engine::Rect(0, 0, part->getContentSize().width, part->getContentSize().height)));
        }
        taken.push_back({box, {}, box, false});
    }
    return taken;
}

// Whether the box (the level's space) meets a shape of the map's ground.
bool onGround(b2World* world, const engine::Rect& box) {
    if (!world) return false;
    struct Query : b2QueryCallback {
        b2AABB area;
        bool found = false;
        bool ReportFixture(b2Fixture* fixture) override {
            if (fixture->IsSensor() || fixture->GetBody()->GetType() != b2_staticBody ||
                fixture->GetFilterData().categoryBits != collision::kMapShape.category) {
                return true;
            }
            if (b2TestOverlap(fixture->GetAABB(0), area)) found = true;
            return !found;
        }
    } query;
    query.area.lowerBound.Set((box.getMinX() + kTouching) / kPixelsPerMetre, (box.getMinY() + kTouching) / kPixelsPerMetre);
    query.area.upperBound.Set((box.getMaxX() - kTouching) / kPixelsPerMetre, (box.getMaxY() - kTouching) / kPixelsPerMetre);
    world->QueryAABB(&query, query.area);
    return query.found;
}

} // namespace

engine::Rect drawnBox(engine::Node* object) {
    engine::Node* parent = object->getParent();
    if (!parent) return object->getBoundingBox();
    const Drawn drawn = drawnOf(object, parent);
    return drawn.bat.size.width > 0.0f ? unite(drawn.picture, drawn.bat) : drawn.picture;
}

engine::Rect openWindow(engine::Node* level, const engine::Size& window, float tile) {
    // The pause button and the power-up icons, a tile and a half high (a
    // factory's pipe reaches lower: it is a piece of its own).
    const float controls = 1.5f * tile;
    const float room = kEdgeRoom * tile;
    const engine::Vec2 origin = -level->getPosition();
    return engine::Rect(origin.x + room, origin.y + room, window.width - 2.0f * room,
                        window.height - controls - 2.0f * room);
}

namespace {

void lay(Block* block, bool onlyWhenNotClear, bool intoPlayersReach) {
    engine::Node* level = block ? block->getParent() : nullptr;
    GameBoard* board = block ? block->getGameBoard() : nullptr;
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    if (!level || !configuration) return;
    const float tile = configuration->getTileSize().width / contentScale();
    if (!(tile > 0.0f)) return;
    block->placeBat();
    const engine::Vec2 at = block->getPosition();
    const Drawn drawn = drawnOf(block, level);
    const engine::Rect whole = drawn.bat.size.width > 0.0f ? unite(drawn.picture, drawn.bat) : drawn.picture;
    const engine::Rect window = openWindow(level, block->getWindowSize(), tile);
    const std::vector<Drawn> taken = takenBoxes(level, block);
    // Steps of a quarter tile across and an eighth up, nearest first, over
    // the whole window.
    const float stepAcross = tile * 0.25f;
    const float stepUp = tile * 0.125f;
    const int across = static_cast<int>(std::ceil(block->getWindowSize().width / stepAcross));
    const int up = static_cast<int>(std::ceil(block->getWindowSize().height / stepUp));
    std::vector<engine::Vec2> offsets;
    for (int i = -across; i <= across; ++i) {
        for (int j = -up; j <= up; ++j) {
            offsets.emplace_back(static_cast<float>(i) * stepAcross, static_cast<float>(j) * stepUp);
        }
    }
    // A block longer than the window is held to it by its bat alone.
    const engine::Rect held = whole.size.width > window.size.width
                                  ? engine::Rect(drawn.bat.getMinX(), whole.getMinY(), drawn.bat.size.width, whole.size.height)
                                  : whole;
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](const engine::Vec2& a, const engine::Vec2& b) { return a.lengthSquared() < b.lengthSquared(); });
    const auto moved = [](const engine::Rect& box, const engine::Vec2& offset) {
        return box.size.width > 0.0f ? engine::Rect(box.origin + offset, box.size) : box;
    };
    if (onlyWhenNotClear) {
        if (!whole.intersectsRect(engine::Rect(-level->getPosition(), block->getWindowSize()))) return;
        offsets.resize(1);
    }
    // Apart from every other piece if the window has room for that, else
    // with its picture over another's (whose middle, where the child takes
    // it, stays uncovered), else (when asked) reaching into the player's
    // touch area too (the rest of it is the child's to take), else over
    // another's middle: its number and theirs always clear.
    for (Room room : {Room::Apart, Room::PicturesMeet, Room::PicturesInPlayersReach, Room::NumbersOnly}) {
        if (room == Room::PicturesInPlayersReach && !intoPlayersReach) break;
        for (const engine::Vec2& offset : offsets) {
            const engine::Rect box = moved(held, offset);
            if (box.getMinX() < window.getMinX() || box.getMinY() < window.getMinY() ||
                box.getMaxX() > window.getMaxX() || box.getMaxY() > window.getMaxY()) {
                continue;
            }
            const Drawn there{moved(drawn.picture, offset), moved(drawn.bat, offset), moved(drawn.number, offset), false,
                              moved(drawn.grip, offset)};
            if (!std::all_of(taken.begin(), taken.end(), [&](const Drawn& other) {
                    return clear(there, other, room, kPictureRoom * tile);
                })) {
                continue;
            }
            if (onlyWhenNotClear) return;
            const float room = kPictureRoom * tile;
            if (onGround(block->getWorld(), engine::Rect(there.picture.origin - engine::Vec2(room, room),
                                                         engine::Size(there.picture.size.width + 2.0f * room,
                                                                      there.picture.size.height + 2.0f * room)))) {
                continue;
            }
            // (The angle is the body's; the node shows it negated.)
            block->setPositionAndRotation(at + offset, -block->getRotation());
            block->placeBat();
            // It stays where it is laid until the child takes it: it meets
            // only what the child drags onto it, as a joined block does.
            if (block->getBody() && block->getBody()->GetFixtureList()) {
                setCollisionFilter(block->getBody()->GetFixtureList(), collision::kJustJoined);
            }
            return;
        }
        if (onlyWhenNotClear) {
            // Where it was laid is not clear: laid anew.
            lay(block, false, false);
            return;
        }
    }
}

} // namespace

void layClear(Block* block) { lay(block, false, false); }

void layMadeClear(Block* block) { lay(block, false, true); }

void layClearInWindow(Block* block) { lay(block, true, false); }

} // namespace looseroom
