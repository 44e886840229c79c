#pragma once

// Watches the engine's and the game's log for a line saying that an asset
// could not be read (a picture, skeleton, atlas, particle list, sound, font,
// map ...), so that a benchmark stops with an error instead of timing a
// scene that silently lacks it. The engine and the game report every such
// failure in a log line and go on without the asset; this turns that line
// into the benchmark's failure.
// Depends on the engine's log sink and the game's log sink (the game's lines
// no longer reach the engine's log while it is installed).

#include "engine/foundation/Log.h"
#include "game/base/GameLog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace benchsupport {

class AssetWatch {
public:
    // The process's watch, installed on first use: after the director is made
    // (which installs its console as the engine log's sink).
    static AssetWatch& installed() {
        static AssetWatch* watch = [] {
            auto* made = new AssetWatch();
            made->install();
            return made;
        }();
        return *watch;
    }

    // Whether a log line says that an asset could not be read or lacks a
    // part the program asked for.
    static bool reportsUnreadableAsset(const std::string& line) {
        static const char* const kWords[] = {
            "cannot read",    "cannot be read", "could not be read", "cannot open", "cannot be opened",
            "cannot load",    "cannot be loaded", "could not be loaded", "cannot decode", "cannot be played",
            "is missing",     "are missing",    "without its atlas", "not found",   "no sprite frame named",
        };
        for (const char* word : kWords) {
            if (line.find(word) != std::string::npos) return true;
        }
        return false;
    }

    // The lines seen since the last call, emptied.
    std::vector<std::string> takeFailures() {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<std::string> lines;
        lines.swap(_failures);
        return lines;
    }

    // Fails the benchmark (SkipWithError with the first line) when a failure
    // was logged since the last check; true when it did.
    bool failed(benchmark::State& state) {
        const std::vector<std::string> lines = takeFailures();
        if (lines.empty()) return false;
        _message = "an asset could not be read (" + std::to_string(lines.size()) + " log lines), first: " +
                   lines.front();
        while (!_message.empty() && _message.back() == '\n') _message.pop_back();
        state.SkipWithError(_message.c_str());
        return true;
    }

private:
    AssetWatch() = default;

    void install() {
        engine::setLogSink(this, [](void* target, const char* line) {
            static_cast<AssetWatch*>(target)->note(line);
        });
        // The game's other lines stay quiet, as in the game's other benchmarks.
        setGameLogSink([this](const std::string& line) {
            if (note(line)) std::fputs(line.c_str(), stdout);
        });
    }

    bool note(const std::string& line) {
        if (!reportsUnreadableAsset(line)) return false;
        std::lock_guard<std::mutex> lock(_mutex);
        _failures.push_back(line);
        return true;
    }

    std::mutex _mutex;
    std::vector<std::string> _failures;
    std::string _message; // kept alive for the reporter
};

} // namespace benchsupport
