#pragma once

// Depends on: engine foundation objects and geometry; the physics world is
// made by the product variant (game/base) and only named here.

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Array.h"
#include "engine/math/Geometry.h"
#include "engine/renderer/EngineServices.h"

#include <string>

class b2World;

namespace engine {
class TMXTiledMap;
}

// Map pixels per point: the published content scale. The level's pieces read
// it this one way (tile sizes are in map pixels, their nodes in points).
inline float contentScale() { return engine::services().contentScale; }

// A level's settings, read from its map's "mapProperties" group, and the
// owner of the level's physics world. The scale turns map coordinates into
// the level's: the map drawn at it fills the window height (times the device
// factor and the map's own "scale").
class LevelConfiguration : public engine::Ref {
public:
    static LevelConfiguration* create();
    ~LevelConfiguration() override;

    virtual bool init() { return true; }
    virtual engine::Size getMapSize() { return _mapSize; }
    virtual engine::Size getTileSize() { return _tileSize; }
    virtual float getCellVsBlockScale() { return _cellVsBlockScale; }
    virtual float getBlockOriginVsSnappingScale() { return _blockOriginVsSnappingScale; }
    // __Integer entries; null before the map is read.
    virtual engine::__Array* getBlockSizes() { return _blockSizes; }
    virtual int getMaxBlockSize() { return _maxBlockSize; }
    virtual float getScale() { return _scale; }
    virtual float getMapScale() { return _mapScale; }
    virtual int getSlicePowerCount() { return _slicePowerCount; }
    virtual int getJoinPowerCount() { return _joinPowerCount; }
    virtual int getBalloonPowerCount() { return _balloonPowerCount; }
    virtual int getMinimumSteps() { return _minimumSteps; }
    virtual bool isTextEnabled() { return _textEnabled; }
    virtual bool isBlockFactoryNotShown() { return _blockFactoryNotShown; }
    virtual bool shouldHideLockScreen() { return _hideLockScreen; }
    virtual std::string getOnboardingName() { return _onboardingName; }
    virtual void setOnboardingName(const std::string& name) { _onboardingName = name; }
    virtual bool isPowerUpPanelNotShown() { return _powerUpPanelNotShown; }
    virtual void setPowerUpPanelNotShown(bool value) { _powerUpPanelNotShown = value; }
    virtual bool hasMovingTriangleConnector() { return _hasMovingTriangleConnector; }
    virtual void setHasMovingTriangleConnector(bool value) { _hasMovingTriangleConnector = value; }
    virtual bool hasBeamBalanceConnector() { return _hasBeamBalanceConnector; }
    virtual void setHasBeamBalanceConnector(bool value) { _hasBeamBalanceConnector = value; }

    b2World* getWorld() const { return _world; }
    void setBackgroundTheme(const std::string& theme) { _backgroundTheme = theme; }
    const std::string& getBackgroundTheme() const { return _backgroundTheme; }
    bool isBackgroundTheme(const std::string& theme) const { return _backgroundTheme == theme; }

    // Reads the settings and computes the scale. False (with a log line, the
    // fields as they were) for a map of zero height, which has no scale.
    bool readMapProperties(engine::TMXTiledMap* map);

protected:
    LevelConfiguration();
    template <class T> friend T* createAutoreleased();

private:
    void readMapPropertyValues(engine::TMXTiledMap* map);
    static float deviceFactor();

    engine::Size _windowSize;
    b2World* _world = nullptr;
    std::string _backgroundTheme;
    engine::Size _mapSize;
    engine::Size _tileSize{120.0f, 120.0f};
    float _cellVsBlockScale = 1.0f;
    float _blockOriginVsSnappingScale = 0.0f;
    engine::__Array* _blockSizes = nullptr;
    int _maxBlockSize = 0;
    float _scale = 0.0f;
    float _mapScale = 0.0f;
    int _slicePowerCount = 0;
    int _joinPowerCount = 0;
    int _balloonPowerCount = 0;
    int _minimumSteps = 0;
    bool _textEnabled = true;
    bool _blockFactoryNotShown = false;
    bool _hideLockScreen = false;
    std::string _onboardingName;
    bool _powerUpPanelNotShown = false;
    bool _hasMovingTriangleConnector = false;
    bool _hasBeamBalanceConnector = false;
};
