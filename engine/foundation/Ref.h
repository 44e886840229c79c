#pragma once

namespace engine {

class Ref;

// Objects that can make a copy of themselves. Every implementation in the
// engine hands the copy back autoreleased.
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

// Intrusive reference count shared by nearly every engine object. A new object
// holds one reference; the release that takes the count to zero deletes it.
// Counts are plain integers: retain, release and autorelease belong to the
// main thread only.
class Ref {
public:
    // Adds one reference.
    void retain();

    // Removes one reference; the last one deletes the object. Every object must
    // receive exactly as many releases as it holds references.
    void release();

    // Hands one reference to the current autorelease pool, which gives it back
    // when the pool is cleared. The count itself does not change.
    Ref* autorelease();

    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref();

    unsigned int _referenceCount;

public:
    // Process-wide object id; the first object ever made gets 1 and ids are never reused.
    unsigned int _ID;
    // Bookkeeping for an installed script engine; untouched by the engine itself.
    // The pointer before the id, so that the last bytes stay free for a
    // derived class's small members.
    void* _scriptObject;
    int _scriptID;
    bool _rooted;
};

// Stores value in slot, retaining it and releasing what slot held; the same
// object again changes nothing. The new one is taken before the old one goes,
// in case the old one holds the last other reference to it.
template <class T> void replaceRetained(T*& slot, T* value) {
    if (value == slot) {
        return;
    }
    if (value) {
        value->retain();
    }
    if (slot) {
        slot->release();
    }
    slot = value;
}

} // namespace engine
