#include "engine/network/internal/TransferWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using engine::network::TransferLimits;
using engine::network::internal::TransferWatch;
using std::chrono::milliseconds;

namespace {

TransferLimits limits(uint32_t floor, milliseconds window, milliseconds deadline) {
    TransferLimits l;
    l.minBytesPerSecond = floor;
    l.speedWindow = window;
    l.deadline = deadline;
    return l;
}

} // namespace

TEST(TransferWatch, HoldsTheSpeedFloorPerWindowAndTheDeadline) {
    struct Step {
        int atMs;
        uint64_t bytes;
        const char* failure; // null: the transfer goes on
    };
    struct Case {
        const char* label;
        TransferLimits limits;
        long timeoutSeconds;
        std::vector<Step> steps;
    };
    const milliseconds second(1000);
    const milliseconds none(0);
    const Case cases[] = {
        {"steady above the floor",
         limits(32, second, none),
         30,
         {{500, 10, nullptr}, {1000, 40, nullptr}, {2000, 80, nullptr}, {3000, 112, nullptr}}},
        {"a drip fails when its window ends",
         limits(32, second, none),
         30,
         {{500, 1, nullptr}, {999, 2, nullptr}, {1000, 2, "too slow"}}},
        {"a late look measures the time that passed", limits(32, second, none), 30, {{2500, 70, "too slow"}}},
        {"enough over a late look", limits(32, second, none), 30, {{2500, 90, nullptr}}},
        {"each window is measured afresh",
         limits(32, second, none),
         30,
         {{1000, 40, nullptr}, {2000, 50, "too slow"}}},
        {"no floor", limits(0, second, none), 30, {{100000, 0, nullptr}}},
        {"the deadline comes from the time-out",
         limits(0, second, none),
         2,
         {{2 * 1000 * TransferLimits::kDeadlineFactor - 1, 0, nullptr},
          {2 * 1000 * TransferLimits::kDeadlineFactor, 0, "deadline"}}},
        {"a deadline of its own",
         limits(0, second, milliseconds(500)),
         30,
         {{499, 0, nullptr}, {500, 0, "deadline"}}},
        {"the deadline holds a fast transfer too",
         limits(32, second, milliseconds(1500)),
         30,
         {{1000, 1000000, nullptr}, {1500, 2000000, "deadline"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TransferWatch::Clock::time_point start{};
        TransferWatch watch(c.limits, c.timeoutSeconds, start);
        for (const Step& step : c.steps) {
            const std::string reason = watch.check(step.bytes, start + milliseconds(step.atMs));
            if (step.failure)
                EXPECT_NE(reason.find(step.failure), std::string::npos) << step.atMs << ": " << reason;
            else
                EXPECT_EQ(reason, "") << step.atMs;
        }
    }
}
