#include "engine/foundation/__Set.h"

namespace engine {

__Set* __Set::create() {
    __Set* set = new __Set();
    set->autorelease();
    return set;
}

__Set::__Set() : _set(new std::set<Ref*>()) {}

__Set::~__Set() {
    removeAllObjects();
    delete _set;
}

void __Set::addObject(Ref* object) {
    if (object == nullptr) {
        return;
    }
    if (_set->insert(object).second) {
        object->retain();
    }
}

void __Set::removeAllObjects() {
    // Each element leaves the set before its release, so a destructor run by
    // that release never sees it here.
    while (!_set->empty()) {
        auto first = _set->begin();
        Ref* object = *first;
        _set->erase(first);
        object->release();
    }
}

} // namespace engine
