#pragma once

#include "engine/foundation/Vector.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Layer.h"
#include "engine/ui/extension/Invocation.h"

#include <cstdint>
#include <map>

namespace engine {

class Touch;
class Event;

namespace extension {

// The base of the older touch controls: a layer with enabled, selected and
// highlighted flags, its own swallowing one-by-one touch listener (from init
// on, while it is in the scene), and target-action pairs per event bit that
// it calls when it sends events. Main thread only.
class Control : public Layer {
public:
    enum class State : int32_t { NORMAL = 1, HIGH_LIGHTED = 2, DISABLED = 4, SELECTED = 8 };

    ~Control() override;

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    // Subclasses bring their look up to date here.
    virtual void needsLayout() {}

    // Calls every pair registered for each bit of the events, lowest bit
    // first, in the order registered.
    virtual void sendActionsForControlEvents(ControlEvent controlEvents);
    // Registers the pair for each bit of the events; a pair registered
    // twice is called twice.
    virtual void addTargetWithActionForControlEvents(Ref* target, ControlHandler action, ControlEvent controlEvents);
    // A null target or action matches any; both null clear the bits' lists.
    virtual void removeTargetWithActionForControlEvents(Ref* target, ControlHandler action,
                                                        ControlEvent controlEvents);

    // The touch in the control's own space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // The touch, in the parent's space, lies in the bounding box (edges included).
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return _state; }

    void setOpacityModifyRGB(bool opacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    bool init() override;

protected:
    Control() = default;

    // The list of one event bit, made empty on first use.
    Vector<Invocation*>& dispatchListforControlEvent(ControlEvent controlEvent);

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    std::map<int32_t, Vector<Invocation*>> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;
};

} // namespace extension
} // namespace engine
