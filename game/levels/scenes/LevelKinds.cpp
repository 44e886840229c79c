#include "game/levels/scenes/LevelKinds.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/NotificationCenter.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "game/levels/scenes/ResultLayer.h"
#include "engine/ui/Button.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/PowerUps.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/scenes/FireWaterView.h"
#include "game/levels/scenes/OutOfPower.h"
#include "engine/foundation/__Array.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Builds through the steps; false when the map could not be used.
template <class Steps> bool buildLevel(BaseLevel* level, GameBoard* board, const char* kind, Steps steps) {
    LevelBuilder* builder = LevelBuilder::create(board);
    if (!builder) return false;
    gameLog("About to begin %s with file Name: %s", kind, board->getLevelFileName().c_str());
    steps(builder->withLevel(level));
    if (builder->hasFailed()) return false;
    level->startTips();
    engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kLevelLoaded);
    return true;
}

void bridgeSteps(BaseLevel* level, LevelBuilder* builder) {
    builder->addBackground(level)
        ->addBoundaries(level)
        ->addStaticBodies(level)
        ->addRestingFloor(level)
        ->addPlayer(level)
        ->addFinishLine(level)
        ->addConnectors(level)
        ->addUserInputObjects(level)
        ->addPowerUps(level)
        ->addFactories(level->getParent());
}

} // namespace

namespace {

// The scenes and screens the level base opens without naming them.
const LevelScreens kKindScreens{
    &buildLevelScene, &restoreCurrentLevel,
    [](engine::Node* parent, GameBoard* board) { DefaultResultLayer::show(parent, board); }};

template <class Kind> Kind* withScreens(Kind* level) {
    if (level) level->setScreens(kKindScreens);
    return level;
}

} // namespace

BridgeLevel* BridgeLevel::create() { return withScreens(createAutoreleased<BridgeLevel>()); }
BalancingLevel* BalancingLevel::create() { return withScreens(createAutoreleased<BalancingLevel>()); }
FireWaterLevel* FireWaterLevel::create() { return withScreens(createAutoreleased<FireWaterLevel>()); }

bool BridgeLevel::loadLevel(GameBoard* board) {
    return buildLevel(this, board, "BridgeLevel", [this](LevelBuilder* builder) { bridgeSteps(this, builder); });
}

bool BalancingLevel::loadLevel(GameBoard* board) {
    return buildLevel(this, board, "BalancingLevel", [this](LevelBuilder* builder) { bridgeSteps(this, builder); });
}

bool FireWaterLevel::loadLevel(GameBoard* board) {
    const bool loaded = buildLevel(this, board, "FireWaterLevel", [this](LevelBuilder* builder) {
        builder->addBackground(this)
            ->addStaticBodies(this)
            ->addPlayer(this)
            ->addFinishLine(this)
            ->addConnectors(this)
            ->addUserInputObjects(this)
            ->addPowerUps(this)
            ->addWaterFactories(getParent());
        leaveOutScissorsAndGlue(getGameBoard());
        if (!builder->hasFailed() && !_countdownListener) {
            _countdownListener = engine::EventListenerCustom::create(
                "countdownTimerFinished", [this](engine::EventCustom* event) { onCountdownTimerFinished(event); });
            _countdownListener->retain();
            _eventDispatcher->addEventListenerWithFixedPriority(_countdownListener, 1);
        }
    });
    return loaded;
}

FireWaterLevel::~FireWaterLevel() {
    if (_countdownListener) {
        _eventDispatcher->removeEventListener(_countdownListener);
        _countdownListener->release();
    }
}

namespace {

// Whether the object shows in the window: any part of it between the
// window's edges, in level coordinates. (Its middle alone would leave out a
// long block whose end the child sees and can take.)
bool withinReach(BaseLevel* level, LevelObject* object) {
    const float left = -level->getPositionX();
    const float right = level->getVisibleSize().width - level->getPositionX();
    const engine::Rect box = object->getBoundingBox();
    return box.getMaxX() > left && box.getMinX() < right;
}

// The power-ups of that kind still lying in the level, which the player
// picks up walking on (short of the gap at `before`, when given).
int powerUpsLying(BaseLevel* level, int kindCode, float before) {
    int count = 0;
    for (engine::Node* child : level->getChildren()) {
        auto* powerUp = dynamic_cast<BasePowerUp*>(child);
        if (powerUp && powerUp->getKindCode() == kindCode && powerUp->isVisible() && powerUp->getBody() &&
            powerUp->getPositionX() < before) {
            ++count;
        }
    }
    return count;
}

// The free objects a gap could take, within reach: not held by a gap or a
// beam (whatever the beam holds is lifted off in its own count), not water.
std::vector<UserInputObject*> freeObjects(BaseLevel* level, b2World* world) {
    std::vector<UserInputObject*> found;
    for (UserInputObject* object : getAllUserInputObjects(world)) {
        if (object->isStatic() || object->getUserInputObjectType() == UserInputObject::kTypeWater) continue;
        if (findBeamBalanceConnector(object, engine::__Array::create())) continue;
        if (object->getParent() && object->isVisible() && withinReach(level, object)) found.push_back(object);
    }
    return found;
}

// The factories of that kind (BaseFactory::getKind) beside the level that
// can still deliver: not spent, and a pipe shown (the pump is its button).
// One a tip holds back for a moment counts: the tip gives it back.
std::vector<BaseFactory*> deliveringFactoriesOf(engine::Node* scene, int kind) {
    std::vector<BaseFactory*> found;
    for (engine::Node* child : scene->getChildren()) {
        auto* factory = dynamic_cast<BaseFactory*>(child);
        if (factory && factory->getKind() == kind && (kind == 2 || factory->isVisible()) &&
            factory->getProducedTotal() < factory->getCapacity()) {
            found.push_back(factory);
        }
    }
    return found;
}

// The block and weight factories beside the level that can still deliver.
std::vector<BaseFactory*> deliveringFactories(BaseLevel* level) {
    std::vector<BaseFactory*> found;
    if (!level->getParent()) return found;
    for (int kind : {0, 1}) {
        for (BaseFactory* factory : deliveringFactoriesOf(level->getParent(), kind)) found.push_back(factory);
    }
    return found;
}

// What the child still has for the bridge gap: the free objects within
// reach (frozen ones too: another block dropped on one joins it), the
// factories that can still deliver, the glue and scissors left and those
// lying short of the gap.
bridgeplan::BridgeStock bridgeStockFor(BaseLevel* level, Connector* gap) {
    GameBoard* board = level->getGameBoard();
    PowerUpManager* manager = board->getPowerUpManager();
    bridgeplan::BridgeStock stock;
    for (UserInputObject* object : freeObjects(level, board->getLevelConfiguration()->getWorld())) {
        stock.loose.push_back(object->getValue());
    }
    for (BaseFactory* factory : deliveringFactories(level)) stock.factories.push_back(factory->getUnitValue());
    const float before = std::min(gap->getLeftPost().x, gap->getRightPost().x);
    stock.joins = manager->getJoinCount() + powerUpsLying(level, 0, before);
    stock.slices = manager->getSliceCount() + powerUpsLying(level, 1, before);
    stock.maxBlock = board->getLevelConfiguration()->getMaxBlockSize();
    return stock;
}

// Whether the beam can still be balanced with what hangs on it and what
// the child can hang: the frozen objects stay, every other one hanging can
// be lifted off again, free ones within reach can be hung. With glue or
// scissors left, or a factory to deliver more, it is not ended on a guess.
bool beamCanStillBalance(BaseLevel* level, BeamBalanceConnector* beam) {
    GameBoard* board = level->getGameBoard();
    PowerUpManager* manager = board->getPowerUpManager();
    if (manager->getJoinCount() > 0 || manager->getSliceCount() > 0 || !deliveringFactories(level).empty() ||
        powerUpsLying(level, 0, beam->getPositionX()) > 0 || powerUpsLying(level, 1, beam->getPositionX()) > 0) {
        return true;
    }
    std::vector<BalanceChain> chains;
    std::vector<int> weights;
    engine::__Array* hung = beam->getChains();
    const std::vector<float>& levers = beam->getChainOffsets();
    for (ssize_t i = 0; hung && i < hung->count(); ++i) {
        auto* chain = dynamic_cast<Chain*>(hung->getObjectAtIndex(i));
        if (!chain) continue;
        BalanceChain seen;
        // A chain without a lever turns nothing.
        if (static_cast<size_t>(i) < levers.size()) {
            seen.lever = levers[static_cast<size_t>(i)];
            seen.side = chain->getPositionX() > beam->getPositionX()   ? 1
                        : chain->getPositionX() < beam->getPositionX() ? -1
                                                                        : 0;
        }
        int frozen = 0;
        for (UserInputObject* object : chain->getHangingObjects()) {
            if (object->isFrozen()) {
                seen.fixed += object->getValue();
                ++frozen;
            } else {
                weights.push_back(object->getValue());
            }
        }
        seen.room = chain->getMaxObjects() - frozen;
        chains.push_back(seen);
    }
    for (UserInputObject* object : freeObjects(level, board->getLevelConfiguration()->getWorld())) {
        if (!object->isFrozen()) weights.push_back(object->getValue());
    }
    return beamCanBalance(chains, weights);
}

// The bridge and balancing levels' check: the next gap ahead of the player
// can no longer be completed with what the child still has. Glue or
// scissors left no longer end the question: a gap may be out of reach of
// them too, and what they can make is tried.
bool nextGapCannotBeCompleted(BaseLevel* level) {
    GameBoard* board = level->getGameBoard();
    if (!board || !board->getPowerUpManager()) return false;
    Connector* gap = getNextFreeConnectorAhead(board->getLevelConfiguration()->getWorld());
    if (!gap) return false;
    auto* beam = dynamic_cast<BeamBalanceConnector*>(gap);
    if (beam ? beamCanStillBalance(level, beam) : gap->canBeCompletedWith(bridgeStockFor(level, gap))) return false;
    board->setEndReason(kLevelEndPowerExhausted);
    return true;
}

// The water the child can still bring to the fires: the dispenser's rest,
// the ball at the nozzle, water thrown and still above the ground, the
// throws left and the balloon power-ups lying ahead.
WaterStock waterStockOf(BaseLevel* level) {
    GameBoard* board = level->getGameBoard();
    WaterStock stock;
    stock.water = -1;
    engine::Node* scene = level->getParent();
    if (WaterIndicator* indicator = WaterIndicator::besideLevel(level)) {
        stock.water = std::max(0, indicator->getMaxWater() - indicator->getProducedWater());
    }
    for (BaseFactory* pump : scene ? deliveringFactoriesOf(scene, 2) : std::vector<BaseFactory*>()) {
        if (pump->getUnitValue() > 0 && (stock.unit == 0 || pump->getUnitValue() < stock.unit)) {
            stock.unit = pump->getUnitValue();
        }
    }
    UserInputObject* hanging = nullptr;
    if (auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle))) {
        hanging = nozzle->getAttachedObject();
        if (hanging) stock.atNozzle = std::max(0, hanging->getValue());
    }
    for (UserInputObject* object : getAllUserInputObjects(board->getLevelConfiguration()->getWorld())) {
        if (object == hanging || object->getUserInputObjectType() != UserInputObject::kTypeWater) continue;
        if (object->isVisible() && object->getPositionY() >= 0.0f) stock.flying += std::max(0, object->getValue());
    }
    stock.throws = board->getPowerUpManager()->getBalloonCount() +
                   powerUpsLying(level, 2, std::numeric_limits<float>::max());
    return stock;
}

} // namespace

bool BridgeLevel::hasRunOutOfPower() { return nextGapCannotBeCompleted(this); }

bool BalancingLevel::hasRunOutOfPower() { return nextGapCannotBeCompleted(this); }

void FireWaterLevel::leaveOutScissorsAndGlue(GameBoard* board) {
    PowerUpManager* powers = board ? board->getPowerUpManager() : nullptr;
    if (!powers) return;
    bool slicePickup = false;
    bool joinPickup = false;
    for (engine::Node* child : getChildren()) {
        slicePickup = slicePickup || dynamic_cast<SlicePower*>(child);
        joinPickup = joinPickup || dynamic_cast<JoinPower*>(child);
    }
    // A count below zero: the kind is absent, and the counts show no icon
    // for it.
    if (powers->getSliceCount() == 0 && !slicePickup) powers->setSliceCount(-1);
    if (powers->getJoinCount() == 0 && !joinPickup) powers->setJoinCount(-1);
}

float FireWaterLevel::restingViewX() {
    return firewaterview::clearOfTheControls(this, BaseLevel::restingViewX());
}

bool FireWaterLevel::hasRunOutOfPower() {
    GameBoard* board = getGameBoard();
    PowerUpManager* manager = board ? board->getPowerUpManager() : nullptr;
    if (!manager) return false;
    b2World* world = board->getLevelConfiguration()->getWorld();
    Player* player = findPlayer(world);
    if (!player) return false;
    // Every fire still burning ahead, in the order the player meets them:
    // the water is shared among them all.
    std::vector<FireConnector*> fires;
    for (Connector* gap : getAllConnectors(world)) {
        auto* fire = dynamic_cast<FireConnector*>(gap);
        if (fire && !fire->isOccupied() && fire->getPositionX() > player->getPositionX()) fires.push_back(fire);
    }
    // With no fire left, spent water ends nothing: the way is open.
    if (fires.empty()) return false;
    std::stable_sort(fires.begin(), fires.end(),
                     [](FireConnector* a, FireConnector* b) { return a->getPositionX() < b->getPositionX(); });
    std::vector<FireAhead> ahead;
    for (FireConnector* fire : fires) {
        FireAhead seen;
        seen.intensity = fire->getIntensity();
        // A throw that left 1 to 4 has it go out a second later.
        seen.goingOut = seen.intensity >= 1 && seen.intensity <= 4 && seen.intensity < fire->getInitialIntensity();
        ahead.push_back(seen);
    }
    switch (firesCanBePutOut(ahead, waterStockOf(this))) {
    case FireVerdict::NotEnoughWater: board->setEndReason(kLevelEndWaterExhausted); return true;
    case FireVerdict::NoThrowsLeft: board->setEndReason(kLevelEndPowerExhausted); return true;
    case FireVerdict::CanBePutOut: break;
    }
    if (!_countdownFinished) return false;
    board->setEndReason(kLevelEndTimeOver);
    return true;
}

void BridgeLevel::playerReachedFinishLine(engine::Ref* sender) {
    if (hasFinished()) return;
    BaseLevel::playerReachedFinishLine(sender);
    stopFactories();
    GameBoard* board = getGameBoard();
    openLockScreenOrOutro(board->getLevelConfiguration()->hasMovingTriangleConnector(),
                          BridgingLockScene::create(board));
}

void BalancingLevel::playerReachedFinishLine(engine::Ref* sender) {
    if (hasFinished()) return;
    BaseLevel::playerReachedFinishLine(sender);
    stopFactories();
    GameBoard* board = getGameBoard();
    // The puzzle plays on a board of its own, in the level's landscape.
    GameBoard* puzzleBoard = GameBoard::create(board->getStudentLevel());
    if (puzzleBoard) {
        puzzleBoard->getLevelConfiguration()->setBackgroundTheme(
            board->getLevelConfiguration()->getBackgroundTheme());
    }
    openLockScreenOrOutro(board->getLevelConfiguration()->hasBeamBalanceConnector(),
                          puzzleBoard ? BeamBalanceLockScreen::create(puzzleBoard) : nullptr);
}

void BalancingLevel::onEnter() {
    BaseLevel::onEnter();
    // Before the map is read the level has no tips file to name: nothing is
    // built here.
    startTips();
    engine::__NotificationCenter::getInstance()->postNotification(kLevelLoaded);
}

void FireWaterLevel::playerReachedFinishLine(engine::Ref* sender) {
    if (hasFinished()) return;
    BaseLevel::playerReachedFinishLine(sender);
    if (engine::Node* scene = getParent()) {
        for (engine::Node* child : scene->getChildren()) {
            if (auto* factory = dynamic_cast<BaseFactory*>(child)) factory->setTouchEnabled(false);
            if (auto* button = dynamic_cast<engine::ui::Button*>(child)) button->setEnabled(false);
        }
    }
    engine::__NotificationCenter::getInstance()->postNotification(kShowOutroScreen);
}
