#pragma once

// Depends on: the screen base (game/shell), the engine's web view, the event
// tracker and analytics events, the parents' area settings (the page, its
// customer type and access token).

#include "engine/math/Geometry.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <string>

// The "Printables" tab: the maker's printables page in a web view under the
// tab bar; offline, an alert instead.
class PrintablesLayer : public ZorvantaLayerBase {
public:
    static PrintablesLayer* create();

    // Takes the window's size as the visible size and keeps the view size.
    virtual bool setViewSize(const engine::Size& size);
    virtual void addPrintablesWebPage();

    void onEnter() override;
    std::string getClassName() override { return "PrintablesLayer"; }

    // The page with its query: token, customer type and platform.
    static std::string printablesUrl();
    // Whether a link of the page goes to the mail application ("mailto:",
    // any case) rather than into the page.
    static bool isMailLink(const std::string& url);

    static constexpr int kWebViewTag = 100;

protected:
    PrintablesLayer() = default;
    template <class T> friend T* createAutoreleased();

private:
    engine::Size _viewSize;
};
