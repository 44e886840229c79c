/*
 * Carries calls from a web view widget down to a page driver and the driver's answers back up. The
 * widget passes each call to its implementation object, which passes it to a wrapper that makes
 * the driver when a call first needs one. In the other direction the driver asks the wrapper
 * whether a page may load and reports the result, and the wrapper's callbacks look up the widget's
 * own. Drawing keeps the page's frame on the widget, while entering and leaving the scene show and
 * hide it.
 */
#include "engine/ui/WebView.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/platform/FileUtils.h"
#include "engine/ui/NativeViewHost.h"
#include "engine/ui/UIHelper.h"

#include <cctype>
#include <new>

namespace engine {
namespace experimental {
namespace ui {

namespace {

WebPageDriver::Factory& driverFactory() {
    // Made on first use, so a factory can be set even from another file's static initialiser.
    static WebPageDriver::Factory factory;
    return factory;
}

bool holdsLineBreakOrNul(const std::string& url) {
    // The length is given because the NUL would otherwise end the literal after two characters.
    return url.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

// --- driver ------------------------------------------------------------------

void WebPageDriver::setFactory(Factory factory) {
    // Takes effect for drivers made from now on; wrappers that already have one keep it.
    driverFactory() = std::move(factory);
}

std::unique_ptr<WebPageDriver> WebPageDriver::create() {
    if (driverFactory()) {
        return driverFactory()();
    }
    return createDesktopWebPageDriver();
}

// --- wrapper -----------------------------------------------------------------

UIWebViewWrapper::UIWebViewWrapper() = default;

UIWebViewWrapper::~UIWebViewWrapper() {
    if (_driver) {
        // Detached before hiding, so nothing the driver does while it hides or is destroyed can
        // reach a wrapper that is half gone.
        _driver->setListener(nullptr);
        _driver->setVisible(false);
    }
    _jsScheme.clear();
}

void UIWebViewWrapper::setupWebView() {
    // One driver serves the wrapper for its whole life; after a factory has returned null, the
    // next call tries again.
    if (!_driver) {
        _driver = WebPageDriver::create();
        if (_driver) {
            _driver->setListener(this);
        }
    }
}

void UIWebViewWrapper::setVisible(bool visible) {
    setupWebView();
    if (_driver) {
        _driver->setVisible(visible);
    }
}

void UIWebViewWrapper::setBounces(bool bounces) {
    if (_driver) {
        _driver->setBounces(bounces);
    }
}

void UIWebViewWrapper::setOpacityWebView(float opacity) {
    setupWebView();
    if (_driver) {
        _driver->setOpacity(opacity);
    }
}

float UIWebViewWrapper::getOpacityWebView() const {
    return _driver ? _driver->getOpacity() : 0.0f;
}

void UIWebViewWrapper::setBackgroundTransparent() {
    setupWebView();
    if (_driver) {
        _driver->setBackgroundTransparent();
    }
}

void UIWebViewWrapper::setFrame(float x, float y, float width, float height) {
    setupWebView();
    const Rect frame(x, y, width, height);
    // Drawing can send the same frame again and again; passing on only changes spares the driver a
    // new layout each time.
    if (_driver && !_driver->getFrame().equals(frame)) {
        _driver->setFrame(frame);
    }
}

void UIWebViewWrapper::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                                const std::string& baseURL) {
    setupWebView();
    if (_driver) {
        _driver->loadData(data, mimeType, encoding, completeBaseURL(baseURL));
    }
}

void UIWebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL) {
    setupWebView();
    if (_driver) {
        _driver->loadHTMLString(html, completeBaseURL(baseURL));
    }
}

void UIWebViewWrapper::loadURL(const std::string& url, bool cleanCachedData) {
    setupWebView();
    if (_driver) {
        _driver->loadURL(url, cleanCachedData);
    }
}

void UIWebViewWrapper::loadFile(const std::string& path) {
    setupWebView();
    if (_driver) {
        _driver->loadFile("file://" + path);
    }
}

void UIWebViewWrapper::stopLoading() {
    if (_driver) {
        _driver->stopLoading();
    }
}

void UIWebViewWrapper::reload() {
    if (_driver) {
        _driver->reload();
    }
}

void UIWebViewWrapper::goBack() {
    if (_driver) {
        _driver->goBack();
    }
}

void UIWebViewWrapper::goForward() {
    if (_driver) {
        _driver->goForward();
    }
}

bool UIWebViewWrapper::canGoBack() const {
    return _driver && _driver->canGoBack();
}

bool UIWebViewWrapper::canGoForward() const {
    return _driver && _driver->canGoForward();
}

void UIWebViewWrapper::evaluateJS(const std::string& script) {
    setupWebView();
    if (_driver) {
        _driver->evaluateJS(script);
    }
}

void UIWebViewWrapper::setScalesPageToFit(bool scales) {
    setupWebView();
    if (_driver) {
        _driver->setScalesPageToFit(scales);
    }
}

bool UIWebViewWrapper::pageShouldStartLoading(const std::string& url) {
    // Tested before anything else, so that neither the script callback nor the should-start
    // callback is handed such an address.
    if (holdsLineBreakOrNul(url)) {
        return false;
    }
    if (hasScheme(url, _jsScheme)) {
        if (onJsCallback) {
            onJsCallback(url);
        }
        // Refused even when no script callback is set, since a script address is a message and not
        // a page.
        return false;
    }
    if (shouldStartLoading && !url.empty()) {
        return shouldStartLoading(url);
    }
    return true;
}

void UIWebViewWrapper::pageDidFinishLoading(const std::string& url) {
    if (didFinishLoading) {
        didFinishLoading(url);
    }
}

void UIWebViewWrapper::pageDidFailLoading(const std::string* failingURL) {
    // A failure without an address is dropped, as the callback takes a reference and needs an
    // address to pass.
    if (didFailLoading && failingURL) {
        didFailLoading(*failingURL);
    }
}

std::string UIWebViewWrapper::schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return std::string();
    }
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // A character no scheme can hold means the colon belongs to something else, as in "my
        // page:2". A host with a port passes: "localhost:8080" gives "localhost".
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return std::string();
        }
    }
    return url.substr(0, colon);
}

bool UIWebViewWrapper::hasScheme(const std::string& url, const std::string& scheme) {
    const std::string own = schemeOf(url);
    // Equal lengths keep scheme[i] within range below, and an empty scheme matches nothing, not
    // even an address without one.
    if (scheme.empty() || own.size() != scheme.size()) {
        return false;
    }
    for (size_t i = 0; i < own.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(own[i])) != std::tolower(static_cast<unsigned char>(scheme[i]))) {
            return false;
        }
    }
    return true;
}

std::string UIWebViewWrapper::completeBaseURL(const std::string& baseURL) {
    std::string path = baseURL;
    if (path.empty() || path[0] != '/') {
        std::string root = FileUtils::getResourceRootPath();
        while (!root.empty() && root.back() == '/') {
            root.pop_back();
        }
        // With the root "/app/res/" and the base "my pages" this gives "/app/res/my pages", which
        // ends up as "/app/res/my%20pages/"; an empty base gives the root folder itself.
        path = root + "/" + path;
    }
    std::string completed;
    for (char c : path) {
        if (c == ' ') {
            completed += "%20";
        } else {
            completed += c;
        }
    }
    if (completed.empty() || completed.back() != '/') {
        // Relative links are resolved against the folder up to the last slash, so without this one
        // the last folder would be lost.
        completed += '/';
    }
    return completed;
}

// --- implementation -------------------------------------------------------------

WebViewImpl::WebViewImpl(WebView* webView) : _uiWebViewWrapper(new UIWebViewWrapper()), _webView(webView) {
    // The widget's callback is looked up at each call, so one set or replaced later is used. The
    // captured pointer stays good because this object owns the wrapper.
    _uiWebViewWrapper->shouldStartLoading = [this](const std::string& url) {
        const WebView::ShouldStartLoading& callback = _webView->getOnShouldStartLoading();
        return callback ? callback(_webView, url) : true;
    };
    _uiWebViewWrapper->didFinishLoading = [this](const std::string& url) {
        if (const WebView::ccWebViewCallback& callback = _webView->getOnDidFinishLoading()) {
            callback(_webView, url);
        }
    };
    _uiWebViewWrapper->didFailLoading = [this](const std::string& url) {
        if (const WebView::ccWebViewCallback& callback = _webView->getOnDidFailLoading()) {
            callback(_webView, url);
        }
    };
    _uiWebViewWrapper->onJsCallback = [this](const std::string& url) {
        if (const WebView::ccWebViewCallback& callback = _webView->getOnJSCallback()) {
            callback(_webView, url);
        }
    };
}

WebViewImpl::~WebViewImpl() {
    delete _uiWebViewWrapper;
}

void WebViewImpl::setJavascriptInterfaceScheme(const std::string& scheme) {
    _uiWebViewWrapper->setJavascriptInterfaceScheme(scheme);
}

void WebViewImpl::loadURL(const std::string& url, bool cleanCachedData) {
    _uiWebViewWrapper->loadURL(url, cleanCachedData);
}

void WebViewImpl::evaluateJS(const std::string& script) {
    _uiWebViewWrapper->evaluateJS(script);
}

void WebViewImpl::setVisible(bool visible) {
    _uiWebViewWrapper->setVisible(visible);
}

void WebViewImpl::setOpacityWebView(float opacity) {
    _uiWebViewWrapper->setOpacityWebView(opacity);
}

float WebViewImpl::getOpacityWebView() const {
    return _uiWebViewWrapper->getOpacityWebView();
}

void WebViewImpl::setBackgroundTransparent() {
    _uiWebViewWrapper->setBackgroundTransparent();
}

void WebViewImpl::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    if (!(flags & Node::kFlagTransformDirty)) {
        return;
    }
    // The widget's box in view pixels (origin top left), then in points.
    const Rect box = engine::ui::Helper::convertBoundingBoxToScreen(_webView);
    const float scale = engine::ui::NativeViewHost::contentScaleFactor();
    // At a scale of 2, a box of 640 by 480 pixels at (200, 100) becomes 320 by 240 points at (100,
    // 50).
    _uiWebViewWrapper->setFrame(box.origin.x / scale, box.origin.y / scale, box.size.width / scale,
                                box.size.height / scale);
}

// --- widget ----------------------------------------------------------------------

WebView::WebView() : _impl(new WebViewImpl(this)) {}

// The implementation is declared last and so destroyed first, while the callbacks its driver could
// still reach are there.
WebView::~WebView() = default;

WebView* WebView::create() {
    return autoreleasedIfInitialised(new (std::nothrow) WebView(),
                                     [](WebView* view) { return view->init(); });
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme) {
    _impl->setJavascriptInterfaceScheme(scheme);
}

void WebView::loadURL(const std::string& url) {
    _impl->loadURL(url, false);
}

void WebView::evaluateJS(const std::string& js) {
    _impl->evaluateJS(js);
}

void WebView::setOpacityWebView(float opacity) {
    _impl->setOpacityWebView(opacity);
}

float WebView::getOpacityWebView() const {
    return _impl->getOpacityWebView();
}

void WebView::setBackgroundTransparent() {
    _impl->setBackgroundTransparent();
}

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    _impl->draw(renderer, transform, flags);
}

void WebView::setVisible(bool visible) {
    Widget::setVisible(visible);
    // Hiding is passed on at once. Showing waits for a running scene: outside one only the
    // widget's flag changes, and onEnter() shows the page later.
    if (!visible || isRunning()) {
        _impl->setVisible(visible);
    }
}

void WebView::onEnter() {
    Widget::onEnter();
    if (isVisible()) {
        _impl->setVisible(true);
    }
}

void WebView::onExit() {
    Widget::onExit();
    // Only the page is hidden; the widget's own flag stays, so a visible widget shows its page
    // again on the next onEnter().
    _impl->setVisible(false);
}

engine::ui::Widget* WebView::createCloneInstance() {
    return WebView::create();
}

void WebView::copySpecialProperties(engine::ui::Widget* widget) {
    auto* model = dynamic_cast<WebView*>(widget);
    if (!model) {
        return;
    }
    // A clone gets the four callbacks; the page, the script scheme and the opacity aren't copied
    // here.
    _onShouldStartLoading = model->_onShouldStartLoading;
    _onDidFinishLoading = model->_onDidFinishLoading;
    _onDidFailLoading = model->_onDidFailLoading;
    _onJSCallback = model->_onJSCallback;
}

} // namespace ui
} // namespace experimental
} // namespace engine
