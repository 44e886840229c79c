#pragma once

#include "engine/foundation/Types.h"
#include "engine/platform/NativeAlert.h"

namespace engine {
class Director;
}

// Shows native alerts as a modal layer in the window: a dimmed screen, a
// panel with the title and the message, and one button per title. A click on
// a button dismisses the alert with that button. Over the running scene, or
// on a scene of its own when none runs.
class WindowAlertPresenter : public engine::NativeAlertPresenter {
public:
    explicit WindowAlertPresenter(engine::Director* director) : _director(director) {}
    void present(engine::NativeAlertView* alert) override;

    // The name of the alert's layer on its scene; its "panel" holds the
    // buttons "button0", "button1", ... in the alert's order.
    static const char* const kLayerName;
    static const engine::Color4B kButtonColour;

private:
    engine::Director* _director;
};
