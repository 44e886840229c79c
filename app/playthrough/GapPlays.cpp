// What the level offers the child and the moves each kind of gap asks for
// (a simple gap, a triangle, a balance, a fire) and each lock screen: the
// level player's planning, made with the moves of LevelPlayer.cpp.

#include "app/playthrough/LevelPlayerImpl.h"

#include "engine/foundation/__Array.h"
#include "game/data/BaseModel.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/WaterNozzle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace playthrough {

using bridgeplan::BridgeStock;
using bridgeplan::Fill;
using bridgeplan::FillTerm;
using bridgeplan::TrianglePlan;

namespace {

// The child's finger slides the triangle slower, watching the bats.
constexpr float kSlideStep = 4.0f;


} // namespace

// --- what the level offers -----------------------------------------------

std::vector<UserInputObject*> LevelPlayer::Impl::freeObjects(int type) {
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
std::vector<BaseFactory*> LevelPlayer::Impl::factories(bool weights) {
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
int LevelPlayer::Impl::joins() { return powers() ? powers()->getJoinCount() : 0; }
int LevelPlayer::Impl::slices() { return powers() ? powers()->getSliceCount() : 0; }
int LevelPlayer::Impl::maxBlock() { return board()->getLevelConfiguration()->getMaxBlockSize(); }

// --- making a block of a value ----------------------------------------------

// One move towards a free block of `value` that is not in `reserved`;
// the block itself when there is one already.
UserInputObject* LevelPlayer::Impl::blockOf(int value, const std::vector<UserInputObject*>& reserved) {
    for (UserInputObject* object : freeObjects(0)) {
        if (std::find(reserved.begin(), reserved.end(), object) != reserved.end()) continue;
        if (value == 0 || object->getValue() == value) return object;
    }
    return nullptr;
}

// A move that brings a block of `value` closer; false when none is left.
bool LevelPlayer::Impl::workTowards(int value, int type, const std::vector<UserInputObject*>& reserved) {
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

// --- the gap kinds -------------------------------------------------------------

bool LevelPlayer::Impl::playSimple(SimpleConnector* gap) {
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
BridgeStock LevelPlayer::Impl::bridgeStock(std::vector<UserInputObject*>* blocks) {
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
bool LevelPlayer::Impl::makeFill(const Fill& fill, const std::vector<UserInputObject*>& blocks,
                                 UserInputObject** ready) {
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
bool LevelPlayer::Impl::wasteMaterial(long long needed) {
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

bool LevelPlayer::Impl::playTriangle(MovingTriangleConnector* gap) {
    std::vector<UserInputObject*> blocks;
    const BridgeStock stock = bridgeStock(&blocks);
    TrianglePlan plan;
    // A triangle that takes no touch (a tip locked it at a friendly split)
    // stays where it stands.
    if (planTriangle(stock, gap->getTotalValue(), gap->getLeftValue(), gap->isLeftFilled(), gap->isRightFilled(),
                     &plan, !gap->isTouchEnabled())) {
        if (plan.left != gap->getLeftValue() && !gap->isLeftFilled() && !gap->isRightFilled()) {
            return slide(gap, plan.left - gap->getLeftValue());
        }
        return fillTriangle(gap, plan, blocks) || playTriangleAsBefore(gap);
    }
    return playTriangleAsBefore(gap);
}

// Makes the sides' blocks, one move at a time, and lays each on its side.
bool LevelPlayer::Impl::fillTriangle(MovingTriangleConnector* gap, const TrianglePlan& plan,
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
bool LevelPlayer::Impl::layBeside(MovingTriangleConnector* gap, UserInputObject* block, bool left) {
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
    place.fallFrom = fallFrom();
    place.name = std::string("on the ") + (left ? "left" : "right") + " part of the triangle's gap of " +
                 std::to_string(gap->getTotalValue()) + " (" +
                 std::to_string(left ? gap->getLeftValue() : gap->getTotalValue() - gap->getLeftValue()) + ")";
    dropTaking(block, place, [gap, left] { return left ? gap->isLeftFilled() : gap->isRightFilled(); });
    return true;
}

bool LevelPlayer::Impl::playTriangleAsBefore(MovingTriangleConnector* gap) {
    const int total = gap->getTotalValue();
    if (!gap->isLeftFilled() && !gap->isRightFilled() && gap->isTouchEnabled()) {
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
bool LevelPlayer::Impl::slide(MovingTriangleConnector* gap, int units) {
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
void LevelPlayer::Impl::slideWatching(MovingTriangleConnector* gap, int wanted) {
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
bool LevelPlayer::Impl::playBalance(BeamBalanceConnector* beam, engine::Node* objectsParent) {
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
bool LevelPlayer::Impl::hang(UserInputObject* weight, Chain* chain, engine::Node* parent) {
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
std::string LevelPlayer::Impl::describeAnchor(BeamBalanceConnector* beam, Chain* chain,
                                              engine::Node* anchor) {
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
bool LevelPlayer::Impl::playFire(FireConnector* fire) {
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
bool LevelPlayer::Impl::pumpOnce(WaterIndicator* indicator, engine::Node* pumpButton) {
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
bool LevelPlayer::Impl::pumpAway(WaterIndicator* indicator, engine::Node* pumpButton) {
    bool pumped = false;
    while (indicator->canProduceWater() && (!powers() || powers()->hasBalloonPower()) && !result() &&
           pumpOnce(indicator, pumpButton)) {
        pumped = true;
    }
    return pumped;
}

// --- lock screens -----------------------------------------------------------

NumPad* LevelPlayer::Impl::pad(BaseLockScreen* lock) {
    std::vector<NumPad*> found;
    collectAll(lock, found);
    return found.empty() ? nullptr : found.front();
}

void LevelPlayer::Impl::press(NumPad* numbers, int key) {
    moving = "pressing the number pad's " + std::to_string(key);
    tap(numbers->convertToWorldSpace(numbers->getKeyPosition(key)));
    frames.steps(2);
}

bool LevelPlayer::Impl::solveLock(BaseLockScreen* lock) {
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

void LevelPlayer::Impl::playBalanceOnLock(BeamBalanceConnector* beam, engine::Node* parent) {
    // The lock screen's test weights count no step of the level.
    const int before = outcome.countedSteps;
    // Its first weights hang a moment after it shows.
    frames.until([&] { return beam->isReady() || result() != nullptr; }, 60);
    playBalance(beam, parent);
    outcome.countedSteps = before;
}

} // namespace playthrough
