#pragma once

// A temporary folder holding a fake xdg-open that writes each argument it
// gets on a line of its own into a file next to it, then exits with the
// status given (as xdg-open does with 3 when no program takes the link).
// Put the folder first on PATH (ScopedEnv) for what starts the desktop's
// opener.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

class FakeOpener {
public:
    explicit FakeOpener(int exitStatus = 0) {
        char pattern[] = "/tmp/shell-opener-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made) {
            folder = made;
        }
        output = folder + "/arguments.txt";
        const std::string script = folder + "/xdg-open";
        std::ofstream out(script);
        out << "#!/bin/sh\n"
               "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \""
            << output << ".part\"\n"
            << "/bin/mv \"" << output << ".part\" \"" << output << "\"\n"
            << "exit " << exitStatus << "\n";
        out.close();
        chmod(script.c_str(), 0755);
    }

    ~FakeOpener() {
        std::remove(output.c_str());
        std::remove((folder + "/xdg-open").c_str());
        rmdir(folder.c_str());
    }

    // What the opener received, once it has run (empty after ten seconds).
    std::string waitForArguments() const {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(output);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::string();
    }

    bool ran() const { return access(output.c_str(), F_OK) == 0; }

    std::string folder;
    std::string output;
};

} // namespace testsupport
