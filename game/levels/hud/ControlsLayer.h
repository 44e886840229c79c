#pragma once

// Depends on: the screen base (pause button and menu, game/shell), the level's
// board and power-up panel, and the notifications of the application shell.

#include "engine/foundation/__String.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/data/BaseModel.h"
#include "game/levels/board/GameBoard.h"

#include <string>

namespace engine {
class Node;
}

class PowerUpPanel;

// The controls over a running level or lock-screen puzzle: the pause
// button, the power-up panel, an optional title and a dimming overlay on
// the parent. The application's auto-pause lands here: "trigger_autopause"
// opens the pause menu as a tap on the pause button would (only while the
// layer's touch is on), "trigger_autounpause" closes it.
class ControlsLayer : public ZorvantaLayerBase {
public:
    // A new layer holding the board (retained).
    static ControlsLayer* create(GameBoard* board);

    bool init() override;
    void onEnter() override;
    // Observers removed and the board released.
    void onExit() override;
    std::string getClassName() override { return "ControlsLayer"; }
    // The screen base's pause, only while this layer's touch is on.
    void onPauseClicked(engine::Ref* sender, engine::ui::Widget::TouchEventType type) override;

    virtual GameBoard* getGameBoard() { return _gameBoard.get(); }
    virtual void setGameBoard(GameBoard* board);
    virtual void addPowerUpPanel();
    // The panel of the board under the name "powerup_panel" at z 800, its
    // icons on the pause button's line.
    virtual void addPowerUpPanel(GameBoard* board);
    virtual void playClick();
    virtual void onControlsHook();
    // Black at opacity 153 on the parent (z 50, tag 9189); nothing without
    // a parent.
    virtual void addDimOverlay();
    // The parent's child tagged 9189; removing it is the caller's.
    virtual engine::Node* getDimOverlay();
    virtual void onAutoPause(engine::Ref* sender);

    // One title label (white, black outline), on the pause button's line.
    void setTitle(const std::string& text);
    PowerUpPanel* getPowerUpPanel();

    static constexpr int kControlsTag = 9999;
    static constexpr int kControlsZ = 800;
    static constexpr int kDimOverlayTag = 9189;
    static constexpr int kDimOverlayZ = 50;
    static constexpr int kPanelZ = 800;
    static constexpr int kTitleZ = 802;
    static constexpr const char* kPanelName = "powerup_panel";
    static constexpr const char* kTitleName = "controls_layer_title";

protected:
    ControlsLayer() = default;
    template <class T> friend T* createAutoreleased();

private:
    Retained<GameBoard> _gameBoard;
};

// A label of the localised key (default font, small size, white, anchored
// on its left middle) with a run of "_" under it at least as wide as the
// text; the node has the label's size.
engine::Node* createUnderlinedLabel(engine::__String* key);
