#pragma once

// Documents nested far past the engine's nesting limit, for the tests of
// every reader that must refuse them whole instead of running out of stack,
// and the check of the one refusal line they log.

#include "engine/foundation/NestingLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace deepnesting {

// The depth the tests feed: far past any limit, deep enough that a reader
// recursing once a level overflows any thread's stack.
constexpr int kMillion = 1000000;

// `open` repeated `levels` times, then `inner`, then `close` as often.
inline std::string nested(int levels, const std::string& open, const std::string& inner,
                          const std::string& close) {
    std::string text;
    text.reserve(size_t(levels) * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < levels; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < levels; ++i) {
        text += close;
    }
    return text;
}

// What `read` printed on standard output (where the engine's log goes).
template <class Read> std::string logOf(Read&& read) {
    ::testing::internal::CaptureStdout();
    std::forward<Read>(read)();
    return ::testing::internal::GetCapturedStdout();
}

// Whether the output holds the refusal line of that reader and file.
inline ::testing::AssertionResult holdsRefusal(const std::string& output, const char* reader,
                                               const std::string& file = std::string()) {
    const std::string line = engine::nestingRefusal(reader, file);
    if (output.find(line) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no line \"" << line << "\" in:\n" << output.substr(0, 2000);
}

} // namespace deepnesting
