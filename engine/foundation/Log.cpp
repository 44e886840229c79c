#include "engine/foundation/Log.h"

#include "engine/foundation/EngineThread.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace engine {

namespace {

// The sink that log lines go to, guarded so that a worker thread never hands
// a line to a console that the main thread is deleting. The mutex lives for
// the whole process (never destroyed, so late loggers at exit stay safe).
std::mutex& consoleMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

void* s_sinkTarget = nullptr;
LogSink s_sink = nullptr;

constexpr int kFirstBufferSize = 16 * 1024;
// Room kept back behind the text for the newline and the terminator.
constexpr int kReserved = 3;

} // namespace

void setLogSink(void* target, LogSink sink) {
    std::lock_guard<std::mutex> lock(consoleMutex());
    s_sinkTarget = sink ? target : nullptr;
    s_sink = target ? sink : nullptr;
}

void clearLogSink(const void* target) {
    std::lock_guard<std::mutex> lock(consoleMutex());
    if (s_sinkTarget == target) {
        s_sinkTarget = nullptr;
        s_sink = nullptr;
    }
}

void log(const char* format, ...) {
    if (!format) return;

    char* buffer = static_cast<char*>(std::malloc(kFirstBufferSize));
    if (!buffer) return;

    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int allowed = kFirstBufferSize - kReserved;
    int length = vsnprintf(buffer, static_cast<size_t>(allowed), format, copy);
    va_end(copy);

    // A format the C library cannot render will not render in a larger
    // buffer either: give up quietly rather than grow towards gigabytes.
    if (length < 0) {
        va_end(args);
        std::free(buffer);
        return;
    }

    if (length >= allowed) {
        // Too long for the first buffer: size one for the whole text, the
        // newline and the terminator, and format again.
        std::free(buffer);
        const size_t size = static_cast<size_t>(length) + 2;
        buffer = static_cast<char*>(std::malloc(size));
        if (!buffer) {
            va_end(args);
            return;
        }
        va_copy(copy, args);
        length = vsnprintf(buffer, static_cast<size_t>(length) + 1, format, copy);
        va_end(copy);
        if (length < 0) {
            va_end(args);
            std::free(buffer);
            return;
        }
    }
    va_end(args);

    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    fwrite(buffer, 1, static_cast<size_t>(length) + 1, stdout);
    fflush(stdout);

    {
        // Only a director that already exists counts (one is never created
        // here); its console is reached through the guarded sink, not
        // through the director, which the main thread may be tearing down.
        std::lock_guard<std::mutex> lock(consoleMutex());
        if (s_sink && hasEngineScheduler()) s_sink(s_sinkTarget, buffer);
    }
    std::free(buffer);
}

} // namespace engine
