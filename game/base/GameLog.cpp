#include "game/base/GameLog.h"

#include "engine/foundation/Log.h"
#include "game/base/CrashReportLog.h"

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

constexpr size_t kBufferSize = 16384;
// Room kept behind the text; the formatter's limit is the size less this.
constexpr size_t kReserved = 3;

void deliver(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        if (sink()) {
            sink()(line);
            return;
        }
    }
    // The engine's log adds its own line break.
    engine::log("%.*s", static_cast<int>(line.size() - 1), line.c_str());
    CrashReportLog::record(line);
}

} // namespace

const char* const kGameLogFormatFailedLine = "A log message could not be formatted";

void setGameLogSink(std::function<void(const std::string& line)> newSink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(newSink);
}

void gameLog(const char* format, ...) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer) return;
    int written = -1;
    if (format) {
        va_list args;
        va_start(args, format);
        written = std::vsnprintf(buffer.get(), kBufferSize - kReserved, format, args);
        va_end(args);
    }
    // A format that fails once fails in any buffer: say so instead of
    // growing the buffer.
    std::string line = written < 0 ? std::string(kGameLogFormatFailedLine) : std::string(buffer.get());
    line += '\n';
    deliver(line);
}
