/*
 * Checks a task pool that runs queued work on one worker per task type and hands the callbacks
 * back through the director's scheduler. A test enqueues tasks, then calls the scheduler's update
 * itself, so callbacks run on the test's own thread at moments the test picks. Workers and test
 * meet through journals, gates and two atomics held in the fixture. Those members are captured by
 * reference in tasks and callbacks, so the pool has to be shut down and the scheduler ticked
 * before the fixture goes away, which is the order TearDown follows.
 */
#include "engine/foundation/AsyncTaskPool.h"
#include "tests/support/ThreadSync.h"

#include "engine/director/Director.h"
#include "engine/foundation/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

using namespace std::chrono_literals;

using testsupport::Gate;
using testsupport::Journal;

class AsyncTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callbacks come back through the director's scheduler.
        ASSERT_NE(Director::getInstance(), nullptr);
        scheduler = Director::getInstance()->getScheduler();
        ASSERT_NE(scheduler, nullptr);
        // The pool is a singleton, so one left over from earlier code is removed here and the
        // test's first getInstance builds a new one.
        TaskPool::destroyInstance();
    }
    void TearDown() override {
        TaskPool::destroyInstance();
        // Run and drop whatever the workers handed back, so no callback of
        // this test reaches into a later one.
        tick();
    }

    void tick() { scheduler->update(0.0f); }

    // Ticks the scheduler until the journal holds count entries.
    bool tickUntil(Journal& journal, size_t wanted) {
        // The limit turns a pool that never delivers into a failed test instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // This ends as soon as the journal holds at least the wanted number. A tick can deliver
        // more than that, so tests compare the entries as well.
        while (journal.size() < wanted) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            tick();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // A callback that records its parameter (a string) and the thread it runs on.
    TaskPool::TaskCallBack recordingCallback(Journal& journal) {
        // The closure keeps references to the journal and the fixture, and reads param as a C
        // string when the tick comes. The callers therefore pass string literals, which outlive
        // the pool.
        return [&journal, this](void* param) {
            journal.add(static_cast<const char*>(param));
            // A callback on the wrong thread adds an extra entry, which makes the later comparison
            // of entries fail.
            if (std::this_thread::get_id() != mainThread) {
                journal.add("callback off the main thread");
            }
        };
    }

    Scheduler* scheduler = nullptr;
    // Taken while the fixture is constructed, on the thread that later runs the test body and
    // calls tick().
    const std::thread::id mainThread = std::this_thread::get_id();
    // Shared with the workers, so they live until TearDown has joined them.
    Journal tasks;
    Journal callbacks;
    Gate started;
    Gate release;
    Gate done;
    Gate otherDone;
    // Atomic because workers write these while the test thread reads them.
    std::atomic<int> count{0};
    std::atomic<bool> flag{false};
};

TEST_F(AsyncTaskPoolTest, TasksOfOneTypeRunInOrderAndCallBackOnTheMainThread) {
    TaskPool* pool = TaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(TaskPool::getInstance(), pool);

    static const char* names[] = {"first", "second", "third"};
    for (const char* name : names) {
        // name is captured by value because the loop variable ends with each pass, while the task
        // may run later. The const_cast only fits the pointer to the void* parameter; the callback
        // just reads it.
        pool->enqueue(TaskPool::TASK_IO, recordingCallback(callbacks), const_cast<char*>(name), [&, name] {
            if (std::this_thread::get_id() == mainThread) {
                // This runs on a worker when the pool works, so the -1 would show up in the check
                // for 0 below.
                count = -1;
            }
            // Slow enough that a second worker would overtake.
            std::this_thread::sleep_for(std::string(name) == "first" ? 20ms : 1ms);
            tasks.add(name);
        });
    }

    // Waits without ticking, because the check that no callback has come yet would mean nothing
    // once the scheduler had run. On a timeout the loop just ends and the comparison of entries
    // fails.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (tasks.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(tasks.entries(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(count.load(), 0) << "tasks run on the worker";
    EXPECT_EQ(callbacks.size(), 0u) << "no callback before the scheduler ticks";

    ASSERT_TRUE(tickUntil(callbacks, 3));
    EXPECT_EQ(callbacks.entries(), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(AsyncTaskPoolTest, CallbackComesAfterWhatTheTaskQueuedOnTheMainThread) {
    TaskPool* pool = TaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    Journal& journal = callbacks;
    // The task queues its own function before it returns, and the pool hands over the callback
    // only afterwards. The scheduler must keep that order, so work a task posts is visible to its
    // callback.
    pool->enqueue(TaskPool::TASK_IO, recordingCallback(journal), const_cast<char*>("callback"), [&] {
        scheduler->performFunctionInEngineThread([&] { journal.add("queued by the task"); });
    });
    ASSERT_TRUE(tickUntil(journal, 2));
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"queued by the task", "callback"}));
}

TEST_F(AsyncTaskPoolTest, TypesRunInParallel) {
    TaskPool* pool = TaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    const auto nothing = [](void*) {};

    // Keeps the IO worker busy until release opens. With a single worker for all types, the
    // network task below could not start and its wait would fail.
    pool->enqueue(TaskPool::TASK_IO, nothing, nullptr, [&] {
        release.wait();
        flag = true;
    });
    pool->enqueue(TaskPool::TASK_NETWORK, nothing, nullptr, [&] { done.open(); });
    EXPECT_TRUE(done.wait()) << "a network task runs while an IO task is still busy";
    // flag is still false, so the IO task has not got past its gate and the network task really
    // ran beside it.
    EXPECT_FALSE(flag.load());

    pool->enqueue(TaskPool::TASK_OTHER, nothing, nullptr, [&] { otherDone.open(); });
    EXPECT_TRUE(otherDone.wait());
    EXPECT_FALSE(flag.load());
    // Lets the IO task end, since the shutdown in TearDown waits for a running task.
    release.open();
}

TEST_F(AsyncTaskPoolTest, DestroyFinishesTheRunningTaskAndDropsThePendingOnes) {
    TaskPool* pool = TaskPool::getInstance();
    ASSERT_NE(pool, nullptr);

    pool->enqueue(TaskPool::TASK_IO, recordingCallback(callbacks), const_cast<char*>("running"), [&] {
        started.open();
        release.wait();
        tasks.add("running");
    });
    // Same type as the blocked task, so these two stay in the queue behind it until the shutdown
    // drops them.
    pool->enqueue(TaskPool::TASK_IO, recordingCallback(callbacks), const_cast<char*>("pending 1"),
                  [&] { tasks.add("pending 1"); });
    pool->enqueue(TaskPool::TASK_IO, recordingCallback(callbacks), const_cast<char*>("pending 2"),
                  [&] { tasks.add("pending 2"); });
    // Without this wait the shutdown could come before the worker picked up the first task, which
    // would then be dropped as pending too.
    ASSERT_TRUE(started.wait());

    // The running task is let go only once the shutdown has begun; the
    // shutdown then waits for it to finish.
    std::thread releaser([&] {
        std::this_thread::sleep_for(200ms);
        release.open();
    });
    TaskPool::destroyInstance();
    releaser.join();

    EXPECT_EQ(tasks.entries(), (std::vector<std::string>{"running"})) << "joined after the running task";
    // The finished task's callback still arrives although its pool is gone, because it was already
    // handed to the scheduler.
    ASSERT_TRUE(tickUntil(callbacks, 1));
    // A few more ticks give a callback of a dropped task the chance to appear before the final
    // comparison.
    for (int i = 0; i < 5; ++i) {
        tick();
    }
    EXPECT_EQ(callbacks.entries(), (std::vector<std::string>{"running"}));
    EXPECT_EQ(tasks.entries(), (std::vector<std::string>{"running"}));
}

TEST_F(AsyncTaskPoolTest, DestroyWithoutPoolDoesNothingAndANewPoolWorks) {
    // SetUp has already removed the pool, so both calls find none.
    TaskPool::destroyInstance();
    TaskPool::destroyInstance();

    TaskPool* pool = TaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    for (TaskPool::TaskType type : {TaskPool::TASK_IO, TaskPool::TASK_NETWORK, TaskPool::TASK_OTHER}) {
        pool->enqueue(type, recordingCallback(callbacks), const_cast<char*>("done"), [] {});
    }
    // Only the number of callbacks is checked, since three workers may finish in any order.
    EXPECT_TRUE(tickUntil(callbacks, 3)) << "all three workers of the new pool run";
}

TEST_F(AsyncTaskPoolTest, TypeOutsideTheThreeQueuesIsRefused) {
    TaskPool* pool = TaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    // The list has a negative value as well as large ones, so a check of the upper limit alone
    // would not pass.
    for (int badType : {3, 4, -1, 1000}) {
        pool->enqueue(static_cast<TaskPool::TaskType>(badType), recordingCallback(callbacks),
                      const_cast<char*>("refused"), [&] { ++count; });
    }
    // A valid task queued after them shows the workers are idle and healthy.
    for (TaskPool::TaskType type : {TaskPool::TASK_IO, TaskPool::TASK_NETWORK, TaskPool::TASK_OTHER}) {
        pool->enqueue(type, recordingCallback(callbacks), const_cast<char*>("valid"), [] {});
    }
    ASSERT_TRUE(tickUntil(callbacks, 3));
    for (int i = 0; i < 5; ++i) {
        tick();
    }
    // Neither the task nor the callback of a refused entry may run: its callback would add
    // "refused" here, its task would raise count.
    EXPECT_EQ(callbacks.entries(), (std::vector<std::string>{"valid", "valid", "valid"}));
    EXPECT_EQ(count.load(), 0);
}

TEST_F(AsyncTaskPoolTest, EmptyCallbackIsSkipped) {
    TaskPool* pool = TaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    // The task must still run though it has no callback. The second task uses the same queue, so
    // once "after" arrives the first one has finished and flag can be read.
    pool->enqueue(TaskPool::TASK_IO, nullptr, nullptr, [&] { flag = true; });
    pool->enqueue(TaskPool::TASK_IO, recordingCallback(callbacks), const_cast<char*>("after"), [] {});
    EXPECT_TRUE(tickUntil(callbacks, 1));
    EXPECT_TRUE(flag.load());
    EXPECT_EQ(callbacks.entries(), (std::vector<std::string>{"after"}));
}

TEST_F(AsyncTaskPoolTest, TasksCanBeQueuedFromOtherThreads) {
    TaskPool* pool = TaskPool::getInstance();
    ASSERT_NE(pool, nullptr);
    std::vector<std::thread> producers;
    for (int i = 0; i < 4; ++i) {
        producers.emplace_back([&] {
            for (int j = 0; j < 25; ++j) {
                pool->enqueue(TaskPool::TASK_OTHER, recordingCallback(callbacks), const_cast<char*>("x"),
                              [] {});
            }
        });
    }
    // The producers use local variables by reference, so they are joined before anything else.
    // Four threads with 25 tasks each make the 100 callbacks awaited below.
    for (std::thread& producer : producers) {
        producer.join();
    }
    EXPECT_TRUE(tickUntil(callbacks, 100));
    for (const std::string& entry : callbacks.entries()) {
        EXPECT_EQ(entry, "x");
    }
}

} // namespace
} // namespace engine
