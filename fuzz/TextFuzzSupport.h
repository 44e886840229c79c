#pragma once

// What the text fuzzers share: a folder of their own for the files they
// write, and an off-screen GL context with a director for atlas pages.

#include "engine/director/Director.h"
#include "tests/support/GLContext.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdio>

#include <string>

namespace fuzzsupport {

// A new folder under /tmp, ending with "/"; empty when it cannot be made.
inline std::string makeFolder(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        return std::string();
    }
    return pattern + "/";
}

// Made once, before the first input, and kept for the whole run.
inline bool startGL() {
    static testsupport::GLContext* gl = new testsupport::GLContext(16, 16);
    engine::Director::getInstance();
    return gl->isReady();
}

inline bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace fuzzsupport
