#pragma once

#include "engine/foundation/Types.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Scene.h"

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class LayerGradient;
}

namespace demo {

class CustomRingNode;
class MinimapNode;
class QuadWaveNode;
class SpritePlayground;
class TriangleStarNode;

// The background colours a person steps through.
class Palette {
public:
    static const engine::Color3B kColours[];
    static const size_t kSize;

    const engine::Color3B& current() const { return kColours[_index]; }
    size_t index() const { return _index; }
    void next() { choose((_index + 1) % kSize); }
    // Any number: it wraps round the palette.
    void choose(size_t index);
    // The colour before the last change; nothing when there was none.
    void back();

private:
    size_t _index = 0;
    std::vector<size_t> _history;
};

// The one scene of the demo. Everything in its world is seen by the window's
// camera and again, small, by the minimap's camera; the minimap itself only by
// the window's camera.
class DemoScene : public engine::Scene {
public:
    // Autoreleased; null when a part of the scene cannot be made (no GL).
    // The sprites come from the sheets built into assetFolder; without them
    // (logged) the scene shows the rest.
    static DemoScene* create(const std::string& assetFolder);

    // A click, in scene points: a sprite pops up there (without the sheets,
    // the background takes the next colour).
    void click(const engine::Vec2& location);

    // The background's colour: the next one, any one, or back to the one before.
    void nextColour();
    void chooseColour(size_t index);
    void previousColour();
    const Palette& palette() const { return _palette; }
    // The background's bottom colour for a palette colour (its top colour).
    static engine::Color3B shade(const engine::Color3B& colour);

    engine::LayerGradient* getBackground() const { return _background; }
    engine::Node* getWorld() const { return _world; }
    QuadWaveNode* getQuadWave() const { return _quadWave; }
    TriangleStarNode* getStar() const { return _star; }
    CustomRingNode* getRing() const { return _ring; }
    MinimapNode* getMinimap() const { return _minimap; }
    // Null when the sheets could not be loaded.
    SpritePlayground* getSprites() const { return _sprites; }

    // The mask of nodes that both cameras draw.
    static unsigned short worldMask();

protected:
    DemoScene() = default;
    using engine::Scene::init;

private:
    bool init(const std::string& assetFolder);
    bool addRenderCommandNodes(const engine::Size& size, float unit);
    void showColour();

    Palette _palette;
    engine::LayerGradient* _background = nullptr;
    engine::Node* _world = nullptr;
    QuadWaveNode* _quadWave = nullptr;
    TriangleStarNode* _star = nullptr;
    CustomRingNode* _ring = nullptr;
    MinimapNode* _minimap = nullptr;
    SpritePlayground* _sprites = nullptr;
};

} // namespace demo
