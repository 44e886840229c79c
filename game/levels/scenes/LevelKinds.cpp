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

bool BridgeLevel::hasRunOutOfPower() {
    GameBoard* board = getGameBoard();
    PowerUpManager* manager = board ? board->getPowerUpManager() : nullptr;
    if (!manager || manager->hasSlicePower() || manager->hasJoinPower()) return false;
    b2World* world = board->getLevelConfiguration()->getWorld();
    Connector* gap = getNextFreeConnectorAhead(world);
    const float left = -getPositionX();
    const float right = getVisibleSize().width - getPositionX();
    std::vector<UserInputObject*> candidates;
    for (UserInputObject* object : getAllUserInputObjects(world)) {
        const float x = object->getPositionX();
        if (x > left && x < right && !object->isStatic()) candidates.push_back(object);
    }
    if (!gap) return false;
    if (gap->requiresSlicing() && !gap->hasAcceptableObject(candidates)) {
        board->setEndReason(kLevelEndPowerExhausted);
        return true;
    }
    if (!gap->requiresJoining()) return false;
    if (gap->hasAcceptableObject(candidates)) return false;
    board->setEndReason(kLevelEndPowerExhausted);
    return true;
}

bool FireWaterLevel::hasRunOutOfPower() {
    GameBoard* board = getGameBoard();
    auto* indicator = getParent() ? dynamic_cast<WaterIndicator*>(getParent()->getChildByTag(kTagWaterIndicator))
                                  : nullptr;
    if (indicator && !indicator->hasWaterLeft()) {
        board->setEndReason(kLevelEndWaterExhausted);
        return true;
    }
    Connector* gap = board ? getNextFreeConnectorAhead(board->getLevelConfiguration()->getWorld()) : nullptr;
    if (!dynamic_cast<FireConnector*>(gap)) return false;
    PowerUpManager* manager = board->getPowerUpManager();
    if (!manager) return false;
    if (manager->hasBalloonPower()) {
        if (!_countdownFinished) return false;
        board->setEndReason(kLevelEndTimeOver);
        return true;
    }
    board->setEndReason(kLevelEndPowerExhausted);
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
