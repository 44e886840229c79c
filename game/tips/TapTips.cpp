#include "game/tips/TapTips.h"

#include "engine/scene/Scene.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/tips/HandRoom.h"

#include <memory>
#include <vector>

namespace {
constexpr int kGestureAboveTarget = 2000;
// Kept word for word: the voice clip's key.
constexpr const char* kTapVoice = "Tap here_1";
} // namespace

bool TapTip::startHint(int targetTag) {
    engine::Scene* scene = runningScene();
    engine::Node* target = scene ? scene->getChildByTag(targetTag) : nullptr;
    if (!target || !target->getParent()) return false;
    _targetTag = targetTag;
    addGestureCharacter();
    Gesture* gesture = getGestureCharacter();
    engine::Node* node = gesture ? gesture->getNode() : nullptr;
    if (node) target->getParent()->addChild(node, target->getLocalZOrder() + kGestureAboveTarget);
    addMask(target->getParent(), target->getLocalZOrder());
    target->setLocalZOrder(target->getLocalZOrder() + 1);
    _raised = true;
    runRepeatingHint([this] { show(); }, [this] { hideGesture(); });
    return true;
}

void TapTip::pressOnTheTarget(Gesture* gesture, engine::Node* space) {
    engine::Node* node = gesture->getNode();
    engine::Scene* scene = runningScene();
    engine::Node* target = scene ? scene->getChildByTag(_targetTag) : nullptr;
    if (!target || !space) return;
    // The pump takes its tap on its button; a factory's pipe and the launch
    // button on their pictures.
    engine::Node* part = target->getChildByTag(WaterFactory::kPumpButtonTag);
    if (!part) part = target;
    const engine::Size size = part->getContentSize();
    const engine::Vec2 middle =
        space->convertToNodeSpace(part->convertToWorldSpace(engine::Vec2(size.width / 2.0f, size.height / 2.0f)));
    // The fingertip stands h / 1.2 above the hand's root (gesture.character).
    const engine::Vec2 rootBelowTip(0.0f, gesture->getScaledHeight() / 1.2f);
    node->setPosition(middle - rootBelowTip);
    // On the target, where the tapping hand hides none of the numbers about
    // it (a factory's number stands on its pipe, the pump's on its button)
    // when the target leaves such room: beside the target, as the hand
    // stood before, a child's tap there reached nothing.
    handroom::Room room;
    room.hand = handroom::handAround(gesture->getSkeletonAnimation(), space);
    if (room.hand.parts.empty()) return;
    room.numbers = handroom::numbersIn(scene, space, node);
    room.window = handroom::windowIn(space);
    room.step = room.hand.box().size.width / 8.0f;
    room.margin = room.step;
    node->setPosition(room.placeOn(handroom::pointsOn(part, space, room.step), middle) - rootBelowTip);
}

TapTip::FireWater TapTip::fireWaterNow() {
    FireWater now;
    engine::Node* level = levelLayer();
    auto* nozzle = level ? dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle)) : nullptr;
    if (!nozzle) return now;
    now.fireLevel = true;
    if (UserInputObject* ball = nozzle->getAttachedObject()) now.ball = ball->getValue();
    now.thrown = nozzle->getLastThrownValue();
    GameBoard* board = getLevel();
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    b2World* world = configuration ? configuration->getWorld() : nullptr;
    auto* fire = world ? dynamic_cast<FireConnector*>(getNextFreeConnectorAhead(world)) : nullptr;
    if (fire && !fire->isGoingOut()) {
        now.fire = fire;
        now.asks = fire->getIntensity();
    }
    engine::Node* scene = level->getParent();
    const bool pump = scene && dynamic_cast<WaterFactory*>(scene->getChildByTag(kTagWaterFactory));
    WaterIndicator* gauge = WaterIndicator::besideLevel(level);
    PowerUpManager* powers = board ? board->getPowerUpManager() : nullptr;
    // As the pump itself: water left in the dispenser, and a balloon to
    // throw it with.
    now.canPump = pump && gauge && gauge->canProduceWater() && powers && powers->hasBalloonPower();
    return now;
}

void TapTip::show() {
    // Looked at before the hand shows: what was pumped or thrown since.
    if (!stillLeads()) return;
    ++_showCount;
    Gesture* gesture = getGestureCharacter();
    if (!gesture || !gesture->getNode()) return;
    if (_showCount % 2 == 1) playVoice({kTapVoice});
    showMask(gesture->getNode()->getParent());
    gesture->resetToSetupPose();
    // Looked at each showing: what lies about the target changes while the
    // hint repeats (blocks made, the view moved on).
    pressOnTheTarget(gesture, gesture->getNode()->getParent());
    gesture->getNode()->setVisible(true);
    gesture->playSingleAnimation("tap", true);
}

void TapTip::onTargetTapped(int targetTag) {
    engine::Scene* scene = runningScene();
    // Before the first step raised it, the target is where it always was.
    if (engine::Node* target = _raised && scene ? scene->getChildByTag(targetTag) : nullptr) {
        target->setLocalZOrder(target->getLocalZOrder() - 1);
    }
    _raised = false;
    finish();
}

void TapFactoryTip::start() {
    Tip::start();
    // The factory's tap counts only once the hint stands.
    queueStep([this] {
        if (pumpNotWanted()) {
            finish();
            return;
        }
        if (!startHint(_factoryTag)) return;
        setTouchEnabledOnSceneChild(true, _factoryTag);
        observe(kTappedOnBlockFactory, [this](engine::Ref* sender) { onFactoryTapped(sender); });
    });
}

bool TapFactoryTip::pumpNotWanted() {
    if (_factoryTag != kTagWaterFactory) return false;
    const FireWater now = fireWaterNow();
    return now.fireLevel && !now.wantsAPump();
}

bool TapFactoryTip::stillLeads() {
    if (!pumpNotWanted()) return true;
    onTargetTapped(_factoryTag);
    return false;
}

void TapFactoryTip::onFactoryTapped(engine::Ref*) {
    onTargetTapped(_factoryTag);
}

void TapShootButtonTip::setPumpHint(const json::value& tip, int sourceIndex) {
    _pumpHint = tip;
    _pumpHintIndex = sourceIndex;
}

void TapShootButtonTip::start() {
    Tip::start();
    observe(kTappedOnLaunchButton, [this](engine::Ref* sender) { onLaunchButtonTapped(sender); });
    queueStep([this] {
        if (stillLeads()) startHint(kLaunchButtonTag);
    });
}

bool TapShootButtonTip::stillLeads() {
    const FireWater now = fireWaterNow();
    if (!now.fireLevel) return true;
    if (now.wantsAPump()) {
        giveWayToAPump();
        return false;
    }
    if (now.asks > 0 && now.ball > 0) return true;
    // Nothing to throw, or no fire left to throw it at.
    onTargetTapped(kLaunchButtonTag);
    return false;
}

void TapShootButtonTip::onLaunchButtonTapped(engine::Ref*) {
    // Looked at before the ball lands: the fire still burns as before. A
    // throw that leaves it burning (a ball the shield refuses, or too little
    // for a lone fire) still has its pumps to be made.
    const FireWater now = fireWaterNow();
    if (now.fire && !now.fire->putsOut(now.thrown)) {
        giveWayToAPump();
        return;
    }
    onTargetTapped(kLaunchButtonTag);
}

void TapShootButtonTip::giveWayToAPump() {
    json::value pumpTip = _pumpHint;
    if (pumpTip.type != json::kind::object) {
        // No pump tip before it in its file: one with the defaults.
        auto members = std::make_shared<json::object>();
        (*members)["type"] = json::value(json::kind::string, "TapWaterFactory");
        pumpTip = json::value(members);
    }
    GameBoard* board = getLevel();
    auto* pump = new TapFactoryTip(kTagWaterFactory);
    pump->init();
    pump->initWithJson(pumpTip, board);
    pump->setSourceName(getSourceName());
    pump->setSourceIndex(_pumpHintIndex);
    auto* again = new TapShootButtonTip();
    again->init();
    again->initWithJson(getJson(), board);
    again->setSourceName(getSourceName());
    again->setSourceIndex(getSourceIndex());
    again->setPumpHint(_pumpHint, _pumpHintIndex);
    again->setNext(getNext());
    pump->setNext(again);
    setNext(pump);
    onTargetTapped(kLaunchButtonTag);
}
