#pragma once

// Depends on: the scene graph's parallax node (engine/tilemap), file lookup
// and the level's board; the edition picks the bridging themes' folders.

#include "engine/math/Vec2.h"
#include "engine/tilemap/ParallaxNode.h"
#include "game/data/BaseModel.h"
#include "game/levels/board/GameBoard.h"

#include <string>
#include <vector>

// The landscape behind a level: a sky that fills the window, a sun and strips
// of mountains and clouds that scroll more slowly than the level (0.2, 0.6
// and 0.65 of its movement). The pictures come from one theme folder,
// "Game-Assets/image/zorvanta/background/<theme>/"; a missing picture is left
// out. The strips cover the window and are extended as the view scrolls.
class LevelBackgroundLayer : public engine::ParallaxNode {
public:
    // A layer of the only theme, "0".
    static LevelBackgroundLayer* create(int themeIndex);

    bool init() override;
    // Adds one more pair of strips right of the last (none advances without
    // a mountains picture to measure).
    virtual void addMountainsAndClouds();
    virtual std::vector<std::string> getThemeNames();

    // Adds a strip when the landscape ends short of the window's right edge
    // at that position, then moves there.
    void setPositionAndExtend(const engine::Vec2& point);
    // The level (whose child this is) scrolled to that position: the
    // landscape follows through the parallax and is extended as needed.
    virtual void setLevelPosition(const engine::Vec2& position);

    const std::string& getThemeName() const { return _themeName; }
    float getTiledWidth() const { return _tiledWidth; }
    int getThemeIndex() const { return _themeIndex; }

    static constexpr int kMountainsTag = 11234;
    static constexpr const char* kFolder = "Game-Assets/image/zorvanta/background/";

protected:
    explicit LevelBackgroundLayer(int themeIndex);
    template <class Theme> static Theme* createTheme(int themeIndex);
    // (level id - 1) / 10: the scenery changes every ten levels.
    static int themeIndexFor(GameBoard* board);

private:
    // Whether the theme's file exists, and its path.
    std::string themeFile(const char* name) const;
    // Extends while the landscape ends short of the right edge at x, at
    // most once when no strip can advance it.
    void extendFor(float x);

    float _tiledWidth = 0.0f;
    std::string _themeName;
    engine::Size _windowSize;
    int _themeIndex = 0;
};

class BridgingTheme : public LevelBackgroundLayer {
public:
    static BridgingTheme* create(int themeIndex);
    static BridgingTheme* createForGameBoard(GameBoard* board);
    std::vector<std::string> getThemeNames() override;

protected:
    explicit BridgingTheme(int themeIndex) : LevelBackgroundLayer(themeIndex) {}
    friend class LevelBackgroundLayer;
};

class MansionTheme : public LevelBackgroundLayer {
public:
    static MansionTheme* create(int themeIndex);
    static MansionTheme* createForGameBoard(GameBoard* board);
    std::vector<std::string> getThemeNames() override;

protected:
    explicit MansionTheme(int themeIndex) : LevelBackgroundLayer(themeIndex) {}
    friend class LevelBackgroundLayer;
};
