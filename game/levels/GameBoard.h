#pragma once

// Depends on: engine foundation objects only.

#include "engine/foundation/Ref.h"

// The board of a running level. This form carries nothing yet: the controls
// layer and the power-up panel only hold it and hand it on; level loading
// gives it its configuration and objects.
class GameBoard : public engine::Ref {
public:
    // Autoreleased; null when it cannot be made.
    static GameBoard* create();

    virtual bool init() { return true; }

protected:
    GameBoard() = default;
    template <class T> friend T* createAutoreleased();
};
