#pragma once

#include "engine/math/Geometry.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
namespace experimental {
namespace ui {

class WebView;
class WebViewImpl;

// What shows and loads pages for a web view: the desktop's driver hands
// pages to the browser and shows a panel over the scene; tests put in a
// driver of their own. Before each navigation a driver asks its listener;
// afterwards it reports the page finished or failed.
class WebPageDriver {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual bool pageShouldStartLoading(const std::string& url) = 0;
        virtual void pageDidFinishLoading(const std::string& url) = 0;
        // Null when the failure names no URL.
        virtual void pageDidFailLoading(const std::string* failingURL) = 0;
    };

    virtual ~WebPageDriver() = default;

    void setListener(Listener* listener) { _listener = listener; }
    Listener* getListener() const { return _listener; }

    // A new request; cleanCachedData asks for a reload past any cache.
    virtual void loadURL(const std::string& url, bool cleanCachedData) = 0;
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    virtual void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                          const std::string& baseURL) = 0;
    virtual void loadFile(const std::string& fileURL) = 0;
    virtual void evaluateJS(const std::string& script) = 0;
    virtual void stopLoading() {}
    virtual void reload() {}
    virtual void goBack() {}
    virtual void goForward() {}
    virtual bool canGoBack() const { return false; }
    virtual bool canGoForward() const { return false; }

    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    // In view points, origin at the top left.
    virtual void setFrame(const Rect& frame) { _frame = frame; }
    const Rect& getFrame() const { return _frame; }
    virtual void setOpacity(float opacity) { _opacity = opacity; }
    float getOpacity() const { return _opacity; }
    virtual void setBackgroundTransparent() { _transparent = true; }
    bool isBackgroundTransparent() const { return _transparent; }
    void setScalesPageToFit(bool scales) { _scalesPageToFit = scales; }
    bool getScalesPageToFit() const { return _scalesPageToFit; }
    void setBounces(bool bounces) { _bounces = bounces; }
    bool getBounces() const { return _bounces; }

    // Makes the driver of every new web view; empty restores the desktop's.
    using Factory = std::function<std::unique_ptr<WebPageDriver>()>;
    static void setFactory(Factory factory);
    static std::unique_ptr<WebPageDriver> create();

protected:
    Listener* _listener = nullptr;
    bool _visible = false;
    Rect _frame;
    float _opacity = 1.0f;
    bool _transparent = false;
    bool _scalesPageToFit = false;
    bool _bounces = true;
};

// The desktop's driver: http and https pages open in the desktop browser,
// every other page fails; the result is reported on the engine thread after
// the load call returns. Its panel over the scene names the page (never by
// its whole address, see pageNameOf) and says what became of it.
std::unique_ptr<WebPageDriver> createDesktopWebPageDriver();

// What the desktop's panel names a page by: the host of an address that has
// one ("https://user@Host:8080/p?token=x" gives "Host"), the last name of a
// file or folder path, otherwise the address cut before its query and
// fragment. Never a query: it may carry an access token.
std::string pageNameOf(const std::string& url);
// The text of an HTML page's title element, blanks folded and the common
// character references read; empty when it has none.
std::string htmlTitleOf(const std::string& html);

// Keeps a web view's callbacks and script scheme over its page driver,
// created on the first message that needs it.
class UIWebViewWrapper : public WebPageDriver::Listener {
public:
    UIWebViewWrapper();
    ~UIWebViewWrapper() override;

    std::function<bool(const std::string&)> shouldStartLoading;
    std::function<void(const std::string&)> didFinishLoading;
    std::function<void(const std::string&)> didFailLoading;
    std::function<void(const std::string&)> onJsCallback;

    void setupWebView();
    WebPageDriver* getDriver() const { return _driver.get(); }

    void setVisible(bool visible);
    void setBounces(bool bounces);
    void setOpacityWebView(float opacity);
    float getOpacityWebView() const;
    void setBackgroundTransparent();
    // Only when it differs from the current frame.
    void setFrame(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
    const std::string& getJavascriptInterfaceScheme() const { return _jsScheme; }
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadURL(const std::string& url, bool cleanCachedData);
    void loadFile(const std::string& path);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    void evaluateJS(const std::string& script);
    void setScalesPageToFit(bool scales);

    // A script-scheme URL goes to the script callback and is not loaded; a
    // URL holding CR, LF or NUL is refused; otherwise the should-start
    // callback decides, and without one every load goes ahead.
    bool pageShouldStartLoading(const std::string& url) override;
    void pageDidFinishLoading(const std::string& url) override;
    void pageDidFailLoading(const std::string* failingURL) override;

    // The scheme of a URL (the letters before its first colon), empty when it has none.
    static std::string schemeOf(const std::string& url);
    // Whether the URL's scheme is the given one, ignoring case; never for an empty scheme.
    static bool hasScheme(const std::string& url, const std::string& scheme);
    // A base URL for pages given as text: one that is empty or does not start
    // with "/" goes under the resource folder; spaces become "%20"; it ends with "/".
    static std::string completeBaseURL(const std::string& baseURL);

private:
    std::unique_ptr<WebPageDriver> _driver;
    std::string _jsScheme;
};

// Between the widget and its wrapper: forwards the messages, turns the
// wrapper's reports into the widget's callbacks and keeps the page's frame
// on the widget.
class WebViewImpl {
public:
    explicit WebViewImpl(WebView* webView);
    virtual ~WebViewImpl();

    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void setVisible(bool visible);
    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadURL(const std::string& url, bool cleanCachedData);
    void evaluateJS(const std::string& script);

    UIWebViewWrapper* getWrapper() const { return _uiWebViewWrapper; }

private:
    UIWebViewWrapper* _uiWebViewWrapper;
    WebView* _webView;
};

// A widget showing a web page over the scene at its place; the page shows
// only while the widget is in a running scene and visible.
class WebView : public engine::ui::Widget {
public:
    using ccWebViewCallback = std::function<void(WebView*, const std::string&)>;
    using ShouldStartLoading = std::function<bool(WebView*, const std::string&)>;

    static WebView* create();
    ~WebView() override;

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadURL(const std::string& url);
    void evaluateJS(const std::string& js);

    void setOnShouldStartLoading(const ShouldStartLoading& callback) { _onShouldStartLoading = callback; }
    void setOnDidFinishLoading(const ccWebViewCallback& callback) { _onDidFinishLoading = callback; }
    void setOnDidFailLoading(const ccWebViewCallback& callback) { _onDidFailLoading = callback; }
    void setOnJSCallback(const ccWebViewCallback& callback) { _onJSCallback = callback; }
    const ShouldStartLoading& getOnShouldStartLoading() const { return _onShouldStartLoading; }
    const ccWebViewCallback& getOnDidFinishLoading() const { return _onDidFinishLoading; }
    const ccWebViewCallback& getOnDidFailLoading() const { return _onDidFailLoading; }
    const ccWebViewCallback& getOnJSCallback() const { return _onJSCallback; }

    virtual void setOpacityWebView(float opacity);
    virtual float getOpacityWebView() const;
    virtual void setBackgroundTransparent();

    WebViewImpl* getImpl() const { return _impl.get(); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    std::string getDescription() const override { return "WebView"; }

protected:
    WebView();

    engine::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(engine::ui::Widget* model) override;

    ShouldStartLoading _onShouldStartLoading;
    ccWebViewCallback _onDidFinishLoading;
    ccWebViewCallback _onDidFailLoading;
    ccWebViewCallback _onJSCallback;
    std::unique_ptr<WebViewImpl> _impl;
};

} // namespace ui
} // namespace experimental
} // namespace engine
