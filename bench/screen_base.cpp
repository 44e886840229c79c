// The screen base and the language files.
//
// BM_LoadLanguage: LocalizationSystem::loadLanguage of a language file of
// 1,000 keys (texts of 20 to 60 bytes), read, parsed and stored; goal under
// 2 ms.
//
// BM_BuildScreenBaseLayer: a screen-base layer built as screens build
// theirs: init, a stretched background picture, the pause button and the
// red back button (sprite frames), with the pictures already in the texture
// and sprite-frame caches; goal under 1 ms. "allocs_per_layer" counts
// operator new calls per layer.

#include "bench/support/GameScratchTree.h"
#include "bench/support/OffscreenBench.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/base/GameLog.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <memory>
#include <string>

namespace {

using benchsupport::gameScratchTree;
using benchsupport::writeScratchPng;

void BM_LoadLanguage(benchmark::State& state) {
    std::string json = "{";
    for (int i = 0; i < 1000; ++i) {
        json += (i ? ",\"" : "\"") + std::string("screen.key.") + std::to_string(i) + "\":\"" +
                std::string(20 + i % 41, static_cast<char>('a' + i % 26)) + "\"";
    }
    json += "}";
    gameScratchTree().writeFile("res/localizations/bench.lproj/Localizable.json", json);
    LocalizationSystem* localization = LocalizationSystem::getInstance();
    engine::__String* code = engine::__String::create("bench");
    code->retain();
    for (auto _ : state) {
        localization->loadLanguage(code);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["keys"] = localization->getStringCount();
    code->release();
}
BENCHMARK(BM_LoadLanguage)->Unit(benchmark::kMillisecond);

class BenchScreen : public ZorvantaLayerBase {
public:
    static BenchScreen* create() {
        auto* screen = new BenchScreen();
        screen->init();
        screen->autorelease();
        return screen;
    }
};

void BM_BuildScreenBaseLayer(benchmark::State& state) {
    static OffscreenStage* stage = new OffscreenStage(1024, 768);
    if (!stage->director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    gameScratchTree();
    engine::ValueMap frames;
    for (const char* name : {"pause.png", "red_back.png"}) {
        engine::ValueMap frame;
        frame["x"] = engine::Value(std::string(name) == "pause.png" ? 0 : 64);
        frame["y"] = engine::Value(0);
        frame["width"] = frame["height"] = frame["originalWidth"] = frame["originalHeight"] = engine::Value(64);
        frames[name] = engine::Value(frame);
    }
    engine::ValueMap metadata;
    metadata["format"] = engine::Value(0);
    engine::ValueMap sheet;
    sheet["frames"] = engine::Value(frames);
    sheet["metadata"] = engine::Value(metadata);
    engine::FileUtils::getInstance()->writeValueMapToFile(sheet, gameScratchTree().path("res/bench_ui.plist"));
    writeScratchPng("bench_ui.png", 128, 64);
    writeScratchPng("bench_background.png", 1024, 768);
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bench_ui.plist");
    engine::__String* background = engine::__String::create("bench_background.png");
    background->retain();
    // The first build loads the pictures into the caches.
    BenchScreen::create()->setBackgroundImage(background, 3);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();

    unsigned long long news = 0;
    for (auto _ : state) {
        const unsigned long long before = gNewCalls.load();
        BenchScreen* screen = BenchScreen::create();
        screen->setBackgroundImage(background, 3);
        screen->addPauseButton();
        screen->addBackButton();
        news += gNewCalls.load() - before;
        state.PauseTiming();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["allocs_per_layer"] = benchmark::Counter(static_cast<double>(news) / state.iterations());
    background->release();
}
BENCHMARK(BM_BuildScreenBaseLayer)->Unit(benchmark::kMicrosecond);

} // namespace
