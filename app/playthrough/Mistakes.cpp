#include "app/playthrough/Mistakes.h"

#include "app/playthrough/Frames.h"

#include "engine/foundation/__Array.h"
#include "engine/scene/Scene.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace playthrough {

using bridgeplan::BridgeStock;
using bridgeplan::Fill;
using bridgeplan::FillTerm;

namespace {

// Frames a mistake is given to show (a block thrown back, a beam swinging).
constexpr int kSettleFrames = 60;

Connector* nextGap(Hands& hands) {
    GameBoard* board = hands.level->getGameBoard();
    return board ? getNextFreeConnectorAhead(board->getLevelConfiguration()->getWorld()) : nullptr;
}

PowerUpManager* powers(Hands& hands) { return hands.level->getGameBoard()->getPowerUpManager(); }

engine::Vec2 centreOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

std::string valueText(int value) { return std::to_string(value); }

// --- bridges ------------------------------------------------------------------

// The values the player's plan makes on its way: every fill's blocks as
// they are joined one to the next, and each side it fills. A join or a cut
// to one of them is no mistake.
std::set<int> plannedValues(Hands& hands, Connector* gap) {
    std::set<int> planned;
    std::vector<UserInputObject*> blocks;
    const BridgeStock stock = hands.bridgeStock(&blocks);
    auto add = [&](const Fill& fill) {
        int sum = 0;
        for (const FillTerm& term : fill.terms) {
            sum += term.value;
            planned.insert(term.value);
            planned.insert(sum);
        }
    };
    if (auto* simple = dynamic_cast<SimpleConnector*>(gap)) {
        planned.insert(simple->getRequiredValue());
        Fill fill;
        if (bridgeplan::planFill(stock, simple->getRequiredValue(), {}, &fill)) add(fill);
    } else if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(gap)) {
        bridgeplan::TrianglePlan plan;
        if (bridgeplan::planTriangle(stock, triangle->getTotalValue(), triangle->getLeftValue(),
                                     triangle->isLeftFilled(), triangle->isRightFilled(), &plan,
                                     !triangle->isTouchEnabled())) {
            planned.insert(plan.left);
            planned.insert(triangle->getTotalValue() - plan.left);
            add(plan.leftFill);
            add(plan.rightFill);
        }
    }
    return planned;
}

// Where a block dropped on the gap lands, and the value the gap takes
// there; false when the gap takes any value there (no block is wrong).
struct DropSpot {
    engine::Vec2 at;
    int takes = 0;
};

std::vector<DropSpot> dropSpots(Hands& hands, Connector* gap, UserInputObject* block) {
    std::vector<DropSpot> spots;
    if (auto* simple = dynamic_cast<SimpleConnector*>(gap)) {
        if (simple->getRequiredValue() == 0) return spots;
        // A long gap runs on past the window's edge: the child drops on
        // the part in sight.
        engine::Vec2 at = simple->getSnapPosition(block);
        const float windowRight = hands.level->getVisibleSize().width - hands.level->getPositionX();
        at.x = std::max(std::min(at.x, windowRight - 60.0f), std::min(simple->getLeftPost().x + 20.0f, at.x));
        spots.push_back({at, simple->getRequiredValue()});
    } else if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(gap)) {
        const engine::Vec2 t = triangle->getTriangleLevelPosition();
        const engine::Vec2 lift(0.0f, triangle->getBarHeight() / 2.0f);
        const int left = triangle->getLeftValue();
        if (!triangle->isLeftFilled() && left != 0) spots.push_back({(t + triangle->getLeftPost()) / 2.0f + lift, left});
        const int right = triangle->getTotalValue() - left;
        if (!triangle->isRightFilled() && right != 0) {
            spots.push_back({(t + triangle->getRightPost()) / 2.0f + lift, right});
        }
    }
    return spots;
}

// The new free block a factory tap left, if one came.
UserInputObject* newBlock(Hands& hands, const std::vector<UserInputObject*>& before) {
    for (UserInputObject* block : hands.freeObjects(0)) {
        if (std::find(before.begin(), before.end(), block) == before.end()) return block;
    }
    return nullptr;
}

UserInputObject* tapForBlock(Hands& hands, BaseFactory* factory) {
    const std::vector<UserInputObject*> before = hands.freeObjects(0);
    hands.tapFactory(factory);
    return newBlock(hands, before);
}

// A free block, or a factory of a value, the gap refuses where it is dropped.
bool wrongDrop(Hands& hands, Connector* gap, bool make, std::string* done, std::vector<Move>* undone) {
    for (UserInputObject* block : hands.freeObjects(0)) {
        for (const DropSpot& spot : dropSpots(hands, gap, block)) {
            if (block->getValue() == spot.takes) continue;
            if (!make) return true;
            *done = "dropped the " + valueText(block->getValue()) + " where the gap takes " + valueText(spot.takes);
            hands.dropOnGap(block, gap, spot.at,
                            "dropping the block " + valueText(block->getValue()) + " where the gap takes " +
                                valueText(spot.takes));
            hands.frames.steps(kSettleFrames);
            undone->push_back(Move::Drop);
            return true;
        }
    }
    for (BaseFactory* factory : hands.blockFactories()) {
        for (const DropSpot& spot : dropSpots(hands, gap, nullptr)) {
            if (factory->getUnitValue() == spot.takes) continue;
            if (!make) return true;
            UserInputObject* block = tapForBlock(hands, factory);
            if (!block) return false;
            hands.dropOnGap(block, gap, spot.at,
                            "dropping the block " + valueText(block->getValue()) + " where the gap takes " +
                                valueText(spot.takes));
            hands.frames.steps(kSettleFrames);
            *done = "dropped a " + valueText(factory->getUnitValue()) + " from the factory where the gap takes " +
                    valueText(spot.takes);
            undone->push_back(Move::Drop);
            return true;
        }
    }
    return false;
}

// Two blocks joined into a value the plan makes nowhere: a factory's with
// a free one first (the child taps for a block and glues it to the wrong
// one), else two free ones, else two from the factories.
bool wrongJoin(Hands& hands, Connector* gap, bool make, std::string* done, std::vector<Move>* undone) {
    const int glue = powers(hands)->getJoinCount();
    if (glue <= 0) return false;
    // A join the level refuses leaves the glue where it was.
    auto joined = [&](UserInputObject* a, UserInputObject* b) {
        hands.join(a, b);
        if (powers(hands)->getJoinCount() == glue) undone->push_back(Move::Join);
    };
    const int largest = hands.level->getGameBoard()->getLevelConfiguration()->getMaxBlockSize();
    const std::set<int> planned = plannedValues(hands, gap);
    auto wrong = [&](long long sum) { return sum <= largest && planned.count(static_cast<int>(sum)) == 0; };
    const std::vector<UserInputObject*> blocks = hands.freeObjects(0);
    const std::vector<BaseFactory*> factories = hands.blockFactories();
    for (BaseFactory* factory : factories) {
        for (UserInputObject* block : blocks) {
            if (!wrong(static_cast<long long>(factory->getUnitValue()) + block->getValue())) continue;
            if (!make) return true;
            UserInputObject* made = tapForBlock(hands, factory);
            if (!made) return false;
            // In words before the join: the two blocks leave the level with it.
            *done = "joined a " + valueText(factory->getUnitValue()) + " from the factory with the " +
                    valueText(block->getValue());
            joined(made, block);
            return true;
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t j = i + 1; j < blocks.size(); ++j) {
            if (!wrong(static_cast<long long>(blocks[i]->getValue()) + blocks[j]->getValue())) continue;
            if (!make) return true;
            *done = "joined the " + valueText(blocks[i]->getValue()) + " with the " + valueText(blocks[j]->getValue());
            joined(blocks[i], blocks[j]);
            return true;
        }
    }
    for (size_t i = 0; i < factories.size(); ++i) {
        for (size_t j = i; j < factories.size(); ++j) {
            if (!wrong(static_cast<long long>(factories[i]->getUnitValue()) + factories[j]->getUnitValue())) continue;
            if (!make) return true;
            UserInputObject* first = tapForBlock(hands, factories[i]);
            UserInputObject* second = first ? tapForBlock(hands, factories[j]) : nullptr;
            if (!second) return false;
            *done = "joined a " + valueText(factories[i]->getUnitValue()) + " and a " +
                    valueText(factories[j]->getUnitValue()) + " from the factories";
            joined(first, second);
            return true;
        }
    }
    return false;
}

// A block cut into two pieces neither of which the plan makes: the block
// the plan cuts, when it cuts one, else the longest free block.
bool wrongCut(Hands& hands, Connector* gap, bool make, std::string* done, std::vector<Move>* undone) {
    const int scissors = powers(hands)->getSliceCount();
    if (scissors <= 0) return false;
    const std::set<int> planned = plannedValues(hands, gap);
    UserInputObject* chosen = nullptr;
    for (UserInputObject* block : hands.freeObjects(0)) {
        if (block->getValue() >= 2 && block->getValue() <= 100 &&
            (!chosen || block->getValue() > chosen->getValue())) {
            chosen = block;
        }
    }
    if (!chosen) return false;
    const int value = chosen->getValue();
    int keep = 1;
    for (int k = 1; k < value; ++k) {
        if (planned.count(k) == 0 && planned.count(value - k) == 0) {
            keep = k;
            break;
        }
    }
    if (!make) return true;
    // A block fresh from a factory or a cut cannot be cut for a moment.
    auto* block = dynamic_cast<Block*>(chosen);
    hands.frames.until([&] { return !block || block->getAge() > 1.2f; }, 120);
    hands.cut(chosen, keep);
    *done = "cut the " + valueText(value) + " into " + valueText(keep) + " and " + valueText(value - keep);
    // A cut the block refuses (a tip lets only one into halves count)
    // leaves the scissors where they were.
    if (powers(hands)->getSliceCount() == scissors) {
        *done += ", which the block refused";
        undone->push_back(Move::Cut);
    }
    return true;
}

// --- the beam --------------------------------------------------------------------

bool hangsOn(BeamBalanceConnector* beam, UserInputObject* weight) {
    engine::__Array* chains = beam->getChains();
    for (ssize_t c = 0; chains && c < chains->count(); ++c) {
        auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(c));
        const std::vector<UserInputObject*> on = chain ? chain->getHangingObjects() : std::vector<UserInputObject*>{};
        if (std::find(on.begin(), on.end(), weight) != on.end()) return true;
    }
    return false;
}

// A place in the window, at the height the weight lay, as far as can be
// from the beam and its chains: a weight laid there touches neither. Not
// at the window's sides, where the controls stand over what floats up.
engine::Vec2 awayFrom(Hands& hands, BeamBalanceConnector* beam, const engine::Vec2& lay) {
    const float width = hands.level->getVisibleSize().width;
    const float left = -hands.level->getPositionX() + 0.15f * width;
    const float right = -hands.level->getPositionX() + 0.85f * width;
    std::vector<float> taken = {beam->getLeftPost().x, beam->getPositionX(), beam->getRightPost().x};
    engine::__Array* chains = beam->getChains();
    for (ssize_t c = 0; chains && c < chains->count(); ++c) {
        if (auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(c))) taken.push_back(chain->getPositionX());
    }
    engine::Vec2 best = lay;
    float bestClearance = -1.0f;
    for (float x = left; x <= right; x += 20.0f) {
        float clearance = 1e9f;
        for (float t : taken) clearance = std::min(clearance, std::fabs(x - t));
        // Between the posts the beam swings over it.
        if (x > beam->getLeftPost().x && x < beam->getRightPost().x) clearance = 0.0f;
        if (clearance > bestClearance) {
            bestClearance = clearance;
            best = engine::Vec2(x, lay.y);
        }
    }
    return best;
}

// A free weight (a balloon when `balloon`) hung on a chain where the beam
// does not balance, then lifted off again, as a child who sees the beam
// tip the wrong way does.
bool wrongHang(Hands& hands, BeamBalanceConnector* beam, bool balloon, bool make, std::string* done,
               std::vector<Move>* undone) {
    engine::__Array* chains = beam->getChains();
    const std::vector<float>& levers = beam->getChainOffsets();
    for (UserInputObject* weight : hands.freeObjects(1)) {
        if ((weight->getValue() < 0) != balloon || weight->getValue() == 0) continue;
        for (ssize_t i = 0; chains && i < chains->count() && i < static_cast<ssize_t>(levers.size()); ++i) {
            auto* chain = dynamic_cast<Chain*>(chains->getObjectAtIndex(i));
            if (!chain || !chain->canConsume(weight)) continue;
            const bool onRight = chain->getPositionX() > beam->getPositionX();
            const float add = levers[static_cast<size_t>(i)] * static_cast<float>(weight->getValue());
            const float left = beam->getLeftTorque() + (onRight ? 0.0f : add);
            const float right = beam->getRightTorque() + (onRight ? add : 0.0f);
            if (left + right == 0.0f && right != 0.0f) continue;
            if (!make) return true;
            const engine::Vec2 from = weight->getPosition();
            const std::string side = onRight ? "right" : "left";
            weight->retain();
            hands.hang(weight, chain, hands.level);
            const std::vector<UserInputObject*> hanging = chain->getHangingObjects();
            if (std::find(hanging.begin(), hanging.end(), weight) == hanging.end() || beam->isOccupied()) {
                *done = "hung the " + valueText(weight->getValue()) + " on the " + side + " chain, which did not take it";
                weight->release();
                return true;
            }
            hands.frames.steps(kSettleFrames);
            // Lifted off, the weight is laid away from the beam and its
            // chains (a child tries again when it snaps back on); the board
            // counts each lift as a step.
            int lifts = 0;
            for (; lifts < 3 && hangsOn(beam, weight); ++lifts) {
                ++hands.countedSteps;
                // Back where it lay first; away from the beam when it snaps on again there.
                hands.dragObject(weight, lifts == 0 ? from : awayFrom(hands, beam, from),
                                 std::string("lifting the ") + (balloon ? "balloon " : "weight ") +
                                     valueText(weight->getValue()) + " off the beam");
                hands.frames.steps(kSettleFrames);
                // Dropped back on, it is hung again, which the beam counts.
                if (hangsOn(beam, weight)) ++hands.countedSteps;
            }
            *done = "hung the " + valueText(weight->getValue()) + " on the " + side + " chain, then lifted it off" +
                    (lifts > 1 ? " (" + std::to_string(lifts) + " tries)" : "") +
                    (hangsOn(beam, weight) ? " (it stayed on)" : "");
            // Taken off again, the hang is still to be made.
            if (!hangsOn(beam, weight)) undone->push_back(Move::Hang);
            weight->release();
            return true;
        }
    }
    return false;
}

// --- fires --------------------------------------------------------------------------

struct Pump {
    WaterFactory* factory = nullptr;
    engine::Node* button = nullptr;
    engine::Node* launch = nullptr;
    WaterIndicator* indicator = nullptr;
};

Pump pumpOf(Hands& hands) {
    Pump pump;
    for (engine::Node* child : hands.scene->getChildren()) {
        if (auto* factory = dynamic_cast<WaterFactory*>(child)) pump.factory = factory;
    }
    pump.button = pump.factory ? pump.factory->getChildByTag(WaterFactory::kPumpButtonTag) : nullptr;
    pump.launch = hands.scene->getChildByTag(FactoryNozzle::kLaunchButtonTag);
    pump.indicator = dynamic_cast<WaterIndicator*>(hands.scene->getChildByTag(kTagWaterIndicator));
    return pump;
}

// The pumps the fire takes, as the player gives them.
long long pumpsFor(FireConnector* fire, const Pump& pump) {
    const long long unit = std::max(1, pump.factory->getUnitValue());
    return (static_cast<long long>(fire->getIntensity()) + unit - 1) / unit;
}

bool wrongPumps(Hands& hands, FireConnector* fire, int shift, bool make, std::string* done,
                std::vector<Move>* undone) {
    const Pump pump = pumpOf(hands);
    if (!pump.factory || !pump.button || !pump.launch || !pump.indicator) return false;
    const long long needed = pumpsFor(fire, pump);
    const long long unit = std::max(1, pump.factory->getUnitValue());
    const long long left =
        static_cast<long long>(pump.indicator->getMaxWater()) - pump.indicator->getProducedWater();
    const long long pumps = needed + shift;
    // One fewer than a single pump throws nothing; one more than the water
    // left gives nothing more.
    if (pumps < 1 || (pumps - 1) * unit >= left || powers(hands)->getBalloonCount() <= 0) return false;
    if (!make) return true;
    const int intensity = fire->getIntensity();
    int given = 0;
    for (long long i = 0; i < pumps && powers(hands)->hasBalloonPower(); ++i) {
        const int produced = pump.indicator->getProducedWater();
        hands.tap(centreOf(pump.button), "tapping the pump");
        hands.frames.steps(3);
        if (pump.indicator->getProducedWater() == produced) break;
        ++given;
        ++hands.countedSteps;
    }
    hands.frames.steps(5);
    const int pumped = pump.indicator->getProducedWater();
    hands.tap(centreOf(pump.launch), "tapping the launch button");
    hands.frames.until([&] { return fire->isOccupied(); }, 150);
    hands.frames.steps(10);
    *done = "gave the fire of " + valueText(intensity) + " " + std::to_string(given) +
            (given == 1 ? " pump" : " pumps") + " of " + std::to_string(unit) + " where it takes " +
            std::to_string(needed);
    // A ball the shield over a row gave back, with its water: its pumps
    // and its throw are still to be made.
    if (pump.indicator->getProducedWater() < pumped) {
        *done += ", the ball given back";
        undone->insert(undone->end(), {Move::Pump, Move::Throw});
    }
    return true;
}

// Whether the mistake can be made now, and makes it when asked.
bool attempt(Mistake mistake, Hands& hands, bool make, std::string* done, std::vector<Move>* undone) {
    Connector* gap = nextGap(hands);
    if (!gap) return false;
    auto* fire = dynamic_cast<FireConnector*>(gap);
    auto* beam = dynamic_cast<BeamBalanceConnector*>(gap);
    const bool bridge = dynamic_cast<SimpleConnector*>(gap) || dynamic_cast<MovingTriangleConnector*>(gap);
    switch (mistake) {
    case Mistake::WrongDrop: return bridge && wrongDrop(hands, gap, make, done, undone);
    case Mistake::WrongJoin: return bridge && wrongJoin(hands, gap, make, done, undone);
    case Mistake::WrongCut: return bridge && wrongCut(hands, gap, make, done, undone);
    case Mistake::WrongWeight: return beam && wrongHang(hands, beam, false, make, done, undone);
    case Mistake::WrongBalloon: return beam && wrongHang(hands, beam, true, make, done, undone);
    case Mistake::PumpMore: return fire && wrongPumps(hands, fire, 1, make, done, undone);
    case Mistake::PumpFewer: return fire && wrongPumps(hands, fire, -1, make, done, undone);
    }
    return false;
}

} // namespace

const char* mistakeName(Mistake mistake) {
    switch (mistake) {
    case Mistake::WrongDrop: return "wrong-drop";
    case Mistake::WrongJoin: return "wrong-join";
    case Mistake::WrongCut: return "wrong-cut";
    case Mistake::WrongWeight: return "wrong-weight";
    case Mistake::WrongBalloon: return "wrong-balloon";
    case Mistake::PumpMore: return "pump-more";
    case Mistake::PumpFewer: return "pump-fewer";
    }
    return "";
}

std::vector<Mistake> mistakesAllowed(Hands& hands) {
    std::vector<Mistake> allowed;
    for (Mistake mistake : {Mistake::WrongDrop, Mistake::WrongJoin, Mistake::WrongCut, Mistake::WrongWeight,
                            Mistake::WrongBalloon, Mistake::PumpMore, Mistake::PumpFewer}) {
        std::string unused;
        std::vector<Move> none;
        if (attempt(mistake, hands, false, &unused, &none)) allowed.push_back(mistake);
    }
    return allowed;
}

std::string makeMistake(Mistake mistake, Hands& hands, std::vector<Move>* undone) {
    std::string done;
    undone->clear();
    if (!attempt(mistake, hands, true, &done, undone)) return "";
    return done;
}

std::string wayStillOpen(Hands& hands) {
    Connector* gap = nextGap(hands);
    std::vector<UserInputObject*> blocks;
    const BridgeStock stock = hands.bridgeStock(&blocks);
    auto text = [](const Fill& fill) {
        std::string made;
        for (const FillTerm& term : fill.terms) {
            if (!made.empty()) made += " + ";
            made += (term.kind == FillTerm::Kind::Factory ? "f" : "") + valueText(term.value);
        }
        return made;
    };
    if (auto* simple = dynamic_cast<SimpleConnector*>(gap)) {
        Fill fill;
        if (bridgeplan::planFill(stock, simple->getRequiredValue(), {}, &fill)) {
            return "the gap of " + valueText(simple->getRequiredValue()) + " takes " + text(fill);
        }
    } else if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(gap)) {
        bridgeplan::TrianglePlan plan;
        if (bridgeplan::planTriangle(stock, triangle->getTotalValue(), triangle->getLeftValue(),
                                     triangle->isLeftFilled(), triangle->isRightFilled(), &plan,
                                     !triangle->isTouchEnabled())) {
            return "the triangle of " + valueText(triangle->getTotalValue()) + " splits " + valueText(plan.left) +
                   "/" + valueText(triangle->getTotalValue() - plan.left);
        }
    }
    return "";
}

} // namespace playthrough
