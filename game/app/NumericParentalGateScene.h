#pragma once

#include "game/app/BaseParentalGateScene.h"

// The numeric parental gate. This form has the gate's contract only: it is
// passed or left through onGateCleared and handleBack; the question and the
// number pad come with the screens.
class NumericParentalGateScene : public BaseParentalGateScene {
public:
    // Autoreleased; null when it cannot be initialised.
    static NumericParentalGateScene* create();

protected:
    NumericParentalGateScene() = default;
    template <class T> friend T* createAutoreleased();
};
