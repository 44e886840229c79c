#include "app/playthrough/LevelPlayer.h"
#include "app/playthrough/LevelPlayerImpl.h"

#include "app/playthrough/PauseSight.h"

#include "engine/foundation/__Array.h"
#include "game/data/BaseModel.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace playthrough {

namespace {

// The largest distance the finger moves between two frames of a drag.
constexpr float kMoveStep = 12.0f;
// Frames of nothing to do before the play is given up as stuck.
constexpr long kIdleLimit = 60 * 60;
// Frames a block let go above its gap is given to land on it.
constexpr long kFallFrames = 120;

} // namespace

// --- gestures -----------------------------------------------------------

// Finger down at `from`, small moves one frame apart to `to`, a frame's
// rest there, then up: design points.
void LevelPlayer::Impl::dragPath(const engine::Vec2& from, const engine::Vec2& to) {
    dragFollowing(from, [to] { return to; });
}
// The same towards a point that may move while the finger travels (a
// plate on a swinging beam): each move heads for where it is then, the
// last one onto it; after the frame's rest the finger lifts there.
void LevelPlayer::Impl::dragFollowing(const engine::Vec2& from, const std::function<engine::Vec2()>& target) {
    movedSinceLook = true;
    finger.down(from);
    frames.step();
    engine::Vec2 to = target();
    const float distance = from.distance(to);
    const int moves = std::max(2, static_cast<int>(std::ceil(distance / kMoveStep)));
    for (int i = 1; i <= moves; ++i) {
        to = target();
        finger.move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(moves)));
        frames.step();
    }
    frames.step();
    finger.up(to);
    frames.step();
}
void LevelPlayer::Impl::tap(const engine::Vec2& at) {
    movedSinceLook = true;
    finger.down(at);
    frames.step();
    finger.up(at);
    frames.step();
}
// Where to put the finger on the object so that the object, and no
// other, takes the touch: on what the window shows of it (Grip.h). The
// child's finger presses anywhere there in the object's touch area,
// drawn afresh for each move (ChildFinger.h); the exact one at the
// point of its picture nearest its middle (gripPoint). Where there is
// no such point, its middle: the touch goes elsewhere or is refused.
engine::Vec2 LevelPlayer::Impl::grabPoint(LevelObject* object) {
    child.nextMove();
    engine::Vec2 at;
    if (!child.exact() && child.pick(Grip(scene).touchPoints(object), &at)) return at;
    return gripPoint(object);
}
engine::Vec2 LevelPlayer::Impl::gripPoint(LevelObject* object) {
    engine::Vec2 at;
    if (Grip(scene).gripOn(object, &at)) return at;
    const engine::Size size = object->getContentSize();
    return object->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}
bool LevelPlayer::Impl::grippable(LevelObject* object) {
    engine::Vec2 at;
    return Grip(scene).gripOn(object, &at);
}

// Drags the object so that its middle lands at `to` (level point): a
// dragged object follows the finger with its middle, wherever it was
// picked up. Where `to` lies outside the window, the drop goes to the
// nearest point inside it that still lies over `over` (level space: the
// gap, block or side the drop must land on), when there is one. A drop
// that glues the piece to another is a join, which the board counts,
// whichever piece it lands on.
void LevelPlayer::Impl::dragObject(LevelObject* object, const engine::Vec2& to, const engine::Rect& over) {
    dragTo(object, withinReach(onScreen(to), onTheScreen(over)));
}
// The same to a design point.
void LevelPlayer::Impl::dragTo(LevelObject* object, const engine::Vec2& to) {
    const int glue = joins();
    dragPath(grabPoint(object), to);
    outcome.countedSteps += std::max(0, glue - joins());
}

// --- drops onto a place -----------------------------------------------------

// The size of the object's picture while it is dragged (upright, as the
// drag turns it), in design points.
engine::Size LevelPlayer::Impl::draggedSize(LevelObject* object) {
    engine::Node* parent = object->getParent();
    const float scale = parent ? (parent->convertToWorldSpace(engine::Vec2(1.0f, 0.0f)) -
                                  parent->convertToWorldSpace(engine::Vec2::ZERO))
                                     .length()
                               : 1.0f;
    const engine::Size& size = object->getContentSize();
    return engine::Size(size.width * std::fabs(object->getScaleX()) * scale,
                        size.height * std::fabs(object->getScaleY()) * scale);
}

// How far a child's drag moves the finger at least: twice as far as
// the game asks of a drag that glues two pieces (a fiftieth of the
// window's width), which a press that barely moves does not.
float LevelPlayer::Impl::leastTravel() {
    return engine::Director::getInstance()->getVisibleSize().width / 25.0f;
}

// The window, a little in from its edges, where the finger lets go.
engine::Rect LevelPlayer::Impl::reachable() {
    const engine::Vec2 low = intoWindow(engine::Vec2(-1e9f, -1e9f));
    const engine::Vec2 high = intoWindow(engine::Vec2(1e9f, 1e9f));
    return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

// Drags the object onto its place: the exact finger lets its middle go
// on the place's point, the child's anywhere the piece visibly lies over
// the place (following the place while it moves). A join the drop makes
// counts, as for any drag.
void LevelPlayer::Impl::dropOnto(LevelObject* object, const Place& place) {
    const int glue = joins();
    const engine::Vec2 from = grabPoint(object);
    const engine::Vec2 exact = withinReach(place.exact, place.over);
    engine::Rect reach = reachable();
    if (place.middleIn.size.width > 0.0f) {
        const float left = std::max(reach.getMinX(), place.middleIn.getMinX());
        const float right = std::min(reach.getMaxX(), place.middleIn.getMaxX());
        reach = engine::Rect(left, reach.getMinY(), right - left, reach.size.height);
    }
    engine::Vec2 offset;
    // Now and then a little above a gap's part: the block falls onto it.
    // (Not where it would lie on another piece: it would be glued to it or
    // let go there.)
    const bool above = place.fallFrom > 0.0f && place.box && reach.size.width >= 0.0f && child.letsGoAbove() &&
                       child.aboveOffset(place.box(), draggedSize(object), place.fallFrom, reach, from, leastTravel(),
                                         &offset) &&
                       !onAnotherPiece(object, place.box(), offset);
    if (!above && (child.exact() || !place.box || reach.size.width < 0.0f ||
                   !child.dropOffset(place.box(), draggedSize(object), reach, exact, from, leastTravel(), &offset))) {
        dragPath(from, exact);
    } else {
        dragFollowing(from, [&] {
            const engine::Rect box = place.box();
            return intoWindow(engine::Vec2(box.getMidX(), box.getMidY()) + offset);
        });
    }
    outcome.countedSteps += std::max(0, glue - joins());
}

// Whether the object, let go with its middle at `offset` from the place's
// middle, would lie on another loose piece (design points).
bool LevelPlayer::Impl::onAnotherPiece(LevelObject* object, const engine::Rect& place, const engine::Vec2& offset) {
    const engine::Size size = draggedSize(object);
    const engine::Vec2 at = engine::Vec2(place.getMidX(), place.getMidY()) + offset;
    const engine::Rect dropped(at.x - size.width / 2.0f, at.y - size.height / 2.0f, size.width, size.height);
    for (UserInputObject* other : getUserInputObjectsWithTag(level, kTagUserInputObject)) {
        if (other && other != object && other->isVisible() && dropped.intersectsRect(Grip::boxOf(other))) return true;
    }
    return false;
}

// A drop the child makes, then, when it did not take, once more; one
// that takes on neither try ends the play, naming the piece, its place,
// where the finger let it go and the profile. The exact finger drops
// once and plays on from what the level shows, as it always did.
bool LevelPlayer::Impl::dropTaking(UserInputObject* object, const Place& place,
                                   const std::function<bool()>& took) {
    Retained<UserInputObject> held;
    held.set(object);
    std::string where;
    for (int attempt = 0; attempt < 2; ++attempt) {
        dropOnto(object, place);
        traceDrop(object, place);
        frames.steps(kSettleFrames);
        // Let go above its gap, it is taken as it lands.
        frames.until(
            [&] {
                auto* block = dynamic_cast<Block*>(object);
                return took() || !block || !block->isFallingOntoAGap() || result();
            },
            kFallFrames);
        if (took()) {
            // Said on the play's line: the first drop should have taken.
            if (attempt > 0) {
                outcome.note += (outcome.note.empty() ? "" : "; ") + valueOf(object) + " let go at " + where +
                                " (view pixels) " + place.name + " took at the second try";
            }
            return true;
        }
        const engine::Vec2 at = finger.liftedAt();
        char text[48];
        std::snprintf(text, sizeof text, "%.0f,%.0f", static_cast<double>(at.x), static_cast<double>(at.y));
        where += (where.empty() ? "" : " and then at ") + std::string(text);
        // The piece is gone (a block the floor swept away), out of
        // reach, or the level is over: nothing to try again.
        if (child.exact() || touchedOutside() || result() || !object->getParent() ||
            !(inSight(centreOf(object)) || Grip::shareInWindow(object) > 0.5f)) {
            break;
        }
    }
    if (!child.exact() && !finger.leftWindow() && !result()) {
        missed = true;
        if (outcome.failure.empty()) {
            outcome.failure = valueOf(object) + " let go at " + where + " (view pixels) " + place.name +
                              " did not take on either try, on the " + profile + " profile";
        }
    }
    return false;
}

// PLAYTHROUGH_TRACE: where a drop let the piece go, over which place.
void LevelPlayer::Impl::traceDrop(LevelObject* object, const Place& place) {
    if (!std::getenv("PLAYTHROUGH_TRACE") || !place.box) return;
    const engine::Rect to = place.box();
    const engine::Rect piece = Grip::boxOf(object);
    const auto d = [](float value) { return static_cast<double>(value); };
    std::fprintf(stderr, "[%ld] let go at %.1f,%.1f %s: the piece %.1f,%.1f %.1fx%.1f, its place %.1f,%.1f %.1fx%.1f\n",
                 frames.count(), d(finger.where().x), d(finger.where().y), place.name.c_str(), d(piece.origin.x),
                 d(piece.origin.y), d(piece.size.width), d(piece.size.height), d(to.origin.x), d(to.origin.y),
                 d(to.size.width), d(to.size.height));
}

// The drawn box of a node and what it draws over it (a frozen weight's
// ice and the icicles under it), in design points.
engine::Rect LevelPlayer::Impl::drawnBox(engine::Node* node) {
    engine::Rect box = Grip::boxOf(node);
    for (engine::Node* part : node->getChildren()) {
        if (!part->isVisible() || part->getContentSize().width <= 0.0f) continue;
        box = engine::ControlUtils::RectUnion(box, Grip::boxOf(part));
    }
    return box;
}

// The nearest point to the design point inside the window, a little in
// from its edges (the point itself when it lies there).
engine::Vec2 LevelPlayer::Impl::intoWindow(const engine::Vec2& point) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size size = director->getVisibleSize();
    constexpr float kInside = 4.0f;
    return engine::Vec2(std::min(std::max(point.x, origin.x + kInside), origin.x + size.width - kInside),
                        std::min(std::max(point.y, origin.y + kInside), origin.y + size.height - kInside));
}

// The design point, or, where it lies outside the window, the nearest
// point to it inside the window that lies over `over` (design points).
engine::Vec2 LevelPlayer::Impl::withinReach(const engine::Vec2& point, const engine::Rect& over) {
    const engine::Vec2 inside = intoWindow(point);
    if (inside == point || over.size.width <= 0.0f) return point;
    return over.containsPoint(inside) ? inside : point;
}
// How far above a gap's part the child lets a block go for it to fall onto
// it: up to half as far as the game lets such a block fall.
float LevelPlayer::Impl::fallFrom() {
    const float tile = board()->getLevelConfiguration()->getTileSize().height /
                       engine::Director::getInstance()->getContentScaleFactor();
    return Block::kFallOntoGapReach * tile / 2.0f;
}

// A rectangle of level space in design points (empty stays empty).
engine::Rect LevelPlayer::Impl::onTheScreen(const engine::Rect& area) {
    if (area.size.width <= 0.0f) return area;
    const engine::Vec2 a = onScreen(area.origin);
    const engine::Vec2 b = onScreen(area.origin + engine::Vec2(area.size.width, area.size.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                        std::fabs(b.y - a.y));
}

// A strip of level space along x from `a` to `b`, one tile high around y.
engine::Rect LevelPlayer::Impl::stripBetween(float a, float b, float y) {
    const float tile = board()->getLevelConfiguration()->getTileSize().height /
                       engine::Director::getInstance()->getContentScaleFactor();
    return engine::Rect(std::min(a, b), y - tile / 2.0f, std::fabs(b - a), tile);
}

// --- waiting --------------------------------------------------------------

// The player has stopped (or was never walking), and the view has come
// to the gap he stands at, for a few frames.
void LevelPlayer::Impl::untilPlayerRests() {
    int still = 0;
    frames.until(
        [&] {
            if (result() || lockScreen()) return true;
            still = level->isPlayerMoving() || !level->isViewSettled() ? 0 : still + 1;
            return still >= 10;
        },
        60 * 60);
}

// --- moves -------------------------------------------------------------------
// Each move returns true when it did something with the finger.

// A move of that kind begins; a lock screen's moves are none of the
// level's tips'.
void LevelPlayer::Impl::made(Move move) {
    if (lockScreen()) return;
    hints.moveMade(move);
    if (followHints) follower.moveMade(move);
}

// Drops the object on the gap; a snap counts no step of its own.
bool LevelPlayer::Impl::snap(UserInputObject* object, SimpleConnector* gap) {
    made(Move::Drop);
    moving = "dropping " + valueOf(object) + " into the gap";
    const engine::Vec2 point = gap->getSnapPosition(object);
    Place place;
    place.exact = onScreen(point);
    place.over = onTheScreen(stripBetween(gap->getLeftPost().x, gap->getRightPost().x, point.y));
    place.box = [this, gap] { return partOfGap(gap, kLeftBarTag); };
    place.name = "into the gap of " + std::to_string(gap->getRequiredValue());
    place.fallFrom = fallFrom();
    dropTaking(object, place, [gap] { return gap->isOccupied(); });
    return true;
}

// A wrong block let go over the gap's part at the level point `at`,
// once: the gap is meant to refuse it.
void LevelPlayer::Impl::dropOnGap(UserInputObject* block, Connector* gap, const engine::Vec2& at) {
    Place place;
    place.exact = onScreen(at);
    int bar = kLeftBarTag;
    if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(gap)) {
        const engine::Vec2 t = triangle->getTriangleLevelPosition();
        const bool left = at.x < t.x;
        const engine::Vec2 post = left ? triangle->getLeftPost() : triangle->getRightPost();
        if (!left) bar = kRightBarTag;
        const engine::Rect span = onTheScreen(stripBetween(t.x, post.x, at.y));
        place.middleIn = engine::Rect(span.getMinX(), -1e9f, span.size.width, 2e9f);
    }
    place.box = [this, gap, bar] { return partOfGap(gap, bar); };
    place.name = "over the gap";
    dropOnto(block, place);
    traceDrop(block, place);
}
// What the child sees of a gap's part: its bar on the screen, or, with
// no bar, the strip a tile high over the posts.
engine::Rect LevelPlayer::Impl::partOfGap(Connector* gap, int barTag) {
    if (engine::Node* bar = gap->getChildByTag(barTag)) return Grip::boxOf(bar);
    return onTheScreen(stripBetween(gap->getLeftPost().x, gap->getRightPost().x, gap->getSnapPosition(nullptr).y));
}

// Drops `a` on `b`: a join of the two.
bool LevelPlayer::Impl::join(UserInputObject* a, UserInputObject* b) {
    // The joined block takes the place of the one dropped on: the one
    // nearer the middle of the screen stays, so that the long block the
    // two make is still in sight.
    engine::Director* director = engine::Director::getInstance();
    const float middle = director->getVisibleOrigin().x + director->getVisibleSize().width / 2.0f;
    if (std::fabs(onScreen(a->getPosition()).x - middle) < std::fabs(onScreen(b->getPosition()).x - middle)) {
        std::swap(a, b);
    }
    // The child takes the one it can: the other may lie under it.
    if (!grippable(a) && grippable(b)) std::swap(a, b);
    made(Move::Join);
    moving = "joining " + valueOf(a) + " to " + valueOf(b);
    Place place;
    place.exact = onScreen(b->getPosition());
    place.over = onTheScreen(b->getBoundingBox());
    place.box = [b] { return Grip::boxOf(b); };
    place.name = "on " + valueOf(b) + " to join them";
    Retained<UserInputObject> other;
    other.set(b);
    const int glue = joins();
    dropTaking(a, place, [this, glue] { return joins() < glue; });
    return true;
}

// A vertical swipe that cuts `keep` units off the block (or weight).
// Two objects' values together, past int's range if need be.
long long LevelPlayer::Impl::sumOf(UserInputObject* a, UserInputObject* b) {
    return static_cast<long long>(a->getValue()) + static_cast<long long>(b->getValue());
}

bool LevelPlayer::Impl::oldEnough(UserInputObject* object) {
    auto* block = dynamic_cast<Block*>(object);
    return !block || block->getAge() > 1.2f;
}

bool LevelPlayer::Impl::cut(UserInputObject* object, int keep) {
    // Values come from the map: a long long takes any int's magnitude.
    const long long value = std::llabs(static_cast<long long>(object->getValue()));
    const float length = object->getLength() / engine::Director::getInstance()->getContentScaleFactor();
    const long long far = std::max<long long>(keep, value - keep);
    // Only the distance from the middle matters, not the side.
    const float offset = (static_cast<float>(far) / static_cast<float>(value) - 0.5f) * length;
    const engine::Vec2 centre = object->getPosition();
    const float thickness = object->getContentSize().height * std::fabs(object->getScaleY());
    // A block standing upright (as factories deliver them) is cut across.
    const bool upright = std::fabs(std::fmod(std::fabs(object->getRotation()), 180.0f) - 90.0f) < 1.0f;
    const engine::Vec2 across = upright ? engine::Vec2(-1.0f, 0.0f) : engine::Vec2(0.0f, 1.0f);
    const engine::Vec2 along = upright ? engine::Vec2(0.0f, 1.0f) : engine::Vec2(1.0f, 0.0f);
    // The swipe crosses the block's middle line at the cut, from a little
    // past one edge to a little past the other: on the screen, starting
    // where nothing else takes the touch, and crossing no other block
    // (the scissors cut whatever the swipe crosses).
    engine::Vec2 cutAt = centre + along * offset;
    const float half = thickness / 2.0f;
    const float reach = std::max(half, 80.0f);
    engine::Vec2 from = cutAt + across * (half + reach);
    engine::Vec2 to = cutAt - across * (half + reach);
    // When every such swipe crosses another block, one that crosses it too.
    // Cut as far from the other end, the block gives the same two pieces:
    // the side whose swipe lies in the window.
    const Grip grip(scene);
    // The level casts no ray for a swipe of a tile's width or less (a
    // twentieth more): a block lying low leaves little room under it.
    const float shortest = 1.1f * board()->getLevelConfiguration()->getTileSize().width;
    auto choose = [&](bool alone) {
        for (float end : {1.0f, -1.0f}) {
            cutAt = centre + along * (offset * end);
            for (float margin : {reach, 48.0f, 32.0f, 24.0f}) {
                for (float lean : {0.0f, 0.3f, -0.3f, 0.6f, -0.6f}) {
                    for (float sense : {1.0f, -1.0f}) {
                        const engine::Vec2 arm = (across + along * lean) * sense;
                        const engine::Vec2 a = cutAt + arm * (half + margin);
                        const engine::Vec2 b = cutAt - arm * (half + margin);
                        if (inSight(onScreen(a)) && inSight(onScreen(b)) && !grip.takerAt(onScreen(a)) &&
                            onScreen(a).distance(onScreen(b)) > shortest &&
                            (!alone || !crossesAnother(object, a, b))) {
                            from = a;
                            to = b;
                            return true;
                        }
                    }
                }
            }
        }
        cutAt = centre + along * offset;
        return false;
    };
    if (!choose(true)) choose(false);
    made(Move::Cut);
    moving = "cutting " + valueOf(object) + " into " + std::to_string(keep) + " and " + std::to_string(value - keep);
    // Each block the swipe cuts spends the scissors once, and is a step
    // (a weight cut spends none); cut, the piece leaves the level for
    // its two halves.
    const int scissors = slices();
    object->retain();
    dragPath(onScreen(from), onScreen(to));
    frames.steps(kSettleFrames + 20);
    outcome.countedSteps += std::max(scissors - slices(), object->getParent() ? 0 : 1);
    object->release();
    return true;
}

// Whether the straight swipe from `a` to `b` (level points) passes over
// a free object other than `object`.
bool LevelPlayer::Impl::crossesAnother(UserInputObject* object, const engine::Vec2& a,
                                       const engine::Vec2& b) {
    for (int type = 0; type < 2; ++type) {
        for (UserInputObject* other : freeObjects(type)) {
            if (other == object) continue;
            const engine::Size size = other->getContentSize();
            const float w = size.width * std::fabs(other->getScaleX());
            const float h = size.height * std::fabs(other->getScaleY());
            const bool upright = std::fabs(std::fmod(std::fabs(other->getRotation()), 180.0f) - 90.0f) < 1.0f;
            const float halfX = (upright ? h : w) / 2.0f;
            const float halfY = (upright ? w : h) / 2.0f;
            const engine::Vec2 c = other->getPosition();
            const int samples = std::max(2, static_cast<int>(a.distance(b) / 4.0f));
            for (int i = 0; i <= samples; ++i) {
                const engine::Vec2 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(samples));
                if (std::fabs(p.x - c.x) <= halfX && std::fabs(p.y - c.y) <= halfY) return true;
            }
        }
    }
    return false;
}

bool LevelPlayer::Impl::tapFactory(BaseFactory* factory) {
    made(Move::FactoryTap);
    const int produced = factory->getProducedTotal();
    // Pipes stand close: the tap goes where this pipe, and no other, takes it.
    moving = "tapping the factory of " + std::to_string(factory->getUnitValue());
    tap(grabPoint(factory));
    frames.steps(kSettleFrames + 20);
    // A pipe with blocks left makes one on every tap, and counts it.
    if (factory->getProducedTotal() != produced) {
        ++outcome.countedSteps;
    } else if (produced < factory->getCapacity()) {
        hints.touchLost(Move::FactoryTap);
    }
    return true;
}

// --- the play ----------------------------------------------------------------

// PLAYTHROUGH_TRACE=1 prints what the driver sees before each move.
void LevelPlayer::Impl::trace(Connector* gap) {
    static const bool on = std::getenv("PLAYTHROUGH_TRACE") != nullptr;
    if (!on) return;
    std::fprintf(stderr, "[%ld] gap %s", frames.count(), gap ? gap->getClassName().c_str() : "none");
    if (auto* simple = dynamic_cast<SimpleConnector*>(gap)) std::fprintf(stderr, " needs %d", simple->getRequiredValue());
    if (auto* fire = dynamic_cast<FireConnector*>(gap)) std::fprintf(stderr, " intensity %d", fire->getIntensity());
    if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(gap)) {
        std::fprintf(stderr, " split %d/%d filled %d,%d", triangle->getLeftValue(), triangle->getTotalValue(),
                     triangle->isLeftFilled() ? 1 : 0, triangle->isRightFilled() ? 1 : 0);
    }
    std::fprintf(stderr, " joins %d slices %d level at %.1f,%.1f scale %.2f\n", joins(), slices(),
                 level->getPositionX(), level->getPositionY(), level->getScale());
    for (BaseFactory* factory : factories(false)) {
        const engine::Vec2 at = gripPoint(factory);
        std::fprintf(stderr, "   factory %d at %.1f,%.1f tapped at %.1f,%.1f z %d\n", factory->getUnitValue(),
                     factory->getPositionX(), factory->getPositionY(), at.x, at.y, factory->getLocalZOrder());
    }
    if (std::string(std::getenv("PLAYTHROUGH_TRACE")) == "2") {
        for (UserInputObject* object : getUserInputObjectsWithTag(level, kTagUserInputObject)) {
            const engine::Vec2 p = onScreen(object->getPosition());
            std::fprintf(stderr, "   any: type %d value %d screen %.1f,%.1f frozen %d body %d\n", object->getType(),
                         object->getValue(), p.x, p.y, object->isFrozen() ? 1 : 0, object->getBody() ? 1 : 0);
        }
    }
    for (int type = 0; type < 3; ++type) {
        for (UserInputObject* object : freeObjects(type)) {
            const engine::Vec2 p = onScreen(object->getPosition());
            std::fprintf(stderr, "   type %d value %d at %.1f,%.1f (screen %.1f,%.1f) size %.1fx%.1f scale %.2f,%.2f rot %.1f length %.1f\n",
                         type, object->getValue(), object->getPositionX(), object->getPositionY(), p.x, p.y,
                         object->getContentSize().width, object->getContentSize().height, object->getScaleX(),
                         object->getScaleY(), object->getRotation(), object->getLength());
        }
    }
}

// The child looks at what is there before the next move, while the game
// runs on; once per move. True when the screen changed meanwhile (the
// level ended, a lock screen came or went): the move is planned anew.
bool LevelPlayer::Impl::lookFirst() {
    BaseLockScreen* lock = lockScreen();
    const bool newLock = lock && lock != lockLookedAt;
    if (thinkFrames <= 0 || (!movedSinceLook && !newLock)) return false;
    movedSinceLook = false;
    lockLookedAt = lock;
    for (long i = 0; i < thinkFrames && !result() && lockScreen() == lock && !frames.stopped(); ++i) {
        frames.step();
        hints.look();
        follower.watch();
        if (sight && !result() && lockScreen() == lock) sight->look(level, scene, i, thinkFrames);
    }
    const bool changed = result() != nullptr || lockScreen() != lock;
    // A lock screen that has just come is looked at in turn before its
    // first move, as the level was.
    if (changed && !result() && lockScreen()) movedSinceLook = true;
    return changed;
}

// A whole look between two moves of one turn (the pumps, then the
// throw), the hints and the numbers watched.
void LevelPlayer::Impl::lookBefore() {
    for (long i = 0; i < thinkFrames && !result() && !frames.stopped(); ++i) {
        frames.step();
        hints.look();
        follower.watch();
        if (sight && !result()) sight->look(level, scene, i, thinkFrames);
    }
}

// Does what the level's hints show, while one shows (HintFollower.h).
bool LevelPlayer::Impl::followTheHints() {
    FollowHands lent{frames,
                     level,
                     scene,
                     [this](const engine::Vec2& at) {
                         moving = "tapping where the hint's hand taps";
                         tap(at);
                     },
                     [this](const engine::Vec2& from, const engine::Vec2& to) {
                         moving = "moving the finger as the hint's hand does";
                         dragPath(from, to);
                     },
                     [this](Move move) { made(move); },
                     [this] { return result() != nullptr || lockScreen() != nullptr; },
                     [this] { hints.look(); },
                     outcome.countedSteps};
    return follower.follow(lent);
}

bool LevelPlayer::Impl::oneMove() {
    if (BaseLockScreen* lock = lockScreen()) return lookFirst() || solveLock(lock);
    untilPlayerRests();
    if (result()) return true;
    if (BaseLockScreen* lock = lockScreen()) return lookFirst() || solveLock(lock);
    if (lookFirst()) return true;
    if (followHints && followTheHints()) return true;
    Connector* gap = getNextFreeConnectorAhead(world());
    trace(gap);
    if (!gap) return false;
    if (auto* fire = dynamic_cast<FireConnector*>(gap)) return playFire(fire);
    if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(gap)) return playTriangle(triangle);
    if (auto* beam = dynamic_cast<BeamBalanceConnector*>(gap)) return playBalance(beam, level);
    if (auto* simple = dynamic_cast<SimpleConnector*>(gap)) return playSimple(simple);
    return false;
}

void LevelPlayer::Impl::run(long budget) {
    const long start = frames.count();
    // The deferred load and the banner.
    frames.steps(30);
    if (!level->isLoaded()) {
        // Refused at its load, the level has left the stage: nothing to play.
        outcome.frames = frames.count() - start;
        outcome.failure = "the game refused the level when it loaded (see its log line) and left it";
        return;
    }
    outcome.par = board()->getLevelConfiguration()->getMinimumSteps();
    // The hints are checked where the child looks before the moves.
    // Not after a mistake: the tips teach the solution's moves in order,
    // and a wrong move made first (a cut, a pump) is none of theirs. They
    // are still followed then: from what the level holds after the
    // mistake, they must lead to the win.
    if (thinkFrames > 0 && mistakeIndex < 0) hints.begin(level);
    followHints = followHints && thinkFrames > 0 && goal == Goal::Win;
    if (followHints) follower.begin(level, profile);
    // Weights the map hangs on a beam at the start are taken by the beam
    // like any other, and count as steps of the play.
    frames.steps(10);
    for (BeamBalanceConnector* beam : childrenOf<BeamBalanceConnector>(level)) {
        engine::__Array* chains = beam->getChains();
        for (ssize_t i = 0; chains && i < chains->count(); ++i) {
            if (auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i))) {
                outcome.countedSteps += static_cast<int>(chain->getHangingObjects().size());
            }
        }
    }
    // The child watches the player set off, or stand at the gap it
    // starts by, before touching anything.
    frames.until(
        [&] {
            auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
            const bool standsAtAGap = player && player->getState() == Player::kStopped;
            return level->isPlayerMoving() || standsAtAGap || result() || lockScreen();
        },
        60 * 6);
    if (mistakeIndex >= 0) makeTheMistake();
    long idle = 0;
    while (!touchedOutside() && !missed && !result() && frames.count() - start < budget && !frames.stopped()) {
        const bool moved = oneMove();
        // The way the player sees after a mistake, while the level runs:
        // the level's end may change what it shows (a lock screen made
        // on the level's board reads the map's power-ups again).
        if (mistakeFrame >= 0 && !result()) {
            Hands lent = hands();
            wayBeforeEnd = wayStillOpen(lent);
        }
        if (moved) {
            idle = 0;
            continue;
        }
        frames.steps(30);
        idle += 30;
        // Nothing to do long after a mistake: the level was left stuck.
        if (idle > kIdleLimit || waitsForThrow ||
            (mistakeFrame >= 0 && frames.count() - mistakeFrame > mistakeLossFrames)) {
            break;
        }
    }
    outcome.frames = frames.count() - start;
    outcome.hintsNotShown = hints.failures();
    outcome.ended = result() != nullptr;
    outcome.endReason = board()->getEndReason();
    if (followHints) {
        follower.ended(outcome.ended && outcome.endReason != kLevelEndWin,
                       getLevelEndReasonText(outcome.endReason));
        outcome.hintsFollowed = follower.failures();
        outcome.movesAsHintsShowed = follower.followed();
    }
    if (!outcome.ended && !waitsForThrow && outcome.failure.empty()) {
        Connector* gap = getNextFreeConnectorAhead(world());
        outcome.failure = std::string("not finished within ") + std::to_string(budget) + " frames" +
                          (gap ? ", stuck at a gap of kind " + gap->getClassName() : "");
    }
    if (mistakeIndex >= 0) judgeTheMistake();
}

// Whether the finger was asked for a touch outside the window: no
// finger can, and the play ends there, naming the move.
bool LevelPlayer::Impl::touchedOutside() {
    if (!finger.leftWindow()) return false;
    if (outcome.failure.empty()) {
        const engine::Vec2 at = finger.outsideAt();
        char where[48];
        std::snprintf(where, sizeof where, "%.0f,%.0f", static_cast<double>(at.x),
                      static_cast<double>(at.y));
        outcome.failure = "the move " + (moving.empty() ? std::string("made") : moving) +
                          " needs a touch at " + where + " outside the window on the " + profile +
                          " profile";
    }
    return true;
}

// --- mistakes (Mistakes.cpp) -------------------------------------------------

Hands LevelPlayer::Impl::hands() {
    return Hands{frames, level, scene, outcome.countedSteps,
                 [this](int type) { return freeObjects(type); },
                 [this] { return factories(false); },
                 [this](std::vector<UserInputObject*>* blocks) { return bridgeStock(blocks); },
                 [this](BaseFactory* factory) { return tapFactory(factory); },
                 [this](LevelObject* object, const engine::Vec2& to, const std::string& move) {
                     moving = move;
                     dragObject(object, to);
                 },
                 [this](UserInputObject* block, Connector* gap, const engine::Vec2& at, const std::string& move) {
                     moving = move;
                     dropOnGap(block, gap, at);
                 },
                 [this](UserInputObject* a, UserInputObject* b) { return join(a, b); },
                 [this](UserInputObject* object, int keep) { return cut(object, keep); },
                 [this](UserInputObject* weight, Chain* chain, engine::Node* parent) {
                     return hang(weight, chain, parent);
                 },
                 [this](const engine::Vec2& at, const std::string& move) {
                     moving = move;
                     tap(at);
                 }};
}

// Once the player stands at the first gap, and has looked, the wrong
// move; then the play goes on as a child corrects it.
void LevelPlayer::Impl::makeTheMistake() {
    untilPlayerRests();
    if (result() || lockScreen() || lookFirst()) return;
    Hands lent = hands();
    const std::vector<Mistake> allowed = mistakesAllowed(lent);
    for (Mistake each : allowed) outcome.mistakesAllowed.push_back(mistakeName(each));
    if (static_cast<size_t>(mistakeIndex) >= allowed.size()) return;
    const Mistake mistake = allowed[static_cast<size_t>(mistakeIndex)];
    if (followHints) follower.mistakeBegins();
    std::vector<Move> undone;
    const std::string done = makeMistake(mistake, lent, &undone);
    // What the hand showed before the child's own move is past; a hint
    // whose move did not stand must show again.
    if (followHints) follower.childMoved(undone);
    outcome.mistake = std::string(mistakeName(mistake)) + " (" + (done.empty() ? "could not be made" : done) + ")";
    // One that could not be made leaves the play as it was: a loss then fails.
    if (!done.empty()) mistakeFrame = frames.count();
}

// After a mistake the level is won, or ends lost by itself soon; lost
// while the player still saw a way is a level ended that could be won.
void LevelPlayer::Impl::judgeTheMistake() {
    if (mistakeFrame < 0) return;
    if (!outcome.ended) {
        // A play ended by a touch no finger can make was not left stuck.
        outcome.failure += (finger.leftWindow() ? "; after the mistake "
                                                : "; left stuck with no way out after the mistake ") +
                           outcome.mistake;
        return;
    }
    if (outcome.endReason == kLevelEndWin) return;
    const long after = frames.count() - mistakeFrame;
    if (after > mistakeLossFrames) {
        outcome.failure += (outcome.failure.empty() ? "" : "; ") + std::string("lost only ") +
                           std::to_string(after / 60) + " s after the mistake " + outcome.mistake;
    }
    const std::string& way = wayBeforeEnd;
    if (!way.empty()) {
        outcome.failure += (outcome.failure.empty() ? "" : "; ") + std::string("lost after the mistake ") +
                           outcome.mistake + " although " + way;
    }
}

PlayOutcome LevelPlayer::play(BaseLevel* level, Goal goal, long frameBudget, const std::string& code) {
    _child.startPlay(_seed);
    Impl impl(_frames, _finger, _child);
    impl.thinkFrames = _thinkFrames;
    impl.followHints = _followHints;
    impl.mistakeIndex = _mistake;
    impl.mistakeLossFrames = _mistakeLossFrames;
    impl.sight = _sight;
    impl.profile = _profile;
    _finger.clearOutside();
    if (_sight) _sight->startPlay(_sightFolder, code);
    impl.scene = level ? dynamic_cast<engine::Scene*>(level->getParent()) : nullptr;
    impl.goal = goal;
    if (!level || !impl.scene) {
        impl.outcome.failure = "the level could not be built";
        return impl.outcome;
    }
    // The game may pop the level's scene at any frame (a level it refuses
    // at its load): the play keeps both alive until it has looked at them.
    Retained<BaseLevel> heldLevel;
    heldLevel.set(level);
    Retained<engine::Scene> heldScene;
    heldScene.set(impl.scene);
    impl.level = level;
    impl.run(frameBudget);
    if (_sight) impl.outcome.sightFaults = _sight->takeFaults();
    return impl.outcome;
}

} // namespace playthrough
