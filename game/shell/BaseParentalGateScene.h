#pragma once

#include "engine/foundation/__String.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <functional>

// The contract of the parental gate with its caller: a reason handed back
// when the gate is passed, and the callbacks for passed, left and shown.
// While it is on screen every control under its parent is switched off.
class BaseParentalGateScene : public ZorvantaLayerBase {
public:
    using ClearedCallback = std::function<void(engine::__String* reason)>;
    using Callback = std::function<void()>;

    ~BaseParentalGateScene() override;

    // Keeps the reason and the callbacks and slides the gate up from below.
    virtual void show(engine::__String* reason, const ClearedCallback& onCleared, const Callback& onFailed,
                      const Callback& onShown);
    // Passed: the controls come back on, onCleared gets the reason, the gate goes.
    virtual void onGateCleared();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    // Left without passing: the controls come back on, onFailed, the gate goes.
    bool handleBack(engine::Ref* sender) override;
    void onQuitClickedCallback() override;
    std::string getClassName() override { return "BaseParentalGateScene"; }

    engine::__String* getReason() const { return _reason; }

    static constexpr int kBackgroundTag = 2323;

protected:
    BaseParentalGateScene() = default;

private:
    engine::__String* _reason = nullptr;
    ClearedCallback _onCleared;
    Callback _onFailed;
    Callback _onShown;
};
