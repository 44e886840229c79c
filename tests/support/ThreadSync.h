#pragma once

// Small thread helpers shared by tests that run work on other threads.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A one-shot gate a thread can wait on.
class Gate {
public:
    // Notifies under the lock: a woken waiter may destroy the gate at once.
    void open() {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _condition.notify_all();
    }
    // False when the gate stays shut for the whole timeout.
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, timeout, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _open = false;
};

// Thread-safe list of what happened, in order.
class Journal {
public:
    void add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(_mutex);
        _entries.push_back(entry);
    }
    std::vector<std::string> entries() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _entries;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _entries.size();
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _entries;
};

} // namespace testsupport
