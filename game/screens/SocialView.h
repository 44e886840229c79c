#pragma once

// Depends on: the screen base and icon widgets (game/shell), the share records
// of the settings (game/base), the event tracker, the parents' area
// settings (the social networks' addresses).

#include "engine/math/Vec2.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <string>

class SocialShareInfo;

// The share panel: "Share It!" over three icons that open a new e-mail or
// one of the two social networks' share pages with the system.
class SocialView : public ZorvantaLayerBase {
public:
    static SocialView* create();

    virtual bool setPanelOrigin(const engine::Vec2& origin);
    const engine::Vec2& getPanelOrigin() const { return _panelOrigin; }

    void onEnter() override;
    std::string getClassName() override { return "SocialView"; }

    void addTitle();
    // The icon widget is named after its icon ("email", "fb", "tw").
    void addShareButton(const std::string& icon, engine::SEL_CallFuncO handler, int index);
    void onEmailShareTouched(engine::Ref* state);
    void onFacebookShareTouched(engine::Ref* state);
    void onTwitterShareTouched(engine::Ref* state);

    // The share page addresses made of a record (and the application id).
    static std::string facebookShareUrl(const std::string& appId, SocialShareInfo* info);
    static std::string twitterShareUrl(SocialShareInfo* info);

protected:
    SocialView() = default;
    template <class T> friend T* createAutoreleased();

private:
    engine::Vec2 _panelOrigin;
};
