#pragma once

// A file's whole contents as bytes in a string ("" when it cannot be read),
// for tests that check what a program wrote.

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testsupport
