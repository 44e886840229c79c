// A fresh glyph atlas filled for a page of text at 24 points, as a label
// showing it for the first time makes it: every distinct character rendered
// by FreeType, packed onto the atlas pages and uploaded (glFinish included).
// Latin text of about 2,000 characters plain, outlined and as distance
// fields, and 500 distinct Chinese characters. Goals: Latin plain under 3 ms,
// outlined under 8 ms, distance field under 40 ms; Chinese under 30 ms.
// The font file's bytes stay cached, as they do while any label uses the
// font; the font object itself is made afresh each time.

#include "bench/support/OffscreenDirector.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"
#include "tests/support/GLContext.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>

using namespace engine;

namespace {

struct Stage {
    testsupport::GLContext gl{16, 16};
    bool ready = benchsupport::startOffscreenDirector(gl, 16, 16) != nullptr;
};

Stage& stage() {
    static Stage s;
    return s;
}

std::string bundleFont(const char* name) {
    return std::string(GAME_BUNDLE_DIR) + "/" + name;
}

std::u32string latinPage() {
    const std::u32string paragraph =
        U"The quick brown fox jumps over the lazy dog; Sphinx of black quartz, judge my vow! "
        U"Pack my box with five dozen liquor jugs (12 boxes, 3.5 kg each) - \"How vexingly quick daft zebras "
        U"jump?\" 0123456789 #$%&*+/<=>@[]^_{|}~ ";
    std::u32string page;
    while (page.size() < 2000) {
        page += paragraph;
    }
    return page.substr(0, 2000);
}

std::u32string chinesePage() {
    std::u32string page;
    for (char32_t c = 0x4E00; page.size() < 500; ++c) {
        page += c;
    }
    return page;
}

void fillAtlas(benchmark::State& state, const char* fontName, const std::u32string& text, float outline,
               bool distanceField) {
    if (!stage().ready) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const std::string path = bundleFont(fontName);
    // Keeps the file's bytes cached between runs.
    FontFreeType* keeper = FontFreeType::create(path, 24.0f, GlyphCollectionDynamic, nullptr, false, 0.0f);
    if (!keeper) {
        state.SkipWithError("font missing");
        return;
    }
    keeper->retain();
    size_t pages = 0;
    for (auto _ : state) {
        FontFreeType* font = FontFreeType::create(path, 24.0f, GlyphCollectionDynamic, nullptr, distanceField, outline);
        FontAtlas* atlas = font->createFontAtlas();
        atlas->prepareLetterDefinitions(text);
        glFinish();
        state.PauseTiming();
        pages = atlas->getTextures().size();
        atlas->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(pages);
    keeper->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_LatinPlain(benchmark::State& state) {
    fillAtlas(state, "Lato-Regular.ttf", latinPage(), 0.0f, false);
}
void BM_LatinOutlined(benchmark::State& state) {
    fillAtlas(state, "Lato-Regular.ttf", latinPage(), 1.0f, false);
}
void BM_LatinDistanceField(benchmark::State& state) {
    fillAtlas(state, "Lato-Regular.ttf", latinPage(), 0.0f, true);
}
void BM_Chinese500(benchmark::State& state) {
    fillAtlas(state, "YuppySC-Regular.otf", chinesePage(), 0.0f, false);
}

BENCHMARK(BM_LatinPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatinOutlined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatinDistanceField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chinese500)->Unit(benchmark::kMillisecond);

} // namespace
