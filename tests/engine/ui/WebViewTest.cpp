// The web view on a running scene with a fake page driver, and the desktop's
// driver handing pages to a fake browser opener.

#include "UiTestSupport.h"

#include "engine/platform/FileUtils.h"
#include "engine/shell/Application.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/ui/WebView.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/FakeWebPageDriver.h"
#include "tests/support/Legibility.h"
#include "tests/support/NoOpenerOnPath.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using experimental::ui::UIWebViewWrapper;
using experimental::ui::WebView;
using testsupport::FakeWebPageDriver;

class WebViewTest : public UiViewFixture {
protected:
    // A 200 x 100 web view whose corner is at (100, 100), logging its callbacks.
    WebView* webView(bool running = true) {
        WebView* w = WebView::create();
        w->setIgnoreSize(false);
        w->setAnchorPoint(Vec2::ZERO);
        w->setContentSize(Size(200, 100));
        w->setPosition(Vec2(100, 100));
        w->setOnDidFinishLoading([this](WebView*, const std::string& url) { log.push_back("finished " + url); });
        w->setOnDidFailLoading([this](WebView*, const std::string& url) { log.push_back("failed " + url); });
        w->setOnJSCallback([this](WebView*, const std::string& url) { log.push_back("script " + url); });
        if (running) {
            scene->addChild(w);
        }
        return w;
    }

    void step() { director->mainLoop(1.0f / 60); }

    FakeWebPageDriver* driver = nullptr;
    FakeWebPageDriver::Install install{&driver};
    Log log;
};

TEST_F(WebViewTest, AScriptSchemeNavigationReachesTheScriptCallbackAndIsNotLoaded) {
    WebView* w = webView();
    w->setJavascriptInterfaceScheme("orrin");
    w->loadURL("https://example.org/apps");
    ASSERT_NE(driver, nullptr);
    EXPECT_FALSE(driver->navigate("Orrin://open?app=numbers&x=1"));
    EXPECT_FALSE(driver->navigate("orrin:close"));
    EXPECT_TRUE(driver->navigate("orrinx://not-the-scheme"));
    EXPECT_EQ(log, Log({"script Orrin://open?app=numbers&x=1", "script orrin:close"}));
    EXPECT_EQ(driver->loads, std::vector<std::string>({"https://example.org/apps", "orrinx://not-the-scheme"}));

    // Line breaks and NUL never get anywhere, not even to the script callback.
    log.clear();
    EXPECT_FALSE(driver->navigate("orrin://open\r\nx"));
    EXPECT_FALSE(driver->navigate(std::string("https://example.org/\0x", 22)));
    EXPECT_TRUE(log.empty());
}

TEST_F(WebViewTest, TheShouldStartCallbackDecidesAndWithoutOneEveryLoadGoes) {
    WebView* w = webView();
    w->loadURL("https://example.org/a");
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->navigate("ftp://example.org/b"));

    std::vector<std::string> asked;
    w->setOnShouldStartLoading([&asked](WebView*, const std::string& url) {
        asked.push_back(url);
        return url.find("allowed") != std::string::npos;
    });
    EXPECT_TRUE(driver->navigate("https://example.org/allowed"));
    EXPECT_FALSE(driver->navigate("https://example.org/vetoed"));
    EXPECT_EQ(asked, std::vector<std::string>({"https://example.org/allowed", "https://example.org/vetoed"}));
    EXPECT_EQ(driver->loads, std::vector<std::string>(
                                 {"https://example.org/a", "ftp://example.org/b", "https://example.org/allowed"}));
}

TEST_F(WebViewTest, PageReportsReachTheWidgetAndAFailureWithoutAURLSaysNothing) {
    WebView* w = webView();
    w->loadURL("https://example.org/");
    ASSERT_NE(driver, nullptr);
    driver->finish("https://example.org/");
    const std::string failing = "https://example.org/missing";
    driver->fail(&failing);
    driver->fail(nullptr);
    w->evaluateJS("document.title");
    EXPECT_EQ(log, Log({"finished https://example.org/", "failed https://example.org/missing"}));
    EXPECT_EQ(driver->scripts, std::vector<std::string>({"document.title"}));
}

TEST_F(WebViewTest, ThePageShowsOnlyWhileTheWidgetRunsAndIsVisible) {
    WebView* w = webView(false);
    w->setVisible(true);
    EXPECT_TRUE(driver == nullptr || !driver->isVisible()) << "not in a running scene";
    scene->addChild(w);
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->isVisible());
    w->setVisible(false);
    EXPECT_FALSE(driver->isVisible());
    w->setVisible(true);
    EXPECT_TRUE(driver->isVisible());
    w->retain();
    w->removeFromParent();
    EXPECT_FALSE(driver->isVisible()) << "left the scene";
    EXPECT_TRUE(w->isVisible());
    w->setVisible(false);
    scene->addChild(w);
    EXPECT_FALSE(driver->isVisible()) << "entered hidden";
    w->release();
}

TEST_F(WebViewTest, ThePageFollowsAMovedWidgetAtTheNextDraw) {
    WebView* w = webView();
    step();
    ASSERT_NE(driver, nullptr);
    // One design unit is one view point here; the frame's origin is its top left.
    EXPECT_EQ(driver->getFrame(), Rect(100, 320 - 200, 200, 100));
    w->setPosition(Vec2(20, 40));
    EXPECT_EQ(driver->getFrame(), Rect(100, 320 - 200, 200, 100));
    step();
    EXPECT_EQ(driver->getFrame(), Rect(20, 320 - 140, 200, 100));
}

TEST_F(WebViewTest, BaseURLsCompleteUnderTheResourceFolder) {
    std::string root = FileUtils::getResourceRootPath();
    while (!root.empty() && root.back() == '/') {
        root.pop_back();
    }
    struct Case {
        std::string base;
        std::string completed;
    };
    const Case cases[] = {
        {"res", root + "/res/"},
        {"/tmp/a b", "/tmp/a%20b/"},
        {"", root + "/"},
        {"/already/", "/already/"},
        {"pages/my page", root + "/pages/my%20page/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIWebViewWrapper::completeBaseURL(c.base), c.completed) << c.base;
    }
    UIWebViewWrapper wrapper;
    wrapper.loadHTMLString("<p>hi</p>", "res");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->loads, std::vector<std::string>({"html <p>hi</p> at " + root + "/res/"}));
}

TEST(WebViewSchemeTest, SchemesAreTheLettersBeforeTheFirstColon) {
    struct Case {
        const char* url;
        const char* scheme;
    };
    const Case cases[] = {
        {"https://example.org", "https"}, {"Orrin:x", "Orrin"},   {"a+b-c.d:x", "a+b-c.d"},
        {"1http://x", ""},                {"://x", ""},           {"no scheme", ""},
        {"ht tp://x", ""},                {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIWebViewWrapper::schemeOf(c.url), c.scheme) << c.url;
    }
    EXPECT_TRUE(UIWebViewWrapper::hasScheme("ORRIN:go", "orrin"));
    EXPECT_FALSE(UIWebViewWrapper::hasScheme("orrin:go", ""));
    EXPECT_FALSE(UIWebViewWrapper::hasScheme(":go", ""));
}

TEST(WebPageNameTest, ThePanelNamesAPageByItsHostOrTitleAndNeverByItsQuery) {
    struct Case {
        const char* url;
        const char* name;
    };
    const Case cases[] = {
        {"https://printables.example.org/printables?token=7F3A0C91-D24E&customerType=parent", "printables.example.org"},
        {"HTTP://Example.org", "Example.org"},
        {"https://user:secret@example.org:8443/a#token=x", "example.org"},
        {"http://[::1]:8080/?k=v", "[::1]"},
        {"file:///srv/pages/terms.html?from=app", "terms.html"},
        {"/opt/game/Resources/res%20pages/", "res%20pages"},
        {"mailto:help@example.org?subject=token", "mailto:help@example.org"},
        {"https://?token=x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string name = experimental::ui::pageNameOf(c.url);
        EXPECT_EQ(name, c.name) << c.url;
        EXPECT_EQ(name.find("token"), std::string::npos) << c.url;
    }
}

TEST(WebPageNameTest, AnHtmlPageIsNamedByItsTitleElement) {
    struct Case {
        const char* html;
        const char* title;
    };
    const Case cases[] = {
        {"<html><head><TITLE lang=en>\n  Terms &amp; Privacy\t</TITLE></head></html>", "Terms & Privacy"},
        {"<titles>x</titles><title>Printables</title>", "Printables"},
        {"<p>no title</p>", ""},
        {"<title>never closed", ""},
        {"<title></title>", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(experimental::ui::htmlTitleOf(c.html), c.title) << c.html;
    }
}

// An application object for openURL.
class BrowserApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class DesktopDriverTest : public UiViewFixture {
protected:
    // A web view of that size, its corner at the point, on the scene.
    WebView* placedWebView(const Size& size, const Vec2& corner) {
        WebView* w = WebView::create();
        w->setIgnoreSize(false);
        w->setAnchorPoint(Vec2::ZERO);
        w->setContentSize(size);
        w->setPosition(corner);
        scene->addChild(w);
        return w;
    }
};

TEST_F(DesktopDriverTest, OnlyHttpAndHttpsReachTheBrowserAsOneArgument) {
    testsupport::FakeOpener opener;
    ASSERT_FALSE(opener.folder.empty());
    testsupport::ScopedEnv path("PATH", opener.folder.c_str());
    BrowserApplication application;

    WebView* w = WebView::create();
    scene->addChild(w);
    Log log;
    w->setOnDidFinishLoading([&log](WebView*, const std::string& url) { log.push_back("finished " + url); });
    w->setOnDidFailLoading([&log](WebView*, const std::string& url) { log.push_back("failed " + url); });

    const char* opened[] = {"https://example.org/a?b=c&d='e'", "HTTP://example.org/$(touch%20x);x"};
    for (const char* url : opened) {
        std::remove(opener.output.c_str());
        log.clear();
        w->loadURL(url);
        EXPECT_TRUE(log.empty()) << "reported after the load call returns";
        director->mainLoop(1.0f / 60);
        EXPECT_EQ(log, Log({std::string("finished ") + url}));
        EXPECT_EQ(opener.waitForArguments(), std::string(url) + "\n") << url;
    }

    std::remove(opener.output.c_str());
    const char* refused[] = {"mailto:parent@example.org", "file:///etc/passwd", "javascript:alert(1)",
                             "ftp://example.org/"};
    for (const char* url : refused) {
        log.clear();
        w->loadURL(url);
        director->mainLoop(1.0f / 60);
        EXPECT_EQ(log, Log({std::string("failed ") + url}));
    }
    w->evaluateJS("alert(1)");
    EXPECT_FALSE(opener.ran());
}

TEST_F(DesktopDriverTest, ABrowserThatDoesNotStartIsAFailure) {
    testsupport::NoOpenerOnPath noBrowser;
    ASSERT_TRUE(noBrowser.ready());
    BrowserApplication application;
    WebView* w = WebView::create();
    scene->addChild(w);
    Log log;
    w->setOnDidFailLoading([&log](WebView*, const std::string& url) { log.push_back("failed " + url); });
    w->loadURL("https://example.org/");
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(log, Log({"failed https://example.org/"}));
}

TEST_F(DesktopDriverTest, APanelThatChangesAfterHiddenFramesIsDrawnFromItsNewLayout) {
    // Hidden frames draw nothing; the panel over the scene, laid out again
    // when its web view next draws, must not be drawn from what it was then.
    testsupport::NoOpenerOnPath noBrowser;
    ASSERT_TRUE(noBrowser.ready());
    BrowserApplication application;
    WebView* w = placedWebView(Size(200, 100), Vec2(100, 100));
    w->loadURL("https://example.org/a-page-with-a-long-address-that-wraps-in-a-narrow-panel");
    director->mainLoop(1.0f / 60);

    scene->setVisible(false);
    director->mainLoop(1.0f / 60);
    director->mainLoop(1.0f / 60);
    scene->setVisible(true);
    w->setContentSize(Size(120, 160));
    runFrames(2);
    // The panel's page colour where only the new box reaches.
    const Color4B above = pixelAt(Vec2(110, 250));
    EXPECT_GT(above.r, 230);
    EXPECT_GT(above.g, 230);
    EXPECT_GT(above.b, 225);
}

// A page's panel writes in points of the device, as a phone's page would:
// in design units its words came out half as large on a high-resolution
// screen whose design is as many units as pixels.
TEST_F(DesktopDriverTest, ThePanelsWordsReadAtSixteenPointsOnEveryDevice) {
    testsupport::NoOpenerOnPath noBrowser;
    ASSERT_TRUE(noBrowser.ready());
    BrowserApplication application;
    const std::string before = DeviceProfile::current().name;
    for (const char* profile : {"pad", "phone-hd"}) {
        ASSERT_TRUE(DeviceProfile::setCurrent(profile));
        WebView* w = placedWebView(Size(400, 200), Vec2(40, 60));
        w->loadURL("https://example.org/printables");
        runFrames(2);
        legibility::Settings settings;
        settings.pixelsPerPoint = DeviceProfile::current().contentScale;
        const legibility::Report report = legibility::inspect(director, settings);
        EXPECT_EQ(report.describe(), "") << profile;
        ASSERT_FALSE(report.texts.empty()) << profile;
        for (const legibility::TextMeasure& text : report.texts) {
            EXPECT_NEAR(text.points, 16.0f, 0.01f) << profile << " " << text.subject;
        }
        w->removeFromParent();
        runFrames(1);
    }
    DeviceProfile::setCurrent(before);
}

} // namespace
} // namespace uitest
} // namespace engine
