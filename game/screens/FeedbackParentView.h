#pragma once

// Depends on: the screen base, icon widgets and alerts (game/shell), the
// device description (game/base), percent-encoding of the share records,
// the event tracker, the parents' area settings (the support address).

#include "engine/math/Geometry.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <string>

// The "Support" tab: how to reach support, "Copy device info" (the device
// description on the pasteboard) and "Write to Us" (a prefilled e-mail).
class FeedbackParentView : public ZorvantaLayerBase {
public:
    static FeedbackParentView* create();

    virtual bool setViewSize(const engine::Size& size);
    virtual void addInfoText();
    virtual void addButtons();
    // The device description, also placed on the pasteboard; `placed`
    // (when given) tells whether a paste now gives it.
    virtual std::string getDeviceInfo(bool* placed = nullptr);
    virtual void onCopyDeviceInfoTouched(engine::Ref* state);
    virtual void onWriteToUsTouched(engine::Ref* state);
    virtual void addButton(float xFactor, const std::string& title, const std::string& icon,
                           engine::SEL_CallFuncO handler);

    void onEnter() override;
    std::string getClassName() override { return "FeedbackParentView"; }

    // The prefilled support e-mail for a device description.
    static std::string supportMailLink(const std::string& deviceInfo);

    static constexpr int kInfoTextTag = 301;
    static constexpr int kButtonTag = 10;

protected:
    FeedbackParentView() = default;
    template <class T> friend T* createAutoreleased();

private:
    engine::Size _viewSize;
};
