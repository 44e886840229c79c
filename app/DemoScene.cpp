/*
 * Builds the demo's scene and answers clicks in it. The scene has three layers: a gradient
 * background at the back, a world node holding the drawing examples and the sprites, and a minimap
 * in front. Background and minimap hang on the scene itself, outside the world, so the world's
 * camera mask is not theirs. A click goes to the sprite playground if there is one, otherwise to
 * the palette; each palette change is followed by showColour(), which repaints the gradient.
 */
#include "app/DemoScene.h"

#include "app/DemoTextures.h"
#include "app/RenderCommandsDemo.h"
#include "app/SpriteDemo.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Touch.h"

#include <algorithm>
#include <new>

namespace demo {

using namespace engine;

const Color3B Palette::kColours[] = {
    Color3B(31, 79, 158),  // deep blue
    Color3B(237, 140, 33), // orange
    Color3B(51, 158, 92),  // green
    Color3B(199, 56, 89),  // raspberry
    Color3B(140, 92, 191), // violet
    Color3B(245, 209, 64), // sunflower
};
// Counted from the array, so the wrapping in next() and choose() follows when a colour is added or
// removed.
const size_t Palette::kSize = sizeof(kColours) / sizeof(kColours[0]);

// The old index is saved before it is overwritten, even when the same colour is chosen again, so
// back() may then appear to do nothing for one step. The remainder keeps _index inside the array,
// as current() requires: with six colours, 8 becomes 2, and next() from 5 gives 0.
void Palette::choose(size_t index) {
    _history.push_back(_index);
    _index = index % kSize;
}

void Palette::back() {
    if (!_history.empty()) {
        _index = _history.back();
        _history.pop_back();
    }
}

unsigned short DemoScene::worldMask() {
    // Bit 1 is the window's camera and the other flag the minimap's. The cast is there because |
    // yields an int.
    return static_cast<unsigned short>(1 | MinimapNode::kCameraFlag);
}

DemoScene* DemoScene::create(const std::string& assetFolder) {
    auto* scene = new (std::nothrow) DemoScene();
    if (scene && scene->init(assetFolder)) {
        scene->autorelease();
        return scene;
    }
    // A scene that failed init() has not been autoreleased, so it is deleted directly; deleting
    // null does nothing.
    delete scene;
    return nullptr;
}

bool DemoScene::init(const std::string& assetFolder) {
    if (!Scene::init()) {
        return false;
    }
    const Size size = getContentSize();
    if (size.width <= 0.0f || size.height <= 0.0f) {
        return false;
    }
    // Sizes follow the shorter side, so every device profile shows the same picture.
    const float unit = std::min(size.width, size.height);

    // The background only the window's camera shows: the minimap keeps its own.
    _background = LayerGradient::create();
    // Checked before showColour(), which uses _background without a test.
    if (!_background) {
        return false;
    }
    addChild(_background, -10);
    showColour();

    _world = Node::create();
    addChild(_world);
    if (!addRenderCommandNodes(size, unit)) {
        return false;
    }
    // Sprites are optional: if either the sheets or the playground fail, _sprites stays null,
    // init() still succeeds and click() changes the colour instead.
    if (loadDemoSheets(assetFolder)) {
        _sprites = SpritePlayground::create(size, worldMask());
        if (_sprites) {
            _world->addChild(_sprites);
        }
    }
    if (!_sprites) {
        log("engine-demo: no sprites: the demo sheets could not be loaded");
    }
    // Set after the examples and the playground have been put under _world. The playground was
    // also handed the same mask when it was created.
    _world->setCameraMask(worldMask());

    auto* touches = EventListenerTouchOneByOne::create();
    // Returning true claims the touch; otherwise onTouchEnded would not be called for it. The
    // click therefore counts on release, at the point where the finger or button was lifted.
    touches->onTouchBegan = [](Touch*, Event*) { return true; };
    touches->onTouchEnded = [this](Touch* touch, Event*) { click(touch->getLocation()); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

bool DemoScene::addRenderCommandNodes(const Size& size, float unit) {
    Texture2D* white = makeWhiteTexture();
    Texture2D* tile = makeTileTexture();
    if (!white || !tile) {
        return false;
    }
    // On a 1000 by 600 scene unit is 600, so the margin is 18 points, a tile 42 and the ring's
    // radii 30 and 54.
    const float margin = unit * 0.03f;

    // Eight tiles, eight quad commands, one draw call.
    _quadWave = QuadWaveNode::create(tile, 8, unit * 0.07f);
    // One triangles command, turning.
    _star = TriangleStarNode::create(white, unit * 0.11f);
    // A custom command drawing with GL itself.
    _ring = CustomRingNode::create(unit * 0.05f, unit * 0.09f);
    // The second camera's picture, in the top right corner.
    const Vec2 minimapOrigin(size.width * (1.0f - MinimapNode::kScale) - margin,
                             size.height * (1.0f - MinimapNode::kScale) - margin);
    // A picture kScale times the scene's size, starting at this origin, ends one margin short of
    // the top and right edges.
    _minimap = MinimapNode::create(white, minimapOrigin);
    if (!_quadWave || !_star || !_ring || !_minimap) {
        return false;
    }

    _quadWave->setPosition(Vec2(margin, margin));
    _world->addChild(_quadWave);

    _star->setPosition(Vec2(size.width * 0.13f, size.height * 0.55f));
    // One full turn every six seconds, without end.
    _star->runAction(RepeatForever::create(RotateBy::create(6.0f, 360.0f)));
    _world->addChild(_star);

    _ring->setPosition(Vec2(size.width * 0.33f, size.height * 0.55f));
    _world->addChild(_ring);

    // Above the world, and only in the window's camera.
    addChild(_minimap, 10);
    return true;
}

// With sprites present a click leaves the colour alone, even when spawnAt() returns null and no
// star appears.
void DemoScene::click(const Vec2& location) {
    if (_sprites) {
        const bool spawned = _sprites->spawnAt(location) != nullptr;
        log("engine-demo: click at (%.0f, %.0f): %s", location.x, location.y,
            spawned ? "a star pops up" : "enough stars for now");
        return;
    }
    nextColour();
    log("engine-demo: click at (%.0f, %.0f): colour %zu", location.x, location.y, _palette.index());
}

void DemoScene::nextColour() {
    _palette.next();
    showColour();
}

void DemoScene::chooseColour(size_t index) {
    _palette.choose(index);
    showColour();
}

void DemoScene::previousColour() {
    _palette.back();
    showColour();
}

// Two fifths of each channel, rounded down: (31, 79, 158) becomes (12, 31, 63). Multiplying comes
// first because 2 / 5 alone is 0 in integers, and the product is an int, so 245 * 2 does not
// overflow a byte.
Color3B DemoScene::shade(const Color3B& colour) {
    return Color3B(static_cast<uint8_t>(colour.r * 2 / 5), static_cast<uint8_t>(colour.g * 2 / 5),
                   static_cast<uint8_t>(colour.b * 2 / 5));
}

void DemoScene::showColour() {
    _background->setStartColor(_palette.current());
    _background->setEndColor(shade(_palette.current()));
}

} // namespace demo
