#pragma once
// What the window benchmarks share: wall-clock time and the one X server of a
// run (an Xvfb started on first use).

#include "tests/support/TestDisplay.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace benchsupport {

inline double wallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Empty when the run has its X server; otherwise why not (said once on
// standard error with the program's name, after which every benchmark skips).
inline const std::string& displayProblem(const char* program) {
    static testsupport::TestDisplay* display = new testsupport::TestDisplay();
    static const std::string problem = [program] {
        std::string why;
        if (!display->open(&why)) {
            std::fprintf(stderr, "%s: no X server could be had (%s): every benchmark is skipped\n", program,
                         why.c_str());
            return "no X server: " + why;
        }
        return std::string();
    }();
    return problem;
}

} // namespace benchsupport
