// The analytics file: off by default; on, one JSON line per client call,
// readable by the user alone, rotated at its cap, and without personal data.

#include "tests/app/AnalyticsFixture.h"

#include "game/base/Json.h"
#include "game/base/MD5.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

using namespace analyticstest;

// Runs the analytics clients with the file setting on or off and then reads the file back from
// disk. The folder is the one the fixture gave to AppAnalytics, so the helpers see what the
// program's own sink wrote.
class AnalyticsFileSinkTest : public AnalyticsTest {
protected:
    std::string folder() const { return tree->path("data") + "/"; }
    std::string file(const char* name = appanalytics::AnalyticsFileSink::FILE_NAME) const {
        return folder() + name;
    }

    static bool exists(const std::string& path) {
        struct stat info = {};
        return ::stat(path.c_str(), &info) == 0;
    }
    // A file that cannot be opened reads as empty text, so tests that look for the absence of
    // something check first that there is content.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The line breaks are dropped, and the one that ends the file adds no empty last line; size
    // sums must add one byte per line.
    static std::vector<std::string> lines(const std::string& path) {
        std::vector<std::string> out;
        std::istringstream in(contents(path));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // Changing the key is not enough here: the sink takes the setting over when applySetting()
    // runs.
    void turnOn() {
        engine::UserDefault::getInstance()->setBoolForKey("analyticsLogToFile", true);
        analytics->sink.applySetting();
    }

    // A launch with a profile, events and a token: every client speaks.
    void busyRun() {
        launch();
        analytics->tracker.configureSDKs(nullptr, nullptr);
        analytics->tracker.setDeviceToken({0xde, 0xad, 0xbe, 0xef});
        identify();
        raise("EmailAdded", {{"Email", "parent@example.com"}});
        raise("StudentCreated", {{"Login", "Zelda"}, {"Grade", "KG"}});
        EventTracker::getInstance()->trackScreenView("Home", "", nullptr);
        EventTracker::getInstance()->trackEventWithStrings("Setup", "LoginStudent", "");
        gameLog("a line of the game's own");
    }
};

// The setting is never touched, so this checks the default: the file is not even created, rather
// than created empty.
TEST_F(AnalyticsFileSinkTest, NothingIsWrittenUnlessTheSettingIsOn) {
    busyRun();
    EXPECT_FALSE(exists(file()));
    EXPECT_FALSE(analytics->sink.enabled());
}

TEST_F(AnalyticsFileSinkTest, EveryLineIsJsonAndTheFileIsTheUsersAlone) {
    turnOn();
    busyRun();
    const std::vector<std::string> written = lines(file());
    // The loop below would pass over an empty file, so a fair number of lines is required first.
    ASSERT_GT(written.size(), 10u);
    for (const std::string& line : written) {
        SCOPED_TRACE(line);
        json::value value;
        EXPECT_NO_THROW(value = json::parse(line.data(), line.data() + line.size()));
        EXPECT_EQ(value.type, json::kind::object);
    }
    struct stat info = {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // The mask keeps the permission bits alone; 0600 is reading and writing for the owner and
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(contents(file()).find("\"name\":\"App Launched\""), std::string::npos);

    // Turned off again, the file stops growing.
    engine::UserDefault::getInstance()->setBoolForKey("analyticsLogToFile", false);
    analytics->sink.applySetting();
    // The size is taken after the setting is off and before the event, so any growth comes from
    // that event.
    const size_t size = contents(file()).size();
    raise("Printables", {});
    EXPECT_EQ(contents(file()).size(), size);
}

TEST_F(AnalyticsFileSinkTest, PastItsCapTheFileIsRotated) {
    turnOn();
    // A second sink over the same folder with a cap of 1000 bytes, small enough to be passed
    // within a few writes.
    appanalytics::AnalyticsFileSink sink(folder(), 1000);
    sink.applySetting();
    // An entry is 107 bytes, 108 with its line break: nine take 972 and a tenth would pass the
    // cap. Thirty need 3240, so the file is rotated more than once.
    const std::string entry = "{\"client\":\"test\",\"call\":\"" + std::string(80, 'x') + "\"}";
    for (int i = 0; i < 30; ++i)
        sink.write(entry);
    const std::string rotated = file(appanalytics::AnalyticsFileSink::ROTATED_FILE_NAME);
    ASSERT_TRUE(exists(rotated));
    EXPECT_LE(contents(file()).size(), 1000u);
    EXPECT_LE(contents(rotated).size(), 1000u);
    // The rotated file must be nearly full, above 1000 - 107 - 1 = 892 bytes: rotation waits until
    // the next line no longer fits.
    EXPECT_GT(contents(rotated).size(), 1000u - entry.size() - 1);
    // Every line survives whole: the rotation falls between lines.
    EXPECT_EQ((lines(file()).size() + lines(rotated).size()) * (entry.size() + 1),
              contents(file()).size() + contents(rotated).size());
    struct stat info = {};
    ASSERT_EQ(::stat(rotated.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The Indian zone matters: only there do the e-mail and the learners' names go out to the clients,
// so that the file has something to hide.
TEST_F(AnalyticsFileSinkTest, PersonalDataNeverReachesTheFileOrTheLog) {
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    turnOn();
    data.email = "parent@example.com";
    data.list = {{"Zelda", "KG"}, {"Quentin", "G1"}};
    busyRun();
    const std::string written = contents(file());
    // A search in an empty text finds nothing, so without this the checks below would pass for a
    // file never written.
    ASSERT_FALSE(written.empty());
    std::string logged;
    for (const std::string& line : log)
        logged += line;
    // Derived forms are searched too: the token as hexadecimal text and the e-mail's digest, which
    // the web trackers carry.
    for (const std::string& secret :
         {std::string("parent@example.com"), std::string("Zelda"), std::string("Quentin"),
          std::string("DEADBEEF"), MD5("parent@example.com").hexDigest(), std::string("ZZZ-ZZZ-0000"),
          std::string(32, '0')}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(written.find(secret), std::string::npos);
        EXPECT_EQ(logged.find(secret), std::string::npos);
    }
    // The marker shows that the entries are written with their values replaced, not left out.
    EXPECT_NE(written.find("<redacted>"), std::string::npos);
    // The clients themselves received the real values.
    EXPECT_EQ(analytics->product.userId, "parent@example.com");
    EXPECT_EQ(analytics->engagement.callsOf("addMultiValues").front().values,
              std::vector<std::string>({"Orrin Vale"}));
    EXPECT_EQ(analytics->engagement.callsOf("recordEvent").back().properties.at("Login"), "Zelda");
}

} // namespace
