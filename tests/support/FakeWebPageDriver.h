#pragma once

// A page driver for web view tests: it records loads, scripts and whether its
// page shows, and plays navigations, finished loads and failures as a page
// would report them.

#include "engine/ui/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class FakeWebPageDriver : public engine::experimental::ui::WebPageDriver {
public:
    // Makes every new web view's driver a fake one, the last made in *latest;
    // the destructor restores the desktop's drivers.
    class Install {
    public:
        explicit Install(FakeWebPageDriver** latest) {
            setFactory([latest] {
                auto driver = std::make_unique<FakeWebPageDriver>();
                *latest = driver.get();
                return std::unique_ptr<WebPageDriver>(std::move(driver));
            });
        }
        ~Install() { setFactory(nullptr); }
        Install(const Install&) = delete;
        Install& operator=(const Install&) = delete;
    };

    void loadURL(const std::string& url, bool cleanCachedData) override {
        (void)cleanCachedData;
        navigate(url);
    }
    void loadHTMLString(const std::string& html, const std::string& baseURL) override {
        loads.push_back("html " + html + " at " + baseURL);
    }
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL) override {
        loads.push_back("data " + data + " " + mimeType + " " + encoding + " at " + baseURL);
    }
    void loadFile(const std::string& fileURL) override { navigate(fileURL); }
    void evaluateJS(const std::string& script) override { scripts.push_back(script); }

    // The page goes to the URL when the listener lets it; true when it went.
    bool navigate(const std::string& url) {
        if (_listener && !_listener->pageShouldStartLoading(url)) {
            return false;
        }
        loads.push_back(url);
        return true;
    }
    void finish(const std::string& url) {
        if (_listener) {
            _listener->pageDidFinishLoading(url);
        }
    }
    // Null: a failure that names no URL.
    void fail(const std::string* url) {
        if (_listener) {
            _listener->pageDidFailLoading(url);
        }
    }

    std::vector<std::string> loads;
    std::vector<std::string> scripts;
};

} // namespace testsupport
