#pragma once

// The drawing page of the demo: a draw node's vector shapes, particle
// effects from the build's property lists (a fountain and a fire, and a
// galaxy seen only through a star inside a circle, two nested stencil
// clippings), the swipe trail that dragging leaves, and an explosion where a
// click lands.

#include "engine/math/Geometry.h"
#include "engine/scene/Scene.h"

#include <string>

namespace engine {
class DrawNode;
class MotionStreak;
class ParticleSystemQuad;
} // namespace engine

namespace demo {

struct PageContext;

class DrawingPage : public engine::Scene {
public:
    // The trail of a swipe, as the game draws it.
    static constexpr float kTrailFade = 0.5f;
    static constexpr float kTrailMinSegment = 1.0f;
    static constexpr float kTrailStroke = 10.0f;
    // A touch that ends closer than this to where it began is a click.
    static constexpr float kClickDistance = 10.0f;

    // Autoreleased; effects whose lists are missing are left out (logged).
    static DrawingPage* create(const std::string& assetDir);

    // A touch: the trail starts at its first point and follows it.
    void touchBegan(const engine::Vec2& point);
    void touchMoved(const engine::Vec2& point);
    // A click sets off an explosion there.
    void touchEnded(const engine::Vec2& point);

    engine::DrawNode* getShapes() const { return _shapes; }
    engine::MotionStreak* getTrail() const { return _trail; }
    engine::ParticleSystemQuad* getFountain() const { return _fountain; }
    engine::ParticleSystemQuad* getFire() const { return _fire; }
    engine::ParticleSystemQuad* getGalaxy() const { return _galaxy; }
    // Where the clipped galaxy sits, and the radius of its circle.
    const engine::Vec2& getWindowCentre() const { return _windowCentre; }
    float getWindowRadius() const { return _windowRadius; }
    int getExplosionCount() const { return _explosions; }

private:
    bool initWithAssets(const std::string& assetDir);
    void addShapes(const engine::Size& size);
    void addClippedGalaxy(const engine::Size& size, const std::string& particleDir);

    std::string _assetDir;
    engine::DrawNode* _shapes = nullptr;
    engine::MotionStreak* _trail = nullptr;
    engine::ParticleSystemQuad* _fountain = nullptr;
    engine::ParticleSystemQuad* _fire = nullptr;
    engine::ParticleSystemQuad* _galaxy = nullptr;
    engine::Vec2 _windowCentre;
    float _windowRadius = 0.0f;
    engine::Vec2 _touchStart;
    int _explosions = 0;
};

// The page's entry in the demo's table of pages.
engine::Scene* createDrawingPage(const PageContext& context);

} // namespace demo
