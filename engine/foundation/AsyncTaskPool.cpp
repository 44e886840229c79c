#include "engine/foundation/AsyncTaskPool.h"

#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"

#include <new>
#include <system_error>
#include <utility>

namespace engine {

namespace {

TaskPool* s_sharedTaskPool = nullptr;

} // namespace

TaskPool* TaskPool::getInstance() {
    if (!s_sharedTaskPool) {
        try {
            s_sharedTaskPool = new (std::nothrow) TaskPool();
        } catch (const std::system_error& error) {
            // The workers built before the refused one are already stopped and
            // joined and the memory is freed; the next call tries again.
            log("TaskPool: cannot start a worker thread: %s", error.what());
            s_sharedTaskPool = nullptr;
        }
    }
    return s_sharedTaskPool;
}

void TaskPool::destroyInstance() {
    TaskPool* pool = s_sharedTaskPool;
    s_sharedTaskPool = nullptr;
    delete pool;
}

TaskPool::TaskPool() = default;

TaskPool::~TaskPool() = default;

void TaskPool::enqueue(TaskType type, TaskCallBack callback, void* callbackParam,
                       std::function<void()> task) {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= TASK_TYPE_COUNT) {
        log("TaskPool: task type %d has no queue; the task is dropped", index);
        return;
    }
    _threadTasks[index].enqueue(std::move(callback), callbackParam, std::move(task));
}

TaskPool::ThreadTasks::ThreadTasks() {
    // Started only once every other member exists.
    _worker = std::thread(&ThreadTasks::run, this);
}

TaskPool::ThreadTasks::~ThreadTasks() {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        _tasks.clear();
        _callbacks.clear();
    }
    _condition.notify_all();
    if (_worker.joinable()) {
        _worker.join();
    }
}

void TaskPool::ThreadTasks::enqueue(TaskCallBack callback, void* callbackParam, std::function<void()> task) {
    AsyncTaskCallBack record{std::move(callback), callbackParam};
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) {
            return;
        }
        _tasks.push_back(std::move(task));
        _callbacks.push_back(std::move(record));
    }
    _condition.notify_one();
}

void TaskPool::ThreadTasks::run() {
    for (;;) {
        std::function<void()> task;
        AsyncTaskCallBack record;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_tasks.empty()) {
                // Stopped, and nothing is left to run.
                return;
            }
            task = std::move(_tasks.front());
            _tasks.pop_front();
            record = std::move(_callbacks.front());
            _callbacks.pop_front();
        }

        if (task) {
            task();
        }

        // The callback runs on the main thread, after whatever the task itself
        // queued there. An empty callback means there is nothing to call. A
        // worker never creates the director: without one the result is dropped.
        performInEngineThread([record = std::move(record)]() {
            if (record.callback) {
                record.callback(record.callbackParam);
            }
        });
    }
}

} // namespace engine
