#pragma once

#include "engine/foundation/DataVisitor.h"
#include "engine/foundation/Ref.h"

namespace engine {

// A boxed 32-bit float. The value is fixed at creation.
class __Float : public Ref, public Clonable {
public:
    // New autoreleased box.
    static __Float* create(float v) {
        __Float* box = new __Float(v);
        box->autorelease();
        return box;
    }

    explicit __Float(float v) : _value(v) {}

    float getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    __Float* clone() const override { return __Float::create(_value); }

private:
    float _value;
};

} // namespace engine
