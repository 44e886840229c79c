/*
 * Passes each line to a bounded memory queue, to an optional file and to an optional listener. All
 * of them sit in one shared state behind a mutex; record updates the queue and the file under the
 * lock and calls the listener after it. applySetting chooses the file from the user's setting.
 */
#include "game/base/CrashReportLog.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/base/Json.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <mutex>

namespace {

constexpr size_t kMemoryLimit = 64 * 1024;

// The mutex guards all the other fields; bytes is always the sum of the sizes of lines.
struct State {
    std::mutex mutex;
    std::deque<std::string> lines;
    size_t bytes = 0;
    std::FILE* file = nullptr;
    std::function<void(const std::string&)> listener;
};

// Never destroyed: threads may still log while the process exits.
State& state() {
    static State* shared = new State();
    return *shared;
}

// The caller must hold the state's mutex.
void appendLine(State& s, const std::string& line) {
    s.lines.push_back(line);
    s.bytes += line.size();
    // Drops the oldest lines but keeps the newest whatever its size: a line of 70 KiB pushes out
    // all the others and stays until the next one arrives.
    while (s.bytes > kMemoryLimit && s.lines.size() > 1) {
        s.bytes -= s.lines.front().size();
        s.lines.pop_front();
    }
    if (s.file) {
        // Escaping keeps a line's own break inside the JSON text, so each entry takes one line of
        // the file.
        const std::string entry = "{\"log\":\"" + json::escapeString(line) + "\"}\n";
        std::fwrite(entry.data(), 1, entry.size(), s.file);
        // Flushed per line, so that entries are not left in the process's buffer if it crashes.
        std::fflush(s.file);
    }
}

} // namespace

const char* const CrashReportLog::FILE_SETTING_KEY = "crashReportLogToFile";
const char* const CrashReportLog::FILE_NAME = "crash-report-log.jsonl";

void CrashReportLog::record(const std::string& line) {
    State& s = state();
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        appendLine(s, line);
        // Copied so that it can run without the lock: a listener may then call recentLines or
        // setListener without blocking itself. One just replaced may still get a last line.
        listener = s.listener;
    }
    if (listener) listener(line);
}

void CrashReportLog::setListener(std::function<void(const std::string& line)> listener) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.listener = std::move(listener);
}

std::vector<std::string> CrashReportLog::recentLines() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::vector<std::string>(s.lines.begin(), s.lines.end());
}

void CrashReportLog::clearRecentLines() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lines.clear();
    s.bytes = 0;
}

bool CrashReportLog::setFile(const std::string& path) {
    std::FILE* opened = nullptr;
    if (!path.empty()) {
        // O_NOFOLLOW refuses a path whose last part is a symbolic link. The mode 0600 counts only
        // when the file is created.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        // From here the stream owns the descriptor, and fclose closes both.
        opened = ::fdopen(fd, "a");
        if (!opened) {
            ::close(fd);
            return false;
        }
    }
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = opened;
    return true;
}

// Reads the setting only when called, so call it again after a change.
void CrashReportLog::applySetting() {
    const bool on = engine::UserDefault::getInstance()->getBoolForKey(FILE_SETTING_KEY, false);
    setFile(on ? engine::FileUtils::getInstance()->getWritablePath() + FILE_NAME : std::string());
}
