#pragma once

namespace engine {

// Objects are created and initialised the same way everywhere: the new object
// is autoreleased when its initialiser succeeds and deleted when it fails.
template <class T, class Init> T* autoreleasedIfInitialised(T* object, Init init) {
    if (object && init(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

} // namespace engine
