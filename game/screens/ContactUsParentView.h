#pragma once

// Depends on: the screen base and icon widgets (game/shell), the report form
// and the share panel beside it, the event tracker, the parents' area
// settings (the privacy-policy page).

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <string>

// The "Subscribe" tab of the parents' area: a header, the report e-mail
// form, the share panel, "Rate Us!" and the "Privacy Policy" link.
class ContactUsParentView : public ZorvantaLayerBase {
public:
    static ContactUsParentView* create();

    virtual bool setViewSize(const engine::Size& size);
    const engine::Size& getViewSize() const { return _viewSize; }

    void onEnter() override;
    void onExit() override;
    // Opens the privacy page for a touch near the link; claims every touch.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    std::string getClassName() override { return "ContactUsParentView"; }

    // Adds the header and gives its left edge (x, y).
    engine::Vec2 addHeader();
    void addSubscribeForm(const engine::Vec2& headerLeft);
    void addSocialView();
    void addRateUsButton();
    void addPrivacyPolicyLink();
    void openPrivacyPolicy();
    void onRateUsTouched(engine::Ref* state);

    // Where a touch opens the privacy page: the link's box grown to one and
    // a half times its size from half a size below and left of its position.
    engine::Rect privacyLinkHitBox();

    static constexpr int kFormTag = 49394;
    static constexpr int kSocialTag = 49393;
    static constexpr int kPrivacyLinkTag = 49392;
    static constexpr int kRateUsTag = 1008;
    static const char* const kHeaderKey;

protected:
    ContactUsParentView() = default;
    template <class T> friend T* createAutoreleased();

private:
    engine::Size _viewSize;
};
