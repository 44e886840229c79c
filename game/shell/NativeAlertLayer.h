#pragma once

#include "engine/math/Geometry.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Layer.h"

#include <vector>

namespace engine {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Label;
} // namespace engine

// An alert drawn in the window: title, message and its buttons in a row on a
// panel over the dimmed window. It takes every touch and the back key
// (Escape) while it is shown; a tap released on a button dismisses the alert
// with that button and removes the layer. Escape, pressed and released, is a
// tap on the cancel button; an alert without one closes on Escape only when
// it has a single button (which can then only mean "understood"), otherwise
// Escape is taken and does nothing, as it would choose for the user. An alert
// stays until it is answered, as the platform's own stayed over every view:
// when its scene leaves the stage (replaced, or covered by a pushed scene),
// the layer moves over the scene that runs next.
class NativeAlertLayer : public engine::LayerColor {
public:
    // A layer for the alert (retained until the layer goes); null when it cannot be made.
    static NativeAlertLayer* create(engine::NativeAlertView* alert);

    ~NativeAlertLayer() override;

    void onEnter() override;
    void onExit() override;

    engine::NativeAlertView* getAlert() const { return _alert; }
    // The button's area in the layer's space (the window).
    const engine::Rect& getButtonRect(size_t index) const { return _buttonRects.at(index); }
    size_t getButtonCount() const { return _buttonRects.size(); }
    // The button Escape presses; -1 for none.
    int getEscapeButtonIndex() const;
    engine::Label* getTitleLabel() const { return _title; }
    engine::Label* getMessageLabel() const { return _message; }

    // Above every screen, dialog and gate of the game.
    static constexpr int kZOrder = 100000;
    // Served before every other touch listener.
    static constexpr int kTouchPriority = -100000;

protected:
    NativeAlertLayer() = default;
    bool initWithAlert(engine::NativeAlertView* alert);

private:
    int buttonAt(const engine::Vec2& point) const;
    // Moves the layer over the running scene at the next tick, unless it has
    // been answered or its scene runs again by then.
    void followRunningScene();
    // Removes the layer and answers with the button, as a tap on it does.
    void dismissWith(int button);

    engine::NativeAlertView* _alert = nullptr;
    engine::EventListenerTouchOneByOne* _listener = nullptr;
    engine::EventListenerKeyboard* _keys = nullptr;
    engine::Label* _title = nullptr;
    engine::Label* _message = nullptr;
    std::vector<engine::Rect> _buttonRects;
    int _pressed = -1;
    // Escape went down while the alert was up: its release answers.
    bool _escapeDown = false;
};

// Shows each alert as a NativeAlertLayer on the running scene. Install it
// with engine::NativeAlertPresenter::set once a director runs scenes.
class NativeAlertLayerPresenter : public engine::NativeAlertPresenter {
public:
    void present(engine::NativeAlertView* alert) override;
};
