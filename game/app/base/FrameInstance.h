#pragma once

#include <new>

// Two-phase creation: allocate, init, autorelease. Null when allocation or
// init fails. Classes with a protected constructor befriend it.
template <class T> T* createAutoreleased() {
    T* object = new (std::nothrow) T();
    if (object == nullptr || !object->init()) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// The one instance of a stateless helper for the current frame. The accessor
// does not retain it: the frame's autorelease pool releases it, its destructor
// calls forget, and the next get makes a fresh one.
template <class T> class FrameInstance {
public:
    static T* get() {
        if (_current == nullptr) {
            _current = createAutoreleased<T>();
        }
        return _current;
    }

    static void forget(const T* instance) {
        if (_current == instance) {
            _current = nullptr;
        }
    }

private:
    static inline T* _current = nullptr;
};

// The one instance of a singleton of the process: made (new, then init) on
// the first get; its destructor calls forget, so a later get makes a new one.
// Classes with a protected constructor befriend it.
template <class T> class ProcessInstance {
public:
    static T* get() {
        if (_current == nullptr) {
            _current = new T();
            _current->init();
        }
        return _current;
    }

    static void forget(const T* instance) {
        if (_current == instance) {
            _current = nullptr;
        }
    }

private:
    static inline T* _current = nullptr;
};
