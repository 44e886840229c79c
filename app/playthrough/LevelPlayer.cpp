#include "app/playthrough/LevelPlayer.h"

#include "app/playthrough/ChildFinger.h"
#include "app/playthrough/Finger.h"
#include "app/playthrough/Frames.h"
#include "app/playthrough/Grip.h"
#include "app/playthrough/HintFollower.h"
#include "app/playthrough/HintWatch.h"
#include "app/playthrough/Mistakes.h"
#include "app/playthrough/PauseSight.h"

#include "engine/director/Director.h"
#include "engine/foundation/__Array.h"
#include "engine/scene/Scene.h"
#include "game/data/BaseModel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/objects/Weight.h"
#include "game/levels/objects/BridgePlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace playthrough {

using bridgeplan::BridgeStock;
using bridgeplan::Fill;
using bridgeplan::FillTerm;
using bridgeplan::TrianglePlan;

namespace {

// The largest distance the finger moves between two frames of a drag.
constexpr float kMoveStep = 12.0f;
// The child's finger slides the triangle slower, watching the bats.
constexpr float kSlideStep = 4.0f;
// Frames a dropped object, a cut or a tap is given to settle.
constexpr int kSettleFrames = 20;
// Frames of nothing to do before the play is given up as stuck.
constexpr long kIdleLimit = 60 * 60;

template <class T> std::vector<T*> childrenOf(engine::Node* parent) {
    std::vector<T*> found;
    if (!parent) return found;
    for (engine::Node* child : parent->getChildren()) {
        if (auto* each = dynamic_cast<T*>(child)) found.push_back(each);
    }
    return found;
}

// Every node below `root` of that class, depth first.
template <class T> void collect(engine::Node* root, std::vector<T*>& found) {
    if (!root) return;
    for (engine::Node* child : root->getChildren()) {
        if (auto* each = dynamic_cast<T*>(child)) found.push_back(each);
        collect(child, found);
    }
}

// "the block 7", "the weight 5", "the balloon 3": a piece in a move's name.
std::string valueOf(UserInputObject* object) {
    const char* kind = dynamic_cast<FlyingWeight*>(object) ? "balloon" : object->getType() == 1 ? "weight" : "block";
    return std::string("the ") + kind + " " + std::to_string(object->getValue());
}

engine::Vec2 centreOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

} // namespace

struct LevelPlayer::Impl {
    Frames& frames;
    Finger& finger;
    // Where the finger takes pieces and lets them go.
    ChildFinger& child;
    // A drop took on neither of the child's two tries: the play ends.
    bool missed = false;
    // Both held for the whole play (see play): the game leaves a level it
    // refuses at its load, and its scene goes when nothing else holds it.
    BaseLevel* level = nullptr;
    engine::Scene* scene = nullptr;
    Goal goal = Goal::Win;
    PlayOutcome outcome;
    // The fire a short play left burning: the player never passes it.
    FireConnector* burningOn = nullptr;
    // The short play is over: it left the level waiting for a throw that
    // would still win it.
    bool waitsForThrow = false;
    // Frames of looking before each move, and whether the finger has moved
    // since the last look (a wait between two looks is no move).
    long thinkFrames = 0;
    bool movedSinceLook = true;
    // The lock screen the last look saw (only compared, never followed): one
    // that came while the driver waited, with no move since, is new to the
    // child and is looked at before its first move all the same.
    const BaseLockScreen* lockLookedAt = nullptr;
    // With looks before the moves: the hints each look saw, and the one
    // that follows them (when asked to).
    HintWatch hints;
    HintFollower follower;
    bool followHints = false;
    // --mistake: which wrong move to make first, the frame it was made on,
    // and how soon after it a level that cannot be won must end.
    int mistakeIndex = -1;
    long mistakeFrame = -1;
    long mistakeLossFrames = 0;
    std::string wayBeforeEnd;
    // The number check at the pauses (null when none looks), the profile,
    // and the move the finger makes, named if it needs a touch outside the
    // window.
    PauseSight* sight = nullptr;
    std::string profile;
    std::string moving;

    Impl(Frames& f, Finger& g, ChildFinger& c) : frames(f), finger(g), child(c) {}

    GameBoard* board() { return level->getGameBoard(); }
    PowerUpManager* powers() { return board()->getPowerUpManager(); }
    b2World* world() { return board()->getLevelConfiguration()->getWorld(); }

    DefaultResultLayer* result() {
        for (DefaultResultLayer* found : childrenOf<DefaultResultLayer>(scene)) return found;
        return nullptr;
    }
    BaseLockScreen* lockScreen() {
        for (BaseLockScreen* found : childrenOf<BaseLockScreen>(scene)) return found;
        return nullptr;
    }

    // A level point (the level may have scrolled) as a design point.
    engine::Vec2 onScreen(const engine::Vec2& levelPoint) { return level->convertToWorldSpace(levelPoint); }

    // Whether a design point is on the screen, away from its edges.
    static bool inSight(const engine::Vec2& point) {
        engine::Director* director = engine::Director::getInstance();
        const engine::Vec2 origin = director->getVisibleOrigin();
        const engine::Size size = director->getVisibleSize();
        return point.x > origin.x + 20 && point.x < origin.x + size.width - 20 && point.y > origin.y + 20 &&
               point.y < origin.y + size.height - 20;
    }

    // Whether the child sees the piece to take it: its middle away from the
    // window's edges, or most of it inside the window (a long block whose
    // middle lies by the edge).
    bool takeable(UserInputObject* object) {
        return inSight(onScreen(object->getPosition())) || Grip::shareInWindow(object) > 0.5f;
    }

    // --- gestures -------------------------------------------------------

    // Finger down at `from`, small moves one frame apart to `to`, a frame's
    // rest there, then up: design points.
    void dragPath(const engine::Vec2& from, const engine::Vec2& to) {
        dragFollowing(from, [to] { return to; });
    }
    // The same towards a point that may move while the finger travels (a
    // plate on a swinging beam): each move heads for where it is then, the
    // last one onto it; after the frame's rest the finger lifts there.
    void dragFollowing(const engine::Vec2& from, const std::function<engine::Vec2()>& target) {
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
    void tap(const engine::Vec2& at) {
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
    engine::Vec2 grabPoint(LevelObject* object) {
        child.nextMove();
        engine::Vec2 at;
        if (!child.exact() && child.pick(Grip(scene).touchPoints(object), &at)) return at;
        return gripPoint(object);
    }
    engine::Vec2 gripPoint(LevelObject* object) {
        engine::Vec2 at;
        if (Grip(scene).gripOn(object, &at)) return at;
        const engine::Size size = object->getContentSize();
        return object->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }
    bool grippable(LevelObject* object) {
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
    void dragObject(LevelObject* object, const engine::Vec2& to, const engine::Rect& over = engine::Rect()) {
        dragTo(object, withinReach(onScreen(to), onTheScreen(over)));
    }
    // The same to a design point.
    void dragTo(LevelObject* object, const engine::Vec2& to) {
        const int glue = joins();
        dragPath(grabPoint(object), to);
        outcome.countedSteps += std::max(0, glue - joins());
    }

    // --- drops onto a place -------------------------------------------------

    // Where a drop goes: the box its place shows on the screen now (design
    // points; a plate on a swinging beam moves), what it is called in a
    // failure, and the point the exact finger lets the piece's middle go
    // (design points) with what it must lie over (see withinReach).
    struct Place {
        std::function<engine::Rect()> box;
        std::string name;
        engine::Vec2 exact;
        engine::Rect over;
        // Where the piece's middle must lie besides (empty: anywhere).
        engine::Rect middleIn;
    };

    // The size of the object's picture while it is dragged (upright, as the
    // drag turns it), in design points.
    static engine::Size draggedSize(LevelObject* object) {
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
    static float leastTravel() { return engine::Director::getInstance()->getVisibleSize().width / 25.0f; }

    // The window, a little in from its edges, where the finger lets go.
    static engine::Rect reachable() {
        const engine::Vec2 low = intoWindow(engine::Vec2(-1e9f, -1e9f));
        const engine::Vec2 high = intoWindow(engine::Vec2(1e9f, 1e9f));
        return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    }

    // Drags the object onto its place: the exact finger lets its middle go
    // on the place's point, the child's anywhere the piece visibly lies over
    // the place (following the place while it moves). A join the drop makes
    // counts, as for any drag.
    void dropOnto(LevelObject* object, const Place& place) {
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
        if (child.exact() || !place.box || reach.size.width < 0.0f ||
            !child.dropOffset(place.box(), draggedSize(object), reach, exact, from, leastTravel(), &offset)) {
            dragPath(from, exact);
        } else {
            dragFollowing(from, [&] {
                const engine::Rect box = place.box();
                return intoWindow(engine::Vec2(box.getMidX(), box.getMidY()) + offset);
            });
        }
        outcome.countedSteps += std::max(0, glue - joins());
    }

    // A drop the child makes, then, when it did not take, once more; one
    // that takes on neither try ends the play, naming the piece, its place,
    // where the finger let it go and the profile. The exact finger drops
    // once and plays on from what the level shows, as it always did.
    bool dropTaking(UserInputObject* object, const Place& place, const std::function<bool()>& took) {
        Retained<UserInputObject> held;
        held.set(object);
        std::string where;
        for (int attempt = 0; attempt < 2; ++attempt) {
            dropOnto(object, place);
            traceDrop(object, place);
            frames.steps(kSettleFrames);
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
    void traceDrop(LevelObject* object, const Place& place) {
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
    static engine::Rect drawnBox(engine::Node* node) {
        engine::Rect box = Grip::boxOf(node);
        for (engine::Node* part : node->getChildren()) {
            if (!part->isVisible() || part->getContentSize().width <= 0.0f) continue;
            box = engine::ControlUtils::RectUnion(box, Grip::boxOf(part));
        }
        return box;
    }

    // The nearest point to the design point inside the window, a little in
    // from its edges (the point itself when it lies there).
    static engine::Vec2 intoWindow(const engine::Vec2& point) {
        engine::Director* director = engine::Director::getInstance();
        const engine::Vec2 origin = director->getVisibleOrigin();
        const engine::Size size = director->getVisibleSize();
        constexpr float kInside = 4.0f;
        return engine::Vec2(std::min(std::max(point.x, origin.x + kInside), origin.x + size.width - kInside),
                            std::min(std::max(point.y, origin.y + kInside), origin.y + size.height - kInside));
    }

    // The design point, or, where it lies outside the window, the nearest
    // point to it inside the window that lies over `over` (design points).
    static engine::Vec2 withinReach(const engine::Vec2& point, const engine::Rect& over) {
        const engine::Vec2 inside = intoWindow(point);
        if (inside == point || over.size.width <= 0.0f) return point;
        return over.containsPoint(inside) ? inside : point;
    }
    // A rectangle of level space in design points (empty stays empty).
    engine::Rect onTheScreen(const engine::Rect& area) {
        if (area.size.width <= 0.0f) return area;
        const engine::Vec2 a = onScreen(area.origin);
        const engine::Vec2 b = onScreen(area.origin + engine::Vec2(area.size.width, area.size.height));
        return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                            std::fabs(b.y - a.y));
    }

    // A strip of level space along x from `a` to `b`, one tile high around y.
    engine::Rect stripBetween(float a, float b, float y) {
        const float tile = board()->getLevelConfiguration()->getTileSize().height /
                           engine::Director::getInstance()->getContentScaleFactor();
        return engine::Rect(std::min(a, b), y - tile / 2.0f, std::fabs(b - a), tile);
    }

    // --- what the level offers -------------------------------------------

    std::vector<UserInputObject*> freeObjects(int type) {
        std::vector<UserInputObject*> found;
        for (UserInputObject* object : getUserInputObjectsWithTag(level, kTagUserInputObject)) {
            if (object && object->getType() == type && !object->isFrozen() && object->getBody() &&
                takeable(object)) {
                found.push_back(object);
            }
        }
        // Left to right, so that the choice does not hang on the children's order.
        std::stable_sort(found.begin(), found.end(), [](UserInputObject* a, UserInputObject* b) {
            return a->getPositionX() < b->getPositionX();
        });
        return found;
    }
    // The factories in sight. A child taps whichever it needs: one that
    // takes no touch (a tip holding it until its own move is made) is a
    // fault the tap finds (see tapFactory).
    std::vector<BaseFactory*> factories(bool weights) {
        std::vector<BaseFactory*> found;
        for (engine::Node* parent : {static_cast<engine::Node*>(level), static_cast<engine::Node*>(scene)}) {
            for (BaseFactory* factory : childrenOf<BaseFactory>(parent)) {
                const bool isWeight = dynamic_cast<WeightFactory*>(factory) != nullptr;
                const bool isBlock = dynamic_cast<BlockFactory*>(factory) != nullptr;
                if (factory->isVisible() && ((weights && isWeight) || (!weights && isBlock))) {
                    found.push_back(factory);
                }
            }
        }
        return found;
    }
    int joins() { return powers() ? powers()->getJoinCount() : 0; }
    int slices() { return powers() ? powers()->getSliceCount() : 0; }
    int maxBlock() { return board()->getLevelConfiguration()->getMaxBlockSize(); }

    // --- waiting ----------------------------------------------------------

    // The player has stopped (or was never walking), and the view has come
    // to the gap he stands at, for a few frames.
    void untilPlayerRests() {
        int still = 0;
        frames.until(
            [&] {
                if (result() || lockScreen()) return true;
                still = level->isPlayerMoving() || !level->isViewSettled() ? 0 : still + 1;
                return still >= 10;
            },
            60 * 60);
    }

    // --- moves ---------------------------------------------------------------
    // Each move returns true when it did something with the finger.

    // A move of that kind begins; a lock screen's moves are none of the
    // level's tips'.
    void made(Move move) {
        if (!lockScreen()) hints.moveMade(move);
    }

    // Drops the object on the gap; a snap counts no step of its own.
    bool snap(UserInputObject* object, SimpleConnector* gap) {
        made(Move::Drop);
        moving = "dropping " + valueOf(object) + " into the gap";
        const engine::Vec2 point = gap->getSnapPosition(object);
        Place place;
        place.exact = onScreen(point);
        place.over = onTheScreen(stripBetween(gap->getLeftPost().x, gap->getRightPost().x, point.y));
        place.box = [this, gap] { return partOfGap(gap, kLeftBarTag); };
        place.name = "into the gap of " + std::to_string(gap->getRequiredValue());
        dropTaking(object, place, [gap] { return gap->isOccupied(); });
        return true;
    }

    // A wrong block let go over the gap's part at the level point `at`,
    // once: the gap is meant to refuse it.
    void dropOnGap(UserInputObject* block, Connector* gap, const engine::Vec2& at) {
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

    // The bars a gap draws over its parts: the gap's, or the triangle's
    // left one, and the triangle's right one.
    static constexpr int kLeftBarTag = 345;
    static constexpr int kRightBarTag = 346;
    // What the child sees of a gap's part: its bar on the screen, or, with
    // no bar, the strip a tile high over the posts.
    engine::Rect partOfGap(Connector* gap, int barTag) {
        if (engine::Node* bar = gap->getChildByTag(barTag)) return Grip::boxOf(bar);
        return onTheScreen(stripBetween(gap->getLeftPost().x, gap->getRightPost().x, gap->getSnapPosition(nullptr).y));
    }

    // Drops `a` on `b`: a join of the two.
    bool join(UserInputObject* a, UserInputObject* b) {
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
    static long long sumOf(UserInputObject* a, UserInputObject* b) {
        return static_cast<long long>(a->getValue()) + static_cast<long long>(b->getValue());
    }

    static bool oldEnough(UserInputObject* object) {
        auto* block = dynamic_cast<Block*>(object);
        return !block || block->getAge() > 1.2f;
    }

    bool cut(UserInputObject* object, int keep) {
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
    bool crossesAnother(UserInputObject* object, const engine::Vec2& a, const engine::Vec2& b) {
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

    bool tapFactory(BaseFactory* factory) {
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

    // --- making a block of a value ------------------------------------------

    // One move towards a free block of `value` that is not in `reserved`;
    // the block itself when there is one already.
    UserInputObject* blockOf(int value, const std::vector<UserInputObject*>& reserved = {}) {
        for (UserInputObject* object : freeObjects(0)) {
            if (std::find(reserved.begin(), reserved.end(), object) != reserved.end()) continue;
            if (value == 0 || object->getValue() == value) return object;
        }
        return nullptr;
    }

    // A move that brings a block of `value` closer; false when none is left.
    bool workTowards(int value, int type, const std::vector<UserInputObject*>& reserved = {}) {
        std::vector<UserInputObject*> all;
        for (UserInputObject* object : freeObjects(type)) {
            if (std::find(reserved.begin(), reserved.end(), object) == reserved.end()) all.push_back(object);
        }
        const int limit = type == 0 ? maxBlock() : 1 << 20;
        // Two that add up to it.
        if (joins() > 0) {
            for (size_t i = 0; i < all.size(); ++i) {
                for (size_t j = 0; j < all.size(); ++j) {
                    if (i != j && sumOf(all[i], all[j]) == value && value <= limit) {
                        return join(all[i], all[j]);
                    }
                }
            }
        }
        // One larger, cut down (the smallest such).
        if (slices() > 0) {
            UserInputObject* best = nullptr;
            for (UserInputObject* object : all) {
                if (object->getValue() > value && oldEnough(object) &&
                    (!best || object->getValue() < best->getValue())) {
                    best = object;
                }
            }
            if (best) return cut(best, value);
        }
        // A factory of that value, or of a value that adds up to it.
        for (BaseFactory* factory : factories(type == 1)) {
            if (factory->getUnitValue() == value) return tapFactory(factory);
        }
        if (joins() > 0) {
            // Two smaller ones joined get closer.
            UserInputObject* a = nullptr;
            UserInputObject* b = nullptr;
            for (size_t i = 0; i < all.size(); ++i) {
                for (size_t j = i + 1; j < all.size(); ++j) {
                    const long long sum = sumOf(all[i], all[j]);
                    if (sum < value && sum <= limit && (!a || sum > sumOf(a, b))) {
                        a = all[i];
                        b = all[j];
                    }
                }
            }
            if (a) return join(a, b);
        }
        for (BaseFactory* factory : factories(type == 1)) {
            if (factory->getUnitValue() < value || slices() > 0) return tapFactory(factory);
        }
        return false;
    }

    // --- the gap kinds ---------------------------------------------------------

    bool playSimple(SimpleConnector* gap) {
        if (goal == Goal::OutOfMaterial) return wasteMaterial(gap->getRequiredValue());
        std::vector<UserInputObject*> blocks;
        const BridgeStock stock = bridgeStock(&blocks);
        Fill fill;
        if (planFill(stock, gap->getRequiredValue(), std::vector<bool>(), &fill)) {
            UserInputObject* ready = nullptr;
            if (makeFill(fill, blocks, &ready)) return true;
            if (ready) return snap(ready, gap);
        }
        if (UserInputObject* block = blockOf(gap->getRequiredValue())) return snap(block, gap);
        return workTowards(gap->getRequiredValue(), 0);
    }

    // What the level offers for bridges, read off the live level; `blocks`
    // gets the free blocks in the order of the stock's values.
    BridgeStock bridgeStock(std::vector<UserInputObject*>* blocks) {
        BridgeStock stock;
        *blocks = freeObjects(0);
        for (UserInputObject* block : *blocks) stock.loose.push_back(block->getValue());
        for (BaseFactory* factory : factories(false)) stock.factories.push_back(factory->getUnitValue());
        stock.joins = joins();
        stock.slices = slices();
        stock.maxBlock = maxBlock();
        return stock;
    }

    // The next move of the fill: a tap, a cut or a join. False when there
    // is nothing to do with the finger yet; `ready` then holds the one block
    // the fill has come to, if it has.
    bool makeFill(const Fill& fill, const std::vector<UserInputObject*>& blocks, UserInputObject** ready) {
        *ready = nullptr;
        auto blockAt = [&](int index) {
            return index >= 0 && static_cast<size_t>(index) < blocks.size() ? blocks[static_cast<size_t>(index)]
                                                                            : nullptr;
        };
        for (const FillTerm& term : fill.terms) {
            if (term.kind != FillTerm::Kind::Factory) continue;
            for (BaseFactory* factory : factories(false)) {
                if (factory->getUnitValue() == term.value) return tapFactory(factory);
            }
        }
        for (const FillTerm& term : fill.terms) {
            if (term.kind != FillTerm::Kind::Cut) continue;
            UserInputObject* block = blockAt(term.loose);
            if (!block) return false;
            // A block fresh from a cut or a factory cannot be cut for a moment.
            if (!oldEnough(block)) {
                frames.steps(10);
                return true;
            }
            return cut(block, term.value);
        }
        std::vector<UserInputObject*> parts;
        for (const FillTerm& term : fill.terms) {
            if (UserInputObject* block = blockAt(term.loose)) parts.push_back(block);
        }
        if (parts.size() != fill.terms.size() || parts.empty()) return false;
        if (parts.size() >= 2) return join(parts[0], parts[1]);
        *ready = parts.front();
        return false;
    }

    // Spends the join and cut powers and the factory blocks on nothing, so
    // that the level gives up for want of material: a cut or join that
    // would make the block the gap needs (a 5 cut into 1 and 4 under a gap
    // of 4) is made only when nothing else is left to spend.
    bool wasteMaterial(long long needed) {
        std::vector<UserInputObject*> all = freeObjects(0);
        for (const bool sparing : {true, false}) {
            if (slices() > 0) {
                for (UserInputObject* object : all) {
                    const long long value = object->getValue();
                    if (value > 1 && oldEnough(object) && (!sparing || (value - 1 != needed && needed != 1))) {
                        return cut(object, 1);
                    }
                }
            }
            if (joins() > 0) {
                for (size_t i = 0; i < all.size(); ++i) {
                    for (size_t j = i + 1; j < all.size(); ++j) {
                        const long long sum = sumOf(all[i], all[j]);
                        if (sum <= maxBlock() && (!sparing || sum != needed)) return join(all[i], all[j]);
                    }
                }
            }
        }
        return false;
    }

    bool playTriangle(MovingTriangleConnector* gap) {
        std::vector<UserInputObject*> blocks;
        const BridgeStock stock = bridgeStock(&blocks);
        TrianglePlan plan;
        if (planTriangle(stock, gap->getTotalValue(), gap->getLeftValue(), gap->isLeftFilled(), gap->isRightFilled(),
                         &plan)) {
            if (plan.left != gap->getLeftValue() && !gap->isLeftFilled() && !gap->isRightFilled()) {
                return slide(gap, plan.left - gap->getLeftValue());
            }
            return fillTriangle(gap, plan, blocks) || playTriangleAsBefore(gap);
        }
        return playTriangleAsBefore(gap);
    }

    // Makes the sides' blocks, one move at a time, and lays each on its side.
    bool fillTriangle(MovingTriangleConnector* gap, const TrianglePlan& plan,
                      const std::vector<UserInputObject*>& blocks) {
        struct Side {
            bool filled;
            const Fill& fill;
            engine::Vec2 post;
        };
        for (const Side& side : {Side{gap->isLeftFilled(), plan.leftFill, gap->getLeftPost()},
                                 Side{gap->isRightFilled(), plan.rightFill, gap->getRightPost()}}) {
            if (side.filled) continue;
            UserInputObject* ready = nullptr;
            if (makeFill(side.fill, blocks, &ready)) return true;
            if (!ready) continue;
            return layBeside(gap, ready, side.post == gap->getLeftPost());
        }
        return false;
    }

    // Lays the block on its side of the triangle: the exact finger with its
    // middle over the middle of that part, the child's anywhere the block
    // lies over the part's bar with its middle on that side of the triangle
    // (the side the gap gives a block to).
    bool layBeside(MovingTriangleConnector* gap, UserInputObject* block, bool left) {
        const engine::Vec2 t = gap->getTriangleLevelPosition();
        const engine::Vec2 post = left ? gap->getLeftPost() : gap->getRightPost();
        const engine::Vec2 middle = (t + post) / 2.0f + engine::Vec2(0.0f, gap->getBarHeight() / 2.0f);
        made(Move::Drop);
        moving = "laying " + valueOf(block) + " beside the triangle";
        Place place;
        place.exact = onScreen(middle);
        place.over = onTheScreen(stripBetween(t.x, post.x, middle.y));
        place.box = [this, gap, left] { return partOfGap(gap, left ? kLeftBarTag : kRightBarTag); };
        // The gap gives a block to the side of the triangle its middle lies on.
        const engine::Rect span = onTheScreen(stripBetween(t.x, post.x, middle.y));
        place.middleIn = engine::Rect(span.getMinX(), -1e9f, span.size.width, 2e9f);
        place.name = std::string("on the ") + (left ? "left" : "right") + " part of the triangle's gap of " +
                     std::to_string(gap->getTotalValue()) + " (" +
                     std::to_string(left ? gap->getLeftValue() : gap->getTotalValue() - gap->getLeftValue()) + ")";
        dropTaking(block, place, [gap, left] { return left ? gap->isLeftFilled() : gap->isRightFilled(); });
        return true;
    }

    bool playTriangleAsBefore(MovingTriangleConnector* gap) {
        const int total = gap->getTotalValue();
        if (!gap->isLeftFilled() && !gap->isRightFilled()) {
            // A friendly split: the side that blocks at hand can make, a
            // multiple of ten first.
            int best = gap->getLeftValue();
            int bestScore = -1;
            for (int left = 1; left < total; ++left) {
                int score = 0;
                if (blockOf(left)) score += 4;
                if (blockOf(total - left)) score += 4;
                if (left % 10 == 0 || (total - left) % 10 == 0) score += 1;
                if (score > bestScore || (score == bestScore && std::abs(left - gap->getLeftValue()) <
                                                                    std::abs(best - gap->getLeftValue()))) {
                    best = left;
                    bestScore = score;
                }
            }
            if (best != gap->getLeftValue()) return slide(gap, best - gap->getLeftValue());
        }
        const int left = gap->getLeftValue();
        struct Side {
            bool filled;
            int value;
            engine::Vec2 post;
        };
        for (const Side& side : {Side{gap->isLeftFilled(), left, gap->getLeftPost()},
                                 Side{gap->isRightFilled(), total - left, gap->getRightPost()}}) {
            if (side.filled) continue;
            if (UserInputObject* block = blockOf(side.value)) return layBeside(gap, block, side.post == gap->getLeftPost());
            std::vector<UserInputObject*> reserved;
            if (UserInputObject* other = blockOf(side.value == left ? total - left : left)) reserved.push_back(other);
            return workTowards(side.value, 0, reserved);
        }
        return false;
    }

    // Drags the triangle by whole units, one unit a move.
    bool slide(MovingTriangleConnector* gap, int units) {
        Triangle* triangle = gap->getTriangle();
        if (!triangle || units == 0) return false;
        const float unit = gap->getUnitLength();
        const engine::Vec2 start = gap->convertToWorldSpace(triangle->getPosition()) - engine::Vec2(0.0f, 2.0f);
        const int before = gap->getLeftValue();
        made(Move::Slide);
        moving = "sliding the triangle from " + std::to_string(gap->getLeftValue()) + " to " +
                 std::to_string(gap->getLeftValue() + units);
        movedSinceLook = true;
        if (!child.exact()) {
            slideWatching(gap, before + units);
            if (gap->getLeftValue() == before && !lockScreen()) hints.touchLost(Move::Slide);
            return true;
        }
        // A triangle across the window's edge is taken by its part inside.
        engine::Vec2 grip = start;
        const engine::Vec2 inside = intoWindow(start);
        if (inside != start && triangle->getTouchRect(triangle).containsPoint(triangle->convertToNodeSpace(inside))) {
            grip = inside;
        }
        finger.down(grip);
        frames.step();
        const int direction = units > 0 ? 1 : -1;
        for (int i = 1; i <= std::abs(units); ++i) {
            // A quarter of a unit past the triangle's next place makes the
            // step; any point from that place to the next unit does, so near
            // the window's edge the finger stops short of it.
            const float sense = static_cast<float>(direction);
            const engine::Vec2 place = start + engine::Vec2(static_cast<float>(i) * unit * sense, 0.0f);
            engine::Vec2 at = place + engine::Vec2(0.25f * unit * sense, 0.0f);
            const engine::Vec2 near = intoWindow(at);
            if (near != at && (near.x - place.x) * sense >= 0.01f * unit) at = near;
            finger.move(at);
            frames.step();
        }
        const engine::Vec2 end = gap->convertToWorldSpace(triangle->getPosition()) - engine::Vec2(0.0f, 2.0f);
        finger.up(end);
        frames.steps(kSettleFrames + 40);
        // A slide within the gap always moves the triangle.
        if (gap->getLeftValue() == before && !lockScreen()) hints.touchLost(Move::Slide);
        return true;
    }

    // The child's slide: the triangle taken anywhere it takes the touch,
    // and moved along the gap in small steps, the child watching the bats,
    // until they show the split it wants; the finger lifts there. The
    // triangle steps a whole unit once the finger is a unit past its middle,
    // wherever the finger took it, so the finger goes as far as that takes.
    // One that does not come to the split is tried once more; on neither
    // try, the play ends, naming where the finger took it and let it go.
    void slideWatching(MovingTriangleConnector* gap, int wanted) {
        Retained<MovingTriangleConnector> held;
        held.set(gap);
        std::string where;
        for (int attempt = 0; attempt < 2 && gap->getLeftValue() != wanted; ++attempt) {
            const engine::Vec2 from = grabPoint(gap);
            finger.down(from);
            frames.step();
            const engine::Vec2 along = (onScreen(gap->getRightPost()) - onScreen(gap->getLeftPost())).getNormalized();
            const float unit = gap->getUnitLength();
            const float step = std::min(kSlideStep, unit / 8.0f);
            // As far as the split wants, as far again as the finger took
            // it from its middle, and a unit and a half more.
            const engine::Vec2 middle = onScreen(gap->getTriangleLevelPosition());
            const float most = (static_cast<float>(std::abs(wanted - gap->getLeftValue())) + 1.5f) * unit +
                               std::fabs((from - middle).dot(along));
            engine::Vec2 at = from;
            // A split that needs the finger past the window's edge is out of
            // its reach: the touch there is refused and the move named.
            for (float travelled = 0.0f; gap->getLeftValue() != wanted && travelled < most && !finger.leftWindow() &&
                                         !result();
                 travelled += step) {
                at = at + along * (wanted > gap->getLeftValue() ? step : -step);
                finger.move(at);
                frames.step();
            }
            frames.step();
            finger.up(at);
            frames.steps(kSettleFrames + 40);
            const engine::Vec2 took = finger.touchedAt();
            const engine::Vec2 lifted = finger.liftedAt();
            char text[80];
            std::snprintf(text, sizeof text, "taken at %.0f,%.0f and let go at %.0f,%.0f", static_cast<double>(took.x),
                          static_cast<double>(took.y), static_cast<double>(lifted.x), static_cast<double>(lifted.y));
            if (gap->getLeftValue() != wanted) where += (where.empty() ? "" : ", then ") + std::string(text);
            if (touchedOutside() || result() || !gap->getParent()) return;
        }
        if (gap->getLeftValue() == wanted) {
            if (!where.empty()) {
                outcome.note += (outcome.note.empty() ? "" : "; ") + std::string("the triangle ") + where +
                                " (view pixels) came to its split at the second try";
            }
            return;
        }
        missed = true;
        if (outcome.failure.empty()) {
            outcome.failure = "the triangle of " + std::to_string(gap->getTotalValue()) + " " + where +
                              " (view pixels) stood at " + std::to_string(gap->getLeftValue()) + "/" +
                              std::to_string(gap->getTotalValue() - gap->getLeftValue()) + ", not at " +
                              std::to_string(wanted) + "/" + std::to_string(gap->getTotalValue() - wanted) +
                              ", after either try, on the " + profile + " profile";
        }
    }

    // Hangs weights until both sides turn the beam alike.
    bool playBalance(BeamBalanceConnector* beam, engine::Node* objectsParent) {
        engine::__Array* chains = beam->getChains();
        const std::vector<float>& offsets = beam->getChainOffsets();
        std::vector<UserInputObject*> weights;
        for (UserInputObject* object : getUserInputObjectsWithTag(objectsParent, kTagUserInputObject)) {
            if (object && object->getType() == 1 && !object->isFrozen() && object->getBody()) weights.push_back(object);
        }
        std::stable_sort(weights.begin(), weights.end(), [](UserInputObject* a, UserInputObject* b) {
            return a->getPositionX() < b->getPositionX();
        });
        if (std::getenv("PLAYTHROUGH_TRACE")) {
            std::fprintf(stderr, "[%ld] beam torques %.1f / %.1f rot %.2f ready %d, %zu weights:", frames.count(),
                         beam->getLeftTorque(), beam->getRightTorque(), beam->getRotation(), beam->isReady() ? 1 : 0,
                         weights.size());
            for (UserInputObject* w : weights) std::fprintf(stderr, " %d", w->getValue());
            for (ssize_t i = 0; chains && i < chains->count() && i < static_cast<ssize_t>(offsets.size()); ++i) {
                auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
                if (chain) std::fprintf(stderr, " chain %.1f at %.1f,%.1f", offsets[i], chain->getPositionX(), chain->getPositionY());
            }
            std::fprintf(stderr, "\n");
        }
        // Balanced already: the beam settles and takes the bridge.
        if (beam->getLeftTorque() + beam->getRightTorque() == 0.0f && beam->getRightTorque() != 0.0f) {
            frames.until([&] { return beam->isOccupied() || result() != nullptr; }, 60 * 8);
            return beam->isOccupied();
        }
        // One weight on one chain that evens the torques out.
        for (UserInputObject* weight : weights) {
            for (ssize_t i = 0; chains && i < chains->count() && i < static_cast<ssize_t>(offsets.size()); ++i) {
                auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
                if (!chain) continue;
                const bool onRight = chain->getPositionX() > beam->getPositionX();
                const float add = offsets[i] * static_cast<float>(weight->getValue());
                const float l = std::fabs(beam->getLeftTorque() + (onRight ? 0.0f : add));
                const float r = std::fabs(beam->getRightTorque() + (onRight ? add : 0.0f));
                if (l == r) return hang(weight, chain, objectsParent);
            }
        }
        // Else the lightest weight on the lighter side brings them closer.
        for (UserInputObject* weight : weights) {
            if (weight->getValue() <= 0) continue;
            for (ssize_t i = 0; chains && i < chains->count(); ++i) {
                auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
                if (!chain) continue;
                const bool onRight = chain->getPositionX() > beam->getPositionX();
                if (onRight == (std::fabs(beam->getRightTorque()) < std::fabs(beam->getLeftTorque()))) {
                    return hang(weight, chain, objectsParent);
                }
            }
        }
        if (joins() > 0 && weights.size() >= 2) return join(weights[0], weights[1]);
        for (BaseFactory* factory : factories(true)) return tapFactory(factory);
        return false;
    }

    // Drops the weight on the chain's lowest link, where the chain hangs
    // now (the beam may be tilted): taken where the window shows it, its
    // middle let go on the link (it follows the finger with its middle),
    // or, with the link past the window's edge, at the nearest point in the
    // window still over the chain or what hangs on it. The child's finger
    // lets it go anywhere it lies over what it will hang from (the beam's
    // anchor on that chain), following it as the beam swings. The beam
    // counts the hang only when it takes the weight.
    bool hang(UserInputObject* weight, Chain* chain, engine::Node* parent) {
        engine::__Array* links = chain->getLinks();
        auto* lowest =
            links && links->count() > 0 ? dynamic_cast<engine::Node*>(links->getObjectAtIndex(links->count() - 1)) : nullptr;
        const engine::Vec2 foot = lowest ? centreOf(lowest) : parent->convertToWorldSpace(chain->getPosition());
        // The chain and what hangs on it, on the screen.
        engine::Rect reach;
        auto take = [&reach](engine::Node* part) {
            if (!part) return;
            const engine::Rect box = Grip::boxOf(part);
            reach = reach.size.width > 0.0f ? engine::ControlUtils::RectUnion(reach, box) : box;
        };
        for (ssize_t i = 0; links && i < links->count(); ++i)
            take(dynamic_cast<engine::Node*>(links->getObjectAtIndex(i)));
        for (UserInputObject* hanging : chain->getHangingObjects())
            take(hanging);
        made(Move::Hang);
        moving = "hanging " + valueOf(weight) + " on the beam";
        auto* beam = dynamic_cast<BeamBalanceConnector*>(chain->getConnector());
        Place place;
        place.exact = foot;
        place.over = reach;
        engine::Node* anchor = beam ? levelObjectOf(beam->anchorOn(chain, weight)) : nullptr;
        Retained<engine::Node> heldAnchor;
        heldAnchor.set(anchor);
        if (anchor) place.box = [anchor] { return drawnBox(anchor); };
        place.name = "on " + describeAnchor(beam, chain, anchor);
        // On either chain: the beam counts it wherever it went.
        const auto hangs = [beam, weight] {
            engine::__Array* chains = beam ? beam->getChains() : nullptr;
            for (ssize_t i = 0; chains && i < chains->count(); ++i) {
                auto* each = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
                const std::vector<UserInputObject*> hanging =
                    each ? each->getHangingObjects() : std::vector<UserInputObject*>{};
                if (std::find(hanging.begin(), hanging.end(), weight) != hanging.end()) return true;
            }
            return false;
        };
        Retained<UserInputObject> held;
        held.set(weight);
        const bool taken = dropTaking(weight, place, hangs);
        frames.steps(40);
        if (taken) ++outcome.countedSteps;
        return true;
    }

    // "the frozen plate 60 on the right chain", "the lowest link of the
    // left chain": what a weight hangs from, in a failure's words.
    static std::string describeAnchor(BeamBalanceConnector* beam, Chain* chain, engine::Node* anchor) {
        const std::string side =
            beam && chain->getPositionX() < beam->getPositionX() ? "the left chain" : "the right chain";
        if (auto* plate = dynamic_cast<UserInputObject*>(anchor)) {
            return std::string("the ") + (plate->isFrozen() ? "frozen " : "") + "plate " +
                   std::to_string(plate->getValue()) + " on " + side;
        }
        if (anchor && chain->getLinks() && chain->getLinks()->count() > 0 &&
            anchor == chain->getLinks()->getObjectAtIndex(0)) {
            return "the top link of " + side;
        }
        return "the lowest link of " + side;
    }

    // Pumps up to the fire's intensity (within the water and the throws
    // left), then throws. Short on purpose, it pumps one fewer than the fire
    // takes and waits out the second in which a small rest goes out by
    // itself: a fire still burning then holds the player for good, and the
    // rest of the water is pumped away at the nozzle, so the level ends
    // lost when the dispenser runs dry.
    bool playFire(FireConnector* fire) {
        WaterIndicator* indicator = dynamic_cast<WaterIndicator*>(scene->getChildByTag(kTagWaterIndicator));
        WaterFactory* pump = nullptr;
        for (WaterFactory* each : childrenOf<WaterFactory>(scene)) pump = each;
        auto* launch = scene->getChildByTag(FactoryNozzle::kLaunchButtonTag);
        if (!pump || !launch || !indicator) return false;
        engine::Node* pumpButton = pump->getChildByTag(WaterFactory::kPumpButtonTag);
        if (!pumpButton) return false;
        if (fire == burningOn) {
            if (pumpAway(indicator, pumpButton)) return true;
            // The rest pumped into the ball at the nozzle, big enough to put
            // the fire out: the level rightly waits for the throw, which this
            // play never makes.
            auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle));
            UserInputObject* ball = nozzle ? nozzle->getAttachedObject() : nullptr;
            if (ball && !result() && ball->getValue() >= std::max(1, fire->getIntensity() - 4)) {
                // Unless the water is short for a fire after it: the level ends lost then.
                const int value = ball->getValue();
                frames.until([&] { return result() != nullptr; }, 60 * 10);
                waitsForThrow = !result();
                if (waitsForThrow) {
                    outcome.note += "; the ball of " + std::to_string(value) + " at the nozzle could still put it out";
                }
            }
            return false;
        }
        // In long long: a map's capacity or intensity may be any int, and a
        // sum of two of them is past int's range.
        const long long unit = std::max(1, pump->getUnitValue());
        const int intensity = fire->getIntensity();
        const long long needed = (static_cast<long long>(intensity) + unit - 1) / unit;
        long long pumps = goal == Goal::WaterUsedUp ? 1 : goal == Goal::FewerPumps ? needed - 1 : needed;
        const long long left = static_cast<long long>(indicator->getMaxWater()) -
                               static_cast<long long>(indicator->getProducedWater());
        pumps = std::min(pumps, (left + unit - 1) / unit);
        // One fewer than a fire of one pump is none: nothing hangs at the nozzle to throw.
        if (goal != Goal::FewerPumps) pumps = std::max(1LL, pumps);
        int given = 0;
        for (long long i = 0; i < pumps; ++i) {
            if (powers() && !powers()->hasBalloonPower()) break;
            // Where the tips show the pumps one at a time, the child waits
            // for the hand before each.
            if (i > 0 && hints.stillTeaches(Move::Pump)) lookBefore();
            if (pumpOnce(indicator, pumpButton)) ++given;
        }
        frames.steps(5);
        // The throw's hint, when the tips show one, starts with the first
        // pump: the child looks as long before throwing as before any move,
        // the water hanging at the nozzle meanwhile.
        lookBefore();
        made(Move::Throw);
        moving = "tapping the launch button";
        tap(centreOf(launch));
        // The ball flies and the fire goes down or out.
        frames.until([&] { return fire->isOccupied() || result(); }, 150);
        frames.steps(10);
        if (goal == Goal::FewerPumps && !result()) {
            // A second and a half more: past the second after the landing
            // in which a rest of 1 to 4 goes out by itself.
            frames.until([&] { return fire->isOccupied() || result(); }, 90);
            const std::string pumped = std::to_string(given) + (given == 1 ? " pump" : " pumps") + " of " +
                                       std::to_string(unit);
            if (fire->isOccupied()) {
                outcome.failure += (outcome.failure.empty() ? "the fire of " : "; the fire of ") +
                                   std::to_string(intensity) + " went out with " + pumped + ", fewer than the " +
                                   std::to_string(needed) + " it takes";
            } else if (!result()) {
                burningOn = fire;
                outcome.note = "the fire of " + std::to_string(intensity) + " burned on at " +
                               std::to_string(fire->getIntensity()) + " after " + pumped;
            }
        }
        return true;
    }

    // One tap on the pump; true when it gave water (an empty dispenser gives
    // none), and only then does it count.
    bool pumpOnce(WaterIndicator* indicator, engine::Node* pumpButton) {
        const int produced = indicator->getProducedWater();
        made(Move::Pump);
        moving = "tapping the pump";
        tap(centreOf(pumpButton));
        frames.steps(3);
        if (indicator->getProducedWater() == produced) return false;
        ++outcome.countedSteps;
        return true;
    }

    // Pumps the water left into the ball at the nozzle, throwing nothing.
    bool pumpAway(WaterIndicator* indicator, engine::Node* pumpButton) {
        bool pumped = false;
        while (indicator->canProduceWater() && (!powers() || powers()->hasBalloonPower()) && !result() &&
               pumpOnce(indicator, pumpButton)) {
            pumped = true;
        }
        return pumped;
    }

    // --- lock screens -------------------------------------------------------

    NumPad* pad(BaseLockScreen* lock) {
        std::vector<NumPad*> found;
        collect(lock, found);
        return found.empty() ? nullptr : found.front();
    }

    void press(NumPad* numbers, int key) {
        moving = "pressing the number pad's " + std::to_string(key);
        tap(numbers->convertToWorldSpace(numbers->getKeyPosition(key)));
        frames.steps(2);
    }

    bool solveLock(BaseLockScreen* lock) {
        if (std::getenv("PLAYTHROUGH_TRACE")) {
            NumPad* p = pad(lock);
            std::fprintf(stderr, "[%ld] lock %s pad %s answer %d\n", frames.count(), lock->getClassName().c_str(),
                         p ? (p->isVisible() ? "shown" : "hidden") : "none", lock->getExpectedAnswer());
        }
        if (NumPad* numbers = pad(lock)) {
            if (numbers->isVisible() && goal == Goal::LockTimedOut) {
                // The child looks on while the clock runs down.
                frames.until([&] { return result() != nullptr; }, 60 * 90);
                return true;
            }
            if (numbers->isVisible()) {
                const std::string answer = std::to_string(lock->getExpectedAnswer());
                for (char digit : answer) press(numbers, digit - '0');
                frames.until([&] { return result() != nullptr || lockScreen() != lock; }, 60 * 10);
                return true;
            }
        }
        if (auto* bridging = dynamic_cast<BridgingLockScene*>(lock)) {
            MovingTriangleConnector* gap = bridging->getConnector();
            if (gap) {
                const int left = gap->getLeftValue();
                const int total = gap->getTotalValue();
                if (left % 10 != 0 && (total - left) % 10 != 0) {
                    // The nearest split with a multiple of ten on one side.
                    int best = left;
                    for (int d = 1; d < total; ++d) {
                        for (int candidate : {left - d, left + d}) {
                            if (candidate < 1 || candidate >= total) continue;
                            if (candidate % 10 == 0 || (total - candidate) % 10 == 0) {
                                best = candidate;
                                d = total;
                                break;
                            }
                        }
                    }
                    if (best != left) slide(gap, best - left);
                }
            }
        } else if (auto* balance = dynamic_cast<BeamBalanceLockScreen*>(lock)) {
            if (BeamBalanceConnector* beam = balance->getConnector()) {
                if (!beam->isOccupied() && beam->getParent()) playBalanceOnLock(beam, beam->getParent());
            }
        }
        // The stages: the check that the puzzle is solved, then the pad.
        frames.until([&] { NumPad* p = pad(lock); return (p && p->isVisible()) || result() || lockScreen() != lock; },
                      60 * 5);
        return true;
    }

    void playBalanceOnLock(BeamBalanceConnector* beam, engine::Node* parent) {
        // The lock screen's test weights count no step of the level.
        const int before = outcome.countedSteps;
        // Its first weights hang a moment after it shows.
        frames.until([&] { return beam->isReady() || result() != nullptr; }, 60);
        playBalance(beam, parent);
        outcome.countedSteps = before;
    }

    // --- the play ------------------------------------------------------------

    // PLAYTHROUGH_TRACE=1 prints what the driver sees before each move.
    void trace(Connector* gap) {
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
    bool lookFirst() {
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
    void lookBefore() {
        for (long i = 0; i < thinkFrames && !result() && !frames.stopped(); ++i) {
            frames.step();
            hints.look();
            follower.watch();
            if (sight && !result()) sight->look(level, scene, i, thinkFrames);
        }
    }

    // Does what the level's hints show, while one shows (HintFollower.h).
    bool followTheHints() {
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
                         outcome.countedSteps};
        return follower.follow(lent);
    }

    bool oneMove() {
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

    void run(long budget) {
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
        // and a wrong move made first (a cut, a pump) is none of theirs.
        if (thinkFrames > 0 && mistakeIndex < 0) hints.begin(level);
        followHints = followHints && thinkFrames > 0 && mistakeIndex < 0 && goal == Goal::Win;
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
    bool touchedOutside() {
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

    // --- mistakes (Mistakes.cpp) ---------------------------------------------

    Hands hands() {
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
    void makeTheMistake() {
        untilPlayerRests();
        if (result() || lockScreen() || lookFirst()) return;
        Hands lent = hands();
        const std::vector<Mistake> allowed = mistakesAllowed(lent);
        for (Mistake each : allowed) outcome.mistakesAllowed.push_back(mistakeName(each));
        if (static_cast<size_t>(mistakeIndex) >= allowed.size()) return;
        const Mistake mistake = allowed[static_cast<size_t>(mistakeIndex)];
        const std::string done = makeMistake(mistake, lent);
        outcome.mistake = std::string(mistakeName(mistake)) + " (" + (done.empty() ? "could not be made" : done) + ")";
        // One that could not be made leaves the play as it was: a loss then fails.
        if (!done.empty()) mistakeFrame = frames.count();
    }

    // After a mistake the level is won, or ends lost by itself soon; lost
    // while the player still saw a way is a level ended that could be won.
    void judgeTheMistake() {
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
};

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
