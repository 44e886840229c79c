#include "game/levels/lockscreens/LockScreens.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/lockscreens/NumberPad.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/board/VoiceOver.h"

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr const char* kPopupBackground = "popup_background.png";
constexpr const char* kTextFieldPicture = "Assets/image/zorvanta/buttons/text_field.9.png";
constexpr const char* kTimerKey = "Timer";
constexpr const char* kFriendlyCheckKey = "checkForFriendlyNumber";
constexpr const char* kBalanceCheckKey = "checkForBeamBalanced";
constexpr float kWorldStep = 0.02f;
constexpr float kHandOverDelay = 2.0f;

// Keeps a node alive for as long as a queued function or action holds it.
template <class T> std::shared_ptr<T> hold(T* node) {
    node->retain();
    return std::shared_ptr<T>(node, [](T* held) { held->release(); });
}

void postOutro(int endReason) {
    engine::__NotificationCenter::getInstance()->postNotification(BaseLevel::kShowOutroScreen,
                                                                   engine::__Integer::create(endReason));
}

} // namespace

// ---------------------------------------------------------------- the base

BaseLockScreen::~BaseLockScreen() { gameLog("Destructor from BaseLockScreen"); }

bool BaseLockScreen::init() {
    if (!engine::Sprite::init()) return false;
    addPopupBackground();
    addControlsLayer();
    addPlayableLayer();
    return true;
}

engine::Size BaseLockScreen::tile() {
    GameBoard* board = getGameBoard();
    const float c = contentScale();
    if (!board || !board->getLevelConfiguration() || c <= 0.0f) return engine::Size(0.0f, 0.0f);
    const engine::Size size = board->getLevelConfiguration()->getTileSize();
    return engine::Size(size.width / c, size.height / c);
}

engine::Node* BaseLockScreen::addLabel(const std::string& text, int tag, const engine::Vec2& position, int z,
                                       const engine::Color4B& colour, bool outline) {
    if (engine::Node* old = getChildByTag(tag)) old->removeFromParent();
    engine::__String* font = fontCaveatBrush();
    engine::Label* label = createGameLabel(text, font ? font->getCString() : "", 1.5f * tile().width);
    if (!label) return nullptr;
    label->setTextColor(colour);
    if (outline) label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    label->setPosition(position);
    addChild(label, z, tag);
    return label;
}

void BaseLockScreen::addPopupBackground() {
    engine::Sprite* background = engine::Sprite::createWithSpriteFrameName(kPopupBackground);
    if (!background) {
        gameLog("No sprite frame %s for the lock screen's background", kPopupBackground);
        return;
    }
    const engine::Size size = background->getContentSize();
    if (size.width > 0.0f && size.height > 0.0f) {
        background->setScaleX(_windowSize.width / size.width);
        background->setScaleY(_windowSize.height / size.height);
    }
    background->setPosition(_windowSize.width / 2.0f, _windowSize.height / 2.0f);
    addChild(background, -11);
}

void BaseLockScreen::addControlsLayer() {
    ControlsLayer* controls = ControlsLayer::create(getGameBoard());
    if (!controls) return;
    controls->setContentSize(_windowSize);
    controls->setTitle(getTitle());
    addChild(controls, 800, kControlsTag);
}

void BaseLockScreen::addTextField() {
    const engine::Size t = tile();
    engine::ui::EditBox* field = engine::ui::EditBox::create(
        engine::Size(10.0f * t.height, 4.0f * t.height), engine::ui::Scale9Sprite::create(kTextFieldPicture));
    if (!field) return;
    field->setPosition(engine::Vec2(_windowSize.width / 3.0f, _windowSize.height / 2.0f - 3.0f * t.height));
    field->setTag(kAnswerFieldTag);
    field->setFontName("Arial");
    field->setFontSize(static_cast<int>(2.0f * t.height));
    field->setTextHorizontalAlignment(engine::TextHAlignment::CENTER);
    field->setFontColor(engine::Color3B(0, 0, 0));
    field->setMaxLength(8);
    field->setInputMode(engine::ui::EditBox::InputMode::PHONE_NUMBER);
    // Only the pad writes into the field: its own keyboard never opens.
    field->setTouchEnabled(false);
    addChild(field, 200);
}

void BaseLockScreen::addNumPad() {
    NumPad* pad = NumPad::create();
    if (!pad) return;
    pad->setTouchEnabled(true);
    pad->setEditBox(dynamic_cast<engine::ui::EditBox*>(getChildByTag(kAnswerFieldTag)));
    // The pad is this screen's child: it never outlives it.
    pad->setOnNumberChanged([this](engine::__Integer* number) { onNumberEntered(number ? number->getValue() : 0); });
    pad->setPosition(2.0f * _windowSize.width / 3.0f, _windowSize.height / 5.0f);
    addChild(pad, 200);
}

void BaseLockScreen::onNumberEntered(int number) {
    gameLog("new number on numpad is!! %d", number);
    if (checkAnswer(getExpectedAnswer(), number) != 0) return;
    if (GameBoard* board = getGameBoard()) board->setEndReason(kLevelEndWin);
    if (auto* pad = dynamic_cast<NumPad*>(getChildByTag(NumPad::kTag))) pad->setTouchEnabled(false);
    gameLog("Level Cleared on entering correct number on numpad");
    showOutro();
}

int BaseLockScreen::checkAnswer(int expected, int entered) {
    if (expected == entered) {
        unscheduleAllCallbacks();
        if (auto* label = dynamic_cast<engine::Label*>(getChildByTag(kCountDownTag))) {
            label->setString("Correct!");
            label->setTextColor(engine::Color4B(50, 235, 50, 255));
        }
        return 0;
    }
    if (ZorvantaUtil::countDigits(entered) < ZorvantaUtil::countDigits(expected)) return 2;
    return 1;
}

void BaseLockScreen::addEquationLabel(int a, int b, int c, int d) {
    char text[96];
    std::snprintf(text, sizeof(text), "%d + %d = %d + %d", a, b, c, d);
    addLabel(text, kEquationTag, engine::Vec2(_windowSize.width / 3.0f, 2.0f * _windowSize.height / 3.0f), 2,
             engine::Color4B(255, 255, 255, 255), false);
}

void BaseLockScreen::addTimer() {
    engine::Node* field = getChildByTag(kAnswerFieldTag);
    const engine::Vec2 below = field ? field->getPosition() - engine::Vec2(0.0f, 4.0f * tile().height)
                                     : engine::Vec2(_windowSize.width / 3.0f, _windowSize.height / 4.0f);
    _secondsLeft = kCountDownStart;
    engine::Node* label =
        addLabel(std::to_string(kCountDownStart), kCountDownTag, below, 200, engine::Color4B(235, 255, 255, 255), false);
    if (label) keepCountDownInSight(label);
    ZorvantaUtil::getInstance()->playClickSound();
    schedule([this](float dt) { onTimerTick(dt); }, 1.0f, kTimerKey);
}

void BaseLockScreen::keepCountDownInSight(engine::Node* label) {
    const engine::EngineServices& engineServices = engine::services();
    if (!engineServices.visibleRect) return;
    const engine::Rect visible = engineServices.visibleRect();
    const engine::Rect box = label->getBoundingBox();
    // The box holds the font's whole line height; its middle half is where
    // the digits are drawn, and that is what must be seen.
    const float halfWidth = box.size.width / 4.0f;
    const float halfHeight = box.size.height / 4.0f;
    if (box.getMidY() - halfHeight >= visible.getMinY() && box.getMidY() + halfHeight <= visible.getMaxY() &&
        box.getMidX() - halfWidth >= visible.getMinX() && box.getMidX() + halfWidth <= visible.getMaxX()) {
        return;
    }
    // A map of many rows makes tall tiles: four of them below the field fall
    // off the bottom of the screen. The pad's middle column has free room
    // above its top row of keys (a quarter key apart), clear of the field and the
    // question.
    auto* pad = dynamic_cast<NumPad*>(getChildByTag(NumPad::kTag));
    if (!pad) {
        label->setPositionY(visible.getMinY() + box.size.height / 2.0f);
        return;
    }
    const float key = pad->getKeySize().height;
    const engine::Vec2 padAt = pad->getPosition();
    label->setPosition(padAt.x + key, padAt.y + 3.75f * key + box.size.height / 2.0f);
}

void BaseLockScreen::onTimerTick(float) {
    auto* label = dynamic_cast<engine::Label*>(getChildByTag(kCountDownTag));
    const int n = _secondsLeft;
    const engine::Color4B red(235, 50, 50, 255);
    if (n <= 1) {
        unscheduleAllCallbacks();
        if (GameBoard* board = getGameBoard()) board->setEndReason(kLevelEndLockScreenFailed);
        VoiceOverFactory::getInstance()->playVoiceOver({"Pause", "Pause", "OopsRanOutOfTime", "Pause"});
        showOutro();
        _secondsLeft = 0;
        if (label) {
            label->setTextColor(red);
            label->setString("0");
        }
        return;
    }
    if (n == 4) ZorvantaUtil::getInstance()->playEffect(kTimerEndSound);
    _secondsLeft = n - 1;
    if (!label) return;
    if (n < 5) label->setTextColor(red);
    label->setString(std::to_string(n - 1));
}

void BaseLockScreen::showOutro() {
    if (auto* pad = dynamic_cast<NumPad*>(getChildByTag(NumPad::kTag))) {
        pad->setTouchEnabled(false);
        pad->setOnNumberChanged(nullptr);
    }
    engine::Node* parent = getParent();
    if (!parent || _handedOver) return;
    _handedOver = true;
    std::shared_ptr<BaseLockScreen> self = hold(this);
    parent->runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(kHandOverDelay), engine::CallFunc::create([self] {
            GameBoard* board = self->getGameBoard();
            postOutro(board ? board->getEndReason() : kLevelEndAborted);
            self->removeFromParent();
        })));
}

void BaseLockScreen::handOver() {
    if (_handedOver) return;
    _handedOver = true;
    GameBoard* board = getGameBoard();
    postOutro(board ? board->getEndReason() : kLevelEndAborted);
}

void BaseLockScreen::playPraiseVoiceOver() {
    static const char* const praises[] = {"Awesome", "ExcellentWork", "Fantastic"};
    const int pick = ZorvantaRandom::getInstance()->randomInt(0, 2);
    VoiceOverFactory* voices = VoiceOverFactory::getInstance();
    if (voices->isPlaying()) return;
    if (VoiceOver* praise = voices->createVoiceOver({praises[pick < 0 || pick > 2 ? 0 : pick]})) praise->play();
}

void BaseLockScreen::onEnter() {
    LevelObject::onEnter();
    b2World* world = getWorld();
    if (world && !ContactListener::isInstalledOn(world)) {
        _contactListener = std::make_unique<ContactListener>();
        _contactListener->install(world);
    }
    scheduleUpdate();
}

void BaseLockScreen::onExit() {
    LevelObject::onExit();
    unscheduleAllCallbacks();
    if (_contactListener) {
        _contactListener->uninstall(getWorld());
        _contactListener.reset();
    }
}

void BaseLockScreen::update(float dt) {
    engine::Node::update(dt);
    if (b2World* world = getWorld()) world->Step(kWorldStep, 8, 3);
}

// ---------------------------------------------------- the friendly numbers

BridgingLockScene* BridgingLockScene::create(GameBoard* board) {
    return createLevelObject<BridgingLockScene>(board);
}

BridgingLockScene::~BridgingLockScene() { setConnector(nullptr); }

void BridgingLockScene::setConnector(MovingTriangleConnector* connector) {
    if (connector == _connector) return;
    if (connector) connector->retain();
    if (_connector) _connector->release();
    _connector = connector;
}

int BridgingLockScene::getExpectedAnswer() {
    return _connector ? _connector->getLeftValue() + _connector->getRightValue() : 0;
}

void BridgingLockScene::addPlayableLayer() {
    GameBoard* board = getGameBoard();
    LevelBuilder* builder = board ? LevelBuilder::create(board) : nullptr;
    engine::TMXTiledMap* map = builder ? builder->loadMap() : nullptr;
    ConnectorBuilder* connectors = map ? ConnectorBuilder::create(board) : nullptr;
    engine::__Array* built = connectors ? connectors->build(map) : nullptr;
    MovingTriangleConnector* found = nullptr;
    for (ssize_t i = built ? built->count() - 1 : -1; i >= 0 && !found; --i) {
        auto* triangle = dynamic_cast<MovingTriangleConnector*>(built->getObjectAtIndex(i));
        // Only a level gap makes the puzzle.
        if (triangle && std::fabs(triangle->getGapAngle()) <= 0.01f) found = triangle;
    }
    if (!found) {
        gameLog("The lock screen's map has no level moving triangle: nothing to solve");
        return;
    }
    found->setPosition(engine::Vec2(_windowSize.width / 2.0f, _windowSize.height / 2.0f));
    found->stateChangedCallback() = [this] {
        engine::Scheduler* scheduler = getScheduler();
        std::shared_ptr<BridgingLockScene> self = hold(this);
        scheduler->performFunctionInEngineThread([self] {
            MovingTriangleConnector* connector = self->getConnector();
            if (!connector) return;
            self->addEquationLabel(self->getInitialLeftValue(), self->getInitialRightValue(),
                                   connector->getLeftValue(), connector->getRightValue());
            BridgingLockScene* scene = self.get();
            scene->unschedule(kFriendlyCheckKey);
            scene->scheduleOnce([scene](float dt) { scene->checkForFriendlyNumber(dt); }, kCheckDelay,
                                kFriendlyCheckKey);
        });
    };
    _initialRight = found->getRightValue();
    _initialLeft = found->getLeftValue();
    setConnector(found);
    addChild(found, 2);
}

void BridgingLockScene::onEnter() {
    BaseLockScreen::onEnter();
    if (!_connector) {
        handOver();
        return;
    }
    VoiceOverFactory* voices = VoiceOverFactory::getInstance();
    if (VoiceOver* voice = voices->createVoiceOver(
            {"Remember_to_move_the_log_to_make_numbers_friendly_1", "10 is a friendly number So is 20_1"})) {
        voice->play();
    }
}

void BridgingLockScene::onExit() {
    BaseLockScreen::onExit();
    if (_connector) _connector->stateChangedCallback() = nullptr;
    setConnector(nullptr);
}

void BridgingLockScene::checkForFriendlyNumber(float) {
    if (!_connector) return;
    const int left = _connector->getLeftValue();
    const int right = _connector->getRightValue();
    if (left % 10 != 0 && right % 10 != 0) return;
    _connector->lock();
    playPraiseVoiceOver();
    std::shared_ptr<BridgingLockScene> self = hold(this);
    runAction(engine::Sequence::createWithTwoActions(
        engine::TargetedAction::create(_connector, engine::MoveTo::create(1.0f, engine::Vec2(_windowSize.width / 2.0f,
                                                                                             3.0f * _windowSize.height /
                                                                                                 4.0f))),
        engine::CallFunc::create([self] { self->startAnswerStage(); })));
}

void BridgingLockScene::startAnswerStage() {
    addTextField();
    addNumPad();
    addTimer();
    addQuestionLabel(_initialLeft, _initialRight);
}

void BridgingLockScene::addQuestionLabel(int a, int b) {
    char text[64];
    std::snprintf(text, sizeof(text), "What is %d + %d = ?", a, b);
    addLabel(text, kQuestionTag, engine::Vec2(_windowSize.width / 3.0f, _windowSize.height / 2.0f + tile().height), 2,
             engine::Color4B(235, 255, 255, 255), false);
}

// ------------------------------------------------------------ the balance

BeamBalanceLockScreen* BeamBalanceLockScreen::create(GameBoard* board) {
    return createLevelObject<BeamBalanceLockScreen>(board);
}

BeamBalanceLockScreen::~BeamBalanceLockScreen() { setConnector(nullptr); }

void BeamBalanceLockScreen::setConnector(BeamBalanceConnector* connector) {
    if (connector == _connector) return;
    if (connector) connector->retain();
    if (_connector) _connector->release();
    _connector = connector;
}

int BeamBalanceLockScreen::getExpectedAnswer() { return _connector ? _connector->getAnswer() : 0; }

void BeamBalanceLockScreen::addPlayableLayer() {
    GameBoard* board = getGameBoard();
    LevelBuilder* builder = board ? LevelBuilder::create(board) : nullptr;
    engine::TMXTiledMap* map = builder ? builder->loadMap() : nullptr;
    if (!map) return;
    builder->addRestingFloor(this);
    builder->addBoundaries(this);
    ConnectorBuilder* connectors = ConnectorBuilder::create(board);
    engine::__Array* built = connectors ? connectors->build(map) : nullptr;
    // The map's last beam balance, whatever other gaps come after it.
    BeamBalanceConnector* found = nullptr;
    for (ssize_t i = built ? built->count() - 1 : -1; i >= 0 && !found; --i) {
        found = dynamic_cast<BeamBalanceConnector*>(built->getObjectAtIndex(i));
    }
    if (!found) {
        gameLog("The lock screen's map has no beam balance: nothing to solve");
        return;
    }
    addChild(found, 2);
    found->activatePhysics();
    found->setPositionAndRotation(engine::Vec2(_windowSize.width / 2.0f, 2.0f * _windowSize.height / 3.0f), 0.0f);
    found->addTestWeights();
    setConnector(found);
}

void BeamBalanceLockScreen::onEnter() {
    BaseLockScreen::onEnter();
    if (!_connector) {
        handOver();
        return;
    }
    schedule([this](float dt) { checkForBeamBalanced(dt); }, kCheckInterval, kBalanceCheckKey);
}

void BeamBalanceLockScreen::onExit() {
    BaseLockScreen::onExit();
    setConnector(nullptr);
}

void BeamBalanceLockScreen::checkForBeamBalanced(float) {
    if (!_connector || !_connector->isOccupied()) return;
    unschedule(kBalanceCheckKey);
    playPraiseVoiceOver();
    _connector->lock();
    const engine::Vec2 target(_windowSize.width / 3.0f, 3.0f * _windowSize.height / 4.0f);
    const engine::Vec2 step = (target - _connector->getPosition()) / 100.0f;
    std::shared_ptr<BeamBalanceLockScreen> self = hold(this);
    engine::FiniteTimeAction* glide = engine::Repeat::create(
        engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.01f), engine::CallFunc::create([self, step] {
                                                   if (BeamBalanceConnector* beam = self->getConnector()) {
                                                       beam->setPositionAndRotation(beam->getPosition() + step, 0.0f);
                                                   }
                                               })),
        100);
    runAction(engine::Sequence::createWithTwoActions(glide,
                                                     engine::CallFunc::create([self] { self->startAnswerStage(); })));
}

void BeamBalanceLockScreen::startAnswerStage() {
    addTextField();
    addNumPad();
    addTimer();
    addQuestionLabel();
    fadeSnappedObjects();
}

void BeamBalanceLockScreen::addQuestionLabel() {
    addLabel(_connector ? _connector->getQuestion() : "", kQuestionTag,
             engine::Vec2(_windowSize.width / 3.0f, _windowSize.height / 2.0f + tile().height), 200,
             engine::Color4B(255, 255, 255, 255), true);
}

void BeamBalanceLockScreen::fadeSnappedObjects() {
    std::vector<engine::Node*> loose;
    for (engine::Node* child : getChildren()) {
        if (child->getTag() == kTagUserInputObject) {
            loose.push_back(child);
        } else if (child->getTag() == kTagHeldUserInputObject) {
            child->setCascadeOpacityEnabled(true);
            child->setOpacity(50);
        }
    }
    for (engine::Node* child : loose) {
        // No "after_physics_update" comes here: the body goes now, outside
        // the step.
        if (auto* object = dynamic_cast<LevelObject*>(child)) object->deletePhysics();
        child->removeFromParent();
    }
}
