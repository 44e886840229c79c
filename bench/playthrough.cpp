// The play-through of the whole catalogue, as CI plays it: the program
// (orrinvale-playthrough) lists the shipped levels, then two worker
// processes each play a run of consecutive levels off-screen, at the same
// time. Reported: the wall time of the two workers together ("wall_s"), the
// game frames they played per second of it ("frames_per_s"), and the
// slowest level with its own time in the label. Goal: under 3 minutes on 2
// cores (taskset -c 2-3).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Runs the program with its per-user folders under a scratch folder of its
// own; returns its output (standard output and error together).
std::string runPlaythrough(const std::vector<std::string>& arguments) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() /
        ("bench-playthrough-" + std::to_string(::getpid()) + "-" +
         std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())));
    std::filesystem::create_directories(home);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("ALSOFT_DRIVERS=null");
    std::vector<std::string> args = {ORRINVALE_PLAYTHROUGH_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outputPath = (home / "output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    std::string output;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::ifstream in(outputPath);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
    }
    posix_spawn_file_actions_destroy(&actions);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return output;
}

void BM_PlaythroughCatalogue(benchmark::State& state) {
    const std::string listing = runPlaythrough({"--list"});
    size_t levels = 0;
    const std::regex listed(R"((^|\n)\d+ \S+ \S+ \S+\.tmx)");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), listed); it != std::sregex_iterator(); ++it) {
        ++levels;
    }
    if (levels == 0) {
        state.SkipWithError("the program listed no levels");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string outputs[2];
        const size_t half = (levels + 1) / 2;
        std::thread first([&] { outputs[0] = runPlaythrough({"--from", "1", "--count", std::to_string(half), "--skip-missing"}); });
        std::thread second([&] {
            if (levels > half) {
                outputs[1] = runPlaythrough({"--from", std::to_string(half + 1), "--count",
                                             std::to_string(levels - half), "--skip-missing"});
            }
        });
        first.join();
        second.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        long frames = 0;
        long slowest = -1;
        std::string slowestCode;
        int failed = 0;
        const std::regex played(R"((PASS|FAIL) (\S+): [^\n]*, (\d+) frames, (\d+) ms)");
        for (const std::string& output : outputs) {
            for (auto it = std::sregex_iterator(output.begin(), output.end(), played); it != std::sregex_iterator();
                 ++it) {
                frames += std::stol((*it)[3]);
                const long ms = std::stol((*it)[4]);
                failed += (*it)[1] == "FAIL";
                if (ms > slowest) {
                    slowest = ms;
                    slowestCode = (*it)[2];
                }
            }
        }
        state.counters["wall_s"] = seconds;
        state.counters["frames_per_s"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
        state.counters["failed_levels"] = failed;
        state.SetLabel("slowest " + slowestCode + " " + std::to_string(slowest) + " ms");
    }
}
BENCHMARK(BM_PlaythroughCatalogue)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
