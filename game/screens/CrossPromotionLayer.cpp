/*
 * Loads the configured host's app page into a web view and turns the page's replies into game
 * actions. createScene must fill in the app id, callback and view size before it adds the web
 * view, because the load, the hide script and the event log read them. Each finished load records
 * its URL in _shownPage, and a later message is checked against that record before it is decoded
 * and split. A message then either pops the scene stack or is logged and handed to the shared
 * CrossPromotionLayerImpl, which picks the way to open the store link.
 */
#include "game/screens/CrossPromotionLayer.h"

#include "engine/renderer/EngineServices.h"
#include "engine/scene/Scene.h"
#include "engine/ui/WebView.h"
#include "game/analytics/RatingController.h"
#include "game/base/ConfigurationKeys.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/Json.h"
#include "game/base/ServerSettings.h"
#include "game/base/StoreReview.h"
#include "game/screens/ParentAreaSettings.h"

#include <sstream>

using engine::experimental::ui::WebView;

namespace zorvanta {
namespace crosspromotion {

namespace {

// Gives 0 to 15 for a digit of either case ('f' and 'F' are both 15) and -1 for anything else, so
// a caller must test the sign before it combines digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Changes ASCII letters only, independent of the locale; other bytes pass through as they are.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The prefix is 8 characters long. A shorter or empty URL yields a shorter piece that cannot
// match, so no length check is needed.
bool startsWithHttps(const std::string& url) {
    return lowerCase(url.substr(0, 8)) == "https://";
}

} // namespace

CrossPromotionLayer* CrossPromotionLayer::create() {
    return createAutoreleased<CrossPromotionLayer>();
}

engine::Scene* CrossPromotionLayer::createScene(const std::string& appId, CrossPromotionCallback* callback) {
    engine::Scene* scene = engine::Scene::create();
    CrossPromotionLayer* layer = create();
    // Null if either object could not be made; callers must check before they show the scene.
    if (!scene || !layer) return nullptr;
    layer->_appId = appId;
    layer->_callback = callback;
    layer->setTag(kLayerTag);
    // addWebView sizes the page from this, so it has to be set first.
    layer->_viewSize = engine::services().winSize;
    layer->addWebView();
    scene->addChild(layer, 1, kCrossPromotionName);
    return scene;
}

std::string CrossPromotionLayer::pageUrl() {
    return "https://" + parentarea::crossPromotionHost() + "/crosspromotion/view/apps.html";
}

void CrossPromotionLayer::addWebView() {
    WebView* page = WebView::create();
    if (!page) return;
    page->loadURL(pageUrl());
    page->setColor(engine::Color3B::BLACK);
    page->setAnchorPoint(engine::Vec2::ZERO);
    page->setPosition(engine::Vec2::ZERO);
    page->setContentSize(_viewSize);
    page->setTag(kWebViewTag);
    setupWebView(page);
    addChild(page);
}

// The load callback keeps _shownPage current and the message callback relies on it, so the two
// belong together. The scheme decides which of the page's loads arrive as messages.
void CrossPromotionLayer::setupWebView(WebView* webView) {
    if (!webView) return;
    // The web view belongs to this layer and goes with it, so the callbacks
    // never outlive the layer.
    webView->setOnDidFinishLoading([this](WebView* view, const std::string& url) { onPageFinished(view, url); });
    webView->setOnJSCallback([this](WebView*, const std::string& url) { onPageMessage(url); });
    webView->setJavascriptInterfaceScheme(kMessageScheme);
}

// The id lands inside a quoted script string, so it is escaped; a quote in it would otherwise end
// the string early.
std::string CrossPromotionLayer::hideScript(const std::string& appId) {
    // The page's function and the shape of its argument; kept word for word.
    return std::string("hideCurrentApp({ id: \"") + json::escapeString(appId) + "\" })";
}

void CrossPromotionLayer::onPageFinished(WebView* webView, const std::string& url) {
    // Recorded before the script runs, so that a message the script provokes is judged by the page
    // that sent it.
    _shownPage = url;
    if (webView) webView->evaluateJS(hideScript(_appId));
}

std::string CrossPromotionLayer::percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%41" becomes "A", while a trailing "%4" fails
        // this test and is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Skips the two digits; the loop's own step passes the "%". The decoded byte is
                // not looked at again, so "%2541" gives "%41" and not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> CrossPromotionLayer::messageFields(const std::string& url) {
    // Decoding comes before the split, so an encoded "%7C" separates fields just as a plain "|"
    // does.
    std::string text = percentDecode(url);
    const std::string prefix = kMessageScheme + ":";
    // The search resumes where the prefix was cut out. "crosspromotion:goBack" leaves "goBack", a
    // single field.
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) text.erase(at, prefix.size());
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, '|')) fields.push_back(field);
    return fields;
}

bool CrossPromotionLayer::isTrustedPage(const std::string& url) {
    if (!startsWithHttps(url)) return false;
    const size_t start = 8;
    // The authority ends at the first "/", "?" or "#", or at the end of the URL if none follows.
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // With an "@" the host would follow the user part, so such an address is refused instead of
    // being parsed further.
    if (authority.find('@') != std::string::npos) return false;
    const size_t colon = authority.find(':');
    if (colon != std::string::npos) authority.resize(colon);
    return !authority.empty() && lowerCase(authority) == lowerCase(parentarea::crossPromotionHost());
}

void CrossPromotionLayer::onPageMessage(const std::string& url) {
    // Only the maker's page may steer the application.
    if (!isTrustedPage(_shownPage)) {
        gameLog("a cross-promotion message from a page other than the maker's was ignored");
        return;
    }
    const std::vector<std::string> fields = messageFields(url);
    if (fields.size() == 1 && fields[0] == kMessageGoBack) {
        engine::services().popToSceneStackLevel(1);
        return;
    }
    // Exactly five fields are needed; any other count is silently ignored. Empty fields in the
    // middle still count, but "a|b|c|d|" gives only four.
    if (fields.size() == 5) {
        logAnalyticsEvent(kCrossPromotionName, kActionLinkClicked, fields[0]);
        loadAppStorePage(fields[0], fields[1], fields[2], fields[3], fields[4]);
    }
}

void CrossPromotionLayer::logAnalyticsEvent(const std::string& category, const std::string& action,
                                            const std::string& label) {
    // Without a callback the event is dropped and the store page still opens.
    if (_callback) _callback->logAnalyticsEvent(category, action, label);
}

void CrossPromotionLayer::loadAppStorePage(const std::string&, const std::string& storeItemId,
                                           const std::string& url, const std::string&, const std::string&) {
    CrossPromotionLayerImpl::getInstance()->loadAppStorePage(storeItemId, url);
}

CrossPromotionLayerImpl* CrossPromotionLayerImpl::getInstance() {
    static CrossPromotionLayerImpl instance;
    return &instance;
}

void CrossPromotionLayerImpl::loadAppStorePage(const std::string& storeItemId, const std::string& url) {
    // A store page opens only over https, whatever the page sent.
    if (!startsWithHttps(url)) {
        gameLog("a store link that is not https was not opened");
        return;
    }
    if (ServerSettings::getInstance()->isTablet()) {
        // No store product page exists here: the store layer records it,
        // and it is done as soon as it is shown.
        StoreReview::showProductPage(storeItemId, url);
        productViewControllerDidFinish();
        return;
    }
    parentarea::openURL(url);
}

void CrossPromotionLayerImpl::productViewControllerDidFinish() {
    StoreReview::productPageFinished();
}

} // namespace crosspromotion
} // namespace zorvanta
