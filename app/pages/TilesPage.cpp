// The tile-map page: a level-like map of our own (flipped and turned tiles
// included) scrolls by itself in front of a parallax background, the sky
// fixed, the far hills at a quarter of its speed and the near hills at half.
// Dragging moves it by hand; scrolling carries on from where it is let go.
#include "app/DemoPages.h"

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"
#include "engine/tilemap/ParallaxNode.h"
#include "engine/tilemap/TMXTiledMap.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace demo {

namespace {

using namespace engine;

// Points per second of the automatic scroll.
constexpr float kScrollSpeed = 90.0f;

// Pictures in a row, wide enough to cover `width` points.
Node* band(const char* picture, float width) {
    Node* row = Node::create();
    float x = 0.0f;
    while (x < width) {
        Sprite* piece = Sprite::create(picture);
        if (!piece || piece->getContentSize().width <= 0.0f) {
            return nullptr;
        }
        piece->setAnchorPoint(Vec2::ZERO);
        piece->setPosition(x, 0.0f);
        row->addChild(piece);
        x += piece->getContentSize().width;
    }
    return row;
}

// Scrolls the parallax node back and forth over the map, unless a finger
// holds it.
class TilesScene : public Scene {
public:
    static TilesScene* create(TMXTiledMap* map) {
        auto* scene = new (std::nothrow) TilesScene();
        if (scene && scene->initWithMap(map)) {
            scene->autorelease();
            return scene;
        }
        delete scene;
        return nullptr;
    }

    void update(float dt) override {
        if (_held) {
            return;
        }
        Vec2 position = _parallax->getPosition();
        position.x += _direction * kScrollSpeed * dt;
        if (position.x <= -_range) {
            position.x = -_range;
            _direction = 1.0f;
        } else if (position.x >= 0.0f) {
            position.x = 0.0f;
            _direction = -1.0f;
        }
        _parallax->setPosition(position);
    }

private:
    bool initWithMap(TMXTiledMap* map) {
        if (!Scene::init()) {
            return false;
        }
        const Size view = Director::getInstance()->getWinSize();
        const Size mapSize = map->getContentSize();
        _range = std::max(0.0f, mapSize.width - view.width);
        _rangeY = std::max(0.0f, mapSize.height - view.height);

        _parallax = ParallaxNode::create();
        Sprite* sky = Sprite::create("tiles-sky.png");
        Node* far = band("tiles-far-hills.png", view.width + _range * 0.25f);
        Node* near = band("tiles-near-hills.png", view.width + _range * 0.5f);
        if (!_parallax || !sky || !far || !near) {
            return false;
        }
        sky->setAnchorPoint(Vec2::ZERO);
        sky->setScale(view.width / sky->getContentSize().width, view.height / sky->getContentSize().height);
        _parallax->addChild(sky, -3, Vec2(0.0f, 0.0f), Vec2::ZERO);
        // The hills stand on the map's ground, three rows of tiles; the far
        // ones' ridges rise above the near ones'.
        const float ground = map->getTileSize().height * 3 / Director::getInstance()->getContentScaleFactor();
        _parallax->addChild(far, -2, Vec2(0.25f, 0.25f), Vec2(0.0f, ground));
        _parallax->addChild(near, -1, Vec2(0.5f, 0.5f), Vec2(0.0f, ground));
        _parallax->addChild(map, 0, Vec2(1.0f, 1.0f), Vec2::ZERO);
        addChild(_parallax);

        auto* touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [this](Touch*, Event*) {
            _held = true;
            return true;
        };
        touches->onTouchMoved = [this](Touch* touch, Event*) {
            const Vec2 delta = touch->getLocation() - touch->getPreviousLocation();
            const Vec2 position = _parallax->getPosition() + delta;
            _parallax->setPosition(std::min(0.0f, std::max(-_range, position.x)),
                                   std::min(0.0f, std::max(-_rangeY, position.y)));
        };
        touches->onTouchEnded = [this](Touch*, Event*) { _held = false; };
        touches->onTouchCancelled = [this](Touch*, Event*) { _held = false; };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(touches, this);
        scheduleUpdate();
        return true;
    }

    ParallaxNode* _parallax = nullptr;
    float _range = 0.0f;
    float _rangeY = 0.0f;
    float _direction = -1.0f;
    bool _held = false;
};

} // namespace

engine::Scene* createTilesPage(const PageContext& context) {
    // Maps are read only from the resource folders; the demo's is added
    // once, not again each time Tab comes back to the page.
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string>& folders = files->getOriginalSearchPaths();
    if (!context.assetDir.empty() &&
        std::find(folders.begin(), folders.end(), context.assetDir) == folders.end()) {
        files->addSearchPath(context.assetDir);
    }
    TMXTiledMap* map = TMXTiledMap::create("tiles-demo.tmx");
    if (!map) {
        log("engine-demo: the tile map tiles-demo.tmx is not in %s", context.assetDir.c_str());
        return nullptr;
    }
    return TilesScene::create(map);
}

} // namespace demo
