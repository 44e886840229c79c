#include "game/levels/hud/LevelBackground.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentLevelModel.h"
#include "game/levels/objects/LevelObject.h"

#include <algorithm>
#include <cassert>
#include <future>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// The rows of a picture that hold anything drawn, with a transparent row
// kept on each side where there is one, so that filtering at the band's
// edges blends with transparency as it did in the whole picture.
struct DrawnRows {
    int top = 0;
    int rows = 0;
    int width = 0;
    int height = 0;
};

// The drawn rows of each picture whose band is in the texture cache, by the
// band texture's key.
std::unordered_map<std::string, DrawnRows>& drawnRowsByKey() {
    static std::unordered_map<std::string, DrawnRows> rows;
    return rows;
}

bool rowIsClear(const unsigned char* row, int width) {
    for (int x = 0; x < width; ++x) {
        if (row[x * 4 + 3] != 0) return false;
    }
    return true;
}

// A picture read and cut down to its drawn rows, not yet in the texture
// cache. `image` is null when the file could not be read; `trimmed` says
// whether it holds the band only (else the whole picture, nothing to trim).
struct DecodedPicture {
    engine::Image* image = nullptr;
    DrawnRows band;
    bool trimmed = false;
};

// Reads the picture at the full path `path` and keeps only its drawn rows.
// It touches neither the texture cache nor GL, so several pictures can be
// read at once on worker threads.
DecodedPicture decodeDrawnRows(const std::string& path) {
    DecodedPicture decoded;
    auto* image = new (std::nothrow) engine::Image();
    if (!image) return decoded;
    if (!image->initWithImageFileOnWorker(path)) {
        image->release();
        return decoded;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    const size_t stride = static_cast<size_t>(width) * 4;
    const bool plainRgba = image->getRenderFormat() == engine::PixelFormat::RGBA8888 && !image->isCompressed() &&
                           image->getNumberOfMipmaps() <= 1 &&
                           static_cast<size_t>(image->getDataLen()) >= stride * static_cast<size_t>(height);
    int first = 0;
    int last = height - 1;
    if (plainRgba) {
        const unsigned char* data = image->getData();
        while (first < height && rowIsClear(data + stride * static_cast<size_t>(first), width)) ++first;
        while (last > first && rowIsClear(data + stride * static_cast<size_t>(last), width)) --last;
    }
    DrawnRows band;
    band.top = first > 0 ? first - 1 : 0;
    band.rows = (last < height - 1 ? last + 1 : last) - band.top + 1;
    band.width = width;
    band.height = height;
    decoded.image = image;
    if (!plainRgba || first >= height || (band.top == 0 && band.rows == height)) {
        // Nothing to trim (or nothing drawn at all): the picture as it is.
        return decoded;
    }
    if (!image->keepRows(band.top, band.rows)) {
        image->release();
        decoded.image = nullptr;
        return decoded;
    }
    decoded.band = band;
    decoded.trimmed = true;
    return decoded;
}

std::string drawnRowsKey(const std::string& path) { return path + "#drawn-rows"; }

// Whether the cache already holds the picture at `path`, banded or whole.
bool drawnRowsCached(engine::TextureCache* cache, const std::string& path) {
    const std::string key = drawnRowsKey(path);
    return (cache->getTextureForKey(key) && drawnRowsByKey().count(key)) || cache->getTextureForKey(path);
}

// Puts a decoded picture into the cache (under its band's key when trimmed,
// else under its path) and gives the image back; null when nothing was added.
engine::Texture2D* cacheDecoded(engine::TextureCache* cache, const std::string& path, DecodedPicture& decoded) {
    if (!decoded.image) return nullptr;
    engine::Texture2D* texture = nullptr;
    if (decoded.trimmed) {
        const std::string key = drawnRowsKey(path);
        texture = cache->addImage(decoded.image, key);
        if (texture) drawnRowsByKey().insert_or_assign(key, decoded.band);
    } else {
        texture = cache->addImage(decoded.image, path);
    }
    decoded.image->release();
    decoded.image = nullptr;
    return texture;
}

// Reads the theme's banded pictures that the cache does not hold yet side by
// side, one per thread, and caches them: a level's first load read them one
// after another, which was a quarter of the process's very first load.
void cacheDrawnRowsTogether(const std::vector<std::string>& paths) {
    engine::TextureCache* cache = engine::services().textureCache;
    assert(cache && "a level's background is built under a running engine");
    std::vector<std::string> missing;
    for (const std::string& path : paths) {
        if (!path.empty() && !drawnRowsCached(cache, path) &&
            std::find(missing.begin(), missing.end(), path) == missing.end()) {
            missing.push_back(path);
        }
    }
    if (missing.size() < 2) return; // one picture is read where it is used
    std::vector<std::future<DecodedPicture>> others;
    for (size_t i = 1; i < missing.size(); ++i) {
        others.push_back(std::async(std::launch::async, decodeDrawnRows, missing[i]));
    }
    DecodedPicture here = decodeDrawnRows(missing.front());
    cacheDecoded(cache, missing.front(), here);
    for (size_t i = 1; i < missing.size(); ++i) {
        DecodedPicture decoded = others[i - 1].get();
        cacheDecoded(cache, missing[i], decoded);
    }
}

// A sprite of the picture at `path` whose texture holds only its drawn rows:
// the mountains, clouds and sun fill a window-high picture for a band of it,
// and the clear rows above and below would cost as much to decode-upload
// and keep as the drawing. The sprite measures and draws as the whole
// picture would (a trimmed frame, placed at its rows' offset); a picture
// with nothing to trim is cached and drawn as usual.
engine::Sprite* createDrawnRowsSprite(const std::string& path) {
    engine::TextureCache* cache = engine::services().textureCache;
    assert(cache && "a level's background is built under a running engine");
    const std::string key = drawnRowsKey(path);
    engine::Texture2D* texture = cache->getTextureForKey(key);
    auto known = drawnRowsByKey().find(key);
    if (!texture || known == drawnRowsByKey().end()) {
        if (cache->getTextureForKey(path)) return engine::Sprite::create(path);
        DecodedPicture decoded = decodeDrawnRows(path);
        const bool trimmed = decoded.trimmed;
        texture = cacheDecoded(cache, path, decoded);
        // A picture that could not be read gets the sprite's own failure.
        if (!texture) return engine::Sprite::create(path);
        if (!trimmed) return engine::Sprite::createWithTexture(texture);
        known = drawnRowsByKey().find(key);
    }
    const DrawnRows& band = known->second;
    // A trimmed frame's offset runs from the whole picture's centre to the
    // band's, y up.
    const float offsetY = band.height / 2.0f - (band.top + band.rows / 2.0f);
    engine::SpriteFrame* frame = engine::SpriteFrame::createWithTexture(
        texture, engine::Rect(0, 0, static_cast<float>(band.width), static_cast<float>(band.rows)), false,
        engine::Vec2(0, offsetY), engine::Size(static_cast<float>(band.width), static_cast<float>(band.height)));
    return frame ? engine::Sprite::createWithSpriteFrame(frame) : nullptr;
}

} // namespace

LevelBackgroundLayer::LevelBackgroundLayer(int themeIndex) : _themeIndex(themeIndex) {
    setColor(engine::Color3B::WHITE);
    setTag(kTagBackground);
    _windowSize = engine::services().winSize;
}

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
    _themeName = names[static_cast<size_t>(((_themeIndex % count) + count) % count)];
    const std::string sky = themeFile("background.png");
    if (!sky.empty()) {
        if (engine::Sprite* sprite = engine::Sprite::create(sky)) {
            const engine::Size size = sprite->getContentSize();
            if (size.width > 0 && size.height > 0) {
                sprite->setScaleX(_windowSize.width / size.width);
                sprite->setScaleY(_windowSize.height / size.height);
            }
            addChild(sprite, -1, engine::Vec2(0, 0), engine::Vec2(_windowSize.width / 2, _windowSize.height / 2));
        }
    }
    const std::string sun = themeFile("sun.png");
    cacheDrawnRowsTogether({themeFile("mountains.png"), themeFile("clouds.png"), sun});
    _tiledWidth = 0;
    extendFor(0);
    if (!sun.empty()) {
        if (engine::Sprite* sprite = createDrawnRowsSprite(sun)) {
            const float height = sprite->getContentSize().height;
            if (height > 0) sprite->setScale(_windowSize.height / height);
            addChild(sprite, 2, engine::Vec2(0.2f, 0.2f),
                     engine::Vec2(sprite->getContentSize().width * sprite->getScaleX() / 2, _windowSize.height / 2));
        }
    }
    return true;
}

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
        engine::Sprite* sprite = createDrawnRowsSprite(path);
        if (!sprite) continue;
        const float height = sprite->getContentSize().height;
        if (height > 0) sprite->setScale(_windowSize.height / height);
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
        if (_tiledWidth <= before && hadStrip) break;
        if (!getChildByTag(kMountainsTag)) break;
    }
}

void LevelBackgroundLayer::setPositionAndExtend(const engine::Vec2& point) {
    if (_tiledWidth < _windowSize.width - point.x) addMountainsAndClouds();
    setPosition(point);
}

void LevelBackgroundLayer::setLevelPosition(const engine::Vec2& position) {
    if (_tiledWidth < _windowSize.width - position.x) addMountainsAndClouds();
}
