#pragma once

// Depends on: the level base and the level builder.

#include "game/levels/level/BaseLevel.h"

#include <string>

// "BRIDGE": build a bridge over the gaps so the player can walk to the end.
class BridgeLevel : public BaseLevel {
public:
    static BridgeLevel* create();
    bool loadLevel(GameBoard* board) override;
    bool hasRunOutOfPower() override;
    void playerReachedFinishLine(engine::Ref* sender) override;
    std::string getClassName() override { return "BridgeLevel"; }

protected:
    BridgeLevel() = default;
    template <class T> friend T* createAutoreleased();
};

// "BALANCING": balance a beam. It runs out of material only when no way of
// hanging what is left balances the beam (a hung object can be lifted off).
class BalancingLevel : public BaseLevel {
public:
    static BalancingLevel* create();
    bool loadLevel(GameBoard* board) override;
    bool hasRunOutOfPower() override;
    void playerReachedFinishLine(engine::Ref* sender) override;
    // Starts the tips and posts "level_loaded" on entry too, before the
    // deferred load does both again.
    void onEnter() override;
    std::string getClassName() override { return "BalancingLevel"; }

protected:
    BalancingLevel() = default;
    template <class T> friend T* createAutoreleased();
};

// "FIRE_WATER": put out fires with water and float weights with balloons.
class FireWaterLevel : public BaseLevel {
public:
    static FireWaterLevel* create();
    ~FireWaterLevel() override;
    bool loadLevel(GameBoard* board) override;
    bool hasRunOutOfPower() override;
    void playerReachedFinishLine(engine::Ref* sender) override;
    std::string getClassName() override { return "FireWaterLevel"; }
    bool spendsBalloons() const override { return true; }
    // Where the gap is shown, moved where no fire's number lies under a
    // control while the fires sway (FireWaterView.h).
    float restingViewX() override;
    bool restsBeforeSettingOff() const override { return true; }
    void onCountdownTimerFinished(engine::EventCustom*) { _countdownFinished = true; }

protected:
    FireWaterLevel() = default;
    template <class T> friend T* createAutoreleased();

private:
    // Nothing in a fire level is cut or glued: without scissors or glue of
    // its own or on its way, they are absent from it, and the counts along
    // the top show the balloons alone (where the two counts stood, the ball
    // at the nozzle rises under them as the nozzle turns).
    void leaveOutScissorsAndGlue(GameBoard* board);

    bool _countdownFinished = false;
    engine::EventListenerCustom* _countdownListener = nullptr;
};
