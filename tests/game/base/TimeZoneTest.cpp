/*
 * Checks that the local zone's name is taken from TZ or, when that is unset, from the target of
 * the localtime link. The India and London tests then compare that name exactly, with no regard to
 * the offset.
 */
#include "game/base/TimeZone.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>

// A leading colon and a zoneinfo folder are stripped, along with posix/ below it. Case and
// trailing spaces are kept, so "Asia/Kolkata " is not India, nor is "IST-5:30", whatever its
// offset.
TEST(TimeZoneTest, IndiaAndLondonAreExactZoneNames) {
    struct Case {
        const char* tz;
        const char* name;
        bool india;
        bool london;
    };
    const Case cases[] = {
        {"Asia/Kolkata", "Asia/Kolkata", true, false},
        {"Asia/Calcutta", "Asia/Calcutta", true, false},
        {":Asia/Kolkata", "Asia/Kolkata", true, false},
        {"Asia/Kolkata ", "Asia/Kolkata ", false, false},
        {"asia/kolkata", "asia/kolkata", false, false},
        {"Asia/Kolkata2", "Asia/Kolkata2", false, false},
        {"IST-5:30", "IST-5:30", false, false},
        {"Europe/London", "Europe/London", false, true},
        {"Europe/london", "Europe/london", false, false},
        {"GMT0BST", "GMT0BST", false, false},
        // A path inside a zoneinfo folder names the zone after that folder.
        {":/usr/share/zoneinfo/Asia/Kolkata", "Asia/Kolkata", true, false},
        {"/usr/share/zoneinfo/Europe/London", "Europe/London", false, true},
        {":/usr/share/zoneinfo/posix/Europe/London", "Europe/London", false, true},
    };
    for (const Case& c : cases) {
        // Lasts for one round of the loop, after which TZ is put back.
        testsupport::ScopedEnv zone("TZ", c.tz);
        EXPECT_EQ(getLocalTimeZoneName(), c.name) << '"' << c.tz << '"';
        EXPECT_EQ(isIndiaTimeZone(), c.india) << '"' << c.tz << '"';
        EXPECT_EQ(isLondonTimeZone(), c.london) << '"' << c.tz << '"';
    }
}

TEST(TimeZoneTest, WithoutTZTheZoneIsTheOneTheLocaltimeLinkPointsTo) {
    testsupport::ScratchTree tree;
    testsupport::ScopedEnv noZone("TZ", nullptr);
    const std::string link = tree.path("localtime");
    // symlink() stores the target as text without checking that it exists; the name is the part
    // after zoneinfo/.
    ASSERT_EQ(::symlink("../usr/share/zoneinfo/Asia/Calcutta", link.c_str()), 0);
    EXPECT_EQ(getLocalTimeZoneName(link), "Asia/Calcutta");
    // A missing path, a plain file and a link leading outside a zoneinfo folder give an empty
    // name.
    EXPECT_EQ(getLocalTimeZoneName(tree.path("no-link")), "");
    EXPECT_EQ(getLocalTimeZoneName(tree.writeFile("plain-file")), "");
    const std::string elsewhere = tree.path("elsewhere");
    ASSERT_EQ(::symlink("/opt/zones/Asia/Calcutta", elsewhere.c_str()), 0);
    EXPECT_EQ(getLocalTimeZoneName(elsewhere), "");
}
