// From the launch to the first drawn frame of the home scene, off-screen, on
// each device profile (goal: under 0.5 s).
//
// BM_LaunchToFirstFrame/N/L: profile N of the device list (phone, phone-hd,
// pad, pad-hd); L 0 a first launch, from empty per-user folders (the learner
// database is copied from the bundle's seed and the parent user made, whose
// password hash is slow on purpose), L 1 a later launch in the folders a
// first launch (untimed) left. Each iteration makes the off-screen view,
// runs the application's launch (design resolution, sprite sheets,
// migration, learner database, shared configuration, first scene) and draws
// one frame, read back so that the drawing has finished. The time is
// wall-clock time.

#include "app/AppDelegate.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/linux/DeviceProfile.h"
#include "engine/platform/linux/EngEGLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "game/app/base/GameLog.h"
#include "game/data/Session.h"

#include <benchmark/benchmark.h>

#include <ftw.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace engine;

// A scratch home with the XDG folders the game writes to.
class ScratchHome {
public:
    ScratchHome() {
        char pattern[] = "/tmp/bench-startup-XXXXXX";
        if (const char* made = mkdtemp(pattern)) _root = made;
        // The cache folder stays: Mesa keeps its shader cache there, as it does between launches.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            ::setenv(name, (_root + "/" + name).c_str(), 1);
        }
    }
    ~ScratchHome() {
        if (_root.empty()) return;
        ::nftw(
            _root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); },
            16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string _root;
};

void BM_LaunchToFirstFrame(benchmark::State& state) {
    size_t count = 0;
    const DeviceProfile* profiles = DeviceProfile::all(&count);
    const DeviceProfile& profile = profiles[state.range(0) % count];
    state.SetLabel(profile.name);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    setGameLogSink([](const std::string&) {});
    FileUtils::setApplicationName("orrinvale");
    FileUtils::setResourceRootPath(GAME_BUNDLE_DIR);
    DeviceProfile::setCurrent(profile.name);
    std::vector<uint8_t> pixels;

    for (auto _ : state) {
        state.PauseTiming();
        {
            ScratchHome home;
            for (int launch = 0; launch <= state.range(1); ++launch) {
                FileUtils::destroyInstance();
                UserDefault::destroyInstance();
                if (launch == state.range(1)) state.ResumeTiming();

                AppDelegate app;
                app.initGLContextAttrs();
                std::string error;
                GLViewImpl* view = GLViewImpl::createHeadless(AppDelegate::kViewName, &error);
                if (view == nullptr) {
                    state.SkipWithError(("no off-screen view: " + error).c_str());
                    return;
                }
                Director* director = Director::getInstance();
                director->setOpenGLView(view);
                if (!app.applicationDidFinishLaunching()) {
                    state.SkipWithError(("the launch failed: " + app.launchError()).c_str());
                    return;
                }
                director->mainLoop(1.0f / 60);
                view->getPlatformView()->readPixels(pixels);

                if (launch == state.range(1)) state.PauseTiming();
                director->purgeDirector();
                PoolManager::getInstance()->getCurrentPool()->clear();
                Session::getInstance()->release();
            }
        }
        state.ResumeTiming();
    }
    setGameLogSink(nullptr);
}

BENCHMARK(BM_LaunchToFirstFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
