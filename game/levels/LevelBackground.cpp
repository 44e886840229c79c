/*
 * Picks a theme folder from the level number and fills the layer with its pictures. The factories
 * construct the layer and run init, which resolves the theme name, places the sky and sun, and
 * lays mountain and cloud strips side by side until they cover the window. Later position changes
 * add further strips as the level scrolls. The window size taken in the constructor and the
 * running _tiledWidth drive all of this placement.
 */
#include "game/levels/LevelBackground.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "game/app/base/GameLog.h"
#include "game/app/base/ProductVariant.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentLevelModel.h"
#include "game/levels/LevelObject.h"

#include <new>

LevelBackgroundLayer::LevelBackgroundLayer(int themeIndex) : _themeIndex(themeIndex) {
    setColor(engine::Color3B::WHITE);
    setTag(kTagBackground);
    _windowSize = engine::Director::getInstance()->getWinSize();
}

// A layer whose init fails is deleted directly, which is right only because it has not been
// autoreleased yet.
template <class Theme> Theme* LevelBackgroundLayer::createTheme(int themeIndex) {
    Theme* theme = new (std::nothrow) Theme(themeIndex);
    if (!theme || !theme->init()) {
        delete theme;
        return nullptr;
    }
    theme->autorelease();
    return theme;
}

LevelBackgroundLayer* LevelBackgroundLayer::create(int themeIndex) {
    return createTheme<LevelBackgroundLayer>(themeIndex);
}
BridgingTheme* BridgingTheme::create(int themeIndex) { return createTheme<BridgingTheme>(themeIndex); }
MansionTheme* MansionTheme::create(int themeIndex) { return createTheme<MansionTheme>(themeIndex); }

// Ten levels share a theme: ids 1 to 10 give index 0, 11 gives 1 and 25 gives 2. A null board or
// an id below 1 gives 0.
int LevelBackgroundLayer::themeIndexFor(GameBoard* board) {
    const int id = board ? board->getLevelId() : 0;
    return id > 0 ? (id - 1) / 10 : 0;
}

BridgingTheme* BridgingTheme::createForGameBoard(GameBoard* board) { return create(themeIndexFor(board)); }

MansionTheme* MansionTheme::createForGameBoard(GameBoard* board) {
    gameLog("Mansion theme is created");
    return create(themeIndexFor(board));
}

std::vector<std::string> LevelBackgroundLayer::getThemeNames() { return {"0"}; }
std::vector<std::string> MansionTheme::getThemeNames() { return {"0", "1", "2", "3"}; }
// The order of the folders is the order of play: outside the two editions, index 2 picks folder
// "5".
std::vector<std::string> BridgingTheme::getThemeNames() {
    if (isFireWaterFreeEdition() || isFireWaterEdition()) return {"0", "1", "2", "3"};
    return {"0", "1", "5", "4", "2"};
}

std::string LevelBackgroundLayer::themeFile(const char* name) const {
    return engine::FileUtils::getInstance()->fullPathForFilename(std::string(kFolder) + _themeName + "/" + name);
}

bool LevelBackgroundLayer::init() {
    if (!engine::Node::init()) return false;
    const std::vector<std::string> names = getThemeNames();
    if (names.empty()) return false;
    // Levels past the last theme start the list again.
    const int count = static_cast<int>(names.size());
    // The second modulo keeps negative indexes in range: with four names, -1 becomes 3 and 5
    // becomes 1.
    _themeName = names[static_cast<size_t>(((_themeIndex % count) + count) % count)];
    const std::string sky = themeFile("background.png");
    if (!sky.empty()) {
        if (engine::Sprite* sprite = engine::Sprite::create(sky)) {
            const engine::Size size = sprite->getContentSize();
            if (size.width > 0 && size.height > 0) {
                // Each axis is scaled on its own, so the sky fills the window exactly even if its
                // proportions change.
                sprite->setScaleX(_windowSize.width / size.width);
                sprite->setScaleY(_windowSize.height / size.height);
            }
            addChild(sprite, -1, engine::Vec2(0, 0), engine::Vec2(_windowSize.width / 2, _windowSize.height / 2));
        }
    }
    _tiledWidth = 0;
    extendFor(0);
    const std::string sun = themeFile("sun.png");
    if (!sun.empty()) {
        if (engine::Sprite* sprite = engine::Sprite::create(sun)) {
            const float height = sprite->getContentSize().height;
            if (height > 0) sprite->setScale(_windowSize.height / height);
            addChild(sprite, 2, engine::Vec2(0.2f, 0.2f),
                     engine::Vec2(sprite->getContentSize().width * sprite->getScaleX() / 2, _windowSize.height / 2));
        }
    }
    return true;
}

// _tiledWidth is the left edge of the newest strip, not the end of the tiling. The first call
// finds no tagged strip and places at 0; each later call first advances by one scaled strip width.
// With strips 1000 wide, the first three start at 0, 1000 and 2000.
void LevelBackgroundLayer::addMountainsAndClouds() {
    if (auto* first = dynamic_cast<engine::Sprite*>(getChildByTag(kMountainsTag))) {
        _tiledWidth += first->getContentSize().width * first->getScaleX();
    }
    struct Strip {
        const char* file;
        int z;
        float ratio;
        int tag;
    };
    for (const Strip& strip : {Strip{"mountains.png", 1, 0.6f, kMountainsTag}, Strip{"clouds.png", 3, 0.65f, -1}}) {
        const std::string path = themeFile(strip.file);
        if (path.empty()) continue;
        engine::Sprite* sprite = engine::Sprite::create(path);
        if (!sprite) continue;
        const float height = sprite->getContentSize().height;
        if (height > 0) sprite->setScale(_windowSize.height / height);
        // Only the mountains carry a tag, so they alone set the step; clouds are placed at the
        // same left edge whatever their own width.
        if (strip.tag >= 0) sprite->setTag(strip.tag);
        const float half = sprite->getContentSize().width * sprite->getScaleX() / 2;
        addChild(sprite, strip.z, engine::Vec2(strip.ratio, strip.ratio),
                 engine::Vec2(_tiledWidth + half, _windowSize.height / 2));
    }
}

void LevelBackgroundLayer::extendFor(float x) {
    // A theme without a mountains strip cannot advance: one attempt only.
    while (_windowSize.width - x > _tiledWidth) {
        const float before = _tiledWidth;
        const bool hadStrip = getChildByTag(kMountainsTag) != nullptr;
        addMountainsAndClouds();
        // The first strip leaves _tiledWidth at 0, which is no failure, hence hadStrip. No
        // progress after that means a strip of zero width, which would loop forever.
        if (_tiledWidth <= before && hadStrip) break;
        if (!getChildByTag(kMountainsTag)) break;
    }
}

void LevelBackgroundLayer::setPositionAndExtend(const engine::Vec2& point) {
    // Scrolling left makes x negative and raises the width needed: a window of 1000 at x -600
    // needs 1600. One call adds at most one pair of strips, unlike the loop in extendFor.
    if (_tiledWidth < _windowSize.width - point.x) addMountainsAndClouds();
    setPosition(point);
}

void LevelBackgroundLayer::setLevelPosition(const engine::Vec2& position) {
    if (_tiledWidth < _windowSize.width - position.x) addMountainsAndClouds();
}
