#include "game/tips/TapTips.h"

#include "engine/scene/Scene.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "game/levels/characters/Characters.h"
#include "game/tips/HandRoom.h"

#include <vector>

namespace {
constexpr int kTapBlockFactoryTag = 6;
constexpr int kGestureAboveTarget = 2000;
// Kept word for word: the voice clip's key.
constexpr const char* kTapVoice = "Tap here_1";
} // namespace

bool TapTip::startHint(int targetTag) {
    engine::Scene* scene = runningScene();
    engine::Node* target = scene ? scene->getChildByTag(targetTag) : nullptr;
    if (!target || !target->getParent()) return false;
    addGestureCharacter();
    Gesture* gesture = getGestureCharacter();
    engine::Node* node = gesture ? gesture->getNode() : nullptr;
    if (node) {
        const float h = gesture->getScaledHeight();
        const engine::Vec2 at = target->getPosition();
        // Under the block factory's opening near the top of the window;
        // just below the other targets.
        gesture->setPosition(targetTag == kTapBlockFactoryTag ? engine::Vec2(at.x, _winSize.height - 1.4f * h)
                                                              : engine::Vec2(at.x, at.y - h));
        target->getParent()->addChild(node, target->getLocalZOrder() + kGestureAboveTarget);
        _under = node->getPosition();
    }
    addMask(target->getParent(), target->getLocalZOrder());
    target->setLocalZOrder(target->getLocalZOrder() + 1);
    runRepeatingHint([this] { show(); }, [this] { hideGesture(); });
    return true;
}

void TapTip::standBesideTheNumbers(Gesture* gesture, engine::Node* space) {
    engine::Node* node = gesture->getNode();
    engine::Node* scene = runningScene();
    if (!scene || !space) return;
    // Under its target the tapping hand rose over the target's own number
    // (a factory's number stands on its pipe): it taps beside it instead,
    // at the nearest place where it hides no number.
    const engine::Vec2 tip = node->getPosition() + engine::Vec2(0.0f, gesture->getScaledHeight() / 1.2f);
    handroom::Room room;
    room.hand = handroom::handAround(node, gesture->getSkeletonAnimation(), space, tip);
    if (!(room.hand.size.width > 0.0f)) return;
    room.numbers = handroom::numbersIn(scene, space, node);
    room.window = handroom::windowIn(space);
    room.step = room.hand.size.width / 8.0f;
    room.margin = room.step;
    if (room.clearAt(tip)) return;
    const std::vector<engine::Vec2> clear = room.nearestClear(tip, 1);
    if (!clear.empty()) node->setPosition(node->getPosition() + (clear.front() - tip));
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
    gesture->getNode()->setPosition(_under);
    standBesideTheNumbers(gesture, gesture->getNode()->getParent());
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
