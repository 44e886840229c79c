// The report e-mail form and the sign-up through real touches and typed
// keys on a headless view, the queue played by a loopback server.

#include "engine/events/IMEDispatcher.h"
#include "engine/foundation/Base64.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/CheckBox.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/IconWithText.h"
#include "game/base/ProductVariant.h"
#include "engine/platform/FileUtils.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "game/data/UserModel.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/ParentAreaSettings.h"
#include "game/screens/SubscribeMe.h"
#include "tests/game/screens/ParentsTestSupport.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using parentstest::ParentsTest;

// The screen that embeds the form and hears when it is done.
class FormOwner : public ZorvantaLayerBase {
public:
    // The object comes back autoreleased: showForm's addChild on the running scene is what keeps
    // it alive for the test.
    static FormOwner* create() { return createAutoreleased<FormOwner>(); }
    void subscribed() { ++finished; }
    void skipped() { ++skips; }
    std::string getClassName() override { return "FormOwner"; }
    // Counts rather than flags, so that a callback made twice fails the checks for exactly 1.
    int finished = 0;
    int skips = 0;
};

// The decoded message of a queue request target.
std::string messageOf(const std::string& target) {
    // Takes the text between "MessageBody=" and the next "&", undoes the percent escapes and then
    // decodes the Base64. A target without the key gives "(none)", which equals no message the
    // tests expect.
    const std::string key = "MessageBody=";
    const size_t at = target.find(key);
    if (at == std::string::npos) return "(none)";
    std::string encoded = target.substr(at + key.size());
    // With no "&" after the message, find returns npos and substr keeps the whole rest.
    encoded = encoded.substr(0, encoded.find('&'));
    std::string base64;
    for (size_t i = 0; i < encoded.size(); ++i) {
        // An escape needs two characters after the "%". In "A%3d" the "%" is at 1 and 1 + 2 < 4,
        // so it becomes "="; a "%" too near the end is copied as it is.
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            base64 += static_cast<char>(std::strtol(encoded.substr(i + 1, 2).c_str(), nullptr, 16));
            // Two here and one from the loop step over the three characters of the escape.
            i += 2;
        } else {
            base64 += encoded[i];
        }
    }
    // decode hands its buffer back through this pointer and the caller frees it; the text is
    // copied out before that.
    unsigned char* out = nullptr;
    const int length = engine::Base64Utils::decode(reinterpret_cast<const unsigned char*>(base64.data()),
                                                   static_cast<unsigned int>(base64.size()), &out);
    // A length of zero or less gives an empty text instead of a huge size from the cast.
    std::string text(reinterpret_cast<char*>(out), length > 0 ? static_cast<size_t>(length) : 0);
    std::free(out);
    return text;
}

// Runs the form inside a FormOwner against a loopback queue. A test calls start() first, then
// startQueue() when an answer is needed, and then showForm(), which sets owner and needs the scene
// to be there already.
class SubscriptionFormTest : public ParentsTest {
protected:
    void TearDown() override {
        // The server was started after the base class had set up, so it goes before the base class
        // takes its own parts down.
        server.reset();
        ParentsTest::TearDown();
    }

    // A loopback queue answering with the status; its URL becomes the setting.
    void startQueue(int status) {
        // The status is captured by value because the server keeps the handler after this call has
        // returned. On a repeated call the new server is built first and the assignment then
        // destroys the old one.
        server = std::make_unique<testnet::LoopbackServer>([status](const testnet::Request&) {
            testnet::Reply reply;
            reply.status = status;
            return reply;
        });
        // The URL can be asked for only once the server exists, so the setting is written after
        // it.
        engine::UserDefault::getInstance()->setStringForKey(parentarea::kSettingSubscriptionQueueUrl,
                                                            server->url("/000/subscriber-user-to-list"));
    }

    // The form in an owner on the running scene, its keyboard open.
    SubscribeMe* showForm(bool gateRequired = false, bool withSkip = false) {
        // Both create a new owner and a new form on each call; an earlier owner must be removed by
        // the test itself, as the tests with loops do.
        owner = FormOwner::create();
        SubscribeMe* form = SubscribeMe::create();
        // A tenth of the width and seven tenths of the height, for example (102.4, 537.6) on a
        // window of 1024 x 768.
        form->setFormOrigin(engine::Vec2(director->getWinSize().width * 0.1f, director->getWinSize().height * 0.7f));
        // The cast turns a FormOwner member into the engine's general selector type, so it may be
        // called only on a FormOwner. No target is passed along; the owner that the form is added
        // to is the one whose counts rise.
        form->setOnSubscribed(static_cast<SEL_CallFunc>(&FormOwner::subscribed));
        if (withSkip) form->setOnSkip(static_cast<SEL_CallFunc>(&FormOwner::skipped));
        // All the options are set before the form joins the running scene.
        form->setGateRequired(gateRequired);
        owner->addChild(form, 3, 49394);
        scene->addChild(owner);
        owner->setTouchEnabled(true);
        // After this time the field is expected to be editing, so that type() can follow without
        // opening the keyboard.
        run(0.6f);
        return form;
    }

    // Null when the container or the part is missing, so callers can check for absence without a
    // crash.
    static engine::Node* part(SubscribeMe* form, int tag) {
        engine::Node* container = form->getChildByTag(SubscribeMe::kContainerTag);
        return container ? container->getChildByTag(tag) : nullptr;
    }
    // A form for a stored address has a node of another type under the same tag. The cast then
    // gives null, so a null field() with a non-null part() means that the address is shown instead
    // of the input.
    static CustomUIEditBox* field(SubscribeMe* form) {
        return dynamic_cast<CustomUIEditBox*>(part(form, SubscribeMe::kFieldTag));
    }

    // The text goes to the dispatcher and not to a given field, so the field meant must have its
    // keyboard open. The frame afterwards lets the form take the text in.
    void type(const std::string& text) {
        engine::IMEDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
        frame();
    }

    // A tap on the submit (or unsubscribe) button's icon.
    void tapButton(SubscribeMe* form) {
        auto* button = dynamic_cast<IconWithText*>(form->getChildByTag(SubscribeMe::kButtonTag));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(button, nullptr);
        engine::Sprite* icon = button->getIconSprite();
        ASSERT_NE(icon, nullptr);
        // The icon's position is relative to its parent, so the parent converts it to the world
        // point that the touch needs.
        tap(icon->getParent()->convertToWorldSpace(icon->getPosition()));
        frame();
    }

    // The result of the wait is not passed on: after a time-out fewer requests come back, so
    // callers check the size themselves. Extra requests are returned too, which lets a check for
    // exactly one catch a double sending.
    std::vector<testnet::Request> waitForRequests(size_t count) {
        testnet::pumpUntil([&] { return server->requests().size() >= count; });
        return server->requests();
    }

    // Reads through the user model and creates the parent user if there is none yet. A missing
    // user or address reads as "".
    std::string storedEmail() {
        UserModel* parent = UserFacade::getInstance()->getOrCreateParentUser();
        return parent && parent->getEmail() ? parent->getEmail()->getCString() : "";
    }

    // Empty until startQueue; a test that needs no answer never starts one.
    std::unique_ptr<testnet::LoopbackServer> server;
    // Not owned here. After removeFromParentAndCleanup it must not be used until showForm sets it
    // again.
    FormOwner* owner = nullptr;
};

// The pattern sees lower-cased text, as it does in a sign-up, so the capitals of the first case
// are no reason to refuse it.
TEST_F(SubscriptionFormTest, TheAddressPatternOnTheLowerCasedText) {
    struct Case {
        const char* typed;
        bool valid;
    };
    const Case cases[] = {
        {"Parent.Name+Kids@Example.CO.uk", true},
        {"a_b-c@x-y.io", true},
        {"first.last@school.edu", true},
        {"name@host", false},            // no dot after the at sign
        {"name@host.travel", false},     // last part longer than four letters
        {"name@host.c0m", false},        // a digit in the last part
        {"name..dots@host.com", false},  // two dots in a row
        {"name@host..com", false},
        {"@host.com", false},
        {"name@.com", false},
        {"", false},
        {"name @host.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubscribeMe::isValidEmail(SubscribeMe::toLower(c.typed)), c.valid) << c.typed;
    }
    // Each character would fit the pattern, so it is the length, 300 + 9 = 309 characters, that
    // gets this one refused.
    EXPECT_FALSE(SubscribeMe::isValidEmail(std::string(300, 'a') + "@host.com"));
}

// Only the URL text is built and compared; nothing is sent, so the host need not exist.
TEST_F(SubscriptionFormTest, TheRequestCarriesThePercentEncodedBase64Message) {
    engine::UserDefault::getInstance()->setStringForKey(parentarea::kSettingSubscriptionQueueUrl,
                                                        "https://queue.invalid/1/subscriber-user-to-list");
    struct Case {
        const char* email;
        const char* list;
        const char* encoded;
    };
    const Case cases[] = {
        {"parent.name+kids@example.co.uk", "Reports only",
         "UmVwb3J0cyBvbmx5CnBhcmVudC5uYW1lK2tpZHNAZXhhbXBsZS5jby51awpncm91cHM6IE9ycmluIFZhbGUKaWQ6IDc2NzMKbmFtZTogU2"
         "91cmNlIEFwcA%3d%3d"},
        // "+" and "/" in the Base64 text reach the queue escaped.
        {"xy>>>???", "Reports only",
         "UmVwb3J0cyBvbmx5Cnh5Pj4%2bPz8%2fCmdyb3VwczogT3JyaW4gVmFsZQppZDogNzY3MwpuYW1lOiBTb3VyY2UgQXBw"},
    };
    for (const Case& c : cases) {
        // The escapes are compared as text and must stay in lower-case hex: "%3d" for "=", "%2b"
        // for "+" and "%2f" for "/".
        EXPECT_EQ(EmailSubscriptionManager::subscriptionUrl(c.email, c.list, "Orrin Vale"),
                  std::string("https://queue.invalid/1/subscriber-user-to-list?Action=SendMessage&MessageBody=") +
                      c.encoded + "&Version=2012-11-05")
            << c.email;
    }
    // The replacement contains the text searched for. The search must go on behind what was put
    // in; starting again from the front would find the same place for ever.
    EXPECT_EQ(EmailSubscriptionManager::replaceAll("##a####a##", "##a##", "##a##!"), "##a##!##a##!");
}

TEST_F(SubscriptionFormTest, ATypedAddressIsStoredLowerCasedSentAndConfirmedOnA2xxAnswer) {
    start("phone");
    startQueue(200);
    // Listens from before the form is built, so that no event is missed. It is made with new and
    // given back with release() below.
    auto* raised = new parentstest::RaisedEvents();
    SubscribeMe* form = showForm();
    ASSERT_NE(field(form), nullptr);
    EXPECT_TRUE(field(form)->isEditing());
    type("Parent.Name+Kids@Example.CO.uk");
    tapButton(form);

    const auto requests = waitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // rfind with position 0 returns 0 only when the target starts with this text, which makes it a
    // prefix check.
    EXPECT_EQ(requests[0].target.rfind("/000/subscriber-user-to-list?Action=SendMessage&MessageBody=", 0), 0u);
    // The first line follows the news box, which is ticked from the start; the address on the
    // second line is already lower-cased.
    EXPECT_EQ(messageOf(requests[0].target),
              "Reports & Updates\nparent.name+kids@example.co.uk\ngroups: " +
                  AppIdentity::getInstance().displayName + "\nid: 7673\nname: Source App");
    // The owner is told only after the answer has arrived, so the checks below must come after
    // this wait.
    ASSERT_TRUE(testnet::pumpUntil([&] { return owner->finished == 1; }));
    EXPECT_EQ(storedEmail(), "parent.name+kids@example.co.uk");
    // The configuration keeps the address as it was typed, while the user model above holds the
    // lower-cased one.
    EXPECT_EQ(zorvanta::configuration::AppConfiguration::getInstance()->getUserEmail(),
              "Parent.Name+Kids@Example.CO.uk");
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().title, "Confirmation Required");
    EXPECT_EQ(alerts.shown.back().message, "Click on the link sent to verify your email id");
    EXPECT_EQ(tracked("event Parent/EmailReportSubscribed/Unknown").size(), 1u);
    bool added = false;
    for (const auto& event : raised->events) {
        // count comes before at, which would throw for an event without a name.
        if (event.count("EventName") == 0 || event.at("EventName") != "EmailAdded") continue;
        EXPECT_EQ(event.count("Email") ? event.at("Email") : "(none)", "Parent.Name+Kids@Example.CO.uk");
        added = true;
    }
    raised->release();
    // Without this flag the loop would pass even if no EmailAdded event had come.
    EXPECT_TRUE(added);
    // The activity indicator is gone; half a second later the form shows the address.
    EXPECT_EQ(form->getChildByTag(ZorvantaLayerBase::kActivityIndicatorTag), nullptr);
    run(0.6f);
    // The input is gone, yet its tag is still taken: the address is now shown by a node that is
    // not an edit box.
    EXPECT_EQ(field(form), nullptr);
    EXPECT_NE(part(form, SubscribeMe::kFieldTag), nullptr);
    // The address never reaches a log.
    EXPECT_TRUE(nowhereInLog("example.co.uk")) << "logged";
    // The typed and the lower-cased spelling are both in use, so each is looked for.
    EXPECT_TRUE(nowhereInLog("Example.CO.uk")) << "logged";
    EXPECT_TRUE(logged("IS EMAIL: set and is Subscribed: 1"));
    // The logged request ends before the query, which carries the message with the address.
    EXPECT_TRUE(logged("Request; " + server->url("/000/subscriber-user-to-list")));
}

// The save of a new address refused (another program holds the progress
// file): the sign-up goes for the address given, never for one stored
// before, and what was stored stays.
TEST_F(SubscriptionFormTest, ARefusedSaveStillSignsUpTheGivenAddressNotTheStoredOne) {
    start("pad");
    startQueue(200);
    // A sign-up that read its address back from the store would send this one and fail the check
    // of the message.
    Session::getInstance()->setParentEmail(engine::__String::create("earlier@example.org"), false);
    ASSERT_EQ(storedEmail(), "earlier@example.org");
    // A second connection to the same file plays the other program; its exclusive transaction
    // keeps the game from writing.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName).c_str(),
                           &other),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    // No real wait: the lock is still held when the time-out ends.
    getSharedDatabase().set_busy_timeout(0);

    // -1 means that no answer has come yet; 0 would not do, as it is the status of a request
    // without an answer. The callback writes here by reference, so the test waits for it.
    int status = -1;
    EmailSubscriptionManager::getInstance()->subscribe(engine::__String::create("new.parent@example.org"), true,
                                                       [&](int answer) { status = answer; });
    const auto requests = waitForRequests(1);
    ASSERT_TRUE(testnet::pumpUntil([&] { return status != -1; }));
    // The lock goes before storedEmail() reads the database again below.
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(messageOf(requests[0].target).rfind("Reports & Updates\nnew.parent@example.org\n", 0), 0u)
        << messageOf(requests[0].target);
    // The refused save does not change the answer: the caller hears the status of the queue.
    EXPECT_EQ(status, 200);
    EXPECT_EQ(storedEmail(), "earlier@example.org");
    EXPECT_TRUE(logged("SQLUserFacade::updateEmail was not saved: the working database is locked by another "
                       "program (database is locked)"));
}

TEST_F(SubscriptionFormTest, AFailedOrMissingAnswerSaysTheSignUpFailedAndKeepsTheAddress) {
    start("pad");
    // 500 is an answer that refuses, 0 stands for no answer at all; the form must treat both
    // alike.
    for (int status : {500, 0}) {
        SCOPED_TRACE(status);
        // Alerts and tracked events pile up over the rounds, and those of the first must not
        // satisfy the checks of the second.
        alerts.shown.clear();
        EventTracker::getInstance()->clearRecords();
        if (status == 0) {
            // A queue that is gone: the connection is refused.
            startQueue(200);
            // The URL is kept before the server goes, since it cannot be asked for afterwards.
            const std::string url = server->url("/000/subscriber-user-to-list");
            server.reset();
            engine::UserDefault::getInstance()->setStringForKey(parentarea::kSettingSubscriptionQueueUrl, url);
        } else {
            startQueue(status);
        }
        // The first round leaves its address stored, so the second would not start from the same
        // state without this.
        Session::getInstance()->resetParentEmail();
        SubscribeMe* form = showForm();
        type("kid.parent@mail.example.com");
        tapButton(form);
        // The owner is told that the form is done after a failure too, not only after a success.
        ASSERT_TRUE(testnet::pumpUntil([&] { return owner->finished == 1; }));
        ASSERT_FALSE(alerts.shown.empty());
        EXPECT_EQ(alerts.shown.back().title, "Try Again");
        EXPECT_EQ(alerts.shown.back().message,
                  "The sign-up for the reports did not go through. Please try again later.");
        EXPECT_TRUE(tracked("event Parent/EmailReportSubscribed").empty());
        EXPECT_EQ(storedEmail(), "kid.parent@mail.example.com");
        owner->removeFromParentAndCleanup(true);
        frame();
    }
}

TEST_F(SubscriptionFormTest, RefusedAddressesStoreAndSendNothing) {
    start("phone");
    startQueue(200);
    SubscribeMe* form = showForm();
    // Read after the form is up and compared later, so the test does not depend on what is stored
    // for a parent without an address.
    const std::string before = storedEmail();
    for (const char* typed : {"name@host", "name..x@host.com", "no-at-sign"}) {
        // Typing inserts into the text that is there, so the last round's address is cleared and
        // the keyboard opened again.
        field(form)->setText("");
        field(form)->openKeyboard();
        type(typed);
        tapButton(form);
        ASSERT_FALSE(alerts.shown.empty());
        EXPECT_EQ(alerts.shown.back().title, "Invalid Email");
        EXPECT_EQ(alerts.shown.back().message, "Please enter a valid email address");
    }
    // That nothing was sent can be seen only after a while; this gives a wrong request time to
    // arrive.
    testnet::pumpFor(0.05);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(storedEmail(), before);
    EXPECT_EQ(owner->finished, 0);
}

TEST_F(SubscriptionFormTest, NewsUntickedSendsReportsOnly) {
    start("phone-hd");
    startQueue(200);
    SubscribeMe* form = showForm();
    engine::Node* options = part(form, SubscribeMe::kOptionsTag);
    ASSERT_NE(options, nullptr);
    auto* check = dynamic_cast<engine::ui::CheckBox*>(options->getChildByTag(SubscribeMe::kNewsCheckBoxTag));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isSelected());
    // The box's position is relative to the options node, which therefore does the conversion.
    tap(options->convertToWorldSpace(check->getPosition()));
    frame();
    EXPECT_FALSE(check->isSelected());
    field(form)->openKeyboard();
    type("reader@news.org");
    tapButton(form);
    const auto requests = waitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(messageOf(requests[0].target).rfind("Reports only\nreader@news.org\n", 0), 0u);
    UserModel* parent = UserFacade::getInstance()->getOrCreateParentUser();
    // The choice is an object that may be null, so it is checked before its value is read;
    // unticked is stored as 0.
    ASSERT_NE(parent->getIsWithOffers(), nullptr);
    EXPECT_EQ(parent->getIsWithOffers()->getValue(), 0);
}

TEST_F(SubscriptionFormTest, APlaceholderAddressIsNeverSent) {
    start("phone");
    startQueue(200);
    Session::getInstance()->resetParentEmail();
    int answers = 0;
    int lastStatus = -1;
    EmailSubscriptionManager::getInstance()->subscribeCurrentUser([&](int status) {
        ++answers;
        lastStatus = status;
    });
    // No frames are pumped before this check: the refusal calls back within the call itself, once,
    // with status 0.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(lastStatus, 0);
    EXPECT_FALSE(EmailSubscriptionManager::getInstance()->sendSubscription(
        UserFacade::getInstance()->getOrCreateParentUser(), nullptr));
    testnet::pumpFor(0.05);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(SubscriptionFormTest, BehindTheGateAFailureStoresNothingAndAPassStores) {
    start("pad");
    startQueue(200);
    SubscribeMe* form = showForm(true);
    const std::string before = storedEmail();
    type("gate.parent@example.org");
    tapButton(form);
    BaseParentalGateScene* gate = shownGate();
    ASSERT_NE(gate, nullptr);
    // While the gate is up the field is hidden, and neither the form nor its owner takes touches.
    EXPECT_FALSE(field(form)->isVisible());
    EXPECT_FALSE(form->isTouchEnabled());
    EXPECT_FALSE(owner->isTouchEnabled());
    // Going back counts as not passing. The field returns with its text, so the second try below
    // needs no typing.
    gate->handleBack(nullptr);
    frame();
    EXPECT_TRUE(field(form)->isVisible());
    EXPECT_STREQ(field(form)->getText(), "gate.parent@example.org");
    EXPECT_TRUE(form->isTouchEnabled());
    EXPECT_EQ(storedEmail(), before);
    testnet::pumpFor(0.05);
    EXPECT_TRUE(server->requests().empty());

    tapButton(form);
    gate = shownGate();
    ASSERT_NE(gate, nullptr);
    // Clears the gate directly instead of solving it.
    gate->onGateCleared();
    ASSERT_TRUE(testnet::pumpUntil([&] { return owner->finished == 1; }));
    EXPECT_EQ(storedEmail(), "gate.parent@example.org");
    // Exactly one: the attempt that ended at the gate sent nothing.
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(SubscriptionFormTest, UnsubscribingPutsThePlaceholderBackAndTheFieldReturns) {
    start("phone");
    // The address is stored before the form is built, so the form opens with it shown and its
    // button unsubscribes.
    Session::getInstance()->setParentEmail(engine::__String::create("stored@example.org"), true);
    SubscribeMe* form = showForm();
    EXPECT_EQ(field(form), nullptr);
    ASSERT_NE(part(form, SubscribeMe::kFieldTag), nullptr);
    tapButton(form);
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().title, "Sorry to see you go");
    EXPECT_EQ(tracked("event Parent/EmailReportUnsubscribed/Unknown").size(), 1u);
    // The session gives "" for a parent whose address was taken away.
    EXPECT_EQ(Session::getInstance()->getParentEmail(), "");
    run(1.1f);
    EXPECT_NE(field(form), nullptr);
}

TEST_F(SubscriptionFormTest, MaybeLaterAnswersInsideItsEnlargedBoxOnly) {
    start("pad");
    for (bool withSkip : {true, false}) {
        SCOPED_TRACE(withSkip);
        SubscribeMe* form = showForm(false, withSkip);
        engine::Node* later = form->getChildByTag(SubscribeMe::kMaybeLaterTag);
        // The node exists exactly when a skip callback was set.
        ASSERT_EQ(later != nullptr, withSkip);
        if (later) {
            const engine::Size size = later->getContentSize();
            // Just outside the text but inside three times its size.
            tap(form->convertToWorldSpace(later->getPosition() + engine::Vec2(1.3f * size.width, 0)));
            frame();
            EXPECT_EQ(owner->skips, 1);
            // Three times the size reaches 1.5 widths to each side of the middle. For a text 100
            // wide that is 150, so the tap at 130 counts and this one at 160 does not.
            tap(form->convertToWorldSpace(later->getPosition() + engine::Vec2(1.6f * size.width, 0)));
            frame();
            EXPECT_EQ(owner->skips, 1);
        }
        owner->removeFromParentAndCleanup(true);
        frame();
    }
}

} // namespace
