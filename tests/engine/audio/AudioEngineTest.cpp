/*
 * Checks that a finish callback set for an id without a player is dropped: nothing printed,
 * nothing called, no copy kept. One test goes through AudioEngine, the other through
 * AudioEngineImpl, and both compare the owners of a shared counter before and after.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/audio/linux/AudioEngineImpl.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineImpl;
using engine::experimental::FinishCallback;

namespace {

// A callback that counts its calls and whose captured token shows every copy
// that is still alive.
struct Probe {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    FinishCallback callback() const {
        auto counter = calls;
        return [counter](int, const std::string&) { ++*counter; };
    }
};

} // namespace

TEST(AudioEngineFinishCallback, UnknownIdsAreIgnored) {
    Probe probe;
    const FinishCallback callback = probe.callback();
    // Two owners at this point, the probe and the callback's capture; a stored copy would make it
    // three.
    const long owners = probe.calls.use_count();
    testing::internal::CaptureStdout();
    // Zero, negative, small and extreme ids, each set twice in case the first call leaves an entry
    // behind.
    for (int id : {0, -1, 1, 42, INT_MAX, INT_MIN}) {
        AudioEngine::setFinishCallback(id, callback);
        AudioEngine::setFinishCallback(id, callback);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(*probe.calls, 0);
    // No copy was kept anywhere, and the caller's callback still works.
    EXPECT_EQ(probe.calls.use_count(), owners);
    callback(1, "a.wav");
    EXPECT_EQ(*probe.calls, 1);
}

TEST(AudioEngineFinishCallback, ImplementationIgnoresIdsWithoutPlayer) {
    AudioEngineImpl impl;
    Probe probe;
    const FinishCallback callback = probe.callback();
    const long owners = probe.calls.use_count();
    impl.setFinishCallback(3, callback);
    // An empty callback must be ignored just as quietly.
    impl.setFinishCallback(-3, FinishCallback());
    EXPECT_EQ(probe.calls.use_count(), owners);
    EXPECT_EQ(*probe.calls, 0);
}
