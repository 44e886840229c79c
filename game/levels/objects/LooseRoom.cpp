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
#include <utility>
#include <vector>

namespace looseroom {
namespace {

// Through its loops a bat reaches, in heights of its layer (a log unit's
// height) from the layer's origin: this far either side with its wings,
// this far up as it bobs and this far down with the number it carries
// (measured on the game's bats, with a little room).
constexpr float kBatReachAcross = 1.5f;
constexpr float kBatReachUp = 1.6f;
constexpr float kBatReachDown = 0.55f;
// Boxes that only touch along an edge do not meet.
constexpr float kTouching = 0.5f;
// Room left between two pictures, and between a picture and the ground, in
// tiles: more than the bodies' skins, which would push them apart.
constexpr float kPictureRoom = 0.1f;
// Room left between two loose pieces side by side, in log units: a log
// laid end to end with another, a tenth of a tile apart, reads as one long
// log.
constexpr float kRowRoom = 1.0f;
// Two pictures whose heights share more than this part of the lower one
// lie in one row.
constexpr float kSameRow = 2.0f / 3.0f;
// Kept between a piece and the window's edge, in tiles.
constexpr float kEdgeRoom = 0.25f;
// Where a block laid over another's picture is drawn: with the map's tiles,
// after them, under every other loose piece (the map's lie at 1).
constexpr int kBeneathZ = 0;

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
    // A piece the child takes (a log laid beside it must not read as one
    // with it), and where a touch goes to it.
    bool loose = false;
    engine::Rect touchArea;
    // A gap's place: no picture lies there in any room, where it would look
    // placed in the gap.
    bool place = false;
    // Drawn over the level (a factory's pipe beside it).
    bool over = false;
};

void addBat(engine::Node* layer, engine::Node* space, Drawn* drawn) {
    // What the bat draws: its skeleton about the layer's origin, which the
    // skeleton's box at one moment does not hold through the loops (made
    // in the pose it starts in, its wings are folded), and the number it
    // carries, a child of the layer that does not bob. (The layer only
    // holds them: its own box, from its origin up and to the right, is not
    // drawn.)
    const float h = layer->getContentSize().height;
    engine::Rect bat = boxIn(layer, space,
                             engine::Rect(-kBatReachAcross * h, -kBatReachDown * h, 2.0f * kBatReachAcross * h,
                                          (kBatReachUp + kBatReachDown) * h));
    for (engine::Node* child : layer->getChildren()) {
        if (!child->isVisible()) continue;
        const engine::Rect own = child->getBoundingBox();
        if (!(own.size.width > 0.0f) || !(own.size.height > 0.0f)) continue;
        const engine::Rect box = boxIn(layer, space, own);
        if (dynamic_cast<engine::Label*>(child)) drawn->number = box;
        bat = unite(bat, box);
    }
    drawn->bat = bat;
}

Drawn drawnOf(engine::Node* object, engine::Node* space) {
    Drawn drawn;
    drawn.picture = object->getBoundingBox();
    engine::Node* bat = object->getChildByTag(Block::kBatTag);
    if (bat && bat->isVisible() && dynamic_cast<CharacterLayer*>(bat)) addBat(bat, space, &drawn);
    return drawn;
}

// How strictly a place must be clear, from the first choice to the last.
enum class Room {
    Apart,                   // nothing meets
    PicturesMeet,            // a picture may lie beneath another
    PicturesInPlayersReach,  // a picture may also reach into the player's touch area (a made block only)
    EndToEnd,                // and, last, lie end to end with another
};

// Where a block laid lies among the level's pieces when drawn: beneath
// them all (laid over a loose piece's picture), over them all (one the
// level makes, meeting none: the last come), or among them (one the map
// placed; or in a level whose tips raise the pieces they show, over or
// under the level's others).
enum class Layer { Beneath, OnTop, Among };

// No picture lies in a gap's place, no number of the one under what the
// other draws over it, no two numbers side by side, nor (as far as the
// room asks) does a picture lie over another, end to end with a loose one,
// or in the player's reach.
bool clear(const Drawn& a, const Drawn& b, Room room, Layer layer, bool intoPlayersReach, float margin,
           float across) {
    if (b.place) return !meet(a.picture, b.picture);
    const float side = b.loose ? across : margin;
    const engine::Rect roomy(a.picture.origin - engine::Vec2(side, margin),
                             engine::Size(a.picture.size.width + 2.0f * side, a.picture.size.height + 2.0f * margin));
    const bool picturesApart =
        room == Room::Apart || (b.playersReach && (room == Room::PicturesMeet || !intoPlayersReach));
    // Where pictures may meet, one in a row with a loose piece lies a row's
    // room away from it, never end to end with it nor half under it (which
    // reads the same): one laid over it lies higher or lower.
    const float inRow = std::min(a.picture.getMaxY(), b.picture.getMaxY()) -
                        std::max(a.picture.getMinY(), b.picture.getMinY());
    const bool endToEnd = room != Room::EndToEnd && b.loose &&
                          inRow > kSameRow * std::min(a.picture.size.height, b.picture.size.height) &&
                          meet(roomy, b.picture);
    const bool bOver = b.over || layer != Layer::OnTop;
    const bool aOver = !b.over && layer != Layer::Beneath;
    // Side by side, two numbers read as one ("27" by "0" reads "027").
    const engine::Rect spaced(a.number.origin - engine::Vec2(margin, 0.0f),
                              engine::Size(a.number.size.width + 2.0f * margin, a.number.size.height));
    // Nothing goes under a pipe beside the level (its number is its box).
    return !(picturesApart && meet(roomy, b.picture)) && !endToEnd &&
           !(bOver && (meet(a.number, b.picture) || meet(a.number, b.bat))) &&
           !((aOver || b.over) && (meet(b.number, a.picture) || meet(b.number, a.bat))) &&
           !meet(spaced, b.number);
}

// Whether a stretch of the picture `least` long lies in the view with no
// loose piece's touch area across its middle: there the child takes a
// block laid beneath every loose piece.
bool takeableStretch(const engine::Rect& picture, const std::vector<Drawn>& taken, const engine::Rect& view,
                     float least) {
    const float y = picture.getMidY();
    std::vector<std::pair<float, float>> covered;
    for (const Drawn& other : taken) {
        if (other.loose && other.touchArea.getMinY() <= y && other.touchArea.getMaxY() >= y) {
            covered.emplace_back(other.touchArea.getMinX(), other.touchArea.getMaxX());
        }
    }
    std::sort(covered.begin(), covered.end());
    float from = std::max(picture.getMinX(), view.getMinX());
    const float to = std::min(picture.getMaxX(), view.getMaxX());
    for (const auto& [left, right] : covered) {
        if (std::min(left, to) - from >= least) return true;
        from = std::max(from, right);
    }
    return to - from >= least;
}

// What the other pieces of the level draw: the loose and held objects,
// the player, the bats over the open gaps.
std::vector<Drawn> takenBoxes(engine::Node* level, engine::Node* except, float viewShift) {
    std::vector<Drawn> taken;
    for (engine::Node* child : level->getChildren()) {
        if (child == except || !child->isVisible()) continue;
        if (dynamic_cast<UserInputObject*>(child)) {
            Drawn piece = drawnOf(child, level);
            piece.loose = true;
            auto* object = static_cast<LevelObject*>(child);
            piece.touchArea = boxIn(object, level, object->getTouchRect(object));
            taken.push_back(piece);
        } else if (auto* player = dynamic_cast<LevelObject*>(child); player && child->getTag() == kTagPlayer) {
            // Where a touch goes to the player, not to what lies there.
            Drawn reach;
            reach.picture = boxIn(player, level, player->getTouchRect(player));
            reach.playersReach = true;
            taken.push_back(reach);
        } else if (auto* gap = dynamic_cast<Connector*>(child)) {
            if (gap->isOccupied()) continue;
            // Where a block lying would look placed in the gap: the shape
            // that takes what is dropped there (the level's space is the
            // world's, in points).
            b2Body* body = gap->getBody();
            if (!gap->holdsHangingObjects() && body && body->GetFixtureList()) {
                b2AABB box;
                body->GetFixtureList()->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
                Drawn place;
                place.picture = engine::Rect(box.lowerBound.x * kPixelsPerMetre, box.lowerBound.y * kPixelsPerMetre,
                                             (box.upperBound.x - box.lowerBound.x) * kPixelsPerMetre,
                                             (box.upperBound.y - box.lowerBound.y) * kPixelsPerMetre);
                place.place = true;
                taken.push_back(place);
            }
            const bool travel = gap->numbersTravelAlongTheGap();
            const float from = std::min(gap->getLeftPost().x, gap->getRightPost().x);
            const float to = std::max(gap->getLeftPost().x, gap->getRightPost().x);
            for (engine::Node* part : gap->getChildren()) {
                if (!part->isVisible() || !dynamic_cast<CharacterLayer*>(part)) continue;
                Drawn bat;
                addBat(part, level, &bat);
                if (travel) {
                    // Over each part of the gap, wherever the child slides
                    // the split: along the whole gap, at the height they fly.
                    for (engine::Rect* box : {&bat.bat, &bat.number}) {
                        if (box->size.width > 0.0f) {
                            *box = unite(*box, engine::Rect(from, box->getMinY(), to - from, box->size.height));
                        }
                    }
                }
                taken.push_back(bat);
            }
        }
    }
    // The pipes beside the level, the log they hint at under their mouths
    // and their numbers: nothing goes under them. They stand in the window:
    // in a view moved on by `viewShift`, as far on in the level.
    engine::Node* scene = level->getParent();
    for (engine::Node* child : scene ? scene->getChildren() : engine::Vector<engine::Node*>()) {
        if (child == level || !child->isVisible() || !dynamic_cast<BaseFactory*>(child)) continue;
        engine::Rect box = boxIn(child, level, engine::Rect(0, 0, child->getContentSize().width, child->getContentSize().height));
        for (engine::Node* part : child->getChildren()) {
            if (part->isVisible()) box = unite(box, boxIn(part, level, engine::Rect(0, 0, part->getContentSize().width, part->getContentSize().height)));
        }
        box.origin.x += viewShift;
        Drawn pipe;
        pipe.picture = box;
        pipe.number = box;
        pipe.over = true;
        taken.push_back(pipe);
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

engine::Rect batBox(engine::Node* object) {
    engine::Node* parent = object->getParent();
    return parent ? drawnOf(object, parent).bat : engine::Rect();
}

namespace {

// The same for the view whose lower left corner lies at `origin` in the level.
engine::Rect openWindowAt(const engine::Vec2& origin, const engine::Size& window, float tile) {
    // The pause button and the power-up icons, a tile and a half high (a
    // factory's pipe reaches lower: it is a piece of its own).
    const float controls = 1.5f * tile;
    const float room = kEdgeRoom * tile;
    return engine::Rect(origin.x + room, origin.y + room, window.width - 2.0f * room,
                        window.height - controls - 2.0f * room);
}

} // namespace

engine::Rect openWindow(engine::Node* level, const engine::Size& window, float tile) {
    return openWindowAt(-level->getPosition(), window, tile);
}

namespace {

engine::Rect moved(const engine::Rect& box, const engine::Vec2& offset) {
    return box.size.width > 0.0f ? engine::Rect(box.origin + offset, box.size) : box;
}

bool inside(const engine::Rect& box, const engine::Rect& window) {
    return box.getMinX() >= window.getMinX() && box.getMinY() >= window.getMinY() &&
           box.getMaxX() <= window.getMaxX() && box.getMaxY() <= window.getMaxY();
}

// The offset that brings the box into the window, the least each way; where
// the window is too low for it, its foot stays in the window (nothing is
// laid below it) and its top comes as low as that allows.
engine::Vec2 intoWindow(const engine::Rect& box, const engine::Rect& window) {
    engine::Vec2 offset;
    if (box.getMinX() < window.getMinX()) {
        offset.x = window.getMinX() - box.getMinX();
    } else if (box.getMaxX() > window.getMaxX()) {
        offset.x = window.getMaxX() - box.getMaxX();
    }
    if (box.getMaxY() > window.getMaxY()) offset.y = window.getMaxY() - box.getMaxY();
    if (box.getMinY() + offset.y < window.getMinY()) offset.y = window.getMinY() - box.getMinY();
    return offset;
}

// The node at that z order, drawn (and touched) after the others of it: a
// node's new z order makes it the last come, so it goes through another.
void drawLastOfItsOrder(engine::Node* node, int z) {
    node->setLocalZOrder(z + 1);
    node->setLocalZOrder(z);
}

void settle(Block* block, const engine::Vec2& at, const std::vector<Drawn>& taken) {
    // (The angle is the body's; the node shows it negated.)
    block->setPositionAndRotation(at, -block->getRotation());
    block->placeBat();
    // Over another loose piece's picture, it is drawn beneath every loose
    // piece, which shows their whole logs: a log the child counts is never
    // covered by one the level lays. The map lays its pieces just over its
    // tiles, the level's at 40, and a tip raises what it shows over its
    // mask: beneath them all lies the map's own z order, and there, the
    // pieces laid beneath before stay over it, in their order.
    const engine::Rect picture = block->getBoundingBox();
    const bool beneath = std::any_of(taken.begin(), taken.end(), [&picture](const Drawn& other) {
        return other.loose && meet(picture, other.picture);
    });
    engine::Node* level = block->getParent();
    if (beneath && level) {
        std::vector<engine::Node*> alsoBeneath;
        for (engine::Node* child : level->getChildren()) {
            if (child != block && dynamic_cast<UserInputObject*>(child) && child->getLocalZOrder() <= kBeneathZ) {
                alsoBeneath.push_back(child);
            }
        }
        std::stable_sort(alsoBeneath.begin(), alsoBeneath.end(), [](engine::Node* a, engine::Node* b) {
            return a->getLocalZOrder() != b->getLocalZOrder() ? a->getLocalZOrder() < b->getLocalZOrder()
                                                              : a->getOrderOfArrival() < b->getOrderOfArrival();
        });
        drawLastOfItsOrder(block, kBeneathZ);
        for (engine::Node* each : alsoBeneath) drawLastOfItsOrder(each, each->getLocalZOrder());
    }
    // It stays where it is laid until the child takes it: it meets only
    // what the child drags onto it, as a joined block does.
    if (block->getBody() && block->getBody()->GetFixtureList()) {
        setCollisionFilter(block->getBody()->GetFixtureList(), collision::kJustJoined);
    }
}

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
    const bool hasBat = drawn.bat.size.width > 0.0f;
    const engine::Rect whole = hasBat ? unite(drawn.picture, drawn.bat) : drawn.picture;
    // The view in which the child will take it: where the view comes to
    // rest before the gap ahead (it may glide on to show the whole gap), or,
    // while the player walks, where it is.
    auto* play = dynamic_cast<LevelPlayState*>(level);
    const float viewX = play && !play->isPlayerMoving() ? play->restingViewX() : level->getPositionX();
    const engine::Vec2 view(-viewX, -level->getPositionY());
    const engine::Rect window = openWindowAt(view, block->getWindowSize(), tile);
    const std::vector<Drawn> taken = takenBoxes(level, block, level->getPositionX() - viewX);
    // What must lie in the window: the block and its bat; else, where that
    // is not clear or the block is longer than the window, its bat, the
    // number the child reads, with the log under it, reaching past the
    // window's sides; else (a block taller than the window's room, a stack
    // of ten-rods) the bat alone.
    const auto heldIn = [&](const engine::Rect& room) {
        std::vector<engine::Rect> held;
        const bool fitsHigh = whole.size.height <= room.size.height;
        if (!hasBat || (fitsHigh && whole.size.width <= room.size.width)) held.push_back(whole);
        if (hasBat && fitsHigh) {
            held.emplace_back(drawn.bat.getMinX(), whole.getMinY(), drawn.bat.size.width, whole.size.height);
        }
        if (hasBat && !fitsHigh) held.push_back(drawn.bat);
        return held;
    };
    // A block the map placed lies where the player will stop, in the view
    // that will show it there; laid anew as the level opens, in the view
    // before the walk, it keeps its log in the window too.
    std::vector<engine::Rect> held = heldIn(window);
    if (onlyWhenNotClear) held.resize(1);
    const float margin = kPictureRoom * tile;
    const float rowRoom = kRowRoom * Block::getUnitSize(board).width;
    // A level's tips raise the pieces they show over their mask, whatever
    // lay over or under them.
    const bool tipsRaisePieces = !configuration->getOnboardingName().empty();
    const auto clearAt = [&](const engine::Vec2& offset, Room room) {
        Drawn there;
        there.picture = moved(drawn.picture, offset);
        there.bat = moved(drawn.bat, offset);
        there.number = moved(drawn.number, offset);
        // Over a loose piece's picture it lies beneath every loose piece
        // (settle), and is taken where none takes the touch.
        const bool beneath = std::any_of(taken.begin(), taken.end(), [&](const Drawn& other) {
            return other.loose && meet(there.picture, other.picture);
        });
        const Layer layer = tipsRaisePieces ? Layer::Among
                            : beneath           ? Layer::Beneath
                            : onlyWhenNotClear  ? Layer::Among
                                                : Layer::OnTop;
        if (beneath && !takeableStretch(there.picture, taken, engine::Rect(view, block->getWindowSize()),
                                        Block::getUnitSize(board).width)) {
            return false;
        }
        return std::all_of(taken.begin(), taken.end(), [&](const Drawn& other) {
            return clear(there, other, room, layer, intoPlayersReach, margin, rowRoom);
        });
    };
    if (onlyWhenNotClear) {
        // Out of the window it waits for the player there; in it, laid
        // anew only where it is not clear.
        if (!whole.intersectsRect(engine::Rect(view, block->getWindowSize()))) return;
        if (inside(held.front(), window) && clearAt(engine::Vec2::ZERO, Room::Apart)) return;
    }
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
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](const engine::Vec2& a, const engine::Vec2& b) { return a.lengthSquared() < b.lengthSquared(); });
    // Apart from every other piece if the window has room for that, else
    // with its picture over another's (beneath it, a stretch of it where a
    // touch goes to it), else (a made block) reaching into the player's
    // touch area too (the rest of it is the child's to take), else end to
    // end with another: its number and theirs always clear, and never in a
    // gap. At each, whole in the window first, else by its bat.
    const std::vector<Room> numbersClear = {Room::Apart, Room::PicturesMeet, Room::PicturesInPlayersReach,
                                            Room::EndToEnd};
    const auto layIn = [&](const engine::Rect& room, const std::vector<engine::Rect>& boxes,
                           const std::vector<Room>& rooms) {
        for (Room how : rooms) {
            if (how == Room::PicturesInPlayersReach && !intoPlayersReach) continue;
            for (const engine::Rect& box : boxes) {
                for (const engine::Vec2& offset : offsets) {
                    if (!inside(moved(box, offset), room) || !clearAt(offset, how)) continue;
                    const engine::Rect picture = moved(drawn.picture, offset);
                    if (onGround(block->getWorld(), engine::Rect(picture.origin - engine::Vec2(margin, margin),
                                                                 engine::Size(picture.size.width + 2.0f * margin,
                                                                              picture.size.height + 2.0f * margin)))) {
                        continue;
                    }
                    settle(block, at + offset, taken);
                    return true;
                }
            }
        }
        return false;
    };
    if (layIn(window, held, numbersClear)) return;
    // Nowhere clear: a block the map placed stays where it is. One the level
    // made shows its number all the same: clear of the rest in a window too
    // low for it below the controls, its top among them; else in the
    // window below the controls, however near the rest.
    if (onlyWhenNotClear) return;
    const float edge = kEdgeRoom * tile;
    const engine::Rect full(view + engine::Vec2(edge, edge),
                            engine::Size(block->getWindowSize().width - 2.0f * edge,
                                         block->getWindowSize().height - 2.0f * edge));
    if (layIn(full, heldIn(full), numbersClear)) return;
    engine::Vec2 offset = intoWindow(held.back(), window);
    // Nothing is laid below the window's foot, nor in the ground under it:
    // where the window has no room for its bat below the controls as well,
    // a block the window holds whole keeps its log in it, its bat higher.
    if (whole.size.height <= full.size.height) {
        offset.y = std::max(offset.y, window.getMinY() - drawn.picture.getMinY());
    }
    settle(block, at + offset, taken);
}

} // namespace

void layClear(Block* block) { lay(block, false, false); }

void layMadeClear(Block* block) { lay(block, false, true); }

void layClearInWindow(Block* block) { lay(block, true, false); }

} // namespace looseroom
