/*
 * Checks that the local zone's name is the TZ value without a leading colon, and that India is an
 * exact, case-sensitive match.
 */
#include "game/app/base/TimeZone.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

TEST(TimeZoneTest, IndiaIsExactlyKolkataOrCalcutta) {
    struct Case {
        const char* tz;
        const char* name;
        bool india;
    };
    // IST-5:30 has India's offset and still fails, because the name decides and not the offset.
    const Case cases[] = {
        {"Asia/Kolkata", "Asia/Kolkata", true},  {"Asia/Calcutta", "Asia/Calcutta", true},
        {":Asia/Kolkata", "Asia/Kolkata", true}, {"Asia/Kolkata ", "Asia/Kolkata ", false},
        {"asia/kolkata", "asia/kolkata", false}, {"Asia/Kolkata2", "Asia/Kolkata2", false},
        {"IST-5:30", "IST-5:30", false},         {"Europe/London", "Europe/London", false},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv zone("TZ", c.tz);
        EXPECT_EQ(getLocalTimeZoneName(), c.name) << '"' << c.tz << '"';
        EXPECT_EQ(isIndiaTimeZone(), c.india) << '"' << c.tz << '"';
    }
}
