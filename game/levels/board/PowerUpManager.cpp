/*
 * Changes the three tool counts through two shared helpers: each public method passes its own
 * field by reference, the helper alters it and then posts the update, so an observer that reads
 * back sees the new number.
 */
#include "game/levels/board/PowerUpManager.h"

#include "engine/foundation/NotificationCenter.h"
#include "game/base/FrameInstance.h"

PowerUpManager* PowerUpManager::create() { return createAutoreleased<PowerUpManager>(); }

void PowerUpManager::increment(int& count) {
    ++count;
    engine::__NotificationCenter::getInstance()->postNotification(kCountUpdated);
}

void PowerUpManager::decrement(int& count) {
    // A negative count set on loading also stays as it is.
    if (count <= 0) return;
    --count;
    engine::__NotificationCenter::getInstance()->postNotification(kCountUpdated);
}

void PowerUpManager::incrementSliceCount() { increment(_sliceCount); }
void PowerUpManager::incrementJoinCount() { increment(_joinCount); }
void PowerUpManager::incrementBalloonCount() { increment(_balloonCount); }
void PowerUpManager::decrementSliceCount() { decrement(_sliceCount); }
void PowerUpManager::decrementJoinCount() { decrement(_joinCount); }
void PowerUpManager::decrementBalloonCount() { decrement(_balloonCount); }
