/*
 * Shows the printables page in a web view over the lower nine tenths of the screen, or an alert
 * when there is no connection. Entering the layer reports the visit first and then tests the
 * network, so offline visits are counted too. The page's address is put together from the parents'
 * area settings, and every address the web view is about to load is first checked for a mail link.
 */
#include "game/screens/PrintablesLayer.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/NativeAlert.h"
#include "engine/ui/WebView.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/Listener.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/PlatformQueries.h"
#include "game/screens/ParentAreaSettings.h"

using engine::experimental::ui::WebView;

PrintablesLayer* PrintablesLayer::create() {
    return createAutoreleased<PrintablesLayer>();
}

bool PrintablesLayer::setViewSize(const engine::Size& size) {
    setupVisibleSize();
    _viewSize = size;
    return true;
}

void PrintablesLayer::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    EventTracker::getInstance()->trackEventWithStrings("Parent", "Printables", "Unknown");
    EventTracker::getInstance()->trackScreenView("Printables", "", nullptr);
    // If no event could be created, nothing is posted; the tracker calls above do not depend on
    // it.
    if (engine::__Dictionary* event = zorvanta::analytics::Listener::getInstance()->createEvent("Printables")) {
        engine::__NotificationCenter::getInstance()->postNotification("RaiseEvent", event);
    }
    if (isInternetReachable()) {
        addPrintablesWebPage();
    } else {
        // The title is not localised; kept word for word.
        engine::NativeAlert::show("No Internet Connectivity",
                                  LocalizationSystem::localize("Connect to internet to see the latest printables")
                                      ->getCString(),
                                  "Ok");
    }
}

std::string PrintablesLayer::printablesUrl() {
    return parentarea::printablesPageUrl() + "?token=" + parentarea::printablesToken() +
           "&customerType=" + parentarea::printablesCustomerType() + "&isAndroid=false";
}

// The array's size includes the closing zero, so the prefix is 7 characters long. A shorter text
// such as "mail" is refused before any character is read; "MAILTO:a" matches, since only A to Z
// are folded to lower case.
bool PrintablesLayer::isMailLink(const std::string& url) {
    static const char kMail[] = "mailto:";
    if (url.size() < sizeof(kMail) - 1) return false;
    for (size_t i = 0; i + 1 < sizeof(kMail); ++i) {
        const char c = url[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kMail[i]) return false;
    }
    return true;
}

void PrintablesLayer::addPrintablesWebPage() {
    // A second call replaces the page instead of laying another over it.
    removeChildByTag(kWebViewTag);
    WebView* page = WebView::create();
    if (!page) return;
    const engine::Size visible = getVisibleSize();
    page->setColor(engine::Color3B::BLACK);
    page->setAnchorPoint(engine::Vec2::ZERO);
    page->setPosition(engine::Vec2::ZERO);
    page->setContentSize(engine::Size(visible.width, visible.height * 0.9f));
    page->setTag(kWebViewTag);
    // The URLs carry the service's token: the log lines give scheme and host only.
    page->setOnShouldStartLoading([](WebView*, const std::string& url) {
        gameLog("The URL that I am opening right now is: %s", parentarea::schemeAndHost(url).c_str());
        // Returning false stops the web view from loading the address itself, as it has already
        // been handed to openURL.
        if (isMailLink(url)) {
            parentarea::openURL(url);
            return false;
        }
        return true;
    });
    page->setOnDidFailLoading([](WebView*, const std::string& url) {
        gameLog("I failed loading the page: %s", parentarea::schemeAndHost(url).c_str());
    });
    page->setOnDidFinishLoading([](WebView*, const std::string& url) {
        gameLog("I finished loading the page: %s", parentarea::schemeAndHost(url).c_str());
    });
    addChild(page);
    // Loaded last, so that the first page already passes through the callbacks set above.
    page->loadURL(printablesUrl());
}
