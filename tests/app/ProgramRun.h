#pragma once

// Running the programs of app/ from tests: a scratch folder for their
// per-user folders, a run with its output captured, and reading back the
// screenshots they write.

#include "engine/platform/Image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace apptest {

// The programs the tests run, and the pages they drive in-process, play on
// OpenAL Soft's null output: set before OpenAL first starts, and inherited by
// the programs started from here.
inline const bool kNullAudioOutput = [] {
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

// A new folder, removed with everything in it at the end of the test. A
// folder that cannot be made fails the test: its path stays empty, and a
// path made from it would name a folder at the root instead.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/engine-app-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (const char* made = mkdtemp(buffer.data())) {
            _path = made;
        } else {
            ADD_FAILURE() << "no folder could be made as " << pattern << ": " << std::strerror(errno);
        }
    }
    ~TempFolder() {
        if (!_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(_path, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// Runs the program with the arguments, its writable folder (XDG_DATA_HOME)
// under home/data and its settings under home/config (never the user's
// own: a learner chosen there would leak into the run), on the X display named (none: no display), with the extra
// environment entries ("NAME=value") given; returns its exit status (-1 when
// it could not run) and its standard output and standard error, together, or
// standard error apart in errorOutput when that is given.
inline int runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& home, std::string* output, const char* display = nullptr,
                      const std::vector<std::string>& extraEnvironment = {}, std::string* errorOutput = nullptr) {
    if (home.empty()) {
        *output = "no home folder to run " + program + " in";
        return -1;
    }
    std::vector<std::string> env;
    // An entry asked for replaces the inherited one of its name.
    auto asked = [&extraEnvironment](const std::string& entry) {
        for (const std::string& extra : extraEnvironment) {
            const size_t equals = extra.find('=');
            if (equals != std::string::npos && entry.compare(0, equals + 1, extra, 0, equals + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (asked(entry)) continue;
        if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            entry.rfind("DISPLAY=", 0) != 0 &&
            entry.rfind("WAYLAND_DISPLAY=", 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    if (display) {
        env.push_back(std::string("DISPLAY=") + display);
    }
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const std::string outputPath = home + "/stdout.txt";
    const std::string errorPath = home + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errorOutput) {
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    pid_t waited = -1;
    do {
        // A signal the test process takes (its display's child ending) may
        // cut the wait short: that is no end of the program.
        waited = waitpid(pid, &status, 0);
    } while (waited == -1 && errno == EINTR);
    // What it wrote is kept whichever way it ended: a program that died
    // says why there (a sanitizer's report, say).
    auto readBack = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    *output = readBack(outputPath);
    if (errorOutput) *errorOutput = readBack(errorPath);
    if (waited != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

#ifdef HELP_PROGRAMS
// Every program built from app/, tools/ and assets/, as the build lists them
// (":" between).
inline std::vector<std::string> builtPrograms() {
    std::vector<std::string> paths;
    std::istringstream list(HELP_PROGRAMS);
    for (std::string path; std::getline(list, path, ':');) {
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}
#endif

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

inline bool loadPicture(const std::string& path, Picture* picture) {
    auto* image = new engine::Image();
    const bool ok = image->initWithImageFile(path) && image->getData() && image->getDataLen() > 0;
    if (ok) {
        picture->width = image->getWidth();
        picture->height = image->getHeight();
        picture->rgba.assign(image->getData(), image->getData() + image->getDataLen());
    }
    image->release();
    return ok;
}

} // namespace apptest
