#pragma once

// A scratch home for a benchmark: the XDG folders named point into a new
// temporary folder, removed with everything in it at the end.

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace benchsupport {

class ScratchHome {
public:
    explicit ScratchHome(std::initializer_list<const char*> variables = {"XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                                         "XDG_CACHE_HOME"}) {
        char pattern[] = "/tmp/bench-home-XXXXXX";
        if (const char* made = mkdtemp(pattern)) _root = made;
        for (const char* name : variables)
            ::setenv(name, (_root + "/" + name).c_str(), 1);
    }
    ~ScratchHome() {
        if (_root.empty()) return;
        ::nftw(
            _root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::string& root() const { return _root; }

private:
    std::string _root;
};

} // namespace benchsupport
