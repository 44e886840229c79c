#pragma once

// An X display for tests and benchmarks that open windows: an Xvfb server of
// the process's own, 1280 x 1024 at 24 bits, started on a free display
// number by the first TestDisplay to open and stopped when the process ends
// (a window system, once connected, stays connected to its first server).
// DISPLAY names it while a TestDisplay is open. What it shows is known: no
// other windows, no window manager.
//
//     testsupport::TestDisplay display;
//     std::string why;
//     if (!display.open(&why)) { ... skip or fail with why ... }

#include "tests/support/ScopedEnv.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class TestDisplay {
public:
    // The screen of the server.
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;
    // The reason open gives when the Xvfb program is not installed.
    static constexpr const char* kNoXvfb = "the Xvfb program is not installed";

    TestDisplay() = default;
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    // False with a reason when no server could be started.
    bool open(std::string* why) {
        Server& server = Server::instance();
        if (server.number < 0) {
            *why = server.problem;
            return false;
        }
        _display.reset();
        _display = std::make_unique<ScopedEnv>("DISPLAY", (":" + std::to_string(server.number)).c_str());
        return true;
    }

private:
    struct Server {
        pid_t pid = -1;
        int number = -1;
        std::string problem;

        static Server& instance() {
            static Server server;
            return server;
        }

        Server() {
            const std::string xvfb = findProgram("Xvfb");
            if (xvfb.empty()) {
                problem = kNoXvfb;
                return;
            }
            for (int n = 91; n < 140; ++n) {
                const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
                const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
                if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0 && start(xvfb, n)) {
                    number = n;
                    return;
                }
            }
            problem = "Xvfb did not start on any free display number";
        }
        ~Server() {
            if (pid > 0) {
                kill(pid, SIGTERM);
                int status = 0;
                waitpid(pid, &status, 0);
            }
        }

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

        // Starts Xvfb on :n and waits until it reports itself ready by
        // writing its display number to a pipe.
        bool start(const std::string& xvfb, int n) {
            int ready[2];
            if (pipe(ready) != 0) {
                return false;
            }
            fcntl(ready[0], F_SETFD, FD_CLOEXEC);
            const std::string displayName = ":" + std::to_string(n);
            const std::string fd = std::to_string(ready[1]);
            const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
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
            pid_t child = 0;
            const int spawned = posix_spawn(&child, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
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
                const ssize_t count = read(ready[0], buffer, sizeof buffer);
                if (count <= 0) break;
                reply.append(buffer, static_cast<size_t>(count));
            }
            close(ready[0]);
            if (reply.empty() || std::atoi(reply.c_str()) != n) {
                kill(child, SIGTERM);
                int status = 0;
                waitpid(child, &status, 0);
                return false;
            }
            pid = child;
            return true;
        }
    };

    std::unique_ptr<ScopedEnv> _display;
};

} // namespace testsupport
