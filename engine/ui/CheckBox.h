#pragma once

#include "engine/ui/AbstractCheckButton.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
namespace ui {

// A check box: a tap that starts and ends on it toggles it and reports the
// new state; a touch that slides off before ending changes nothing.
class CheckBox : public AbstractCheckButton {
public:
    enum class EventType : int32_t { SELECTED = 0, UNSELECTED = 1 };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;
    using SEL_SelectedStateEvent = void (Ref::*)(Ref*, EventType);

    // Autoreleased, or null when init fails.
    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    // Background and cross only.
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);

    // Called first on a change, before the widget's event callback and the
    // target's selector.
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }
    // target is not retained.
    void addEventListenerCheckBox(Ref* target, SEL_SelectedStateEvent selector) {
        _checkBoxEventListener = target;
        _checkBoxEventSelector = selector;
    }

    void onTouchEnded(Touch* touch, Event* event) override;
    std::string getDescription() const override;

protected:
    CheckBox() = default;

    virtual void dispatchSelectChangedEvent(bool selected);
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Ref* _checkBoxEventListener = nullptr;
    SEL_SelectedStateEvent _checkBoxEventSelector = nullptr;
    ccCheckBoxCallback _checkBoxEventCallback;
};

} // namespace ui
} // namespace engine
