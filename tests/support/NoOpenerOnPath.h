#pragma once

// An empty folder as PATH while the object lives: neither xdg-open nor any
// program it would start can be found, as on a desktop without them.

#include "tests/support/ScopedEnv.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testsupport {

class NoOpenerOnPath {
public:
    NoOpenerOnPath() : _folder(makeFolder()), _path("PATH", _folder.c_str()) {}
    ~NoOpenerOnPath() {
        if (!_folder.empty()) rmdir(_folder.c_str());
    }
    NoOpenerOnPath(const NoOpenerOnPath&) = delete;
    NoOpenerOnPath& operator=(const NoOpenerOnPath&) = delete;

    bool ready() const { return !_folder.empty(); }

private:
    static std::string makeFolder() {
        char pattern[] = "/tmp/no-opener-XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? made : "";
    }

    std::string _folder;
    ScopedEnv _path;
};

} // namespace testsupport
