#pragma once

// Depends on: the scene graph, the game's icon widget (game/shell) and the
// level's board.

#include "engine/foundation/Ref.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "game/data/BaseModel.h"
#include "game/levels/board/GameBoard.h"

#include <string>

class IconWithText;

// The level's power-up counters: one icon with its count for slicing (tag
// 16, "scissors"), joining (17, "glue") and balloons (25, "balloon"), in a
// row centred on the window, 3 tile heights apart. A kind whose count is
// below 0 is not used by the level and gets no icon. Every count change
// rewrites all the counts and pulses every icon. Each count stands on a
// dark plate of its own (named "count_plate", in the icon widget, drawn
// between the icon and the count): the count is white, and the level's
// sky under it would leave it unreadable.
class PowerUpPanel : public engine::Node {
public:
    // A panel over the window (anchor in its middle), tag 18, autoreleased;
    // null when it cannot be made.
    static PowerUpPanel* create(GameBoard* board);

    bool init() override;
    void onExit() override;

    // Each icon's picture and count on the line through the point's y.
    virtual void alignIconsToY(const engine::Vec2& point);
    // Shown unless the level hides the panel; the counts rewritten.
    virtual void onPowerUpCountUpdated(engine::Ref* sender);
    // The icon's count becomes count; the icon and its count pulse, the
    // icon settling at opacity 120, the count whole. Nothing without that
    // icon.
    virtual void updateIconCount(int tag, int count);
    // (W / 2 + 1.5 th (2i - n - 1), H / 2) for the i-th of n icons.
    engine::Vec2 getIconPosition(int i, int n);
    virtual std::string getClassName() { return "PowerUpPanel"; }

    GameBoard* getGameBoard() const { return _board.get(); }

    static constexpr int kPanelTag = 18;
    static constexpr int kSliceTag = 16;
    static constexpr int kJoinTag = 17;
    static constexpr int kBalloonTag = 25;
    static constexpr int kIconZ = 800;
    // Kept word for word: level play posts it.
    static constexpr const char* kCountUpdatedNotification = "power_up_count_updated";
    static constexpr const char* kCountPlateName = "count_plate";

protected:
    PowerUpPanel() = default;
    template <class T> friend T* createAutoreleased();

private:
    void addIcons();
    IconWithText* addIcon(int tag, const char* name, int count, const engine::Vec2& position);
    // The icon's count plate sized to its count and put under it.
    static void fitCountPlate(IconWithText* icon);

    Retained<GameBoard> _board;
};
