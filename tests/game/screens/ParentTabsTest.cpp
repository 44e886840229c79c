// The parents' area's tabs through real touches on a headless view: the
// share panel, "Rate Us!" and the privacy link, the printables page, the
// support tab and the two legal pages. Web pages are played by the fake
// page driver; what goes to the system reaches a fake xdg-open.

#include "engine/platform/UserDefault.h"
#include "engine/text/Label.h"
#include "engine/ui/WebView.h"
#include "game/shell/IconWithText.h"
#include "game/base/PlatformQueries.h"
#include "game/base/SocialShareInfo.h"
#include "game/screens/ContactUsParentView.h"
#include "game/screens/FeedbackParentView.h"
#include "game/screens/LegalPages.h"
#include "game/screens/ParentAreaSettings.h"
#include "game/screens/ParentScene.h"
#include "game/screens/PrintablesLayer.h"
#include "game/screens/SocialView.h"
#include "game/screens/TabbedPanel.h"
#include "tests/game/screens/ParentsTestSupport.h"
#include "tests/support/DesktopClient.h"
#include "tests/support/NoOpenerOnPath.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/WindowCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using parentstest::ParentsTest;

// Drives the parents' area by touches and pointer presses and checks what comes out: links given
// to the system opener, alerts, tracker records, clipboard text, page loads and positions. A test
// of the area calls start() for a view, then enterArea() to set the time zone and push the scene;
// viewIn() picks the current tab's content by type, and tapTab() and tapIcon() act on it. The zone
// decides the first tab: Asia/Kolkata shows the share panel, Europe/London the printables page.
// Settings and reachability have to be in place before a scene or tab is built. Alerts are
// recorded and closed at once, so none blocks the next step.
class ParentTabsTest : public ParentsTest {
protected:
    // The area, made cleared, on its default tab in the time zone.
    ParentScene* enterArea(const char* zone) {
        // The zone has to be set before createScene, because the default tab follows from it. This
        // overload hides the base's enterArea(bool), so a zone name is not silently converted to
        // true.
        tz = std::make_unique<testsupport::ScopedEnv>("TZ", zone);
        director->pushScene(ParentScene::createScene(true));
        // Runs six frames (0.1 * 60 + 0.5, cut to 6) so that the pushed scene is the running one
        // when its children are searched.
        run(0.1f);
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* area = dynamic_cast<ParentScene*>(child)) return area;
        }
        return nullptr;
    }

    // Null when the current tab's content is of another type, so the cast also proves which tab is
    // open. Fetch the view again after a tab change; an earlier pointer belongs to the content
    // that was replaced.
    template <class View> View* viewIn(ParentScene* area) {
        return dynamic_cast<View*>(area->getChildByTag(ParentScene::kContentTag));
    }

    // Tabs are found by their name in the tabbed panel. A failed ASSERT here leaves only this
    // helper and the calling test goes on, so callers check the resulting view themselves.
    void tapTab(ParentScene* area, const std::string& name) {
        engine::Node* button = area->getTabbedPanel()->getChildByName(name);
        ASSERT_NE(button, nullptr) << name;
        // A node's position is in its parent's coordinates, so the parent does the conversion to
        // the world point that tap() takes.
        tap(button->getParent()->convertToWorldSpace(button->getPosition()));
        run(0.05f);
    }

    // The support tab of the area on the profile's view, opened by a tap;
    // null (a failure) when it does not show.
    FeedbackParentView* openSupportTab(const char* profile) {
        start(profile);
        ParentScene* area = enterArea("Europe/London");
        // ASSERT macros return without a value and cannot stand in a function that returns a
        // pointer; hence EXPECT followed by an explicit return of null.
        EXPECT_NE(area, nullptr);
        if (!area) return nullptr;
        tapTab(area, "Support");
        auto* view = viewIn<FeedbackParentView>(area);
        EXPECT_NE(view, nullptr);
        return view;
    }

    // A press on an icon widget's picture.
    void tapIcon(IconWithText* widget) {
        // Callers pass the result of a dynamic_cast straight in, so a missing or differently typed
        // widget ends here as a test failure and not as a crash.
        ASSERT_NE(widget, nullptr);
        engine::Sprite* icon = widget->getIconSprite();
        ASSERT_NE(icon, nullptr);
        // The press goes to the icon sprite's own position, converted through its parent, and not
        // to the position of the widget around it.
        tap(icon->getParent()->convertToWorldSpace(icon->getPosition()));
        frame();
    }

    // What the fake opener got for the next opening, then ready for another.
    std::string opened() {
        std::string text = opener.waitForArguments();
        // Without the removal, the next wait could return the previous link, and a later check
        // that nothing was opened would still find this output.
        std::remove(opener.output.c_str());
        return text;
    }

    // Kept as a member so that the zone outlives enterArea() and stays in force through TearDown;
    // the old value comes back when the fixture is destroyed.
    std::unique_ptr<testsupport::ScopedEnv> tz;
};

// The expected Facebook and Twitter links come from the same functions the panel offers, so this
// test is about the handover to the opener and the tracking. The literal form of those links is
// checked in the next test.
TEST_F(ParentTabsTest, EachShareIconOpensItsLinkAsTheOpenersOneArgument) {
    start("phone");
    ParentScene* area = enterArea("Asia/Kolkata");
    ASSERT_NE(area, nullptr);
    auto* view = viewIn<ContactUsParentView>(area);
    ASSERT_NE(view, nullptr);
    auto* social = dynamic_cast<SocialView*>(view->getChildByTag(ContactUsParentView::kSocialTag));
    ASSERT_NE(social, nullptr);
    ServerSettings* settings = ServerSettings::getInstance();
    struct Case {
        const char* icon;
        std::string url;
        const char* event;
    };
    // For the email icon the share text from the settings is itself the whole link expected.
    const Case cases[] = {
        {"email", settings->getShareText()->getCString(), "event Parent/ContactUsEmail/Unknown"},
        {"fb",
         SocialView::facebookShareUrl(settings->getSocialAppId()->getCString(), settings->getFacebookShareInfo()),
         "event Parent/ContactUsFaceBook/Unknown"},
        {"tw", SocialView::twitterShareUrl(settings->getTwitterShareInfo()), "event Parent/ContactUsTwitter/Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        tapIcon(dynamic_cast<IconWithText*>(social->getChildByName(c.icon)));
        // Comparing the complete output, with its single closing line break, shows that the link
        // arrived whole and that nothing was passed beside it.
        EXPECT_EQ(opened(), c.url + "\n");
        EXPECT_EQ(tracked(c.event).size(), 1u);
    }
    // The three icons hang below the title, a twelfth of the width apart.
    const float w = social->getVisibleSize().width;
    // With a width of 1200 the icons stand at 860, 960 and 1060 and are 60 wide. Only the first
    // pair spells out its type; the element type of the list is deduced from it and the other
    // braces follow.
    for (const auto& [icon, x] : {std::pair<const char*, float>{"email", 0.8f * w - w / 12}, {"fb", 0.8f * w},
                                  {"tw", 0.8f * w + w / 12}}) {
        auto* widget = dynamic_cast<IconWithText*>(social->getChildByName(icon));
        EXPECT_NEAR(widget->getIconSprite()->getPositionX(), x, 1e-2f) << icon;
        EXPECT_NEAR(widget->getIconSprite()->getBoundingBox().size.width, w / 20, 1e-2f) << icon;
    }
}

// Needs no view: both functions build their link from a stored base address and the given record.
// Different bases are stored for the two networks, so a mix-up of the keys would show.
TEST_F(ParentTabsTest, ShareLinksCarryTheRecordsEncodedValues) {
    engine::UserDefault::getInstance()->setStringForKey(parentarea::kSettingSecondSocialNetworkUrl,
                                                        "https://two.invalid");
    engine::UserDefault::getInstance()->setStringForKey(parentarea::kSettingFirstSocialNetworkUrl,
                                                        "https://one.invalid");
    // The two raw strings join into one JSON object. Its values hold a space, an ampersand, a
    // comma, colons and slashes, so that the encoding has something to do.
    SocialShareInfo* info = SocialShareInfo::createFromJson(
        R"({"body":"Try it & see","url":"https://x.invalid/a b","hashtags":"math,kids","title":"T",)"
        R"("onlineImageUrl":"https://x.invalid/p.png","redirectUrl":"https://x.invalid/"})");
    ASSERT_NE(info, nullptr);
    // No "via" in the text: the tweet carries the text "null".
    EXPECT_EQ(SocialView::twitterShareUrl(info),
              "https://two.invalid/intent/tweet?text=Try%20it%20%26%20see&url=https%3a%2f%2fx.invalid%2fa%20b"
              "&hashtags=math%2ckids&via=null");
    // The title becomes the caption and the body the description, while the hashtags are left out.
    // Encoding writes a space as %20 and uses lower case hex digits, so "a b" gives a%20b and a
    // slash gives %2f.
    EXPECT_EQ(SocialView::facebookShareUrl("id-1", info),
              "https://one.invalid/dialog/feed?app_id=id-1&display=popup&link=https%3a%2f%2fx.invalid%2fa%20b"
              "&picture=https%3a%2f%2fx.invalid%2fp.png&description=Try%20it%20%26%20see&caption=T"
              "&redirect_uri=https%3a%2f%2fx.invalid%2f");
}

TEST_F(ParentTabsTest, ThePrivacyLinkAnswersInItsEnlargedBoxAndRateUsGoesToTheStore) {
    start("pad");
    ParentScene* area = enterArea("Asia/Kolkata");
    ASSERT_NE(area, nullptr);
    auto* view = viewIn<ContactUsParentView>(area);
    ASSERT_NE(view, nullptr);
    engine::Node* link = view->getChildByTag(ContactUsParentView::kPrivacyLinkTag);
    ASSERT_NE(link, nullptr);
    const engine::Rect box = view->privacyLinkHitBox();
    const engine::Size size = link->getContentSize();
    // The box starts half a text width left of the link's position and is one and a half widths
    // wide. For a link at 500 with a width of 200 it runs from 400 to 700; the first tap below
    // lands at 420, the second at 705.
    EXPECT_NEAR(box.origin.x, link->getPositionX() - size.width / 2, 1e-3f);
    EXPECT_NEAR(box.size.width, 1.5f * size.width, 1e-3f);
    // Left of the text, inside the enlarged box: opens.
    tap(view->convertToWorldSpace(engine::Vec2(link->getPositionX() - size.width * 0.4f, link->getPositionY())));
    frame();
    // Reading the link through opened() also clears the opener's output, which the check after the
    // second tap relies on.
    EXPECT_EQ(opened(), parentarea::privacyPolicyUrl() + "\n");
    EXPECT_EQ(parentarea::privacyPolicyUrl(), "https://www.zorvanta.invalid/privacy-policy");
    // Right of the box: nothing.
    tap(view->convertToWorldSpace(engine::Vec2(box.getMaxX() + 5, link->getPositionY())));
    frame();
    EXPECT_FALSE(opener.ran());

    tapIcon(dynamic_cast<IconWithText*>(view->getChildByTag(ContactUsParentView::kRateUsTag)));
    // SetUp clears the store review record, so the one entry comes from this tap.
    EXPECT_EQ(StoreReview::openedReviewPages().size(), 1u);
    EXPECT_EQ(tracked("event Setup/RateUsContactUsClicked").size(), 1u);
    // The area was entered as already cleared, so the tap goes through without a parental gate on
    // the running scene.
    EXPECT_EQ(shownGate(), nullptr);
}

TEST_F(ParentTabsTest, ThePrintablesPageLoadsWithTokenAndHandsMailLinksOver) {
    start("phone");
    // Has to be stored before enterArea(): in this zone the printables tab opens first and builds
    // its address, with the customer type in it, straight away.
    engine::UserDefault::getInstance()->setStringForKey(parentarea::kSettingPrintablesCustomerType, "teacher");
    ParentScene* area = enterArea("Europe/London");
    ASSERT_NE(area, nullptr);
    auto* view = viewIn<PrintablesLayer>(area);
    ASSERT_NE(view, nullptr);
    // The fixture's pointer is filled in by the installed fake once a web view makes its page
    // driver, so null here means that no web view was made.
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->loads.size(), 1u);
    EXPECT_EQ(driver->loads[0], "https://printables.zorvanta.invalid/printables?token=7F3A0C91-D24E-4B6F-A8E5-"
                                "19C7B0D3E6F2&customerType=teacher&isAndroid=false");
    auto* page = dynamic_cast<engine::experimental::ui::WebView*>(view->getChildByTag(PrintablesLayer::kWebViewTag));
    ASSERT_NE(page, nullptr);
    const engine::Size visible = view->getVisibleSize();
    EXPECT_NEAR(page->getContentSize().height, visible.height * 0.9f, 1e-2f);
    EXPECT_EQ(tracked("event Parent/Printables/Unknown").size(), 1u);
    EXPECT_EQ(tracked("screen Printables").size(), 1u);

    // A mail link opens the mail application and the page stays as it was.
    for (const char* mail : {"MAILTO:help@printables.invalid", "mailto:a@b.invalid?subject=x"}) {
        // A false answer tells the page not to follow the link itself. The upper case scheme
        // checks that letter case does not matter for recognising mail, and the link is still
        // handed over exactly as written.
        EXPECT_FALSE(driver->navigate(mail));
        EXPECT_EQ(opened(), std::string(mail) + "\n");
    }
    EXPECT_EQ(driver->loads.size(), 1u);
    // Reporting the load as finished produces the log line checked below. It has to come before
    // the token check, which would otherwise pass without the page's address having been logged at
    // all.
    driver->finish(driver->loads[0]);
    // The token never reaches a log.
    EXPECT_TRUE(nowhereInLog("7F3A0C91"));
    EXPECT_TRUE(logged("I finished loading the page: https://printables.zorvanta.invalid"));

    // Offline: an alert and no page.
    setReachable(false);
    // The page already shown is not rebuilt by a change of reachability. Going to another tab and
    // back makes a new printables view, which is why the view is looked up again.
    tapTab(area, "Support");
    tapTab(area, "Printables");
    view = viewIn<PrintablesLayer>(area);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getChildByTag(PrintablesLayer::kWebViewTag), nullptr);
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().title, "No Internet Connectivity");
    EXPECT_EQ(alerts.shown.back().message, "Connect to internet to see the latest printables");
    EXPECT_EQ(alerts.shown.back().buttons, std::vector<std::string>{"Ok"});
}

TEST_F(ParentTabsTest, SupportCopiesTheDeviceTextAndWritesAPrefilledMail) {
    FeedbackParentView* view = openSupportTab("pad-hd");
    ASSERT_NE(view, nullptr);
    const std::string device = getDeviceInfoText();
    ASSERT_FALSE(device.empty());

    // The button is found by its caption, which serves as the widget's node name; a changed
    // caption has to be changed here too.
    tapIcon(dynamic_cast<IconWithText*>(view->getChildByName("Copy device info")));
    EXPECT_EQ(engine::Pasteboard::getString(), device);
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().title, "Copied!");
    EXPECT_EQ(alerts.shown.back().message, "Device info copied");

    // The first button left the same text on the pasteboard. Emptying it lets the later check
    // prove that writing a mail copies the device text as well.
    engine::Pasteboard::clear();
    tapIcon(dynamic_cast<IconWithText*>(view->getChildByName("Write to Us")));
    const std::string link = opened();
    // The subject stays empty. The body is a fixed sentence, four encoded line breaks (%0a) and a
    // space (%20), followed by the device text in the same encoding.
    EXPECT_EQ(link, "mailto:support@zorvanta.invalid?subject=&body=Please%20describe%20the%20issue%20in%20detail%2c"
                    "%20screenshots%20will%20help%0a%0a%0a%0a%20" +
                        percentEncode(device) + "\n");
    EXPECT_EQ(engine::Pasteboard::getString(), device);
    // The two buttons stand at a third and two thirds of the width.
    const float w = view->getVisibleSize().width;
    auto* copy = dynamic_cast<IconWithText*>(view->getChildByName("Copy device info"));
    auto* write = dynamic_cast<IconWithText*>(view->getChildByName("Write to Us"));
    // With a width of 1200 the icons stand at 400 and 800, and the copy icon is 300 wide.
    EXPECT_NEAR(copy->getIconSprite()->getPositionX(), w / 3, 1e-2f);
    EXPECT_NEAR(write->getIconSprite()->getPositionX(), 2 * w / 3, 1e-2f);
    EXPECT_NEAR(copy->getIconSprite()->getBoundingBox().size.width, w / 4, 1e-2f);
}

// The desktop clipboard refuses the text (another program holds on to the
// selection): the parent is told it was not copied, and how else to send it.
TEST_F(ParentTabsTest, CopyDeviceInfoSaysSoWhenTheDesktopDidNotTakeTheText) {
    FeedbackParentView* view = openSupportTab("phone");
    ASSERT_NE(view, nullptr);
    // Stands in for the desktop and refuses every text. The alert has to follow this answer and
    // not merely the attempt to copy.
    engine::Pasteboard::setDesktopClipboard([](const std::string&) { return false; });
    alerts.shown.clear();
    tapIcon(dynamic_cast<IconWithText*>(view->getChildByName("Copy device info")));
    // Taken out before the first ASSERT, since a failed ASSERT leaves the test at once and the
    // hook, set through a static function, would stay in place for later tests.
    engine::Pasteboard::setDesktopClipboard(nullptr);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Not copied");
    EXPECT_EQ(alerts.shown[0].message, "The device info could not be put on the clipboard. Tap on 'Write to Us' to "
                                       "send it in an e-mail instead.");
    EXPECT_EQ(alerts.shown[0].buttons, std::vector<std::string>{"Ok"});
    EXPECT_TRUE(logged("Device info was not copied: the desktop clipboard did not take it"));
}

// The parents' area in a real window on the test's display, pressed with
// the desktop's own pointer; another program then pastes from CLIPBOARD.
class SupportWindowTest : public ParentTabsTest {
protected:
    // The display is opened and the window asked for before the base set-up, so that the view made
    // later by start() finds both. The desktop client connects last.
    void SetUp() override {
        OPEN_TEST_DISPLAY(display);
        windowed = true;
        ParentTabsTest::SetUp();
        // A skip or a fatal failure in the base set-up returns only from that function, so it has
        // to be looked for here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        std::string why;
        ASSERT_TRUE(desktop.open(&why)) << why;
    }

    // The pointer pressed and released at a point of the scene, and the
    // frame that reads the window's events.
    void click(const engine::Vec2& point) {
        int x = 0;
        int y = 0;
        // Turns a scene point into a point on the screen, because the desktop pointer knows
        // nothing of the scene's scale or of where the window stands.
        testsupport::screenPointOf(view, view->getPlatformView(), point, &x, &y);
        desktop.moveTo(x, y);
        desktop.pressLeft();
        desktop.releaseLeft();
        // The pointer's events have to be delivered before the frame is run; otherwise that frame
        // could find nothing to read and the click would show up late.
        desktop.sync();
        frame();
    }

    testsupport::TestDisplay display;
    // Declared after the display so that it is destroyed first, while the display it is connected
    // to still exists.
    testsupport::DesktopClient desktop;
};

TEST_F(SupportWindowTest, CopyDeviceInfoPutsTheDeviceTextOnTheDesktopClipboard) {
    start("phone");
    ParentScene* area = enterArea("Europe/London");
    ASSERT_NE(area, nullptr);
    engine::Node* tab = area->getTabbedPanel()->getChildByName("Support");
    ASSERT_NE(tab, nullptr);
    // The tab is opened with the real pointer as well, in place of tapTab(), so the whole path to
    // the button runs through the window's events.
    click(tab->getParent()->convertToWorldSpace(tab->getPosition()));
    run(0.05f);
    // This local hides the fixture's view of the same name. click() is a member function and goes
    // on using the fixture's view.
    auto* view = viewIn<FeedbackParentView>(area);
    ASSERT_NE(view, nullptr);
    auto* copy = dynamic_cast<IconWithText*>(view->getChildByName("Copy device info"));
    ASSERT_NE(copy, nullptr);
    engine::Sprite* icon = copy->getIconSprite();
    alerts.shown.clear();
    click(icon->getParent()->convertToWorldSpace(icon->getPosition()));

    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Copied!");
    EXPECT_EQ(alerts.shown[0].message, "Device info copied");
    const std::string device = formatDeviceInfoText(DeviceFacts::current());
    // The program that owns the clipboard has to answer a paste request itself. The reader is
    // therefore given a callback that runs the game's frames while it waits.
    EXPECT_EQ(desktop.readClipboard([this] { frame(); }, 120), device);
    // It stays there while the game runs.
    run(0.5f);
    // Asked again after thirty more frames, to show that the game still answers with the text
    // after the first paste.
    EXPECT_EQ(desktop.readClipboard([this] { frame(); }, 120), device);
}

TEST_F(ParentTabsTest, WriteToUsSaysSoInANoticeWhenNoProgramTakesTheMail) {
    FeedbackParentView* view = openSupportTab("phone");
    ASSERT_NE(view, nullptr);
    const std::string expected =
        "No e-mail program on this computer could open it. You can write to support@zorvanta.invalid from the "
        "e-mail program you use.";

    // No opener on the desktop: known at once, told in the next frame.
    {
        // Lives only in this block, so the search path is back to the fixture's before the second
        // case sets its own.
        testsupport::NoOpenerOnPath noOpener;
        ASSERT_TRUE(noOpener.ready());
        alerts.shown.clear();
        tapIcon(dynamic_cast<IconWithText*>(view->getChildByName("Write to Us")));
        // tapIcon() has already run one frame; the notice is expected in the one after it.
        frame();
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, "This link cannot be opened");
        EXPECT_EQ(alerts.shown[0].message, expected);
        EXPECT_EQ(alerts.shown[0].buttons, std::vector<std::string>{"OK"});
    }

    // An opener that finds no mail program ends with status 3 a moment later.
    testsupport::FakeOpener noMailProgram(3);
    // Puts this opener in front of the fixture's for the rest of the test. Declared after the
    // opener, it restores the path before the opener's object goes.
    testsupport::ScopedEnv onPath("PATH", noMailProgram.folder.c_str());
    alerts.shown.clear();
    tapIcon(dynamic_cast<IconWithText*>(view->getChildByName("Write to Us")));
    // Finding the text at position 0 means that the argument starts with it; the rest of the link
    // is left open here.
    EXPECT_EQ(noMailProgram.waitForArguments().rfind("mailto:support@zorvanta.invalid?", 0), 0u);
    // The failure is known only when the opener process has ended, so frames are run until an
    // alert appears. The sleep gives that process real time, and the limit of 10000 turns of at
    // least a millisecond makes a missing notice a failure and not a hang.
    for (int i = 0; i < 10000 && alerts.shown.empty(); ++i) {
        frame();
        if (alerts.shown.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, expected);
    // Neither the mail's text nor the address reaches the log.
    EXPECT_TRUE(nowhereInLog("support@zorvanta.invalid"));
    // Shows that the failure was logged, so the check before it does not pass merely because
    // nothing was written.
    EXPECT_TRUE(logged("a mailto link could not be handed to the system"));
}

TEST(UnopenedLinkNoticeTest, NamesTheAddressOrHostAndNeverTheRestOfTheLink) {
    struct Case {
        const char* url;
        const char* message;
    };
    // Mail gives the address up to the question mark, whatever the case of the scheme, and drops
    // the second sentence if there is no address. A web link gives the bare host, without user,
    // password, path or query. Other schemes get a general sentence.
    const Case cases[] = {
        {"MAILTO:help@example.org?subject=x&body=token", "No e-mail program on this computer could open it. You "
                                                         "can write to help@example.org from the e-mail program you use."},
        {"mailto:?body=x", "No e-mail program on this computer could open it."},
        {"https://user:pw@printables.example.org/p?token=7F3A", "No web browser on this computer could open it. The "
                                                                "page is on printables.example.org."},
        {"itms-apps://store/app?id=1", "No program on this computer can open this kind of link."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parentarea::unopenedLinkMessage(c.url), c.message) << c.url;
    }
}

// Both pages share one layer type and go through the same checks, online and then offline; only
// the maker, document and texts in the table differ.
TEST_F(ParentTabsTest, LegalPagesShowTitleAndPageOnlineAndAnAlertOffline) {
    start("phone");
    struct Case {
        engine::Scene* (*make)();
        const char* document;
        const char* title;
        const char* alert;
        const char* event;
    };
    const Case cases[] = {
        {&TermsLayer::createScene, "ZORVANTATERMSOFUSEpublished.html", "Terms Of Use",
         "Connect to internet to see the latest terms", "event Terms/Start/"},
        {&PrivacyPolicyLayer::createScene, "PrivacyPolicy.html", "Privacy Policy",
         "Connect to internet to see the latest Privacy Policy", "event PrivacyPolicy/Start/"},
    };
    for (const Case& c : cases) {
        for (bool online : {true, false}) {
            SCOPED_TRACE(std::string(c.title) + (online ? " online" : " offline"));
            // Reachability and the emptied records have to be set before the page is made, since
            // making it may already load, track or raise an alert. Emptying them in every round
            // lets the counts below be exact.
            setReachable(online);
            alerts.shown.clear();
            EventTracker::getInstance()->clearRecords();
            // The pointer still refers to the previous round's driver. Set to null, it shows
            // whether this round made a new one.
            driver = nullptr;
            engine::Scene* page = c.make();
            ASSERT_NE(page, nullptr);
            director->pushScene(page);
            run(0.05f);
            auto* layer = dynamic_cast<LegalPageLayer*>(page->getChildByTag(LegalPageLayer::kLayerTag));
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(tracked(c.event).size(), 1u);
            const engine::Size visible = layer->getVisibleSize();
            engine::Node* back = layer->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->getLocalZOrder(), 4);
            // The button's height is cut to a whole number while the title's is not: with a
            // visible height of 750 the button stands at 712 and the title at 712.5.
            EXPECT_NEAR(back->getPositionY(), static_cast<int>(visible.height * 0.95f), 1e-3f);
            EXPECT_NEAR(back->getBoundingBox().size.height, visible.height / 10, 1e-2f);
            // Looked up without an ASSERT because null is the right result offline.
            auto* title = dynamic_cast<engine::Label*>(layer->getChildByTag(LegalPageLayer::kTitleTag));
            if (online) {
                EXPECT_TRUE(alerts.shown.empty());
                ASSERT_NE(driver, nullptr);
                ASSERT_EQ(driver->loads.size(), 1u);
                EXPECT_EQ(driver->loads[0], std::string("https://www.zorvanta.invalid/webpages/") + c.document);
                ASSERT_NE(title, nullptr);
                EXPECT_EQ(title->getString(), c.title);
                EXPECT_NEAR(title->getPositionY(), visible.height * 0.95f, 1e-2f);
                auto* web = layer->getChildByTag(LegalPageLayer::kWebViewTag);
                ASSERT_NE(web, nullptr);
                EXPECT_NEAR(web->getContentSize().height, visible.height * 0.9f, 1e-2f);
            } else {
                EXPECT_EQ(title, nullptr);
                EXPECT_EQ(layer->getChildByTag(LegalPageLayer::kWebViewTag), nullptr);
                ASSERT_EQ(alerts.shown.size(), 1u);
                EXPECT_EQ(alerts.shown[0].title, "No Internet Connectivity");
                EXPECT_EQ(alerts.shown[0].message, c.alert);
            }
            // Takes the page off and runs three frames, so that the next round starts from the
            // scene below and not on top of this page.
            director->popScene();
            run(0.05f);
        }
    }
}

} // namespace
