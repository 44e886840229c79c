#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

// Runs short pieces of work off the main thread, one worker thread per task
// type, and hands a completion callback back to the main thread through the
// director's scheduler. Tasks of one type run one at a time in the order they
// were queued; tasks of different types run in parallel.
//
// getInstance and destroyInstance belong to the main thread; enqueue may be
// called from any thread. A task must not throw.
class TaskPool {
public:
    // The index of a queue.
    enum TaskType : int {
        TASK_IO = 0,
        TASK_NETWORK = 1,
        TASK_OTHER = 2,
    };
    static constexpr int TASK_TYPE_COUNT = 3;

    using TaskCallBack = std::function<void(void*)>;

    // The pool, created with its three workers on the first call. Null when
    // the pool or one of its threads cannot be made; the next call tries again.
    static TaskPool* getInstance();
    // Stops and joins every worker (pending tasks are dropped, a running task
    // finishes first) and frees the pool. Nothing without a pool.
    static void destroyInstance();

    // Queues task on the worker of the given type; once it has run, callback
    // is called with callbackParam on the main thread during a later scheduler
    // tick. A type outside the three queues is refused: nothing runs.
    void enqueue(TaskType type, TaskCallBack callback, void* callbackParam, std::function<void()> task);

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // One worker with its queue.
    class ThreadTasks {
    public:
        // Starts the worker thread at once; throws std::system_error when the
        // platform refuses the thread.
        ThreadTasks();
        // Stops the worker: pending tasks are dropped without running, the
        // task running now finishes (its callback is still queued), then the
        // thread is joined.
        ~ThreadTasks();

        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        // Appends the task and its callback; dropped once the worker is stopped.
        void enqueue(TaskCallBack callback, void* callbackParam, std::function<void()> task);

    private:
        struct AsyncTaskCallBack {
            TaskCallBack callback;
            void* callbackParam = nullptr;
        };

        void run();

        std::thread _worker;
        std::deque<std::function<void()>> _tasks;
        std::deque<AsyncTaskCallBack> _callbacks;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
    };

private:
    TaskPool();
    ~TaskPool();

    // Built in type order by the constructor, torn down in reverse order.
    ThreadTasks _threadTasks[TASK_TYPE_COUNT];
};

} // namespace engine
