#pragma once

// The sprite part of the demo: the packed demo sheets in the sprite-frame
// cache, sprites made from frame names moving under actions, a frame
// animation, a batch node of many sprites, and sprites that clicks spawn.

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {
class LayerColor;
class Sprite;
class SpriteBatchNode;
} // namespace engine

namespace demo {

// The sheets the build packs from assets/demo/sprites, one per sheet format
// (0 to 3), as names under the demo's asset folder.
extern const char* const kSheetFiles[4];
// The frame of each sheet that the row of sheet sprites shows, in sheet order.
extern const char* const kSheetRowFrames[4];
// The frame a click spawns.
extern const char* const kSpawnFrame;
// The spinner's animation: its frames (index 0 to kSpinnerFrameCount - 1)
// and the seconds each is shown.
constexpr int kSpinnerFrameCount = 8;
constexpr float kSpinnerFrameDelay = 0.08f;
std::string spinnerFrameName(int index);

// Makes the folder holding the built sheets a search path and loads the four
// sheets into the sprite-frame cache. False, with a log line naming what is
// missing, when a sheet or a frame the demo draws cannot be had.
bool loadDemoSheets(const std::string& assetFolder);

// Everything made of sprites. The node covers its parent's area from (0, 0),
// so points in it are points in its parent.
class SpritePlayground : public engine::Node {
public:
    // Sprites the batch node holds.
    static constexpr int kBatchedSprites = 150;
    // Spawned sprites alive at once; a click beyond that is ignored.
    static constexpr int kMaxSpawned = 40;
    // Seconds a spawned sprite lives.
    static constexpr float kSpawnLife = 2.5f;

    // Autoreleased; null when the sheets are not loaded. New sprites take
    // cameraMask.
    static SpritePlayground* create(const engine::Size& area, unsigned short cameraMask);

    // A click: a sprite pops up at the point, spins and fades away. Null when
    // too many are still alive.
    engine::Sprite* spawnAt(const engine::Vec2& point);

    // One sprite from each sheet, in sheet order.
    const std::vector<engine::Sprite*>& getSheetSprites() const { return _sheetSprites; }
    engine::Sprite* getBall() const { return _ball; }
    engine::Sprite* getSpinner() const { return _spinner; }
    engine::SpriteBatchNode* getBatch() const { return _batch; }
    engine::LayerColor* getBatchPanel() const { return _panel; }
    engine::LayerColor* getSpinnerCard() const { return _spinnerCard; }
    int getSpawnedCount() const { return _spawned; }

private:
    SpritePlayground() = default;
    using engine::Node::init;
    bool init(const engine::Size& area, unsigned short cameraMask);
    bool addSheetRow(float unit);
    bool addBall(float unit);
    bool addSpinner(float unit);
    bool addBatch(float unit);

    engine::Size _area;
    unsigned short _cameraMask = 1;
    std::vector<engine::Sprite*> _sheetSprites;
    engine::Sprite* _ball = nullptr;
    engine::Sprite* _spinner = nullptr;
    engine::SpriteBatchNode* _batch = nullptr;
    engine::LayerColor* _panel = nullptr;
    engine::LayerColor* _spinnerCard = nullptr;
    int _spawned = 0;
};

} // namespace demo
