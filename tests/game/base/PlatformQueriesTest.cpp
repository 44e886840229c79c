/*
 * Checks the queries about the device: its model name, the information text and whether the
 * internet can be reached. Fixed facts and interface lists test the rules themselves, and calls on
 * the running machine test that the queries use the system's values. The pasteboard history and
 * the interface lister outlive a single test, so the tests that touch them put them back.
 */
#include "game/base/PlatformQueries.h"
#include "engine/shell/linux/Pasteboard.h"
#include "engine/shell/linux/SystemInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lookup takes the whole name and minds letter case: x86_64 is in the table, X86_64 is not.
TEST(PlatformQueriesTest, ModelNamesComeFromTheTableAndUnknownNamesComeBackUnchanged) {
    const std::pair<const char*, const char*> cases[] = {
        {"AppleTV3,2", "Apple TV 3G"},
        {"Watch1,2", "Apple Watch"},
        {"iPhone3,3", "iPhone 4 (CDMA)"},
        {"iPhone8,2", "iPhone 6s Plus"},
        {"iPod7,1", "iPod Touch 6G"},
        {"iPad2,4", "iPad 2 (WiFi)"},
        {"iPad4,9", "iPad mini 3 (China Model)"},
        {"iPad6,8", "iPad Pro (Cellular)"},
        {"i386", "Simulator"},
        {"x86_64", "Simulator"},
        {"iPhone9,1", "iPhone9,1"},
        {"aarch64", "aarch64"},
        {"X86_64", "X86_64"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceModelNameFor(c.first), c.second) << c.first;
    }
    EXPECT_EQ(getDeviceModelName(), deviceModelNameFor(getHardwareMachine()));
    EXPECT_EQ(getHardwareMachine(), engine::SystemInfo::machine());
    // Needed because an empty name would pass the comparisons above, as the lookup returns it
    // unchanged.
    EXPECT_FALSE(getHardwareMachine().empty());
}

TEST(PlatformQueriesTest, TheDeviceInfoTextHasABlankBeforeThreeOfItsLineBreaks) {
    // Facts filled in by hand keep the expected text the same on every machine.
    DeviceFacts facts;
    facts.appName = "Orrin Vale";
    facts.version = "5.0";
    facts.build = "17";
    facts.systemName = "Linux";
    facts.systemVersion = "6.1.0-18-amd64";
    facts.model = "Debian GNU/Linux 12 (bookworm)";
    EXPECT_EQ(formatDeviceInfoText(facts), "AppName: Orrin Vale \n"
                                           "Version: 5.0 \n"
                                           "Build: 17 \n"
                                           "OS: Linux\n"
                                           "OS Version: 6.1.0-18-amd64\n"
                                           "Model:Debian GNU/Linux 12 (bookworm)\n");
}

TEST(PlatformQueriesTest, TheDeviceInfoTextOfThisDeviceIsRecordedOnThePasteboard) {
    // The history would otherwise still hold texts recorded earlier, and the comparison with a
    // single entry would fail.
    engine::Pasteboard::clear();
    const DeviceFacts facts = DeviceFacts::current();
    EXPECT_EQ(facts.version, "5.0");
    EXPECT_EQ(facts.systemName, "Linux");
    EXPECT_EQ(facts.systemVersion, engine::SystemInfo::kernelRelease());
    EXPECT_EQ(facts.model, engine::SystemInfo::osReleaseName());
    const std::string text = getDeviceInfoText();
    EXPECT_EQ(text, formatDeviceInfoText(facts));
    // Exactly one entry: getDeviceInfoText() records its text once, and neither collecting the
    // facts nor formatting them adds another.
    EXPECT_EQ(engine::Pasteboard::history(), std::vector<std::string>{text});
    engine::Pasteboard::clear();
}

TEST(PlatformQueriesTest, TheInternetIsReachableOnlyThroughAnInterfaceOtherThanLoopbackThatIsUp) {
    using engine::NetworkInterface;
    struct Case {
        const char* what;
        // Each interface is given as name, up, loopback, so {"eth0", true, false} is a wire that
        // is up.
        std::vector<NetworkInterface> interfaces;
        bool reachable;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"loopback only", {{"lo", true, true}}, false},
        {"loopback and a wire that is down", {{"lo", true, true}, {"eth0", false, false}}, false},
        {"a wire that is up", {{"lo", true, true}, {"eth0", true, false}}, true},
        {"wireless up, wire down", {{"eth0", false, false}, {"wlan0", true, false}}, true},
    };
    for (const Case& c : cases) {
        // The lambda refers to the current row, which is enough because the next pass replaces it.
        engine::NetworkReachability::setInterfaceLister([&c] { return c.interfaces; });
        EXPECT_EQ(isInternetReachable(), c.reachable) << c.what;
    }
    // Must come before the test returns, since the lister still refers to a row of the local
    // table. It also brings back the system's list for the check below.
    engine::NetworkReachability::setInterfaceLister(nullptr);

    // The system's own list always has loopback, up.
    bool loopbackUp = false;
    for (const NetworkInterface& interface : engine::NetworkReachability::listInterfaces()) {
        // One loopback interface that is up is enough; the names and the other interfaces vary by
        // machine.
        loopbackUp = loopbackUp || (interface.loopback && interface.up);
    }
    EXPECT_TRUE(loopbackUp);
}

} // namespace
