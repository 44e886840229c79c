#include "engine/foundation/AutoreleasePool.h"

#include "engine/foundation/Ref.h"

#include <new>
#include <utility>

namespace engine {

namespace {
PoolManager* s_poolManager = nullptr;
}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjectArray.reserve(150);
    if (PoolManager* manager = PoolManager::getInstance()) {
        manager->push(this);
    }
}

AutoreleasePool::~AutoreleasePool() {
    // Destructors run by a clear may autorelease more objects into this pool;
    // nothing would ever clear them once the pool is gone, so drain it.
    do {
        clear();
    } while (!_managedObjectArray.empty());
    // Never bring a manager back to life just to pop from it.
    if (s_poolManager) {
        s_poolManager->pop();
    }
}

void AutoreleasePool::addObject(Ref* object) {
    _managedObjectArray.push_back(object);
}

void AutoreleasePool::clear() {
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjectArray);
    for (Ref* object : releasing) {
        object->release();
    }
}

PoolManager* PoolManager::getInstance() {
    if (s_poolManager == nullptr) {
        s_poolManager = new (std::nothrow) PoolManager();
        if (s_poolManager == nullptr) {
            return nullptr;
        }
        // The first pool pushes itself on the stack; the manager owns it.
        new AutoreleasePool("engine autorelease pool");
    }
    return s_poolManager;
}

void PoolManager::destroyInstance() {
    // The singleton keeps pointing at the manager while its pools are
    // destroyed, so their destructors reach the same manager.
    delete s_poolManager;
    s_poolManager = nullptr;
}

PoolManager::PoolManager() {
    _releasePoolStack.reserve(10);
}

PoolManager::~PoolManager() {
    while (!_releasePoolStack.empty()) {
        // The pool's destructor pops it.
        delete _releasePoolStack.back();
    }
}

AutoreleasePool* PoolManager::getCurrentPool() const {
    return _releasePoolStack.empty() ? nullptr : _releasePoolStack.back();
}

void PoolManager::push(AutoreleasePool* pool) {
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop() {
    if (!_releasePoolStack.empty()) {
        _releasePoolStack.pop_back();
    }
}

} // namespace engine
