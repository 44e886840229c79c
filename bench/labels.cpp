// Labels in an 800 x 600 off-screen target.
//
// BM_RelayoutWrappedTrueType: a 1,000-character TrueType label wrapped at
// 400 points gets a new string and is laid out again (its glyphs are already
// in the atlas). The time is the CPU time of the layout.
//
// BM_UnchangedLabels: 200 labels of 20 characters that never change, drawn
// every frame by the director (TrueType through the custom command, or our
// bitmap font through one quad command per label). The time, and
// "engine_ms", is the frame's CPU time without the GL calls that carry vertex
// data ("gl_ms"); "allocs_per_frame" counts operator new after warm-up and
// "relayouts_per_frame" the labels found dirty after a frame.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/Label.h"
#include "tests/support/FixedBitmapFont.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/OffscreenBench.h"

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Stage : OffscreenStage {
    std::string trueType = std::string(GAME_BUNDLE_DIR) + "/Lato-Regular.ttf";
    std::string bitmap;

    Stage() : OffscreenStage(kWidth, kHeight) {
        char folder[] = "/tmp/bench-labels-XXXXXX";
        if (mkdtemp(folder)) {
            bitmap = testsupport::writeFixedFont(std::string(folder) + "/");
        }
    }
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

std::string textOf(size_t length, const char* words) {
    std::string text;
    while (text.size() < length) {
        text += words;
    }
    text.resize(length);
    return text;
}

void BM_RelayoutWrappedTrueType(benchmark::State& state) {
    Stage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const std::string first = textOf(1000, "seven apples and nine pears make sixteen fruit ");
    const std::string second = textOf(1000, "nine pears and seven apples make sixteen fruit ");
    Label* label = Label::createWithTTF(first, s.trueType, 16.0f, Size(400, 0));
    label->retain();
    label->getContentSize();
    bool flip = false;
    for (auto _ : state) {
        label->setString(flip ? first : second);
        flip = !flip;
        label->updateContent();
        benchmark::DoNotOptimize(label->getContentSize());
    }
    label->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void runUnchanged(benchmark::State& state, bool bitmap) {
    Stage& s = stage();
    if (!s.director || (bitmap && s.bitmap.empty())) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Scene* scene = Scene::create();
    scene->retain();
    std::vector<Label*> labels;
    for (int i = 0; i < 200; ++i) {
        const std::string text = bitmap ? textOf(20, "ab ba ") : textOf(20, "Count the apples ");
        Label* label = bitmap ? Label::createWithBMFont(s.bitmap, text) : Label::createWithTTF(text, s.trueType, 14);
        label->setPosition(static_cast<float>(40 + (i % 5) * 150), static_cast<float>(10 + (i / 5) * 14));
        scene->addChild(label);
        labels.push_back(label);
    }
    s.show(scene);
    s.director->mainLoop(1.0f / 60);

    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 5);
    int dirty = 0;
    for (Label* label : labels) {
        dirty += label->isContentDirty() ? 1 : 0;
    }
    state.counters["relayouts_per_frame"] = dirty;
    state.counters["labels"] = static_cast<double>(labels.size());
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_UnchangedTrueTypeLabels(benchmark::State& state) {
    runUnchanged(state, false);
}

void BM_UnchangedBitmapFontLabels(benchmark::State& state) {
    runUnchanged(state, true);
}

} // namespace

BENCHMARK(BM_RelayoutWrappedTrueType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedTrueTypeLabels)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedBitmapFontLabels)->UseManualTime()->Unit(benchmark::kMillisecond);
