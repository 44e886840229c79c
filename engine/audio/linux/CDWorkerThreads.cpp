/*
 * Runs each piece of work on its own thread and keeps the thread objects in one process-wide list.
 * Starting work also moves finished workers out of that list under the mutex, and they are joined
 * once it is released.
 */
#include "engine/audio/linux/CDWorkerThreads.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace engine {

namespace {

struct Worker {
    std::thread thread;
    std::atomic<bool> finished{false};
};

// Joins every worker when the process exits, so none outlives the objects
// it uses.
class Workers {
public:
    ~Workers() {
        std::list<Worker> all;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            all.swap(_workers);
        }
        for (Worker& worker : all)
            if (worker.thread.joinable()) worker.thread.join();
    }

    void start(std::function<void()> work) {
        std::list<Worker> done;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (auto it = _workers.begin(); it != _workers.end();) {
                auto next = std::next(it);
                if (it->finished) done.splice(done.end(), _workers, it);
                it = next;
            }
            // The new thread keeps a reference to its list node. std::list never relocates nodes,
            // and splice and swap only relink them, so that reference stays valid.
            _workers.emplace_back();
            Worker& worker = _workers.back();
            worker.thread = std::thread([&worker, work = std::move(work)]() {
                work();
                // Set last, so the join in start() waits only for the thread to wind down.
                worker.finished = true;
            });
        }
        for (Worker& worker : done) worker.thread.join();
    }

private:
    std::mutex _mutex;
    std::list<Worker> _workers;
};

Workers& workers() {
    static Workers instance;
    return instance;
}

} // namespace

void cdStartWorker(std::function<void()> work) {
    workers().start(std::move(work));
}

} // namespace engine
