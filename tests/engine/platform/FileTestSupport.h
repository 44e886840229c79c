#pragma once

// A scratch folder for file tests: a fresh temporary tree whose "home",
// "data", "config" and "cache" folders stand in for the user's own, so that
// tests never touch real per-user files.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class ScratchTree {
public:
    ScratchTree() {
        char pattern[] = "/tmp/engine-files-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        _made = made != nullptr;
        _root = made ? made : "/tmp";
        for (const char* folder : {"home", "data", "config", "cache", "res"})
            makeDir(folder);
        ::setenv("HOME", path("home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", path("cache").c_str(), 1);
        ::unsetenv("ENGINE_RESOURCE_ROOT");
    }

    ~ScratchTree() {
        // A tree that could not be made stands on /tmp itself, which holds
        // other tests' folders and programs' files: nothing is removed there.
        if (!_made) return;
        ::nftw(
            _root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); },
            16, FTW_DEPTH | FTW_PHYS);
    }

    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    // Absolute path of a name inside the tree ("" is the tree itself).
    std::string path(const std::string& relative = "") const {
        return relative.empty() ? _root : _root + "/" + relative;
    }
    // The resource folder used by the tests: "<tree>/res/".
    std::string resources() const { return path("res") + "/"; }

    void makeDir(const std::string& relative) const {
        std::string full = path(relative);
        for (size_t slash = full.find('/', 1);; slash = full.find('/', slash + 1)) {
            ::mkdir(full.substr(0, slash).c_str(), 0755);
            if (slash == std::string::npos) break;
        }
    }

    // Writes a file (making its folders) and returns its absolute path.
    std::string writeFile(const std::string& relative, const std::string& content = "x") const {
        auto slash = relative.find_last_of('/');
        if (slash != std::string::npos) makeDir(relative.substr(0, slash));
        std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
        out << content;
        return path(relative);
    }

    static std::string readFile(const std::string& fullPath) {
        std::ifstream in(fullPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool exists(const std::string& fullPath) {
        struct stat info;
        return ::stat(fullPath.c_str(), &info) == 0;
    }

private:
    std::string _root;
    bool _made = false;
};

} // namespace testsupport
