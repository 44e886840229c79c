#pragma once

// Test names from string parameters such as device profile names: GoogleTest
// allows letters, digits and underscores only, so hyphens become underscores.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline std::string underscoredParamName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

} // namespace testsupport
