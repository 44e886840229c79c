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
//
// BM_ScriptToFirstFrame/N/W: the same launch through scripts/play, timed
// from just before the script starts to the moment the game's report of its
// first frame arrives; ten launches.

#include "app/AppDelegate.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "game/base/GameLog.h"
#include "game/data/Session.h"

#include "bench/support/ScratchHome.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// One launch: the seconds from the process's start to its first drawn frame
// as the game reports them, and the seconds from just before the launch to
// the moment that report is read (what a person waits, whatever was started).
struct Launch {
    double reported = -1.0;
    double waited = -1.0;
};

// Runs the command once with the arguments (the scratch home's folders are
// in the environment); a negative report when the game reports no first frame.
Launch launchOnce(const char* command, const std::vector<std::string>& arguments, std::string* output) {
    using Clock = std::chrono::steady_clock;
    Launch launch;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return launch;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> args = {command};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = ::posix_spawn(&child, command, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output->clear();
    const std::string said = "first frame drawn ";
    const std::string after = " after the program's start\n";
    Clock::time_point reportedAt{};
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output->append(buffer, n);
        if (reportedAt == Clock::time_point{}) {
            const size_t at = output->find(said);
            if (at != std::string::npos && output->find(after, at) != std::string::npos) reportedAt = Clock::now();
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        reportedAt == Clock::time_point{})
        return launch;
    launch.reported = std::strtod(output->c_str() + output->find(said) + said.size(), nullptr);
    launch.waited = std::chrono::duration<double>(reportedAt - start).count();
    return launch;
}

// The arguments of a later launch on the profile, in a window or off-screen;
// false, with the benchmark skipped, when a window is asked for and there is
// no display.
bool launchArguments(benchmark::State& state, std::vector<std::string>* arguments) {
    size_t count = 0;
    const DeviceProfile* profiles = DeviceProfile::all(&count);
    const DeviceProfile& profile = profiles[state.range(0) % count];
    const bool window = state.range(1) == 1;
    state.SetLabel(std::string(profile.name) + (window ? ", window" : ", off-screen"));
    const char* display = std::getenv("DISPLAY");
    if (window && !(display && *display)) {
        state.SkipWithError("no DISPLAY for the window");
        return false;
    }
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    *arguments = {"--device", profile.name, "--frames", "1"};
    if (!window) arguments->push_back("--headless");
    return true;
}

void BM_ProgramStartToFirstFrame(benchmark::State& state) {
    std::vector<std::string> arguments;
    if (!launchArguments(state, &arguments)) return;
    ScratchHome home;
    std::string output;
    if (launchOnce(ORRINVALE_PROGRAM, arguments, &output).reported < 0.0) {
        state.SkipWithError(("the first launch failed: " + output).c_str());
        return;
    }
    double slowest = 0.0;
    for (auto _ : state) {
        const double seconds = launchOnce(ORRINVALE_PROGRAM, arguments, &output).reported;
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

// What a person waits after typing scripts/play: from just before the
// script starts to the game's first drawn frame, with the build up to date
// (the script's checks included: the packages, the build's stamp, and a build
// when something changed). The counter "program" is the mean of the game's
// own figure (from its process's start), so the difference is what the
// script costs before the game starts.
void BM_ScriptToFirstFrame(benchmark::State& state) {
    std::vector<std::string> arguments;
    if (!launchArguments(state, &arguments)) return;
    ScratchHome home;
    std::string output;
    // Untimed: fills the per-user folders, and builds what changed since the
    // last build, as the first scripts/play after an edit does.
    if (launchOnce(PLAY_SCRIPT, arguments, &output).reported < 0.0) {
        state.SkipWithError(("the first launch failed: " + output).c_str());
        return;
    }
    double slowest = 0.0;
    double program = 0.0;
    for (auto _ : state) {
        const Launch launch = launchOnce(PLAY_SCRIPT, arguments, &output);
        if (launch.reported < 0.0) {
            state.SkipWithError(("a launch failed: " + output).c_str());
            return;
        }
        slowest = std::max(slowest, launch.waited);
        program += launch.reported;
        state.SetIterationTime(launch.waited);
    }
    state.counters["slowest"] = slowest;
    state.counters["program"] = benchmark::Counter(program, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ScriptToFirstFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

} // namespace
