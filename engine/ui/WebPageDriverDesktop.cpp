/*
 * Hands http and https pages to the desktop's browser and keeps a small panel in the scene that
 * names the page and tells what became of it; other pages are refused. A load that may go ahead
 * takes a new number, tries the opener, fills the panel and queues a report to the listener on the
 * engine thread. Callbacks that arrive later hold a weak pointer to a token owned by the driver,
 * so they do nothing once it is destroyed. The free functions at the end work out the panel's
 * names from addresses and HTML titles.
 */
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
#include <cstring>
#include <memory>
#include <utility>

namespace engine {
namespace experimental {
namespace ui {

namespace {

using engine::ui::NativeViewHost;

const char* const kPanelFont = "DejaVu Sans";
// In points of the device, as a phone's page would be: in design units a
// phone's words came out half as large as a pad's.
constexpr float kPanelFontPoints = 16.0f;
constexpr float kPanelMarginPoints = 12.0f;

// Shown under the page's name: plain words for a parent.
const char* const kOpenedStatus = "Opened in your browser";
const char* const kNoBrowserStatus = "No web browser on this computer could open this page";
const char* const kRefusedStatus = "This page cannot be opened here";

bool opensInBrowser(const std::string& url) {
    std::string scheme = UIWebViewWrapper::schemeOf(url);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

// The HTML page's title, or else the name of the address it stands at.
std::string nameOfPageText(const std::string& html, const std::string& baseURL) {
    const std::string title = htmlTitleOf(html);
    return title.empty() ? pageNameOf(baseURL) : title;
}

// Pages open in the desktop browser; the panel over the scene names the
// page and what became of it.
class DesktopWebPageDriver : public WebPageDriver {
public:
    // Only the token's lifetime matters, not its value: it dies with the driver, and the weak
    // copies held by queued callbacks expire with it.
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
        // Taken before the opener is called because its callback compares this number with the
        // latest one: if page 2 is asked for while page 1 is still opening, 1 no longer equals 2
        // and the panel stays as it is.
        const unsigned load = ++_loads;
        const bool browser = opensInBrowser(url);
        bool opened = false;
        if (browser) {
            Application* application = Application::getInstance();
            // The opener may find no browser after this call: the panel then
            // says so, unless another page has been asked for since.
            std::weak_ptr<bool> alive = _alive;
            opened = application && application->openURL(url, [this, alive, load] {
                // The token is tested first, since the other two tests read members of a driver
                // that may be gone.
                if (!alive.expired() && load == _loads && _status) {
                    _status->setString(kNoBrowserStatus);
                    layout();
                }
            });
        }
        show(pageNameOf(url), opened ? kOpenedStatus : browser ? kNoBrowserStatus : kRefusedStatus);
        report(url, opened);
    }

    // Pages given as text have nowhere to go: the browser takes only addresses.
    void loadHTMLString(const std::string& html, const std::string& baseURL) override {
        refuse(nameOfPageText(html, baseURL), baseURL);
    }

    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL) override {
        (void)encoding;
        refuse(mimeType == "text/html" ? nameOfPageText(data, baseURL) : pageNameOf(baseURL), baseURL);
    }

    void loadFile(const std::string& fileURL) override {
        if (_listener && _listener->pageShouldStartLoading(fileURL)) {
            refuse(pageNameOf(fileURL), fileURL);
        }
    }

    void evaluateJS(const std::string& script) override {
        log("web view: there is no script engine; a script of %zu bytes was dropped", script.size());
    }

    void setVisible(bool visible) override {
        WebPageDriver::setVisible(visible);
        if (visible) {
            // panel() builds the panel if needed, so showing the view before a page is loaded puts
            // up one with empty texts; hiding never builds it.
            NativeViewHost::getInstance()->addSubview(panel());
        } else if (_panel) {
            NativeViewHost::getInstance()->removeSubview(_panel);
        }
    }

    void setFrame(const Rect& frame) override {
        // The base class stores the value that layout() reads, so it has to run first; with no
        // panel yet, layout() returns and the value waits until one is built.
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
    void refuse(const std::string& name, const std::string& url) {
        // A refusal counts as a page asked for as well, so a late word from an earlier browser
        // load can't overwrite its status.
        ++_loads;
        show(name, kRefusedStatus);
        report(url, false);
    }

    // After the load call returns, on the engine thread; nothing once the driver is gone.
    void report(const std::string& url, bool finished) {
        std::weak_ptr<bool> alive = _alive;
        services().scheduler->performFunctionInEngineThread([this, alive, url, finished] {
            // The listener is read when the function runs, so one detached in the meantime hears
            // nothing.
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
            const float size = kPanelFontPoints * NativeViewHost::unitsPerDevicePoint();
            _title = Label::createWithSystemFont("", kPanelFont, size);
            _status = Label::createWithSystemFont("", kPanelFont, size);
            _title->setTextColor(Color4B(30, 30, 30, 255));
            _status->setTextColor(Color4B(90, 90, 90, 255));
            _title->setAnchorPoint(Vec2(0.0f, 1.0f));
            _status->setAnchorPoint(Vec2(0.0f, 1.0f));
            _panel->addChild(_background);
            _panel->addChild(_title);
            _panel->addChild(_status);
            // Last, because layout() uses the background and both labels, which all have to exist
            // by now.
            layout();
        }
        return _panel;
    }

    void show(const std::string& name, const char* status) {
        panel();
        _title->setString(name);
        _status->setString(status);
        // A new title can change the height of its label, and with it the place of the status
        // below.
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
        // The stored opacity may lie outside 0 to 1 and is clamped only here; a transparent
        // background wins over it, and the texts keep their own colours either way.
        const float alpha = _transparent ? 0.0f : std::min(std::max(_opacity, 0.0f), 1.0f);
        _background->drawSolidRect(Vec2::ZERO, Vec2(scene.size.width, scene.size.height),
                                   Color4F(0.96f, 0.96f, 0.94f, alpha));
        const float unitsPerPoint = NativeViewHost::unitsPerDevicePoint();
        const float margin = kPanelMarginPoints * unitsPerPoint;
        _title->setSystemFontSize(kPanelFontPoints * unitsPerPoint);
        _status->setSystemFontSize(kPanelFontPoints * unitsPerPoint);
        // A frame narrower than two margins would give a negative width: with a margin of 24, 40
        // units less 48 is -8, which becomes 1.
        const float width = std::max(scene.size.width - 2.0f * margin, 1.0f);
        _title->setDimensions(width, 0.0f);
        _title->setPosition(margin, scene.size.height - margin);
        _status->setDimensions(width, 0.0f);
        // Needs the title's height after its text, font and width are set: a panel 300 high with a
        // margin of 24 and a title of 40 puts the status at 300 - 24 - 40 - 12 = 224.
        _status->setPosition(margin, scene.size.height - margin - _title->getContentSize().height - margin / 2.0f);
    }

    std::shared_ptr<bool> _alive;
    // Counts the pages asked for, so that a late word on one page never
    // changes the panel of a later one.
    unsigned _loads = 0;
    Node* _panel = nullptr;
    DrawNode* _background = nullptr;
    Label* _title = nullptr;
    Label* _status = nullptr;
};

// Reads "&amp;", "&lt;", "&gt;", "&quot;", "&#39;" and "&nbsp;"; any other
// reference stays as written.
std::string withCommonReferencesRead(const std::string& text) {
    static const std::pair<const char*, const char*> kReferences[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "},
    };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool read = false;
        // One pass from left to right, and text already read isn't read again: "&amp;lt;" gives
        // "&lt;", not "<".
        for (const auto& reference : kReferences) {
            const size_t length = std::strlen(reference.first);
            // Near the end of the text this compares a shorter piece, which can't match, so no
            // length check is needed.
            if (text.compare(i, length, reference.first) == 0) {
                out += reference.second;
                i += length;
                read = true;
                break;
            }
        }
        if (!read) out += text[i++];
    }
    return out;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::string pageNameOf(const std::string& url) {
    const std::string address = url.substr(0, url.find_first_of("?#"));
    const size_t marker = address.find("://");
    if (marker != std::string::npos) {
        const size_t start = marker + 3;
        const size_t end = std::min(address.find('/', start), address.size());
        std::string authority = address.substr(start, end - start);
        // Credentials before the host are never shown.
        const size_t at = authority.rfind('@');
        if (at != std::string::npos) authority.erase(0, at + 1);
        // The port after the host; a bracketed IPv6 host keeps its colons.
        const size_t bracket = authority.rfind(']');
        const size_t colon = authority.rfind(':');
        // In "[::1]:8080" the last colon comes after the bracket and the port goes; in "[::1]" it
        // comes before, so the host stays whole.
        if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) authority.resize(colon);
        if (!authority.empty()) return authority;
    }
    // A path (a file's address, a page's folder): its last name.
    if (marker != std::string::npos || (!address.empty() && address[0] == '/')) {
        std::string path = marker != std::string::npos ? address.substr(marker + 3) : address;
        while (!path.empty() && path.back() == '/') path.pop_back();
        const size_t last = path.rfind('/');
        return last == std::string::npos ? path : path.substr(last + 1);
    }
    return address;
}

std::string htmlTitleOf(const std::string& html) {
    // Lowering works byte by byte and keeps the length, so places found in this copy hold in the
    // original, whose case the title keeps.
    const std::string lower = lowered(html);
    size_t open = lower.find("<title");
    // "<title>" or "<title lang=...>", never "<titles>".
    while (open != std::string::npos && open + 6 < lower.size() && lower[open + 6] != '>' &&
           !std::isspace(static_cast<unsigned char>(lower[open + 6]))) {
        open = lower.find("<title", open + 6);
    }
    if (open == std::string::npos) return std::string();
    const size_t start = lower.find('>', open);
    if (start == std::string::npos) return std::string();
    const size_t end = lower.find("</title", start);
    if (end == std::string::npos) return std::string();
    std::string title;
    bool blank = false;
    for (size_t i = start + 1; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(html[i]);
        if (std::isspace(c)) {
            // A blank is only noted here and written before the next visible character, so leading
            // and trailing ones vanish and a run in the middle becomes one space.
            blank = !title.empty();
            continue;
        }
        if (blank) title += ' ';
        blank = false;
        title += static_cast<char>(c);
    }
    // Read after the folding, so spaces from "&nbsp;" are kept.
    return withCommonReferencesRead(title);
}

std::unique_ptr<WebPageDriver> createDesktopWebPageDriver() {
    return std::make_unique<DesktopWebPageDriver>();
}

} // namespace ui
} // namespace experimental
} // namespace engine
