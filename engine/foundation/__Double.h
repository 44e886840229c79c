#pragma once

#include "engine/foundation/DataVisitor.h"
#include "engine/foundation/Ref.h"

namespace engine {

// A boxed 64-bit double. The value is fixed at creation.
class __Double : public Ref, public Clonable {
public:
    // New autoreleased box.
    static __Double* create(double v) {
        __Double* box = new __Double(v);
        box->autorelease();
        return box;
    }

    explicit __Double(double v) : _value(v) {}

    double getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    __Double* clone() const override { return __Double::create(_value); }

private:
    double _value;
};

} // namespace engine
