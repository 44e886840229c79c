#pragma once

// Depends on: the level's board (game/levels). The level reaches the tips
// through the function the launch registers (BaseLevel::setTipsStarter),
// since the levels' row sits below this one.

#include "engine/foundation/Ref.h"

class GameBoard;

// One scripted step of a level's tips. The least form: starting it does
// nothing yet; the in-level tips give it its steps.
class Tip : public engine::Ref {
public:
    virtual bool init() { return true; }
    virtual void start() {}
    bool wasStarted() const { return _started; }

protected:
    Tip() = default;
    bool _started = false;
};

// Reads a level's tips and chains them into steps.
class TipsBuilder : public engine::Ref {
public:
    static TipsBuilder* create();
    virtual bool init() { return true; }
    // The first tip of the level's tips, or null when it has none. The least
    // form has none for any level.
    virtual Tip* buildTips(GameBoard* board);

protected:
    TipsBuilder() = default;
    template <class T> friend T* createAutoreleased();
};

// Builds the level's tips and starts the first one; what the launch
// registers with the level.
void startLevelTips(GameBoard* board);
