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

// Made with new, then init, whatever init answers; the object holds the one
// reference. Classes with a protected constructor befriend it.
template <class T> T* createRetained() {
    T* object = new T();
    object->init();
    return object;
}

// The current instance of T, made by `make` on the first get. The accessor
// does not retain it; the instance's destructor calls forget, so that the
// next get makes a fresh one.
template <class T, T* (*make)()> class InstanceSlot {
public:
    static T* get() {
        if (_current == nullptr) {
            _current = make();
        }
        return _current;
    }

    // Whether an instance stands now, without making one.
    static bool exists() { return _current != nullptr; }

    static void forget(const T* instance) {
        if (_current == instance) {
            _current = nullptr;
        }
    }

private:
    static inline T* _current = nullptr;
};

// The one instance of a stateless helper for the current frame: the frame's
// autorelease pool releases it.
template <class T> using FrameInstance = InstanceSlot<T, createAutoreleased<T>>;

// The one instance of a singleton of the process: it lives until its last
// release.
template <class T> using ProcessInstance = InstanceSlot<T, createRetained<T>>;
