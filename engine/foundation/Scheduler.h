#pragma once

#include "engine/foundation/Ref.h"

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Scheduler;

// Repeat count meaning "never stop": the largest unsigned 32-bit value minus one.
constexpr unsigned int ENG_REPEAT_FOREVER = 4294967294u;

// Priority of the action manager's per-frame update: before everything else.
constexpr int PRIORITY_SYSTEM = INT_MIN;

// Per-frame and timer callbacks receive the delta time in seconds.
using engSchedulerFunc = std::function<void(float)>;

// A member function of a Ref subclass taking the delta time.
using SEL_SCHEDULE = void (Ref::*)(float);

// Turns &Class::method into a SEL_SCHEDULE.
#define ENG_SCHEDULE_SELECTOR(_SELECTOR) static_cast<engine::SEL_SCHEDULE>(&_SELECTOR)

// A repeating (or one-shot) timer owned by its target's timer array in the
// scheduler. The first tick after arming only starts the count; later ticks
// accumulate time and fire once per interval, carrying the remainder.
class Timer : public Ref {
public:
    // Arms the timer: it starts counting at the next tick.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    // Calls the timer's function with the given delta time.
    virtual void trigger(float dt) = 0;
    // Asks the scheduler to remove this timer.
    virtual void cancel() = 0;

    // One step of the timer for a tick of dt seconds.
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    unsigned int getRepeat() const { return _repeat; }
    float getDelay() const { return _delay; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }

    bool isAborted() const { return _aborted; }
    void setAborted() { _aborted = true; }
    // A timer that does not run for ever is spent once it has fired repeat + 1 times.
    bool isExhausted() const { return !_runForever && _timesExecuted > _repeat; }

protected:
    Timer();

    Scheduler* _scheduler;
    float _elapsed;
    bool _runForever;
    bool _useDelay;
    unsigned int _timesExecuted;
    unsigned int _repeat;
    float _delay;
    float _interval;
    bool _aborted;

private:
    // Bumped on every arming, so a step can tell that its own call re-armed it.
    unsigned int _armings = 0;
};

// A timer that calls a member function on a Ref target.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector();

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

protected:
    Ref* _target;
    SEL_SCHEDULE _selector;
};

// A timer that calls a function object, identified by a key per target.
class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback();

    bool initWithCallback(Scheduler* scheduler, const engSchedulerFunc& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);

    const engSchedulerFunc& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }
    void* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

protected:
    void* _target;
    engSchedulerFunc _callback;
    std::string _key;
};

struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

// The engine's clock-driven dispatcher: per-frame updates ordered by priority,
// per-target timers, pausing by target, a time scale, and a queue through
// which any thread can get a function run on the engine thread.
//
// Targets are plain pointers and are never retained. Everything except
// performFunctionInEngineThread and removeAllFunctionsToBePerformed belongs to
// the engine's main thread.
class Scheduler : public Ref {
public:
    static constexpr int PRIORITY_SYSTEM = engine::PRIORITY_SYSTEM;

    Scheduler();
    ~Scheduler() override;

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One tick: per-frame updates, timers, deferred removals, then the functions
    // queued from other threads. Called by the director once per frame.
    void update(float dt);

    // Keyed timer: fires every interval seconds after the delay, repeat + 1
    // times (or for ever with ENG_REPEAT_FOREVER). A live timer with the same
    // key on the same target is re-armed instead (its callback is kept). The
    // paused flag only applies when the target has no timers yet.
    void schedule(const engSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    // Keyed timer repeating for ever with no delay.
    void schedule(const engSchedulerFunc& callback, void* target, float interval, bool paused,
                  const std::string& key);
    // Selector timer, matched by selector instead of key.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    // Selector timer repeating for ever with no delay.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);

    // Per-frame call of target->update(dt) at the given priority.
    template <class T> void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }

    // Adds the target's per-frame entry. With an existing entry of the same
    // priority nothing changes; with another priority the entry is replaced
    // and goes after the existing entries of its new priority.
    void schedulePerFrame(const engSchedulerFunc& callback, void* target, int priority, bool paused);

    // Removes one timer; safe from inside that timer's own call.
    void unschedule(const std::string& key, void* target);
    void unschedule(SEL_SCHEDULE selector, Ref* target);

    // Removes the target's per-frame entry.
    void unscheduleUpdate(void* target);
    // Removes every timer and the per-frame entry of the target.
    void unscheduleAllForTarget(void* target);
    // Removes every timer and every per-frame entry.
    void unscheduleAll();
    // Removes every timer and the per-frame entries of at least the given priority.
    void unscheduleAllWithMinPriority(int minPriority);

    // Marks the target's timers and per-frame entry paused or running. Nothing
    // is remembered for a target that has neither.
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Any thread: queues the function to run on the engine thread at the end of
    // the next tick, after the functions queued before it.
    void performFunctionInEngineThread(std::function<void()> function);
    // Any thread: drops every queued function without running it.
    void removeAllFunctionsToBePerformed();

private:
    void removeHashElement(_hashSelectorEntry* element);
    // Removes an entry whose timers are gone, or marks it when it is the one
    // being ticked.
    void releaseTimerEntry(_hashSelectorEntry* element);
    // Aborts the running timer of the entry, drops all its timers and the entry.
    void removeAllTimersOf(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** list, const engSchedulerFunc& callback, void* target, int priority,
                    bool paused);
    void appendIn(_listEntry** list, const engSchedulerFunc& callback, void* target, bool paused);
    _hashSelectorEntry* timerRecordFor(void* target, bool paused);

    float _timeScale;

    _listEntry* _updatesNegList;
    _listEntry* _updates0List;
    _listEntry* _updatesPosList;
    _hashUpdateEntry* _hashForUpdates;
    std::vector<_listEntry*> _updateDeleteVector;

    _hashSelectorEntry* _hashForTimers;
    _hashSelectorEntry* _currentTarget;
    bool _currentTargetSalvaged;
    bool _updateHashLocked;

    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
    // Mirrors "the queue is not empty" so the end of every tick can test it
    // without the lock and without racing the threads that fill the queue.
    std::atomic<bool> _functionsPending;
};

} // namespace engine
