/*
 * Makes the gate by two-phase creation, giving an autoreleased scene or null.
 */
#include "game/app/NumericParentalGateScene.h"

#include "game/app/base/FrameInstance.h"

NumericParentalGateScene* NumericParentalGateScene::create() { return createAutoreleased<NumericParentalGateScene>(); }
