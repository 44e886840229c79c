/*
 * A queued first step hangs the hand on the block and adds the mask; a one-shot step then shows
 * both and starts two loops. One is an endless action on the block that draws the cutting line and
 * at times speaks; the other is a check on the running scene that hides the hand while the block
 * is a sensor. Both call back through guarded functions, and _streakAction and _frameScene hold a
 * reference to what must be stopped later. The sliced notification ends the check and finishes the
 * tip, and cleanUp stops what still runs.
 */
#include "game/tips/SliceBlockTip.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/MotionStreak.h"
#include "engine/scene/Scene.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"

namespace {
// 2 at the start, so the first line of the run speaks.
int sliceStreakCount = 2;
// Kept word for word: the voice clip's key and the line's picture.
constexpr const char* kCutVoice = "cut here";
constexpr const char* kLineTexture = "Assets/image/zorvanta/background/line.png";
// One round lasts 0.15 + 50 * 0.053 + 1.185 = 3.985 seconds: a lead, the steps of the sweep, then
// a rest before the next line.
constexpr float kLineLead = 0.15f;
constexpr float kLineStepTime = 0.053f;
constexpr float kLineRest = 1.185f;

Block* firstFreeBlock(engine::Node* level) {
    return level ? dynamic_cast<Block*>(level->getChildByTag(kTagUserInputObject)) : nullptr;
}

// The block's place in its own space.
engine::Vec2 blockPoint(Block* block) {
    // convertToNodeSpace takes a world point, so the parent's position is added to the block's own
    // first. The hand and the line are children of the block and need the result in its space.
    return block->convertToNodeSpace(block->getPosition() + block->getParentPosition());
}
} // namespace

int SliceBlockTip::getSliceStreakCount() {
    return sliceStreakCount;
}
void SliceBlockTip::setSliceStreakCount(int count) {
    sliceStreakCount = count;
}

SliceBlockTip::~SliceBlockTip() {
    unscheduleFrameCheck();
    if (_streakAction) _streakAction->release();
}

void SliceBlockTip::setStreakAction(engine::Action* action) {
    if (action == _streakAction) return;
    // The new action is retained before the old one is released; passing the held one again
    // changes no counts.
    if (action) action->retain();
    if (_streakAction) _streakAction->release();
    _streakAction = action;
}

void SliceBlockTip::start() {
    Tip::start();
    observe(kBlockSliced, [this](engine::Ref* sender) { onBlockSliced(sender); });
    queueStep([this] { firstStep(); });
}

void SliceBlockTip::firstStep() {
    engine::Node* level = levelLayer();
    Block* block = firstFreeBlock(level);
    // With no block the tip shows nothing, but the observer set in start can still finish it.
    if (!block) return;
    block->setTouchEnabled(false);
    addGestureCharacter();
    Gesture* gesture = getGestureCharacter();
    engine::Node* node = gesture ? gesture->getNode() : nullptr;
    if (node) block->addChild(node, kGestureZ, kGestureTag);
    addMask(level, kMaskZ);
    if (node) {
        gesture->resetToSetupPose();
        // The hand lies sideways across the block.
        node->setAnchorPoint(engine::Vec2(0.0f, 0.93f));
        node->setRotation(90.0f);
    }
    _showCount = 0;
    runOneShot([this] { show(); });
}

void SliceBlockTip::show() {
    engine::Node* level = levelLayer();
    Block* block = firstFreeBlock(level);
    Gesture* gesture = getGestureCharacter();
    if (!block || !gesture || !gesture->getNode()) return;
    block->setTouchEnabled(false);
    addMotionStreak(block);
    block->setLocalZOrder(kBlockZ);
    // Only a cut into halves counts: a 6 into 3 and 3, a 7 into 3 and 4.
    block->setMinimumPieceValue(block->getValue() / 2);
    // Dark, but the swipe reaches the level: a shown mask takes no touch.
    showMask(level);
    gesture->getNode()->setVisible(true);
    gesture->getNode()->setPosition(blockPoint(block));
    gesture->playSingleAnimation("slice", true);
    if (engine::Scene* scene = runningScene()) {
        // Drops a check left from an earlier show first, since overwriting _frameScene would lose
        // the reference held on that scene.
        unscheduleFrameCheck();
        scene->schedule(guardedFrame(), kScheduleKey);
        scene->retain();
        _frameScene = scene;
    }
}

std::function<void(float)> SliceBlockTip::guardedFrame() {
    std::function<void()> check = guarded([this] { showHideSliceTip(0.0f); });
    return [check](float) { check(); };
}

void SliceBlockTip::addMotionStreak(Block* block) {
    engine::Action* streak = engine::RepeatForever::create(engine::Sequence::create(
        engine::CallFunc::create(guarded([this, block] { newLine(block); })),
        engine::DelayTime::create(kLineLead),
        engine::Repeat::create(
            engine::Sequence::create(engine::DelayTime::create(kLineStepTime),
                                     engine::CallFunc::create(guarded([this, block] { lineStep(block); })),
                                     nullptr),
            kLineSteps),
        engine::DelayTime::create(kLineRest), nullptr));
    if (_streakAction) {
        engine::services().actionManager->removeAction(_streakAction);
        _streakAction->stop();
    }
    setStreakAction(streak);
    block->runAction(streak);
}

void SliceBlockTip::newLine(Block* block) {
    _showCount = 0;
    ++sliceStreakCount;
    if (engine::Node* old = block->getChildByTag(kStreakTag)) old->removeFromParentAndCleanup(true);
    engine::MotionStreak* streak =
        engine::MotionStreak::create(0.5f, 1.0f, 10.0f, engine::Color3B(255, 255, 255), kLineTexture);
    if (streak) {
        streak->setRotation(0.0f);
        block->addChild(streak, kStreakZ, kStreakTag);
    }
    // The counter was raised above: from 2 it becomes 3 and speaks, 4 and 5 stay silent, 6 speaks
    // again. It outlives the tip, so the next slice tip carries on the count.
    if (sliceStreakCount % 3 == 0) playVoice({kCutVoice});
}

void SliceBlockTip::lineStep(Block* block) {
    const engine::Vec2 p = blockPoint(block);
    const float w = _winSize.width;
    if (engine::Node* streak = block->getChildByTag(kStreakTag)) {
        // The line's y falls step by step: for a width of 900 the offset from the block's point
        // starts at +150 with count 0, drops by 6 a step and ends at -144 with count 49, the last
        // of the 50 steps.
        streak->setPosition(p.x, p.y + w / 6.0f - w * static_cast<float>(_showCount) / 150.0f);
    }
    ++_showCount;
}

void SliceBlockTip::showHideSliceTip(float) {
    engine::Node* level = levelLayer();
    auto* object =
        level ? dynamic_cast<UserInputObject*>(level->getChildByTag(kTagUserInputObject)) : nullptr;
    Gesture* gesture = getGestureCharacter();
    if (!object || !gesture || !gesture->getNode()) return;
    // Hidden while the block is a sensor (picked up or flying).
    const bool visible = hasSolidFirstFixture(object->getBody());
    gesture->getNode()->setVisible(visible);
    if (visible) showMask(level);
}

void SliceBlockTip::unscheduleFrameCheck() {
    // Null means no check is scheduled, so show, onBlockSliced, cleanUp and the destructor can
    // call this in any order and more than once. The release comes last because it may free the
    // scene.
    if (!_frameScene) return;
    engine::Node* scene = _frameScene;
    _frameScene = nullptr;
    scene->unschedule(kScheduleKey);
    scene->release();
}

void SliceBlockTip::onBlockSliced(engine::Ref*) {
    // The check has to stop along with the mask: left running, it would show the mask again on the
    // next frame in which the block is solid.
    unscheduleFrameCheck();
    hideMask(levelLayer());
    finish();
}

void SliceBlockTip::cleanUp() {
    // Also on a level lost or left: the frame check must not outlive the tip.
    unscheduleFrameCheck();
    Tip::cleanUp();
    if (_streakAction) {
        engine::services().actionManager->removeAction(_streakAction);
        _streakAction->stop();
        setStreakAction(nullptr);
    }
}
