/*
 * Formats a line into a heap buffer and passes it to the installed sink, or to standard error when
 * there is none. One mutex guards both the change of the sink and its use.
 */
#include "game/app/base/GameLog.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> installed;
    return installed;
}

constexpr size_t kFirstBufferSize = 16384;
// Formatting keeps failing only on a broken format; stop doubling there.
constexpr size_t kLargestBufferSize = kFirstBufferSize << 6;

} // namespace

void setGameLogSink(std::function<void(const std::string& line)> newSink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(newSink);
}

void gameLog(const char* format, ...) {
    for (size_t size = kFirstBufferSize; size <= kLargestBufferSize; size *= 2) {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
        if (!buffer) return;
        va_list args;
        // Started afresh for each attempt, because vsnprintf uses the argument list up.
        va_start(args, format);
        int written = std::vsnprintf(buffer.get(), size - 3, format, args);
        va_end(args);
        if (written < 0) continue;
        std::string line(buffer.get());
        line += '\n';
        // Held while the sink runs, so lines arrive one at a time; a sink must not call gameLog or
        // setGameLogSink itself.
        std::lock_guard<std::mutex> lock(sinkMutex());
        if (sink()) {
            sink()(line);
        } else {
            std::fputs(line.c_str(), stderr);
        }
        return;
    }
}
