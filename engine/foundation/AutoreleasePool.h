#pragma once

#include <string>
#include <vector>

namespace engine {

class Ref;

// Collects autoreleased objects and gives each entry back (one release) when
// cleared. A pool becomes the current pool when constructed and pops the top
// of the pool stack when destroyed. The pool does not retain what it holds.
class AutoreleasePool {
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Appends the object; an object autoreleased n times is listed n times.
    void addObject(Ref* object);

    // Releases every listed object once, oldest entry first. Objects
    // autoreleased while this runs wait for the next clear.
    void clear();

private:
    std::vector<Ref*> _managedObjectArray;
    std::string _name;
};

// Owns the stack of autorelease pools; the top of the stack is the current
// pool. Made on first use together with its first pool, the one that the
// director clears after every drawn frame.
class PoolManager {
public:
    static PoolManager* getInstance();
    // Deletes the manager and its pools, releasing whatever they still hold.
    static void destroyInstance();

    // The top of the stack (null only if the stack is empty).
    AutoreleasePool* getCurrentPool() const;

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();

    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> _releasePoolStack;
};

} // namespace engine
