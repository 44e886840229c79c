#pragma once

// An X display for tests and benchmarks that open windows: the one in
// DISPLAY when set (unless a server of their own is asked for), otherwise an
// Xvfb server started on a free display number, 1280 x 1024 at 24 bits, and
// stopped when the object goes. DISPLAY names it meanwhile.
//
//     testsupport::TestDisplay display;
//     std::string why;
//     if (!display.open(&why)) { ... skip or fail with why ... }

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class TestDisplay {
public:
    // The screen of a server started here.
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    TestDisplay() = default;
    ~TestDisplay() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            int status = 0;
            waitpid(_pid, &status, 0);
        }
        if (_setDisplay) {
            if (_hadDisplay) {
                setenv("DISPLAY", _oldDisplay.c_str(), 1);
            } else {
                unsetenv("DISPLAY");
            }
        }
    }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    // False with a reason when no display could be had; the reason is
    // kNoXvfb when the Xvfb program is not installed. With ownServer, a
    // display named in DISPLAY is not used: what a server of the test's own
    // shows is known (no other windows, no window manager).
    static constexpr const char* kNoXvfb = "the Xvfb program is not installed";
    bool open(std::string* why, bool ownServer = false) {
        const char* display = std::getenv("DISPLAY");
        if (!ownServer && display && *display) {
            return true;
        }
        const std::string xvfb = findProgram("Xvfb");
        if (xvfb.empty()) {
            *why = kNoXvfb;
            return false;
        }
        for (int number = 91; number < 140; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0) {
                continue;
            }
            if (start(xvfb, number)) {
                _hadDisplay = display != nullptr;
                if (display) _oldDisplay = display;
                _setDisplay = true;
                setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
                return true;
            }
        }
        *why = "Xvfb did not start on any free display number";
        return false;
    }

private:
    static std::string findProgram(const char* name) {
        const char* path = std::getenv("PATH");
        std::string folders = path && *path ? path : "/usr/bin:/bin";
        folders += ":/usr/bin";
        size_t start = 0;
        while (start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (end > start && access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            start = end + 1;
        }
        return std::string();
    }

    // Starts Xvfb on :number and waits until it reports itself ready by
    // writing its display number to a pipe.
    bool start(const std::string& xvfb, int number) {
        int ready[2];
        if (pipe(ready) != 0) {
            return false;
        }
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        const std::string displayName = ":" + std::to_string(number);
        const std::string fd = std::to_string(ready[1]);
        const std::string screen =
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        std::vector<std::string> args = {"Xvfb",      displayName, "-screen",  "0",          screen,
                                         "-nolisten", "tcp",       "-noreset", "-displayfd", fd};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        if (spawned != 0) {
            close(ready[0]);
            return false;
        }

        std::string reply;
        pollfd wait = {ready[0], POLLIN, 0};
        while (reply.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
            char buffer[32];
            const ssize_t n = read(ready[0], buffer, sizeof buffer);
            if (n <= 0) break;
            reply.append(buffer, static_cast<size_t>(n));
        }
        close(ready[0]);
        if (reply.empty() || std::atoi(reply.c_str()) != number) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            return false;
        }
        _pid = pid;
        return true;
    }

    pid_t _pid = -1;
    bool _setDisplay = false;
    bool _hadDisplay = false;
    std::string _oldDisplay;
};

} // namespace testsupport
