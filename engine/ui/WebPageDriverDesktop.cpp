#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/DrawNode.h"
#include "engine/shell/Application.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/Label.h"
#include "engine/ui/NativeViewHost.h"
#include "engine/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace engine {
namespace experimental {
namespace ui {

namespace {

using engine::ui::NativeViewHost;

const char* const kPanelFont = "DejaVu Sans";
constexpr float kPanelFontSize = 16.0f;
constexpr float kPanelMargin = 12.0f;

bool opensInBrowser(const std::string& url) {
    std::string scheme = UIWebViewWrapper::schemeOf(url);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

// Pages open in the desktop browser; the panel over the scene names the
// page and what became of it.
class DesktopWebPageDriver : public WebPageDriver {
public:
    DesktopWebPageDriver() : _alive(std::make_shared<bool>(true)) {}

    ~DesktopWebPageDriver() override {
        if (_panel) {
            NativeViewHost::getInstance()->removeSubview(_panel);
            _panel->release();
        }
    }

    void loadURL(const std::string& url, bool cleanCachedData) override {
        (void)cleanCachedData;
        if (!_listener || !_listener->pageShouldStartLoading(url)) {
            return;
        }
        bool opened = false;
        if (opensInBrowser(url)) {
            Application* application = Application::getInstance();
            opened = application && application->openURL(url);
        }
        show(url, opened ? "Opened in your browser" : "This page cannot be opened here");
        report(url, opened);
    }

    // Pages given as text have nowhere to go: the browser takes only addresses.
    void loadHTMLString(const std::string& html, const std::string& baseURL) override {
        (void)html;
        refuse(baseURL);
    }

    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL) override {
        (void)data;
        (void)mimeType;
        (void)encoding;
        refuse(baseURL);
    }

    void loadFile(const std::string& fileURL) override {
        if (_listener && _listener->pageShouldStartLoading(fileURL)) {
            refuse(fileURL);
        }
    }

    void evaluateJS(const std::string& script) override {
        log("web view: there is no script engine; a script of %zu bytes was dropped", script.size());
    }

    void setVisible(bool visible) override {
        WebPageDriver::setVisible(visible);
        if (visible) {
            NativeViewHost::getInstance()->addSubview(panel());
        } else if (_panel) {
            NativeViewHost::getInstance()->removeSubview(_panel);
        }
    }

    void setFrame(const Rect& frame) override {
        WebPageDriver::setFrame(frame);
        layout();
    }

    void setOpacity(float opacity) override {
        WebPageDriver::setOpacity(opacity);
        layout();
    }

    void setBackgroundTransparent() override {
        WebPageDriver::setBackgroundTransparent();
        layout();
    }

private:
    void refuse(const std::string& url) {
        show(url, "This page cannot be opened here");
        report(url, false);
    }

    // After the load call returns, on the engine thread; nothing once the driver is gone.
    void report(const std::string& url, bool finished) {
        std::weak_ptr<bool> alive = _alive;
        services().scheduler->performFunctionInEngineThread([this, alive, url, finished] {
            if (alive.expired() || !_listener) {
                return;
            }
            if (finished) {
                _listener->pageDidFinishLoading(url);
            } else {
                _listener->pageDidFailLoading(&url);
            }
        });
    }

    Node* panel() {
        if (!_panel) {
            _panel = Node::create();
            _panel->retain();
            _background = DrawNode::create();
            _title = Label::createWithSystemFont("", kPanelFont, kPanelFontSize);
            _status = Label::createWithSystemFont("", kPanelFont, kPanelFontSize);
            _title->setTextColor(Color4B(30, 30, 30, 255));
            _status->setTextColor(Color4B(90, 90, 90, 255));
            _title->setAnchorPoint(Vec2(0.0f, 1.0f));
            _status->setAnchorPoint(Vec2(0.0f, 1.0f));
            _panel->addChild(_background);
            _panel->addChild(_title);
            _panel->addChild(_status);
            layout();
        }
        return _panel;
    }

    void show(const std::string& url, const char* status) {
        panel();
        _title->setString(url);
        _status->setString(status);
        layout();
    }

    void layout() {
        if (!_panel) {
            return;
        }
        const Rect scene = NativeViewHost::frameToScene(_frame);
        _panel->setPosition(scene.origin);
        _panel->setContentSize(scene.size);
        _background->clear();
        const float alpha = _transparent ? 0.0f : std::min(std::max(_opacity, 0.0f), 1.0f);
        _background->drawSolidRect(Vec2::ZERO, Vec2(scene.size.width, scene.size.height),
                                   Color4F(0.96f, 0.96f, 0.94f, alpha));
        const float width = std::max(scene.size.width - 2.0f * kPanelMargin, 1.0f);
        _title->setDimensions(width, 0.0f);
        _title->setPosition(kPanelMargin, scene.size.height - kPanelMargin);
        _status->setDimensions(width, 0.0f);
        _status->setPosition(kPanelMargin,
                             scene.size.height - kPanelMargin - _title->getContentSize().height - kPanelMargin / 2.0f);
    }

    std::shared_ptr<bool> _alive;
    Node* _panel = nullptr;
    DrawNode* _background = nullptr;
    Label* _title = nullptr;
    Label* _status = nullptr;
};

} // namespace

std::unique_ptr<WebPageDriver> createDesktopWebPageDriver() {
    return std::make_unique<DesktopWebPageDriver>();
}

} // namespace ui
} // namespace experimental
} // namespace engine
