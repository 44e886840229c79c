#pragma once

// Depends on: the engine's web view and scenes, the cross-promotion callback
// (game/analytics), the store layer (game/base), the parents' area
// settings (the page's host and the system opener).

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {
class Scene;
namespace experimental {
namespace ui {
class WebView;
}
} // namespace experimental
} // namespace engine

namespace zorvanta {
namespace crosspromotion {

class CrossPromotionCallback;

// The page of the maker's other apps, full screen in a web view. After each
// load the page is asked to hide the running app; the page answers through
// loads of "crosspromotion:" URLs: "goBack", or five "|"-separated fields
// naming a chosen app (label, store item id, store URL, two unused). The
// page's messages count only while the page shown is https on the
// configured host.
class CrossPromotionLayer : public engine::Node {
public:
    static CrossPromotionLayer* create();
    // A new scene holding the layer, its page already loading. The callback
    // is not owned and must outlive the scene.
    static engine::Scene* createScene(const std::string& appId, CrossPromotionCallback* callback);

    void addWebView();
    void setupWebView(engine::experimental::ui::WebView* webView);
    void logAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label);
    void loadAppStorePage(const std::string& label, const std::string& storeItemId, const std::string& url,
                          const std::string& fourth, const std::string& fifth);

    // The page finished loading a URL: it becomes the page shown, and the
    // hide script runs in it.
    void onPageFinished(engine::experimental::ui::WebView* webView, const std::string& url);
    // A "crosspromotion:" load of the page, decoded and dispatched.
    void onPageMessage(const std::string& url);

    const std::string& getAppId() const { return _appId; }
    const engine::Size& getViewSize() const { return _viewSize; }
    const std::string& getShownPage() const { return _shownPage; }

    // The page address on the configured host.
    static std::string pageUrl();
    // `hideCurrentApp({ id: "<app id>" })`, the id JSON-escaped.
    static std::string hideScript(const std::string& appId);
    // "%" and two hexadecimal digits become their byte; anything else,
    // "+" included, is copied.
    static std::string percentDecode(const std::string& text);
    // The message's fields: "crosspromotion:" removed wherever it stands,
    // the rest split at "|" (no field after a trailing "|", none for empty text).
    static std::vector<std::string> messageFields(const std::string& url);
    // https on the configured host.
    static bool isTrustedPage(const std::string& url);

    static constexpr int kLayerTag = 8888;
    static constexpr int kWebViewTag = 30233;

    // Public for the shared create helper, which lives outside this namespace.
    CrossPromotionLayer() = default;

private:
    std::string _appId;
    CrossPromotionCallback* _callback = nullptr;
    engine::Size _viewSize;
    std::string _shownPage;
};

// Opens a chosen app's store page: over the game on tablets (here, where
// no store exists, only recorded by the store layer), with the system on
// phones. Stateless; one shared instance.
class CrossPromotionLayerImpl {
public:
    static CrossPromotionLayerImpl* getInstance();

    void loadAppStorePage(const std::string& storeItemId, const std::string& url);
    // The product page was closed.
    void productViewControllerDidFinish();
};

} // namespace crosspromotion
} // namespace zorvanta
