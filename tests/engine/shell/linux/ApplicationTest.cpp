/*
 * Checks what the application object asks of the system around it: opening links, finding the
 * user's language, and stating its version and platform. The link tests replace PATH so that a
 * fake opener, or none, is found, then compare what the opener received with the URL passed in.
 * Failures are reported through a callback that waits for a scheduler update, so those tests tick
 * the director's scheduler by hand. The language tests set locale variables one by one to show
 * which of them wins.
 */
#include "ShellTestSupport.h"

#include "engine/foundation/Scheduler.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/NoOpenerOnPath.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace engine {
namespace testing_shell {
namespace {

using testsupport::FakeOpener;

TEST(OpenURLTest, HttpHttpsAndMailtoStartTheOpenerWithTheURLAsItsOneArgument) {
    FakeOpener opener;
    ASSERT_FALSE(opener.folder.empty());
    // PATH holds just the fake's folder, so the machine's real opener cannot start.
    ScopedEnv path("PATH", opener.folder.c_str());
    TestApplication app;

    // Quotes, &, ; and $( ) mean something to a shell. They must arrive unchanged, which shows the
    // URL is passed on as plain text.
    const char* urls[] = {
        "https://example.org/a?b=c&d='e'",
        "HTTP://example.org/$(touch%20x);x",
        "mailto:parent@example.org?subject=Hello",
    };
    for (const char* url : urls) {
        // Removes the previous URL's output, which the wait below could otherwise take for the new
        // one.
        std::remove(opener.output.c_str());
        ASSERT_TRUE(app.openURL(url)) << url;
        EXPECT_EQ(opener.waitForArguments(), std::string(url) + "\n") << url;
    }
}

TEST(OpenURLTest, OtherSchemesAndUnsafeTextAreRefusedWithoutStartingAnything) {
    FakeOpener opener;
    ScopedEnv path("PATH", opener.folder.c_str());
    TestApplication app;

    // The entries are std::string because the last one contains a NUL: 20 characters of URL, the
    // NUL and an x make the 22 given as its length. A plain C string would end before the NUL and
    // look like a valid link.
    const std::string refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.org/",
        "tel:123",
        "example.org",
        "",
        "http:",
        ":http://x",
        "-http://x",
        "https://example.org/a b",
        "https://example.org/\nsecond",
        "https://example.org/\t",
        std::string("https://example.org/\0x", 22),
    };
    for (const std::string& url : refused) {
        EXPECT_FALSE(app.openURL(url)) << url;
    }
    // An opener would run as a separate process, so one started by mistake needs a moment to leave
    // its trace.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opener.ran());
}

TEST(OpenURLTest, AMissingOpenerIsAFailure) {
    // mkdtemp writes the final name into this array, so it must be writable and must outlive the
    // pointer returned.
    char pattern[] = "/tmp/shell-empty-XXXXXX";
    const char* empty = mkdtemp(pattern);
    ASSERT_NE(empty, nullptr);
    {
        ScopedEnv path("PATH", empty);
        TestApplication app;
        EXPECT_FALSE(app.openURL("https://example.org/"));
    }
    rmdir(empty);
}

// Engine ticks until the count moves, while the opener (another process)
// runs to its end; false after ten seconds.
bool tickUntilReported(Director* director, const int& failures) {
    for (int i = 0; i < 10000 && failures == 0; ++i) {
        // A step of zero runs waiting work without moving time on.
        director->getScheduler()->update(0);
        if (failures == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return failures != 0;
}

class OpenURLReportTest : public ::testing::Test {
protected:
    void TearDown() override { cleanUpShell(); }
    Director* director = Director::getInstance();
};

TEST_F(OpenURLReportTest, ALinkNoProgramTakesIsReportedOnTheEngineThreadAfterTheCall) {
    // xdg-open's statuses: 3 no program for the link, 4 the program failed.
    for (int status : {3, 4}) {
        FakeOpener opener(status);
        ScopedEnv path("PATH", opener.folder.c_str());
        TestApplication app;
        int failures = 0;
        // True means only that the opener was started; its exit status comes later, through the
        // callback.
        EXPECT_TRUE(app.openURL("mailto:parent@example.org", [&failures] { ++failures; }));
        EXPECT_EQ(opener.waitForArguments(), "mailto:parent@example.org\n");
        EXPECT_TRUE(tickUntilReported(director, failures)) << status;
        EXPECT_EQ(failures, 1) << status;
    }

    // No opener at all, or a URL refused: known during the call, told after it.
    testsupport::NoOpenerOnPath noOpener;
    ASSERT_TRUE(noOpener.ready());
    TestApplication app;
    for (const char* url : {"https://example.org/", "file:///etc/passwd"}) {
        int failures = 0;
        EXPECT_FALSE(app.openURL(url, [&failures] { ++failures; })) << url;
        // The false result is already known, yet the callback must not run inside openURL. One
        // update then delivers it, exactly once.
        EXPECT_EQ(failures, 0) << url;
        director->getScheduler()->update(0);
        EXPECT_EQ(failures, 1) << url;
    }
}

TEST(LanguageTest, LocaleTextsGiveTwoLetterCodes) {
    struct Case {
        const char* locale;
        const char* code;
    };
    // The code is the two lowercase letters at the start, and anything else falls back to English:
    // POSIX does not become "po", and "x" is too short.
    const Case cases[] = {
        {"pt_BR.UTF-8", "pt"}, {"zh-Hans", "zh"}, {"fr", "fr"},      {"de_DE@euro", "de"},
        {"C", "en"},           {"POSIX", "en"},   {"C.UTF-8", "en"}, {"", "en"},
        {"x", "en"},           {"EN_gb", "en"},   {"9z", "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Application::languageCodeFromLocale(c.locale), c.code) << c.locale;
    }
}

TEST(LanguageTest, TheLocaleEnvironmentDecidesInItsOrderUnlessALanguageIsChosen) {
    // The three stronger variables start without a value, so LANG decides. The steps below then
    // set them from weakest to strongest, each overriding those before it.
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", "pt_BR.UTF-8");
    TestApplication app;

    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::PORTUGUESE);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "pt");

    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::GERMAN);
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::ENGLISH);
    // LANGUAGE may hold a list; the first entry, zh_CN, is the one used.
    setenv("LANGUAGE", "zh_CN:en", 1);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "zh");
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::CHINESE);

    Application::setPreferredLanguage("fr");
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::FRENCH);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "fr");
    // An empty code withdraws the choice and the environment decides again. The choice is set
    // through a static call, so leaving it would affect later tests.
    Application::setPreferredLanguage("");
    EXPECT_STREQ(app.getCurrentLanguageCode(), "zh");

    // A code with no row of its own is English.
    setenv("LANGUAGE", "xx", 1);
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::ENGLISH);
    // The code itself is still passed through unchanged; only the enum value falls back.
    EXPECT_STREQ(app.getCurrentLanguageCode(), "xx");
}

TEST(ApplicationFactsTest, VersionAndPlatformFollowTheBuildAndTheDevice) {
    TestApplication app;
    const std::string version = app.getVersion();
    ASSERT_FALSE(version.empty());
    // std::stod throws when the text does not start with a number, so this also checks the
    // version's form.
    EXPECT_GE(std::stod(version), 5.0);

    ASSERT_TRUE(DeviceProfile::setCurrent("phone-hd"));
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
    ASSERT_TRUE(DeviceProfile::setCurrent("pad"));
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPAD);
    // Pins the numeric values, so reordering the enum shows up here.
    EXPECT_EQ(static_cast<int>(ApplicationProtocol::Platform::OS_IPAD), 5);
    EXPECT_EQ(static_cast<int>(ApplicationProtocol::Platform::OS_IPHONE), 4);
}

} // namespace
} // namespace testing_shell
} // namespace engine
