// What the event tracker keeps of its calls for the tests: the latest, in
// order, and never more however long a session runs.

#include "game/analytics/EventTracker.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(EventTrackerRecords, KeepTheLatestCallsInOrderAndStayBoundedInALongSession) {
    testsupport::ScratchTree tree;
    EventTracker* tracker = EventTracker::getInstance();
    tracker->clearRecords();
    const size_t kept = EventTracker::kKeptRecords;
    // While there are fewer, every call is kept.
    for (size_t i = 0; i < kept; ++i)
        tracker->trackEventWithStrings("Game", "Step", std::to_string(i));
    ASSERT_EQ(tracker->getRecords().size(), kept);
    EXPECT_EQ(tracker->getRecords().front(), "event Game/Step/0");
    // A session of many times as many calls keeps fewer than twice as many.
    const size_t calls = kept * 20 + 7;
    size_t most = 0;
    for (size_t i = kept; i < calls; ++i) {
        if (i % 3 == 0) {
            tracker->trackScreenView("Screen" + std::to_string(i), "", nullptr);
        } else {
            tracker->trackEventWithStrings("Game", "Step", std::to_string(i));
        }
        most = std::max(most, tracker->getRecords().size());
    }
    EXPECT_LT(most, 2 * kept);
    const std::vector<std::string>& records = tracker->getRecords();
    ASSERT_GE(records.size(), kept);
    // The last calls, oldest first.
    for (size_t back = 1; back <= kept; ++back) {
        const size_t i = calls - back;
        const std::string expected =
            i % 3 == 0 ? "screen Screen" + std::to_string(i) : "event Game/Step/" + std::to_string(i);
        EXPECT_EQ(records[records.size() - back], expected);
    }
    tracker->release();
}

} // namespace
