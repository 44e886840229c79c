// Tile maps: loading a level and scrolling a large map.
//
// BM_LoadLevelMap: a level-size map (120 x 40 tiles of 32 pixels, three
// layers, 200 objects, written by the map writer) is read from text in memory
// and built into its node, layers and atlases included, once per iteration;
// the tileset's texture is already cached. One run per data encoding (the
// argument indexes tilemapwriter::allEncodings(): xml, csv, base64,
// base64-zlib, base64-gzip). Goal: under 20 ms.
//
// BM_ScrollParallaxMap: a 128 x 128 map of 32-pixel tiles with three layers
// (full, half and sparse, each within the atlas cap) under a parallax node
// scrolls across an 800 x 600 off-screen target, one director frame per
// iteration. The time reported, and "engine_ms", is the frame's main-thread
// CPU time minus the time inside the GL calls that carry vertex data
// (bench/support/OffscreenBench.h), as bench/sprites.cpp reports it. Counters
// per frame: "gl_ms" that driver time, "draw_calls_per_frame" (goal: one per
// layer) and "allocs_per_frame" after warm-up (goal: none). Goal: under 0.2 ms.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/tilemap/ParallaxNode.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "tools/tilemap/TileMapWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/support/OffscreenBench.h"

using namespace engine;
namespace tmw = tilemapwriter;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The tileset of both maps: 64 tiles of 32 pixels in one 256 x 256 image.
tmw::Tileset levelTileset() {
    tmw::Tileset tileset;
    tileset.image = "level-tiles.png";
    tileset.imageWidth = tileset.imageHeight = 256;
    return tileset;
}

// The context, the director and a folder holding the tileset image.
struct Stage : OffscreenStage {
    std::string folder;
    bool ready = false;

    Stage() : OffscreenStage(kWidth, kHeight) {
        if (!director) {
            return;
        }
        char pattern[] = "/tmp/tile-maps-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            return;
        }
        folder = made;
        const tmw::Tileset tileset = levelTileset();
        ready = tmw::writePng(folder + "/" + tileset.image, tmw::drawTileset(tileset));
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

// The quads the map's layers hold: the tiles they draw.
double tilesOf(TMXTiledMap* map) {
    size_t tiles = 0;
    for (Node* child : map->getChildren()) {
        tiles += static_cast<size_t>(static_cast<TMXLayer*>(child)->getTextureAtlas()->getTotalQuads());
    }
    return static_cast<double>(tiles);
}

void BM_LoadLevelMap(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const tmw::Encoding encoding = tmw::allEncodings().at(static_cast<size_t>(state.range(0)));
    const std::string text = tmw::writeMap(tmw::levelLikeMap(120, 40, 32, 3, 200, encoding));
    // The first build loads the texture into the cache.
    if (!TMXTiledMap::createWithXML(text, s.folder)) {
        state.SkipWithError("the level does not load");
        return;
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    double tiles = 0.0;
    for (auto _ : state) {
        TMXTiledMap* map = TMXTiledMap::createWithXML(text, s.folder);
        benchmark::DoNotOptimize(map);
        tiles = tilesOf(map);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.SetLabel(tmw::encodingName(encoding));
    state.counters["text_kb"] = static_cast<double>(text.size()) / 1024.0;
    state.counters["tiles"] = tiles;
}

// A 128 x 128 map: a full layer, a half layer and a sparse one.
std::string largeMapText() {
    tmw::Map map;
    map.width = map.height = 128;
    map.tilesets.push_back(levelTileset());
    for (int l = 0; l < 3; ++l) {
        tmw::Layer layer;
        layer.name = "layer" + std::to_string(l);
        layer.width = layer.height = 128;
        for (uint32_t i = 0; i < 128u * 128u; ++i) {
            const bool filled = l == 0 || (l == 1 && i % 2 == 0) || (l == 2 && i % 7 == 0);
            layer.gids.push_back(filled ? 1 + (i * 7 + static_cast<uint32_t>(l)) % 64 : 0);
        }
        map.layers.push_back(layer);
    }
    return tmw::writeMap(map);
}

void BM_ScrollParallaxMap(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Scene* scene = Scene::create();
    scene->retain();
    ParallaxNode* parallax = ParallaxNode::create();
    TMXTiledMap* map = TMXTiledMap::createWithXML(largeMapText(), s.folder);
    if (!map) {
        state.SkipWithError("the map does not load");
        scene->release();
        return;
    }
    parallax->addChild(map, 0, Vec2(1.0f, 1.0f), Vec2::ZERO);
    scene->addChild(parallax);
    s.show(scene);
    const float range = map->getContentSize().width - kWidth;
    float x = 0.0f;
    float step = -3.0f;
    FrameSteps steps;
    // The scroll is timed with the frame, as a game's own update would be.
    steps.frame = [&] {
        x += step;
        if (x <= -range || x >= 0.0f) {
            step = -step;
        }
        parallax->setPosition(x, -x * 0.5f);
        s.director->mainLoop(1.0f / 60);
    };
    // Five frames of warm-up first: the renderer's lists and buffers reach their size.
    timeFrames(state, s.renderer, steps, 5);
    state.counters["layers"] = static_cast<double>(map->getChildrenCount());
    state.counters["tiles"] = tilesOf(map);
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace

BENCHMARK(BM_LoadLevelMap)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollParallaxMap)->UseManualTime()->Unit(benchmark::kMillisecond);
