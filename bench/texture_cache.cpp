// Asynchronous texture loading: 50 PNG files requested at once through the
// texture cache, on an off-screen GL context. Each iteration measures the
// time from the requests until the last callback has run, and reports the
// longest main-thread step (one scheduler tick with its uploads and
// callbacks) as a counter: the decoding runs on the loader thread, so a step
// should cost about one upload, not one decode.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include "tests/support/GLContext.h"
#include "tests/support/ImageFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 50;
constexpr int kSide = 256;

using Clock = std::chrono::steady_clock;

// A folder of PNG files that removes itself.
class PictureFolder {
public:
    PictureFolder() {
        char pattern[] = "/tmp/engine-bench-textures-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        _root = made ? made : "";
        for (int i = 0; i < kFiles; ++i) {
            fixtures::Bytes rgba = fixtures::gradient(kSide, kSide, 4);
            const fixtures::Bytes noise = fixtures::pattern(rgba.size(), static_cast<uint32_t>(i + 1));
            for (size_t k = 0; k < rgba.size(); ++k) {
                rgba[k] = static_cast<uint8_t>(rgba[k] + (noise[k] & 0x0F));
            }
            const fixtures::Bytes png = fixtures::encodeRgbaPng(kSide, kSide, rgba);
            _names.push_back("picture" + std::to_string(i) + ".png");
            std::ofstream out(_root + "/" + _names.back(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
    }
    ~PictureFolder() {
        for (const std::string& name : _names) {
            std::remove((_root + "/" + name).c_str());
        }
        ::rmdir(_root.c_str());
    }

    bool ok() const { return !_root.empty(); }
    std::string root() const { return _root + "/"; }
    const std::vector<std::string>& names() const { return _names; }

private:
    std::string _root;
    std::vector<std::string> _names;
};

void asyncLoads(benchmark::State& state) {
    testsupport::GLContext gl(64, 64);
    if (!gl.isReady()) {
        state.SkipWithError(("no GL context: " + gl.message()).c_str());
        return;
    }
    PictureFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::Configuration::getInstance()->gatherGPUInfo();
    engine::GLStateCache::invalidateStateCache();
    engine::FileUtils::destroyInstance();
    engine::FileUtils::setResourceRootPath(folder.root());
    engine::Director* director = engine::Director::getInstance();
    engine::TextureCache* cache = director->getTextureCache();
    engine::Scheduler* scheduler = director->getScheduler();
    engine::PoolManager* pools = engine::PoolManager::getInstance();
    // The built-in programs are compiled on first use; that belongs to no load.
    engine::GLProgramCache::getInstance();

    double longestStep = 0.0;
    int failures = 0;
    for (auto _ : state) {
        cache->removeAllTextures();
        int answered = 0;
        const auto start = Clock::now();
        for (const std::string& name : folder.names()) {
            cache->addImageAsync(name, [&answered, &failures](engine::Texture2D* texture) {
                ++answered;
                failures += texture ? 0 : 1;
            });
        }
        while (answered < kFiles) {
            const auto stepStart = Clock::now();
            scheduler->update(1.0f / 60);
            pools->getCurrentPool()->clear();
            const double step = std::chrono::duration<double>(Clock::now() - stepStart).count();
            longestStep = std::max(longestStep, step);
            if (answered < kFiles) {
                // The rest of a frame: the loader thread keeps decoding meanwhile.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["longest_step_ms"] = benchmark::Counter(longestStep * 1000.0);
    state.counters["failed_loads"] = benchmark::Counter(failures);

    pools->getCurrentPool()->clear();
    director->purgeDirector();
    pools->getCurrentPool()->clear();
    engine::FileUtils::destroyInstance();
    engine::FileUtils::setResourceRootPath("");
}

} // namespace

BENCHMARK(asyncLoads)->Name("TextureCache/50AsyncLoads")->UseManualTime()->Unit(benchmark::kMillisecond);
