#include "engine/foundation/Scheduler.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/__Array.h"

#include <uthash.h>
#include <utlist.h>

#include <utility>

namespace engine {

// One per-frame entry, linked into the list of its priority band.
struct _listEntry {
    _listEntry* prev;
    _listEntry* next;
    engSchedulerFunc callback;
    void* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

// Finds a target's per-frame entry and the list that holds it.
struct _hashUpdateEntry {
    _listEntry** list;
    _listEntry* entry;
    void* target;
    UT_hash_handle hh;
};

// Everything timed for one target. uthash keeps the records in creation
// order, which is the order of the timer pass.
struct _hashSelectorEntry {
    _engArray* timers;
    void* target;
    int timerIndex;
    Timer* currentTimer;
    bool paused;
    UT_hash_handle hh;
};

// ---- Timer ----

Timer::Timer()
    : _scheduler(nullptr), _elapsed(-1), _runForever(false), _useDelay(false), _timesExecuted(0), _repeat(0),
      _delay(0), _interval(0), _aborted(false) {}

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == ENG_REPEAT_FOREVER;
    _timesExecuted = 0;
    ++_armings;
}

void Timer::update(float dt) {
    if (_elapsed == -1) {
        // The tick that follows arming only starts the count.
        _elapsed = 0;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_useDelay) {
        if (_elapsed < _delay) {
            return;
        }
        const unsigned int armings = _armings;
        _timesExecuted += 1;
        trigger(_delay);
        if (_armings != armings) {
            // Re-armed from its own call: it starts over at the next tick.
            return;
        }
        _elapsed -= _delay;
        _useDelay = false;
        if (isExhausted()) {
            // An aborted timer has already left its target's array; cancelling
            // again would remove a newer timer registered under the same key.
            if (!_aborted) {
                cancel();
            }
            return;
        }
    }

    // A zero or negative interval fires once per tick with that tick's time.
    const float step = _interval > 0.0f ? _interval : _elapsed;
    if (_elapsed < step) {
        return;
    }

    while (!_aborted) {
        const unsigned int armings = _armings;
        _timesExecuted += 1;
        trigger(step);
        if (_armings != armings) {
            return;
        }
        _elapsed -= step;
        if (isExhausted()) {
            if (!_aborted) {
                cancel();
            }
            return;
        }
        if (!(_elapsed > 0.0f && _elapsed >= step)) {
            break;
        }
    }
}

// ---- TimerTargetSelector ----

TimerTargetSelector::TimerTargetSelector() : _target(nullptr), _selector(nullptr) {}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt) {
    if (_target && _selector) {
        (_target->*_selector)(dt);
    }
}

void TimerTargetSelector::cancel() {
    _scheduler->unschedule(_selector, _target);
}

// ---- TimerTargetCallback ----

TimerTargetCallback::TimerTargetCallback() : _target(nullptr) {}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const engSchedulerFunc& callback,
                                           void* target, const std::string& key, float seconds,
                                           unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt) {
    if (_callback) {
        _callback(dt);
    }
}

void TimerTargetCallback::cancel() {
    _scheduler->unschedule(_key, _target);
}

// ---- Scheduler ----

Scheduler::Scheduler()
    : _timeScale(1.0f), _updatesNegList(nullptr), _updates0List(nullptr), _updatesPosList(nullptr),
      _hashForUpdates(nullptr), _hashForTimers(nullptr), _currentTarget(nullptr),
      _currentTargetSalvaged(false), _updateHashLocked(false), _functionsPending(false) {
    _functionsToPerform.reserve(30);
}

Scheduler::~Scheduler() {
    unscheduleAll();
    for (size_t i = 0; i < _updateDeleteVector.size(); ++i) {
        delete _updateDeleteVector[i];
    }
    _updateDeleteVector.clear();
}

void Scheduler::removeHashElement(_hashSelectorEntry* element) {
    HASH_DEL(_hashForTimers, element);
    eng_array_free(element->timers);
    delete element;
}

namespace {

// A target's live timer of the given kind that `matches` is set up again with
// the new figures (true). Otherwise the list is made or given room for one
// more timer, which the caller appends (false).
template <class TimerType, class Matches>
bool rearmLiveTimer(_engArray*& timers, Matches matches, float interval, unsigned int repeat, float delay) {
    if (!timers) {
        timers = eng_array_new(10);
        return false;
    }
    for (ssize_t i = 0; i < timers->num; ++i) {
        auto* timer = dynamic_cast<TimerType*>(timers->arr[i]);
        if (timer && matches(timer) && !timer->isExhausted()) {
            timer->setupTimerWithInterval(interval, repeat, delay);
            return true;
        }
    }
    eng_array_ensure_extra_capacity(timers, 1);
    return false;
}

} // namespace

_hashSelectorEntry* Scheduler::timerRecordFor(void* target, bool paused) {
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (!element) {
        element = new _hashSelectorEntry();
        element->timers = nullptr;
        element->target = target;
        element->timerIndex = 0;
        element->currentTimer = nullptr;
        element->paused = paused;
        HASH_ADD_PTR(_hashForTimers, target, element);
    }
    // An existing record keeps its own paused state.
    return element;
}

void Scheduler::schedule(const engSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    if (!target || key.empty()) {
        // Such a timer could never be found again to be removed.
        log("Scheduler: a keyed timer needs a target and a non-empty key");
        return;
    }

    _hashSelectorEntry* element = timerRecordFor(target, paused);
    if (rearmLiveTimer<TimerTargetCallback>(
            element->timers, [&key](TimerTargetCallback* timer) { return timer->getKey() == key; }, interval,
            repeat, delay)) {
        return;
    }

    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    eng_array_append_object(element->timers, timer);
    timer->release();
}

void Scheduler::schedule(const engSchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, ENG_REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
    if (!target || !selector) {
        log("Scheduler: a selector timer needs a target and a selector");
        return;
    }

    _hashSelectorEntry* element = timerRecordFor(target, paused);
    if (rearmLiveTimer<TimerTargetSelector>(
            element->timers,
            [selector](TimerTargetSelector* timer) { return timer->getSelector() == selector; }, interval,
            repeat, delay)) {
        return;
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    eng_array_append_object(element->timers, timer);
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, ENG_REPEAT_FOREVER, 0.0f, paused);
}

namespace {

// Takes the timer at index out of the record, keeping a timer that is being
// stepped alive (marked aborted) until the timer pass lets it go.
template <class Record> void removeTimerAt(Record* element, ssize_t index) {
    Ref* timer = element->timers->arr[index];
    if (timer == element->currentTimer && !element->currentTimer->isAborted()) {
        element->currentTimer->retain();
        element->currentTimer->setAborted();
    }
    eng_array_remove_object_at_index(element->timers, index, true);
    // Keeps the pass from skipping the timer that moved into this slot.
    if (element->timerIndex >= index) {
        element->timerIndex--;
    }
}

} // namespace

void Scheduler::releaseTimerEntry(_hashSelectorEntry* element) {
    // The entry being ticked is only marked; the tick removes it when done.
    if (_currentTarget == element) {
        _currentTargetSalvaged = true;
    } else {
        removeHashElement(element);
    }
}

void Scheduler::removeAllTimersOf(_hashSelectorEntry* element) {
    Timer* current = element->currentTimer;
    if (current && eng_array_contains_object(element->timers, current) && !current->isAborted()) {
        current->retain();
        current->setAborted();
    }
    eng_array_remove_all_objects(element->timers);
    releaseTimerEntry(element);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (!target || key.empty()) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (!element || !element->timers) {
        return;
    }
    for (ssize_t i = 0; i < element->timers->num; ++i) {
        auto* timer = dynamic_cast<TimerTargetCallback*>(element->timers->arr[i]);
        if (timer && timer->getKey() == key) {
            removeTimerAt(element, i);
            if (element->timers->num == 0) {
                releaseTimerEntry(element);
            }
            return;
        }
    }
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (!target || !selector) {
        return;
    }
    void* key = target;
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (!element || !element->timers) {
        return;
    }
    for (ssize_t i = 0; i < element->timers->num; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->arr[i]);
        if (timer && timer->getSelector() == selector) {
            removeTimerAt(element, i);
            if (element->timers->num == 0) {
                releaseTimerEntry(element);
            }
            return;
        }
    }
}

void Scheduler::appendIn(_listEntry** list, const engSchedulerFunc& callback, void* target, bool paused) {
    auto* entry = new _listEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = 0;
    entry->paused = paused;
    entry->markedForDeletion = false;
    DL_APPEND(*list, entry);

    auto* hashElement = new _hashUpdateEntry();
    hashElement->target = target;
    hashElement->list = list;
    hashElement->entry = entry;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

void Scheduler::priorityIn(_listEntry** list, const engSchedulerFunc& callback, void* target, int priority,
                           bool paused) {
    auto* entry = new _listEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->markedForDeletion = false;

    // Before the first entry of greater priority: equal priorities keep their
    // order of registration.
    _listEntry* position = nullptr;
    for (_listEntry* element = *list; element; element = element->next) {
        if (priority < element->priority) {
            position = element;
            break;
        }
    }
    if (position) {
        DL_PREPEND_ELEM(*list, position, entry);
    } else {
        DL_APPEND(*list, entry);
    }

    auto* hashElement = new _hashUpdateEntry();
    hashElement->target = target;
    hashElement->list = list;
    hashElement->entry = entry;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

void Scheduler::schedulePerFrame(const engSchedulerFunc& callback, void* target, int priority, bool paused) {
    if (!target || !callback) {
        log("Scheduler: a per-frame update needs a target and a callback");
        return;
    }

    _hashUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashElement);
    if (hashElement) {
        if (hashElement->entry->priority == priority) {
            return;
        }
        unscheduleUpdate(target);
    }

    if (priority == 0) {
        appendIn(&_updates0List, callback, target, paused);
    } else if (priority < 0) {
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    } else {
        priorityIn(&_updatesPosList, callback, target, priority, paused);
    }
}

void Scheduler::removeUpdateFromHash(_listEntry* entry) {
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &entry->target, element);
    if (!element) {
        return;
    }
    // Unlinking leaves the entry's own links alone, so a walk that already
    // holds it can still step to its former successor.
    DL_DELETE(*element->list, element->entry);
    HASH_DEL(_hashForUpdates, element);
    delete element;

    if (_updateHashLocked) {
        entry->markedForDeletion = true;
        _updateDeleteVector.push_back(entry);
    } else {
        delete entry;
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) {
        return;
    }
    _hashUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, element);
    if (element) {
        removeUpdateFromHash(element->entry);
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element) {
        removeAllTimersOf(element);
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Every timer goes, whatever the minimum; per-frame entries only from the
    // minimum up, including those of targets that also had timers.
    for (_hashSelectorEntry* element = _hashForTimers; element;) {
        auto* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        removeAllTimersOf(element);
        element = next;
    }

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_updatesNegList, entry, tmp) {
            if (entry->priority >= minPriority) {
                unscheduleUpdate(entry->target);
            }
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_updates0List, entry, tmp) {
            unscheduleUpdate(entry->target);
        }
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, tmp) {
        if (entry->priority >= minPriority) {
            unscheduleUpdate(entry->target);
        }
    }
}

void Scheduler::pauseTarget(void* target) {
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element) {
        element->paused = true;
    }
    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, updateElement);
    if (updateElement) {
        updateElement->entry->paused = true;
    }
}

void Scheduler::resumeTarget(void* target) {
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element) {
        element->paused = false;
    }
    _hashUpdateEntry* updateElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, updateElement);
    if (updateElement) {
        updateElement->entry->paused = false;
    }
}

void Scheduler::performFunctionInEngineThread(std::function<void()> function) {
    if (!function) {
        return;
    }
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
    _functionsPending.store(true, std::memory_order_release);
}

void Scheduler::removeAllFunctionsToBePerformed() {
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        dropped.swap(_functionsToPerform);
        _functionsPending.store(false, std::memory_order_release);
    }
    // Destroyed outside the lock (newest first), so a function whose captures
    // queue more work on destruction cannot deadlock.
    while (!dropped.empty()) {
        dropped.pop_back();
    }
}

void Scheduler::update(float dt) {
    _updateHashLocked = true;

    if (_timeScale != 1.0f) {
        dt *= _timeScale;
    }

    // Per-frame updates, band by band. The successor is taken before the call
    // so that an entry may unschedule itself or others.
    _listEntry* const* lists[] = {&_updatesNegList, &_updates0List, &_updatesPosList};
    for (_listEntry* const* list : lists) {
        for (_listEntry* entry = *list; entry;) {
            _listEntry* next = entry->next;
            if (!entry->paused && !entry->markedForDeletion) {
                entry->callback(dt);
            }
            entry = next;
        }
    }

    // Timers, target by target in order of registration.
    for (_hashSelectorEntry* element = _hashForTimers; element;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The count is re-read every time: timers added meanwhile run too.
            for (element->timerIndex = 0; element->timerIndex < element->timers->num; ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->arr[element->timerIndex]);
                element->currentTimer->update(dt);
                if (element->currentTimer->isAborted()) {
                    element->currentTimer->release();
                }
                element->currentTimer = nullptr;
            }
        }

        element = static_cast<_hashSelectorEntry*>(_currentTarget->hh.next);
        if (_currentTargetSalvaged && _currentTarget->timers->num == 0) {
            removeHashElement(_currentTarget);
        }
    }
    _currentTarget = nullptr;

    // Entries removed during the tick. Indexing copes with removals made by
    // destructors of the callbacks being freed here.
    for (size_t i = 0; i < _updateDeleteVector.size(); ++i) {
        delete _updateDeleteVector[i];
    }
    _updateDeleteVector.clear();

    _updateHashLocked = false;
    _currentTarget = nullptr;

    // Functions from other threads. The flag is atomic, so the common empty
    // case costs no lock and does not race the threads filling the queue.
    if (_functionsPending.load(std::memory_order_acquire)) {
        std::vector<std::function<void()>> functions;
        {
            std::lock_guard<std::mutex> lock(_performMutex);
            functions.swap(_functionsToPerform);
            _functionsPending.store(false, std::memory_order_release);
        }
        for (const auto& function : functions) {
            function();
        }
    }
}

} // namespace engine
