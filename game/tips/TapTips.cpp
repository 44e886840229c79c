#include "game/tips/TapTips.h"

#include "engine/scene/Scene.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/objects/Factories.h"
#include "game/tips/HandRoom.h"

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

void TapTip::show() {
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
    if (engine::Node* target = scene ? scene->getChildByTag(targetTag) : nullptr) {
        target->setLocalZOrder(target->getLocalZOrder() - 1);
    }
    finish();
}

void TapFactoryTip::start() {
    Tip::start();
    // The factory's tap counts only once the hint stands.
    queueStep([this] {
        if (!startHint(_factoryTag)) return;
        setTouchEnabledOnSceneChild(true, _factoryTag);
        observe(kTappedOnBlockFactory, [this](engine::Ref* sender) { onFactoryTapped(sender); });
    });
}

void TapFactoryTip::onFactoryTapped(engine::Ref*) {
    onTargetTapped(_factoryTag);
}

void TapShootButtonTip::start() {
    Tip::start();
    observe(kTappedOnLaunchButton, [this](engine::Ref* sender) { onLaunchButtonTapped(sender); });
    queueStep([this] { startHint(kLaunchButtonTag); });
}

void TapShootButtonTip::onLaunchButtonTapped(engine::Ref*) {
    // Before the first step raised it, the button is where it always was.
    if (getGestureCharacter() || getHintAction()) {
        onTargetTapped(kLaunchButtonTag);
    } else {
        finish();
    }
}
