/*
 * Checks how the settings object turns the bundle identifier into a mail link, share records and a
 * social link, and how it logs stages and announces a refresh. A test sets the identifier first
 * and asks for a text afterwards, because the edition is looked up at the time of the call. Values
 * stored in the user defaults take the place of the built-in links. The identifier, the user
 * defaults and the device profile are process-wide, so whatever a test changes has to be put back
 * by the fixture or by the test itself.
 */
#include "game/base/ServerSettings.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/MainBundle.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// Starts a test with no user-default instance and clears the bundle identifier afterwards, so that
// an edition or a stored link chosen in one test does not reach the next.
class ServerSettingsTest : public ::testing::Test {
protected:
    // Runs after the tree member has been constructed, so the next UserDefault instance is built
    // when the scratch folder is already in place.
    void SetUp() override { engine::UserDefault::destroyInstance(); }
    void TearDown() override {
        engine::MainBundle::setIdentifier("");
        // Lets go of the autoreleased strings and records of the test; pointers got from the
        // settings must not be used past this point.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        engine::UserDefault::destroyInstance();
    }
    static ServerSettings* settings() { return ServerSettings::getInstance(); }

    // The member names of a JSON object's text, in the order written.
    static std::vector<std::string> memberOrder(const std::string& text) {
        std::vector<std::string> keys;
        static const std::regex kKey("\"(\\w+)\":");
        // A default-constructed iterator marks the end, and group 1 is the name without its
        // quotes.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kKey); it != std::sregex_iterator();
             ++it)
            keys.push_back((*it)[1]);
        return keys;
    }

    testsupport::ScratchTree tree; // settings of the test's own
};

// The expected link is written out in full instead of being built with percentEncode, so a mistake
// in the encoder cannot hide on both sides of the comparison. Hex digits are lower case, and the
// curly apostrophe becomes its three UTF-8 bytes, %e2%80%99.
TEST_F(ServerSettingsTest, TheMailLinkOfTheMainFreeEditionEncodesEveryReservedByte) {
    engine::MainBundle::setIdentifier("com.zorvanta.orrinvalefree");
    EXPECT_EQ(std::string(settings()->getShareText()->getCString()),
              "mailto:?subject=Orrin%20Vale%20-%20An%20Awesome%20Math%20Game%20For%20Kids%21"
              "&body=I%20just%20found%20this%20cool%20Math%20game%20for%20kids%20called%20Orrin%20Vale."
              "%0a%0aWhy%20don%e2%80%99t%20you%20try%20it%20out%3f%0a%0a"
              "https%3a%2f%2forrinvale.zorvanta.invalid%2ffree");
    // The percent sign is itself encoded, as %25, so encoded text stays unambiguous. The byte 0xff
    // must give two digits, %ff, even where char is signed.
    EXPECT_EQ(ServerSettings::percentEncode("AZaz09-._~ !/%\x7f\xff"), "AZaz09-._~%20%21%2f%25%7f%ff");
}

// Checks which texts an edition selects; both sides use percentEncode, so the encoding itself is
// left to the literal link above. The identifier com.zorvanta.orrinvale is a prefix of the other
// five, so a lookup by prefix alone would pick the wrong row for them.
TEST_F(ServerSettingsTest, EachEditionSharesItsOwnSubjectProductAndLink) {
    struct Case {
        const char* bundle;
        const char* subject;
        // Kept apart from the subject because the two can differ: the compensation editions have
        // Yarrow Tilt in the subject and Brassel Quest in the body.
        const char* product;
        const char* link;
    };
    const Case cases[] = {
        {"com.zorvanta.orrinvalefree", "Orrin Vale - An Awesome Math Game For Kids!", "Orrin Vale",
         "https://orrinvale.zorvanta.invalid/free"},
        {"com.zorvanta.orrinvale-compensation-free",
         "Yarrow Tilt - An Awesome Math Multiplayer Game For Kids!", "Brassel Quest",
         "https://yarrowtilt.zorvanta.invalid/free"},
        {"com.zorvanta.orrinvale-compensation", "Yarrow Tilt - An Awesome Math Multiplayer Game For Kids!",
         "Brassel Quest", "https://yarrowtilt.zorvanta.invalid/"},
        {"com.zorvanta.orrinvale-fire-water-free", "Pindle Trek - An Awesome Math Game For Kids!",
         "Pindle Trek", "https://pindletrek.zorvanta.invalid/free"},
        {"com.zorvanta.orrinvale-fire-water", "Pindle Trek - An Awesome Math Game For Kids!", "Pindle Trek",
         "https://pindletrek.zorvanta.invalid/"},
        {"com.zorvanta.orrinvale", "Orrin Vale - An Awesome Math Game For Kids!", "Orrin Vale",
         "https://orrinvale.zorvanta.invalid/"},
    };
    for (const Case& c : cases) {
        engine::MainBundle::setIdentifier(c.bundle);
        const std::string body = std::string("I just found this cool Math game for kids called ") +
                                 c.product + ".\n\nWhy don\u2019t you try it out?\n\n" + c.link;
        EXPECT_EQ(std::string(settings()->getShareText()->getCString()),
                  "mailto:?subject=" + ServerSettings::percentEncode(c.subject) +
                      "&body=" + ServerSettings::percentEncode(body))
            << c.bundle;
    }
    // The links are settings.
    engine::MainBundle::setIdentifier("com.zorvanta.orrinvale");
    // The plain edition reads its link under this key, and a stored value wins over the built-in
    // one at the next call, with no new settings object needed.
    engine::UserDefault::getInstance()->setStringForKey(ServerSettings::kSettingLinkOther,
                                                        "https://x.invalid/a");
    // The link is searched for in its encoded form, since it travels inside the mail body.
    EXPECT_NE(std::string(settings()->getShareText()->getCString()).find("https%3a%2f%2fx.invalid%2fa"),
              std::string::npos);
}

// Compares the raw JSON first, for member order and for empty against null titles, and then the
// records, for the values a caller gets. Order has to be checked on the text, because a parsed
// record no longer shows it.
TEST_F(ServerSettingsTest, EachShareRecordHasItsMembersInTheEditionsOrder) {
    const std::vector<std::string> full = {"cancelEvent",    "body",        "title",      "via",
                                           "hashtags",       "url",         "imageUrl",   "serviceType",
                                           "onlineImageUrl", "sharedEvent", "redirectUrl"};
    // Not simply the full list with the title struck out: url also moves up to third place, ahead
    // of via, where the full form has it after hashtags.
    const std::vector<std::string> untitled = {"cancelEvent", "body",       "url",         "via",
                                               "hashtags",    "imageUrl",   "serviceType", "onlineImageUrl",
                                               "sharedEvent", "redirectUrl"};
    struct Case {
        const char* bundle;
        bool secondNetworkUntitled; // else its title is null
        const char* body;
        const char* hashtags;
        const char* url;
    };
    const Case cases[] = {
        {"com.zorvanta.orrinvalefree", true, "Kids love Orrin Vale. Try it out now!", "brasselquest2",
         "https://orrinvale.zorvanta.invalid/free"},
        {"com.zorvanta.orrinvale-compensation-free", true, "Kids love Yarrow Tilt. Try it out now!",
         "brasselquest-multiplayer", "https://yarrowtilt.zorvanta.invalid/free"},
        {"com.zorvanta.orrinvale-compensation", true, "Kids love Yarrow Tilt. Try it out now!",
         "brasselquest-multiplayer", "https://yarrowtilt.zorvanta.invalid/"},
        {"com.zorvanta.orrinvale-fire-water-free", false, "Kids love Orrin Vale. Try it out now!",
         "brasselquest2", "https://orrinvale.zorvanta.invalid/"},
        {"com.zorvanta.orrinvale", false, "Kids love Orrin Vale. Try it out now!", "brasselquest2",
         "https://orrinvale.zorvanta.invalid/"},
    };
    for (const Case& c : cases) {
        engine::MainBundle::setIdentifier(c.bundle);
        const std::string first = settings()->getFacebookShareJson();
        const std::string second = settings()->getTwitterShareJson();
        EXPECT_EQ(memberOrder(first), full) << c.bundle;
        EXPECT_EQ(memberOrder(second), c.secondNetworkUntitled ? untitled : full) << c.bundle;
        // The first network has an empty title in these editions, while the second has either a
        // null title or no title member.
        EXPECT_NE(first.find("\"title\":\"\""), std::string::npos) << first;
        if (!c.secondNetworkUntitled) EXPECT_NE(second.find("\"title\":null"), std::string::npos) << second;
        // Slashes are escaped as \/ in the JSON text, and the raw literal keeps those backslashes.
        // The record below gives the same path with plain slashes.
        EXPECT_NE(first.find(R"("imageUrl":"Assets\/image\/zorvanta\/social\/split_screen.jpg")"),
                  std::string::npos)
            << first;

        SocialShareInfo* facebook = settings()->getFacebookShareInfo();
        SocialShareInfo* twitter = settings()->getTwitterShareInfo();
        // Stops the test on a null record, since the pointers are dereferenced below; TearDown
        // still runs.
        ASSERT_NE(facebook, nullptr) << first;
        ASSERT_NE(twitter, nullptr) << second;
        // Gives the characters of a record's string, so that the comparisons look at contents and
        // not at pointers.
        const auto text = [](engine::__String* value) { return SocialShareInfo::text(value); };
        EXPECT_EQ(text(facebook->getServiceType()), "com.apple.social.facebook");
        EXPECT_EQ(text(twitter->getServiceType()), "com.apple.social.twitter");
        EXPECT_EQ(text(facebook->getCancelEvent()), "ContactUsFaceBookCanceled");
        EXPECT_EQ(text(twitter->getSharedEvent()), "ContactUsTwitterShared");
        // An empty title stays empty; a null or missing one reads as "null".
        EXPECT_EQ(text(facebook->getTitle()), "");
        EXPECT_EQ(text(twitter->getTitle()), "null");
        for (SocialShareInfo* info : {facebook, twitter}) {
            // Encoded exactly once: "Kids love" must read "Kids%20love", and a second pass would
            // make it "Kids%2520love".
            EXPECT_EQ(text(info->getBody()), percentEncode(c.body));
            EXPECT_EQ(text(info->getHashtags()), percentEncode(c.hashtags));
            EXPECT_EQ(text(info->getUrl()), percentEncode(c.url));
            EXPECT_EQ(text(info->getVia()), "zorvanta");
            EXPECT_EQ(text(info->getImageUrl()), "Assets/image/zorvanta/social/split_screen.jpg");
            // A match of rfind at position 0 is a prefix test: the links must start with an
            // encoded https scheme.
            EXPECT_EQ(text(info->getOnlineImageUrl()).rfind("https%3a%2f%2f", 0), 0u);
            EXPECT_EQ(text(info->getRedirectUrl()).rfind("https%3a%2f%2f", 0), 0u);
        }
    }
}

// Title, body, links and hashtags come out percent-encoded. The service type, the local image path
// and the two event names come out as written, so "a b.png" keeps its space while the online
// image's "i b.png" becomes "i%20b.png".
TEST_F(ServerSettingsTest, AShareRecordEncodesItsLinkTextsAndKeepsTheOthersAsRead) {
    // The adjacent raw literals join into one text. The members title2 and extra are not known to
    // the record and do not make it refuse the object; via is left out on purpose.
    SocialShareInfo* info = SocialShareInfo::createFromJson(
        R"({"serviceType":"a b/c","title":"Tom & Jerry","body":"x~y_z-1.2","url":"https://h.invalid/p?q=1",)"
        R"("imageUrl":"a b.png","onlineImageUrl":"https://h.invalid/i b.png","cancelEvent":"Cancel Me",)"
        R"("sharedEvent":"Shared It","hashtags":"one,two","redirectUrl":"https://h.invalid/","title2":7,)"
        R"("extra":null})");
    ASSERT_NE(info, nullptr);
    const auto text = [](engine::__String* value) { return SocialShareInfo::text(value); };
    EXPECT_EQ(text(info->getServiceType()), "a b/c");
    EXPECT_EQ(text(info->getTitle()), "Tom%20%26%20Jerry");
    // Made of unreserved characters alone, so encoding leaves it unchanged.
    EXPECT_EQ(text(info->getBody()), "x~y_z-1.2");
    EXPECT_EQ(text(info->getUrl()), "https%3a%2f%2fh.invalid%2fp%3fq%3d1");
    EXPECT_EQ(text(info->getImageUrl()), "a b.png");
    EXPECT_EQ(text(info->getOnlineImageUrl()), "https%3a%2f%2fh.invalid%2fi%20b.png");
    EXPECT_EQ(text(info->getCancelEvent()), "Cancel Me");
    EXPECT_EQ(text(info->getSharedEvent()), "Shared It");
    // The comma between tags is encoded too, so the list reaches the link as one value.
    EXPECT_EQ(text(info->getHashtags()), "one%2ctwo");
    EXPECT_EQ(text(info->getRedirectUrl()), "https%3a%2f%2fh.invalid%2f");
    // No "via": the record holds the text "null".
    EXPECT_EQ(text(info->getVia()), "null");
    // Scalars of other kinds read as their text.
    info = SocialShareInfo::createFromJson(R"({"title":null,"body":7,"url":true})");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(text(info->getTitle()), "null");
    // The number is turned into text first, so the getter gives a string for it as well.
    EXPECT_EQ(text(info->getBody()), "7");
    EXPECT_EQ(text(info->getUrl()), "true");
}

// The refused inputs are empty text, a root that is no object, a text cut off after a name, and an
// object with an object or array as a known member. A null member is accepted, but a bare null as
// the whole text is not.
TEST_F(ServerSettingsTest, AShareRecordRefusesWhatIsNoObjectOfTexts) {
    for (const char* text : {"", "[]", "\"text\"", "{\"body\":", "null", "{\"body\":{}}", "{\"via\":[1]}"})
        EXPECT_EQ(SocialShareInfo::createFromJson(text), nullptr) << text;
}

TEST_F(ServerSettingsTest, PercentEncodingKeepsOnlyTheUnreservedBytes) {
    struct Case {
        // A std::string and not a char pointer, because the last case contains a zero byte, at
        // which a C string would end.
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"a b&c", "a%20b%26c"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"\n+/=?", "%0a%2b%2f%3d%3f"},
        {"\xc3\xa9", "%c3%a9"},
        {std::string("\0x", 2), "%00x"},
    };
    // Works byte by byte: the two bytes c3 a9 of one accented letter give %c3%a9, and a zero byte
    // gives %00.
    for (const Case& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << c.out;
}

TEST_F(ServerSettingsTest, TheSocialIdIsTheEditionsSetting) {
    // Holds copies of the texts, so the editions can be compared after the loop has moved on to
    // other identifiers.
    std::map<std::string, std::string> seen;
    for (const char* bundle : {"com.zorvanta.orrinvalefree", "com.zorvanta.orrinvale-compensation-free",
                               "com.zorvanta.orrinvale-compensation", "com.zorvanta.orrinvale",
                               "com.zorvanta.orrinvale-fire-water"}) {
        engine::MainBundle::setIdentifier(bundle);
        seen[bundle] = settings()->getSocialAppId()->getCString();
        EXPECT_EQ(seen[bundle].rfind("https://", 0), 0u) << bundle;
    }
    // These two editions share one setting, while the free edition and the plain one differ, as do
    // the two compensation editions.
    EXPECT_EQ(seen["com.zorvanta.orrinvale"], seen["com.zorvanta.orrinvale-fire-water"]);
    EXPECT_NE(seen["com.zorvanta.orrinvalefree"], seen["com.zorvanta.orrinvale"]);
    EXPECT_NE(seen["com.zorvanta.orrinvale-compensation-free"], seen["com.zorvanta.orrinvale-compensation"]);
    // The loop leaves the fire-water identifier set, so this also shows that the fire-water
    // edition reads its id from the "other" key.
    engine::UserDefault::getInstance()->setStringForKey(ServerSettings::kSettingSocialIdOther, "id-7");
    EXPECT_STREQ(settings()->getSocialAppId()->getCString(), "id-7");
}

// Records what the analytics hook is handed.
class RecordingSettings : public ServerSettings {
public:
    // Stage name and converted parameters, in the order of the calls.
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> stages;
    std::vector<std::string> events;

protected:
    // By the time this runs, the dictionary given to logMoveToStage has become a map of strings.
    // The call is recorded first and then handed to the base class, so the normal logging still
    // takes place.
    void logMoveToStageWithParameters(const std::string& stage,
                                      const std::map<std::string, std::string>& parameters) override {
        stages.emplace_back(stage, parameters);
        ServerSettings::logMoveToStageWithParameters(stage, parameters);
    }

public:
    // Does not call the base class, so an event ends in the list and goes no further.
    void logAnalyticsEvent(const std::string& event) override { events.push_back(event); }
};

// A null dictionary gives an empty map, and a value that is not a string is dropped: of "level"
// and "ignored" just "level" arrives, as "3". Both stages still produce one event carrying the
// stage name.
TEST_F(ServerSettingsTest, AStageIsLoggedWithItsTextParametersOrNone) {
    RecordingSettings recording;
    recording.logMoveToStage("Home", nullptr);
    engine::__Dictionary* parameters = engine::__Dictionary::create();
    parameters->setObject(engine::__String::create("3"), "level");
    parameters->setObject(engine::__Dictionary::create(), "ignored");
    recording.logMoveToStage("Level", parameters);
    // Must come before the indexing below, which would read past the end if a stage were not
    // recorded.
    ASSERT_EQ(recording.stages.size(), 2u);
    EXPECT_EQ(recording.stages[0].first, "Home");
    EXPECT_TRUE(recording.stages[0].second.empty());
    EXPECT_EQ(recording.stages[1].second, (std::map<std::string, std::string>{{"level", "3"}}));
    EXPECT_EQ(recording.events, (std::vector<std::string>{"Home", "Level"}));
}

// Uses its own settings object, so the loaded flag starts as false whatever other tests did with
// the shared instance.
TEST_F(ServerSettingsTest, RefreshedSettingsAreAnnouncedAndTheTabletFlagNeedsNoRefresh) {
    // Counts the posts. It lives on the stack, so it has to be removed from the notification
    // center before the test returns.
    struct Observer : engine::Ref {
        int seen = 0;
        void onPosted(engine::Ref*) { ++seen; }
    } observer;
    engine::__NotificationCenter::getInstance()->addObserver(
        &observer, ENG_CALLFUNCO_SELECTOR(Observer::onPosted), "remote_settings_available", nullptr);
    engine::DeviceProfile::setCurrent("pad");
    RecordingSettings fresh;
    EXPECT_FALSE(fresh.isContainerLoaded());
    EXPECT_TRUE(fresh.isTablet()); // the default profile is a pad
    // Sets the loaded flag and posts the notification within the call, which is why the count can
    // be read straight afterwards.
    fresh.onSettingsRefreshed();
    EXPECT_TRUE(fresh.isContainerLoaded());
    EXPECT_EQ(observer.seen, 1);
    EXPECT_EQ(fresh.buildDefaultParentalGate(), nullptr);
    // The tablet flag follows the current profile at each call; it is not fixed when the settings
    // object is made or refreshed.
    engine::DeviceProfile::setCurrent("phone");
    EXPECT_FALSE(fresh.isTablet());
    // The fixture does not restore the profile, so the test does it here.
    engine::DeviceProfile::setCurrent(engine::DeviceProfile::DEFAULT_NAME);
    engine::__NotificationCenter::getInstance()->removeAllObservers(&observer);
}

} // namespace
