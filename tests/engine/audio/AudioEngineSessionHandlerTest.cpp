/*
 * Puts an audio session handler through interruptions, resigns and returns to activity. Each step
 * posts a notice or calls the handler's listener, then compares the printed lines, the handler's
 * static flags, the current OpenAL context and, where it matters, the director's pause state. The
 * fixture steers the session's answers through hooks that read its own members. The flags,
 * s_ALContext, the session and the notification center are global, so SetUp has to put them in a
 * known state before the handler is made, and TearDown has to let go of them again.
 */
#include "engine/audio/linux/AudioEngineImpl.h"
#include "engine/audio/linux/AudioSession.h"
#include "engine/audio/linux/CDSoundEngine.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using engine::experimental::AudioEngineSessionHandler;
using engine::experimental::s_ALContext;

namespace {

// The handler over a director, with s_ALContext set to a context of its own
// (a sound engine's on the null output). Steps post the notices the
// platform would, and the output lines of each step are kept.
class AudioEngineSessionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These flags are static and outlive a handler, so a mark left by one test would change
        // which branch the next test's handler takes.
        AudioEngineSessionHandler::s_sessionInterrupted = false;
        AudioEngineSessionHandler::s_resumeOnBecomingActive = false;
        AudioEngineSessionHandler::s_pauseOnResignActive = false;
        owner = new CDSoundEngine;
        owner->init();
        // The tests count on this context being current once it is opened: several expect
        // contextRestored() before anything has restored it.
        s_ALContext = owner->openALContext();
        AudioSession::Hooks hooks;
        // The hooks read the members at the time of the call, so a test changes the session's
        // answer by assigning active or categoryWorks. They hold a pointer to the fixture, which
        // is why TearDown must drop them.
        hooks.applicationActive = [this] { return active; };
        hooks.setCategory = [this](const std::string&) { return categoryWorks; };
        AudioSession::getInstance()->setHooks(hooks);
        // Made last because construction already sets the session's category, through the hook
        // installed above.
        handler = new AudioEngineSessionHandler(engineThread.director());
    }
    void TearDown() override {
        // The handler goes first, so that no notice reaches it while the context is taken down.
        // s_ALContext is cleared before the engine that opened the context is released, so the
        // global does not outlast its owner.
        handler->release();
        s_ALContext = nullptr;
        owner->release();
        audiotest::resetAudio();
    }

    // Posts a notice and returns what the handler printed.
    std::string post(const char* name, Ref* object = nullptr) {
        // This works because observers run inside postNotification, before it returns. GoogleTest
        // allows one stdout capture at a time, so neither helper may be called while a test holds
        // a capture of its own.
        testing::internal::CaptureStdout();
        __NotificationCenter::getInstance()->postNotification(name, object);
        return testing::internal::GetCapturedStdout();
    }
    std::string interruption(int type) {
        testing::internal::CaptureStdout();
        AudioSession::postInterruption(type);
        return testing::internal::GetCapturedStdout();
    }

    // Two null pointers would also compare equal, so this says something only while s_ALContext is
    // set.
    bool contextRestored() const { return alcGetCurrentContext() == s_ALContext; }
    bool contextCleared() const { return alcGetCurrentContext() == nullptr; }

    audiotest::EngineThread engineThread;
    CDSoundEngine* owner = nullptr;
    // The fixture holds a reference that TearDown releases; a test that releases it early has to
    // put a new handler here.
    AudioEngineSessionHandler* handler = nullptr;
    // Changing this posts nothing: it is the answer the handler gets when it asks, and the
    // matching notice has to be posted separately.
    bool active = true;
    bool categoryWorks = true;
};

} // namespace

// A call during active use: the interruption only marks the coming resign,
// which clears the context; the end while inactive waits for the
// application to come back, which restores category, session and context.
TEST_F(AudioEngineSessionHandlerTest, CallDuringActiveUse) {
    EXPECT_EQ(AudioSession::getInstance()->category(), AudioSession::CategoryAmbient);
    EXPECT_EQ(interruption(AudioSession::InterruptionTypeBegan),
              "D/AudioEngine-inl (147): AVAudioSessionInterruptionTypeBegan, application == "
              "UIApplicationStateActive, pauseOnResignActive = true\n");
    EXPECT_TRUE(AudioEngineSessionHandler::s_pauseOnResignActive);
    EXPECT_TRUE(contextRestored());

    active = false;
    EXPECT_EQ(post(AudioSession::ApplicationWillResignActiveNotification),
              "D/AudioEngine-inl (177): UIApplicationWillResignActiveNotification\n"
              "D/AudioEngine-inl (181): UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)\n");
    // The resign uses up the mark, so a later ordinary resign will not clear the context again.
    EXPECT_FALSE(AudioEngineSessionHandler::s_pauseOnResignActive);
    EXPECT_TRUE(contextCleared());

    EXPECT_EQ(interruption(AudioSession::InterruptionTypeEnded),
              "D/AudioEngine-inl (170): AVAudioSessionInterruptionTypeEnded, application != "
              "UIApplicationStateActive, resumeOnBecomingActive = true\n");
    // Two flags work together here: the resume mark asks the next activation to restore the
    // context, and the cleared interrupted flag keeps that activation from pausing the director
    // instead.
    EXPECT_TRUE(AudioEngineSessionHandler::s_resumeOnBecomingActive);
    EXPECT_FALSE(AudioEngineSessionHandler::s_sessionInterrupted);
    EXPECT_TRUE(contextCleared());

    active = true;
    // Both settings are spoiled on purpose, so the checks after the notice show that the handler
    // put them back and not that they were still right.
    AudioSession::getInstance()->setActive(false);
    AudioSession::getInstance()->setCategory("Other");
    EXPECT_EQ(post(AudioSession::ApplicationDidBecomeActiveNotification),
              "D/AudioEngine-inl (187): UIApplicationDidBecomeActiveNotification\n"
              "D/AudioEngine-inl (191): UIApplicationDidBecomeActiveNotification, "
              "alcMakeContextCurrent(s_ALContext)\n");
    EXPECT_FALSE(AudioEngineSessionHandler::s_resumeOnBecomingActive);
    EXPECT_EQ(AudioSession::getInstance()->category(), AudioSession::CategoryAmbient);
    EXPECT_TRUE(AudioSession::getInstance()->isActive());
    EXPECT_TRUE(contextRestored());
    EXPECT_FALSE(engineThread.director()->isPaused());
}

// Coming back while the interruption goes on pauses the director; the end
// of the interruption, while active, restores the context and resumes it.
TEST_F(AudioEngineSessionHandlerTest, StillInterruptedPausesTheDirector) {
    // No resign follows this interruption, so the context is still current and the interrupted
    // flag is what decides the next step.
    interruption(AudioSession::InterruptionTypeBegan);
    EXPECT_TRUE(AudioEngineSessionHandler::s_sessionInterrupted);
    EXPECT_EQ(post(AudioSession::ApplicationDidBecomeActiveNotification),
              "D/AudioEngine-inl (187): UIApplicationDidBecomeActiveNotification\n"
              "D/AudioEngine-inl (203): Audio session is still interrupted, pause director!\n");
    EXPECT_TRUE(engineThread.director()->isPaused());

    // The handler has not cleared the context on this path, so the test does it; otherwise
    // contextRestored() below would hold even if the end of the interruption did nothing.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(interruption(AudioSession::InterruptionTypeEnded),
              "D/AudioEngine-inl (158): AVAudioSessionInterruptionTypeEnded, application == "
              "UIApplicationStateActive, alcMakeContextCurrent(s_ALContext)\n"
              "D/AudioEngine-inl (164): AVAudioSessionInterruptionTypeEnded, director was paused, try to resume "
              "it.\n");
    EXPECT_TRUE(contextRestored());
    EXPECT_FALSE(engineThread.director()->isPaused());
    EXPECT_FALSE(AudioEngineSessionHandler::s_sessionInterrupted);
}

TEST_F(AudioEngineSessionHandlerTest, InterruptionWhileInactiveClearsTheContextAtOnce) {
    active = false;
    EXPECT_EQ(interruption(AudioSession::InterruptionTypeBegan),
              "D/AudioEngine-inl (142): AVAudioSessionInterruptionTypeBegan, application != "
              "UIApplicationStateActive, alcMakeContextCurrent(nullptr)\n");
    EXPECT_TRUE(contextCleared());
    // A mark set now would stay behind and clear the context at some later resign that has no
    // interruption before it.
    EXPECT_FALSE(AudioEngineSessionHandler::s_pauseOnResignActive);
    // A resign with nothing marked only says so.
    EXPECT_EQ(post(AudioSession::ApplicationWillResignActiveNotification),
              "D/AudioEngine-inl (177): UIApplicationWillResignActiveNotification\n");
}

// When the category cannot be set on coming back, the context stays cleared.
TEST_F(AudioEngineSessionHandlerTest, CategoryFailureLeavesTheContextCleared) {
    // With the application inactive throughout, the beginning clears the context and the end
    // leaves the resume mark that the rest of this test needs.
    active = false;
    interruption(AudioSession::InterruptionTypeBegan);
    interruption(AudioSession::InterruptionTypeEnded);
    ASSERT_TRUE(AudioEngineSessionHandler::s_resumeOnBecomingActive);
    active = true;
    // Set after the handler was made, so its construction succeeded and just the return fails.
    categoryWorks = false;
    EXPECT_EQ(post(AudioSession::ApplicationDidBecomeActiveNotification),
              "D/AudioEngine-inl (187): UIApplicationDidBecomeActiveNotification\n"
              "D/AudioEngine-inl (191): UIApplicationDidBecomeActiveNotification, "
              "alcMakeContextCurrent(s_ALContext)\n"
              "E/AudioEngine-inl (195): Fail to set audio session.\n");
    EXPECT_TRUE(contextCleared());
    // The resume mark is spent even though the restore failed.
    EXPECT_FALSE(AudioEngineSessionHandler::s_resumeOnBecomingActive);
}

TEST_F(AudioEngineSessionHandlerTest, OtherNoticesAndTypesDoNothing) {
    // Shaped like a real interruption notice, with the number under the usual key, so the unknown
    // type is the one odd thing about it. The post after it carries no dictionary at all, which
    // the handler has to accept as well.
    __Dictionary* odd = __Dictionary::create();
    odd->setObject(__Integer::create(3), AudioSession::InterruptionTypeKey);
    EXPECT_EQ(post(AudioSession::InterruptionNotification, odd), "");
    EXPECT_EQ(post(AudioSession::InterruptionNotification), "");
    EXPECT_EQ(post(AudioSession::ApplicationWillTerminateNotification), "");
    EXPECT_FALSE(AudioEngineSessionHandler::s_sessionInterrupted);
    EXPECT_TRUE(contextRestored());
}

// The older session's callback: 1 clears the context, 0 reactivates and
// restores it (saying so when activation fails).
TEST_F(AudioEngineSessionHandlerTest, InterruptionListenerClearsAndRestores) {
    // Called directly with the handler as its first argument, so neither the notification center
    // nor the application's state takes part.
    AudioEngineSessionHandler::interruptionListener(handler, 1);
    EXPECT_TRUE(contextCleared());
    // Tried while the context is cleared, so a wrong turn into the restoring branch would show.
    AudioEngineSessionHandler::interruptionListener(handler, 2);
    EXPECT_TRUE(contextCleared());
    AudioSession::Hooks failing;
    failing.setActive = [](bool) { return false; };
    AudioSession::getInstance()->setHooks(failing);
    testing::internal::CaptureStdout();
    // A failed activation is reported but does not stop the restore: the context must be current
    // again afterwards.
    AudioEngineSessionHandler::interruptionListener(handler, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error setting audio session active! -1\n");
    EXPECT_TRUE(contextRestored());
}

// Gone, the handler hears nothing more; made while the category cannot be
// set, it says so.
TEST_F(AudioEngineSessionHandlerTest, ObservesOnlyWhileItLives) {
    // This drops the fixture's reference, and the handler must stop observing as it is destroyed.
    // The interrupted flag would turn true if it still heard the notice.
    handler->release();
    EXPECT_EQ(interruption(AudioSession::InterruptionTypeBegan), "");
    EXPECT_FALSE(AudioEngineSessionHandler::s_sessionInterrupted);
    categoryWorks = false;
    testing::internal::CaptureStdout();
    // Stored in the member so that TearDown again has a handler to release.
    handler = new AudioEngineSessionHandler(engineThread.director());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "E/AudioEngine-inl (122): Fail to set audio session.\n");
}
