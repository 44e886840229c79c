#pragma once

#include "engine/foundation/DataVisitor.h"
#include "engine/foundation/Ref.h"

namespace engine {

// A boxed signed 32-bit integer. The value is fixed at creation.
class __Integer : public Ref, public Clonable {
public:
    // New autoreleased box.
    static __Integer* create(int v) {
        __Integer* box = new __Integer(v);
        box->autorelease();
        return box;
    }

    explicit __Integer(int v) : _value(v) {}

    int getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    __Integer* clone() const override { return __Integer::create(_value); }

private:
    int _value;
};

} // namespace engine
