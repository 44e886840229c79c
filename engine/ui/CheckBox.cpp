/*
 * Implements a two-state toggle on top of AbstractCheckButton. A finished touch flips the
 * selection through setSelected and then runs dispatchSelectChangedEvent, so the change is
 * requested before any listener hears of it. Instances come from the create functions, from
 * cloning, or by name through the creator registered with the object factory.
 */
#include "engine/ui/CheckBox.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"

#include <new>

namespace engine {
namespace ui {

namespace {

Ref* createCheckBoxObject() {
    return CheckBox::create();
}

const ObjectFactory::TypeInfo kCheckBoxType("CheckBox", &createCheckBoxObject);

} // namespace

CheckBox* CheckBox::create() {
    return autoreleasedIfInitialised(new (std::nothrow) CheckBox(), [](CheckBox* c) { return c->init(); });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    return autoreleasedIfInitialised(new (std::nothrow) CheckBox(), [&](CheckBox* c) {
        return c->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
    return create(backGround, "", cross, "", "", texType);
}

std::string CheckBox::getDescription() const {
    return "CheckBox";
}

void CheckBox::onTouchEnded(Touch* touch, Event* event) {
    // Read before the base handler runs, so the decision to toggle rests on the highlight as the
    // touch ended and not on what that handler leaves in the flag.
    const bool highlighted = _highlight;
    AbstractCheckButton::onTouchEnded(touch, event);
    if (!highlighted) {
        return;
    }
    if (_isSelected) {
        setSelected(false);
        dispatchSelectChangedEvent(false);
    } else {
        setSelected(true);
        dispatchSelectChangedEvent(true);
    }
}

void CheckBox::dispatchSelectChangedEvent(bool selected) {
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // A listener may drop the last other reference to this box. The extra reference keeps the
    // members read between the calls valid until release().
    retain();
    if (_checkBoxEventCallback) {
        _checkBoxEventCallback(this, type);
    }
    if (_eventCallback) {
        // The generic callback receives the type as a number: 0 for selected, 1 for unselected.
        _eventCallback(this, static_cast<int>(type));
    }
    if (_checkBoxEventListener && _checkBoxEventSelector) {
        (_checkBoxEventListener->*_checkBoxEventSelector)(this, type);
    }
    release();
}

Widget* CheckBox::createCloneInstance() {
    return CheckBox::create();
}

// A model that is not a CheckBox copies nothing, not even the base properties. The listener target
// is copied as a bare pointer, so model and clone report to the same object and neither keeps it
// alive.
void CheckBox::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (!model) {
        return;
    }
    AbstractCheckButton::copySpecialProperties(model);
    _checkBoxEventListener = model->_checkBoxEventListener;
    _checkBoxEventSelector = model->_checkBoxEventSelector;
    _checkBoxEventCallback = model->_checkBoxEventCallback;
    _eventCallback = model->_eventCallback;
}

} // namespace ui
} // namespace engine
