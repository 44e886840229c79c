/*
 * Creates and copies layout parameters. A clone starts as an empty instance of the concrete class,
 * which copyProperties then fills level by level: the base takes the margin, the subclasses their
 * own fields.
 */
#include "engine/ui/LayoutParameter.h"

#include <new>

namespace engine {
namespace ui {

const Margin Margin::ZERO = Margin();

namespace {

template <class T> T* autoreleased(T* parameter) {
    if (parameter) {
        parameter->autorelease();
    }
    return parameter;
}

} // namespace

LayoutParameter::~LayoutParameter() = default;

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) {
        _margin = model->_margin;
    }
}

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    // Creation returns null when the allocation fails, and clone passes that on.
    if (copy) {
        copy->copyProperties(this);
    }
    return copy;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    return autoreleased(new (std::nothrow) LinearLayoutParameter());
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() {
    return create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another kind still hands over its margin; the gravity needs a matching class.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        _linearGravity = linear->_linearGravity;
    }
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    return autoreleased(new (std::nothrow) RelativeLayoutParameter());
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() {
    return create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // The put mark is left out, because it belongs to a running arrangement; a clone starts
    // unplaced.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeLayoutName = relative->_relativeLayoutName;
        _relativeWidgetName = relative->_relativeWidgetName;
    }
}

} // namespace ui
} // namespace engine
