#pragma once

#include "engine/foundation/DataVisitor.h"
#include "engine/foundation/Ref.h"

#include <set>

namespace engine {

typedef std::set<Ref*>::iterator __SetIterator;

// Reference-counted set of retained objects, compared by address and walked
// in ascending address order.
class __Set : public Ref {
public:
    // New autoreleased empty set.
    static __Set* create();

    __Set();
    ~__Set() override;

    __Set(const __Set&) = delete;
    __Set& operator=(const __Set&) = delete;

    // Retains and inserts an object not yet in the set; a pointer already
    // present, or null, is ignored.
    void addObject(Ref* object);
    // Releases every object and empties the set.
    void removeAllObjects();

    __SetIterator begin() { return _set->begin(); }
    __SetIterator end() { return _set->end(); }

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

private:
    std::set<Ref*>* _set;
};

} // namespace engine
