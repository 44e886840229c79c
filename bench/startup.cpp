// From the launch to the first drawn frame of the home scene, on each
// device profile (goal: under 0.5 s off-screen in one process; under 1 s in
// a window from the program's start).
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
//
// BM_ProgramStartToFirstFrame/N/W: what a user waits for: the game's program
// started afresh for each iteration, a later launch (an untimed first one
// fills the per-user folders), timed from the process's start (as the
// kernel records it, so loading and linking count) to its first drawn
// frame, as the program itself reports it. W 0 off-screen, W 1 in a window
// on the display DISPLAY names (skipped without one). Twenty launches; the
// counter "slowest" is the longest of them in seconds.

#include "app/AppDelegate.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "game/app/base/GameLog.h"
#include "game/data/Session.h"

#include "bench/support/ScratchHome.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace engine;

// A scratch home with the XDG folders the game writes to. The cache folder
// stays: Mesa keeps its shader cache there, as it does between launches.
struct ScratchHome : benchsupport::ScratchHome {
    ScratchHome() : benchsupport::ScratchHome({"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {}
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

// Runs the game's program once with the arguments (the scratch home's
// folders are in the environment) and returns the seconds from its start
// to its first drawn frame that it reports; negative when it reports none.
double firstFrameOfARun(const std::vector<std::string>& arguments, std::string* output) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> args = {ORRINVALE_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, ORRINVALE_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output->clear();
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    const std::string said = "first frame drawn ";
    const size_t at = output->find(said);
    if (at == std::string::npos || output->find("after the program's start", at) == std::string::npos) return -1.0;
    return std::strtod(output->c_str() + at + said.size(), nullptr);
}

void BM_ProgramStartToFirstFrame(benchmark::State& state) {
    size_t count = 0;
    const DeviceProfile* profiles = DeviceProfile::all(&count);
    const DeviceProfile& profile = profiles[state.range(0) % count];
    const bool window = state.range(1) == 1;
    state.SetLabel(std::string(profile.name) + (window ? ", window" : ", off-screen"));
    const char* display = std::getenv("DISPLAY");
    if (window && !(display && *display)) {
        state.SkipWithError("no DISPLAY for the window");
        return;
    }
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    std::vector<std::string> arguments = {"--device", profile.name, "--frames", "1"};
    if (!window) arguments.push_back("--headless");

    ScratchHome home;
    std::string output;
    if (firstFrameOfARun(arguments, &output) < 0.0) {
        state.SkipWithError(("the first launch failed: " + output).c_str());
        return;
    }
    double slowest = 0.0;
    for (auto _ : state) {
        const double seconds = firstFrameOfARun(arguments, &output);
        if (seconds < 0.0) {
            state.SkipWithError(("a launch failed: " + output).c_str());
            return;
        }
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["slowest"] = slowest;
}

BENCHMARK(BM_ProgramStartToFirstFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

} // namespace
