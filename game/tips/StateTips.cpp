/*
 * Changes one group of objects in a single step and then ends. The base class waits for the start
 * notification, or goes on at once without one, and runs a one-shot step that calls the subclass's
 * apply and then finish. The subclass picks its objects by _targetGroup, mostly through a tag
 * looked for among the level's children or on the scene. A group without a case changes nothing,
 * and the tip still finishes.
 */
#include "game/tips/StateTips.h"

#include "engine/scene/Scene.h"
#include "game/base/GameLog.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"

#include <algorithm>

namespace {
constexpr int kStateBlockFactoryTag = 6;
constexpr int kStateWaterFactoryTag = 26;
} // namespace

void StateTip::start() {
    Tip::start();
    onStartNotificationOrNow([this](engine::Ref* sender) { onStartNotification(sender); });
}

void StateTip::onStartNotification(engine::Ref*) {
    // Without a running scene the notification passes with no change made and the tip not
    // finished.
    if (!runningScene()) return;
    // A second start notification before the change replaces the waiting
    // sequence (runHintOnScene stops the one it replaces).
    runOneShot([this] {
        // Applied before finish, so the next tip starts with the change in place.
        apply();
        finish();
    });
}

// --- EnableTouchesOnTip ----------------------------------------------------

void EnableTouchesOnTip::apply() {
    const bool enabled = getIsTouchEnabled();
    // Kept word for word: the log lines.
    switch (_targetGroup) {
    case BLOCK_FACTORY:
        gameLog("Enabling the touches for the block factory: %d", enabled ? 1 : 0);
        setTouchEnabledOnSceneChild(enabled, kStateBlockFactoryTag);
        break;
    case WATER_FACTORY:
        gameLog("Enabling the touches for the water factory: %d", enabled ? 1 : 0);
        setTouchEnabledOnSceneChild(enabled, kStateWaterFactoryTag);
        break;
    case USER_INPUT_OBJECTS:
        gameLog("Enabling the touches for the user input objects: %d", enabled ? 1 : 0);
        setTouchEnabledOnUserInputObjects(enabled, kTagUserInputObject);
        break;
    case SNAPPED_USER_INPUT_OBJECTS:
        gameLog("Enabling the touches for the snapped user input objects: %d", enabled ? 1 : 0);
        // Snapped pieces carry a tag of their own, so this case leaves the loose ones as they are,
        // and the case above leaves the snapped ones.
        setTouchEnabledOnUserInputObjects(enabled, kTagHeldUserInputObject);
        break;
    default:
        break;
    }
}

void EnableTouchesOnTip::setTouchEnabledOnUserInputObjects(bool enabled, int tag) {
    engine::Node* level = levelLayer();
    if (!level) return;
    for (engine::Node* child : level->getChildren()) {
        auto* object = child->getTag() == tag ? dynamic_cast<UserInputObject*>(child) : nullptr;
        // Frozen objects keep their state.
        if (object && !object->isFrozen()) object->setTouchEnabled(enabled);
    }
}

// --- SetVisibilityOfTip ----------------------------------------------------

void SetVisibilityOfTip::apply() {
    const bool visible = getIsVisible();
    switch (_targetGroup) {
    case POWER_UP_PANEL:
        setPowerUpPanelVisible(visible);
        break;
    case BLOCK_FACTORY:
        setBlockFactoryVisible(visible);
        break;
    case USER_INPUT_OBJECTS:
        setUserInputObjectsVisible(visible);
        break;
    default:
        break;
    }
}

void SetVisibilityOfTip::setBlockFactoryVisible(bool visible) {
    engine::Node* level = levelLayer();
    engine::Node* parent = level ? level->getParent() : nullptr;
    // The factory is looked for beside the level, under the same parent, not inside it; a missing
    // level, parent or factory ends in null and nothing is done.
    if (engine::Node* factory = parent ? parent->getChildByTag(kStateBlockFactoryTag) : nullptr)
        factory->setVisible(visible);
}

void SetVisibilityOfTip::setUserInputObjectsVisible(bool visible) {
    engine::Node* level = levelLayer();
    if (!level) return;
    for (engine::Node* child : level->getChildren()) {
        // Unlike the touch and z-order loops this needs no cast, as any node can be shown or
        // hidden, and frozen pieces are switched too.
        if (child->getTag() == kTagUserInputObject) child->setVisible(visible);
    }
}

// --- ChangeZOrderOfTip -----------------------------------------------------

void ChangeZOrderOfTip::apply() {
    if (_targetGroup == USER_INPUT_OBJECTS) setZOrderOfUserInputObjects(getZOrder(), kTagUserInputObject);
}

void ChangeZOrderOfTip::setZOrderOfUserInputObjects(int zOrder, int tag) {
    engine::Node* level = levelLayer();
    if (!level) return;
    // A copy: a new z-order re-sorts the children.
    const engine::Vector<engine::Node*> children = level->getChildren();
    // A negative value marks a balloon: with zOrder below kBalloonZ, a piece of value -3 goes to
    // kBalloonZ and one of value 3 to zOrder; from kBalloonZ upwards both get zOrder.
    for (engine::Node* child : children) {
        auto* object = dynamic_cast<UserInputObject*>(child);
        if (child->getTag() != tag || !object) continue;
        // A balloon is never put under the player: it floats where he walks
        // (the tips raise pieces over their mask, which it is over already).
        child->setLocalZOrder(object->getValue() < 0 ? std::max(zOrder, kBalloonZ) : zOrder);
    }
}
