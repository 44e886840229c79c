/*
 * Drives the voice-over factory, its voice-overs and the VoiceCounter frame by frame, and judges
 * them by log lines, play counts and the music volume. The fixture puts a small known duration
 * table and short sounds in place, so expected times can be worked out by hand. Tests ask the
 * factory for a voice-over, run frames up to a chosen moment with until(), then look. The factory
 * is a singleton whose current voice-over would outlive a test, so the fixture clears it before
 * and after.
 */
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/foundation/NotificationCenter.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/Weight.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/board/VoiceOver.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using leveltest::LevelTest;

constexpr const char* kTable = "Assets/audio/sounds/duration.json";

class VoiceOverTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    VoiceOverTest() { drawEveryFrame = false; }

    void SetUp() override {
        LevelTest::SetUp();
        // The steps below use the resource tree and the engine, which a skipped or failed base
        // set-up may not have made ready.
        if (IsSkipped() || HasFatalFailure()) return;
        // Clip lengths as the tests want them; the clips are short sounds.
        writeTable(R"({"./voiceOver/One.aac": 0.5, "./voiceOver/Two.aac": 0.3, "./numbers/12-2.aac": 1.25})");
        for (const char* clip : {"voiceOver/One.aac", "voiceOver/Two.aac", "numbers/12-2.aac", "voiceOver/Pause.aac"}) {
            tree->makeDir("res/Assets/audio/sounds/voiceOver");
            tree->makeDir("res/Assets/audio/sounds/numbers");
            // The sounds have one length whatever the table says, so the start times the tests
            // expect come from the table. Pause.aac gets a sound but no table entry.
            writeResource(std::string("Assets/audio/sounds/") + clip, apptest::wavBytes(0.2));
        }
        factory()->setCurrentVoiceOver(nullptr);
        // Music playing at the utility's full level (its volume, halved).
        writeResource("music.wav", apptest::wavBytes(2.0));
        sound::SimpleAudioEngine::getInstance()->playBackgroundMusic("music.wav", true);
        sound::SimpleAudioEngine::getInstance()->setBackgroundMusicVolume(0.5f);
    }
    void TearDown() override {
        factory()->setCurrentVoiceOver(nullptr);
        LevelTest::TearDown();
    }

    // The reload has to follow the write, as it makes the factory take up the new text. Tests also
    // call this midway to swap the table.
    void writeTable(const std::string& text) {
        tree->makeDir("res/Assets/audio/sounds");
        writeResource(kTable, text);
        factory()->reloadDurations();
    }

    static VoiceOverFactory* factory() { return VoiceOverFactory::getInstance(); }
    static float music() { return sound::SimpleAudioEngine::getInstance()->getBackgroundMusicVolume(); }

    // Frames until t seconds after the start (60 a second).
    void until(float t) {
        // The small allowance lets in a frame that ends on t despite rounding: until(0.1f) runs
        // six frames from zero, as 6/60 is 0.1. The clock carries on between calls, so a t already
        // reached runs no frame.
        while (elapsed + 1.0f / 60 <= t + 1e-4f) {
            frame();
            elapsed += 1.0f / 60;
        }
    }

    int plays(const std::string& path) const {
        // Matches whole log entries, line break included, and counts from the last log.clear(),
        // not from the start of the test.
        return static_cast<int>(std::count(log.begin(), log.end(), "Playing Sound: " + path + "\n"));
    }

    float elapsed = 0.0f;
};

TEST_F(VoiceOverTest, KeysOfDigitsAreNumberClipsAndTheRestPhrases) {
    struct Case {
        const char* key;
        const char* path;
        float duration;
    };
    // One letter is enough to make a key a phrase, as in 12a, and the empty key is no number
    // either. Both lack a table entry, so their length is 0.
    for (const Case& c : {Case{"12", "Assets/audio/sounds/numbers/12-2.aac", 1.25f},
                          Case{"12a", "Assets/audio/sounds/voiceOver/12a.aac", 0.0f},
                          Case{"", "Assets/audio/sounds/voiceOver/.aac", 0.0f},
                          Case{"One", "Assets/audio/sounds/voiceOver/One.aac", 0.5f}}) {
        VoiceOverDetail* detail = factory()->createVoiceOverDetail(c.key);
        EXPECT_EQ(detail->getPath(), c.path) << c.key;
        EXPECT_FLOAT_EQ(detail->getDuration(), c.duration) << c.key;
    }
    VoiceOver* voice = factory()->createVoiceOver({"One", "Two", "12"});
    // 0.5 + 0.3 + 1.25 = 2.05: the total covers the clips and leaves out the lead-in.
    EXPECT_FLOAT_EQ(voice->getTotalDuration(), 2.05f);
}

// A result without a praise line asks for the empty key and "Pause": the
// empty key names no clip, so none plays with an empty name.
TEST_F(VoiceOverTest, AnEmptyKeyIsLeftOutSoNoClipWithAnEmptyNamePlays) {
    VoiceOver* voice = factory()->playVoiceOver({"", "Pause"});
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getKeys(), std::vector<std::string>{"Pause"});
    until(1.0f);
    EXPECT_EQ(plays("Assets/audio/sounds/voiceOver/.aac"), 0);
    EXPECT_EQ(plays("Assets/audio/sounds/voiceOver/Pause.aac"), 1);
    EXPECT_TRUE(logged("Voice-over: a clip key with an empty name is left out"));
}

TEST_F(VoiceOverTest, ClipsFollowEachOtherAfterTheLeadInWithTheMusicDown) {
    const float full = music();
    ASSERT_FLOAT_EQ(full, 0.5f);
    VoiceOver* voice = factory()->playVoiceOver({"One", "Two"});
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getParent(), director->getRunningScene());
    const std::string one = "Assets/audio/sounds/voiceOver/One.aac";
    const std::string two = "Assets/audio/sounds/voiceOver/Two.aac";
    struct Check {
        float t;
        int one, two;
        bool playing;
    };
    // Lead-in 0.15 s, One 0.5 s, Two 0.3 s.
    for (const Check& c : {Check{0.12f, 0, 0, true}, Check{0.18f, 1, 0, true}, Check{0.62f, 1, 0, true},
                           Check{0.68f, 1, 1, true}, Check{0.92f, 1, 1, true}, Check{0.98f, 1, 1, false}}) {
        // One starts at 0.15 s, Two at 0.65 s, and the end is at 0.95 s. The checks stand 0.03 s,
        // about two frames, on either side of each of these moments.
        until(c.t);
        EXPECT_EQ(plays(one), c.one) << c.t;
        EXPECT_EQ(plays(two), c.two) << c.t;
        EXPECT_EQ(voice->isPlaying(), c.playing) << c.t;
        EXPECT_EQ(factory()->isPlaying(), c.playing) << c.t;
        // The volume is tested only between the lead-in and the end, where it must be under 5% of
        // full, here 0.025.
        if (c.t > 0.15f && c.playing) EXPECT_LT(music(), full * 0.05f) << c.t;
    }
    EXPECT_EQ(voice->getParent(), nullptr);
    // The voice-over ended at 0.95 s, so the music has a quarter of a second to come back to its
    // full level.
    until(1.2f);
    EXPECT_FLOAT_EQ(music(), full);
}

TEST_F(VoiceOverTest, StopTwiceAndReplacingKeepTheMusicDownAndDropTheOldOne) {
    const float full = music();
    VoiceOver* first = factory()->playVoiceOver({"One"});
    ASSERT_NE(first, nullptr);
    // Keeps the object alive for the checks made after the factory has replaced it.
    first->retain();
    until(0.1f);
    // Replaced while speaking, then a voice-over never played is replaced:
    // the music stays down for both.
    VoiceOver* idle = factory()->createVoiceOver({"Two"});
    idle->retain();
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(first->getParent(), nullptr);
    // Creating is enough to stop the current voice-over and take its place; nothing has to be
    // played for that.
    VoiceOver* last = factory()->createVoiceOver({"One"});
    EXPECT_FALSE(idle->isPlaying());
    EXPECT_EQ(factory()->getCurrentVoiceOver(), last);
    until(0.5f);
    // Nothing is speaking at this point, as the last voice-over was created but not played, so the
    // low volume must have been kept from the first.
    EXPECT_LT(music(), full * 0.05f);
    // Stopped with the music kept down, a second stop does not raise it.
    last->stop(true);
    last->stop(false);
    until(0.8f);
    EXPECT_LT(music(), full * 0.05f);
    EXPECT_EQ(plays("Assets/audio/sounds/voiceOver/Two.aac"), 0);
    first->release();
    idle->release();
}

TEST_F(VoiceOverTest, PlayingIsRefusedWhileOneHasNotStopped) {
    VoiceOver* speaking = factory()->playVoiceOver({"One"});
    ASSERT_NE(speaking, nullptr);
    // A refused call returns null and leaves the current voice-over as it was.
    EXPECT_EQ(factory()->playVoiceOver({"Two"}), nullptr);
    EXPECT_EQ(factory()->getCurrentVoiceOver(), speaking);
    // One ends at 0.15 + 0.5 = 0.65 s, so at 0.7 s the factory accepts a new voice-over.
    until(0.7f);
    EXPECT_NE(factory()->playVoiceOver({"Two"}), nullptr);
}

TEST_F(VoiceOverTest, ABrokenTableOrEntryGivesZeroAndALogLine) {
    // The table itself is valid here and just the value has the wrong type, so the message names
    // the entry.
    writeTable(R"({"./voiceOver/One.aac": "long"})");
    EXPECT_FLOAT_EQ(factory()->createVoiceOverDetail("One")->getDuration(), 0.0f);
    EXPECT_TRUE(logged("The duration of ./voiceOver/One.aac is not a number: it counts as 0 s"));
    for (const char* text : {"{\"./voiceOver/One.aac\": ", "", "[1, 2"}) {
        // Without clearing, the message logged for an earlier broken text would satisfy the check
        // for this one.
        log.clear();
        writeTable(text);
        EXPECT_TRUE(logged("The voice-over duration table cannot be read: every clip counts as 0 s")) << text;
        EXPECT_FLOAT_EQ(factory()->createVoiceOverDetail("One")->getDuration(), 0.0f) << text;
    }
    // A clip of no length still plays, the next one right after it.
    VoiceOver* voice = factory()->playVoiceOver({"One", "Two"});
    ASSERT_NE(voice, nullptr);
    // The last table written was unreadable, so both clips count as 0 s: they start and end at
    // 0.15 s, well before 0.2 s.
    until(0.2f);
    EXPECT_EQ(plays("Assets/audio/sounds/voiceOver/One.aac"), 1);
    EXPECT_EQ(plays("Assets/audio/sounds/voiceOver/Two.aac"), 1);
    EXPECT_FALSE(voice->isPlaying());
}

TEST_F(VoiceOverTest, WarningLinesPlayOnTheFirstFourthSeventhAndTenthCallUntilPowerChanges) {
    VoiceCounter* counter = VoiceCounter::create();
    counter->retain();
    retained.push_back(counter);
    const std::string scissors = "Assets/audio/sounds/voiceOver/You_are_out_of_scissors_1.aac";
    // Twelve calls play on 1, 4, 7 and 10, which gives the four plays below, while the request
    // count still reaches 12.
    for (int call = 1; call <= 12; ++call) {
        counter->playOutOfScissors();
        until(elapsed + 0.25f); // each line has ended before the next call
    }
    EXPECT_EQ(plays(scissors), 4);
    EXPECT_EQ(counter->getOutOfScissorsRequests(), 12);
    EXPECT_TRUE(logged("Current Out OF Scissors value: 12"));
    // Raises the glue count above zero first, so that the check after the notification shows a
    // real reset.
    counter->playNoGlueLeft();
    engine::__NotificationCenter::getInstance()->postNotification(PowerUpManager::kCountUpdated);
    EXPECT_EQ(counter->getOutOfScissorsRequests(), 0);
    EXPECT_EQ(counter->getNoGlueRequests(), 0);
    // Lets the glue line end, as a scissors line asked for while it speaks would be skipped.
    until(elapsed + 0.25f);
    counter->playOutOfScissors();
    until(elapsed + 0.25f);
    EXPECT_EQ(plays(scissors), 5);
    // A line is skipped while another voice-over speaks; the call still counts.
    counter->playOutOfScissors();
    counter->playOutOfScissors();
    // Calls two and three since the reset are passed over by the count. The fourth would be due,
    // but One is speaking, so the plays stay at 5 and the count becomes 4.
    factory()->playVoiceOver({"One"});
    counter->playOutOfScissors();
    until(elapsed + 1.0f);
    EXPECT_EQ(plays(scissors), 5);
    EXPECT_EQ(counter->getOutOfScissorsRequests(), 4);
}

TEST_F(VoiceOverTest, TheFrozenLineFollowsTheObjectsClass) {
    BaseLevel* level = playLevel(leveltest::playMap(20, {}));
    ASSERT_NE(level, nullptr);
    GameBoard* board = level->getGameBoard();
    VoiceCounter* counter = board->getVoiceCounter();
    struct Case {
        engine::Ref* object;
        const char* line;
    };
    const Case cases[] = {
        {FlyingWeight::create(board, 3, true, true), "FrozenBalloonsCannotBeDetached"},
        {Weight::create(board, 3, true, true), "FrozenWeightsCannotBeDetached"},
        {BlockFactory::createBlock(board, 3, true), "FrozenLogsCannotBeDetached"},
        {nullptr, nullptr},
    };
    // The objects are used across many frames below, so they are retained before the first one
    // runs.
    for (const Case& c : cases) {
        if (c.object) {
            c.object->retain();
            retained.push_back(c.object);
        }
    }
    // A voice-over still speaking from the level's start would make the first line be skipped.
    factory()->stopCurrentVoiceOver(false);
    for (const Case& c : cases) {
        // Back to a count that plays: 0, then 3, 6 and 9 by the skipped calls.
        const int before = counter->getFrozenRequests();
        log.clear();
        counter->playFrozenObjectCannotBeMoved(c.object);
        EXPECT_EQ(counter->getFrozenRequests(), before + 1);
        until(elapsed + 0.25f);
        if (c.line) {
            EXPECT_EQ(plays(std::string("Assets/audio/sounds/voiceOver/") + c.line + ".aac"), 1) << c.line;
        } else {
            // The null case comes at a count that would play, so silence here is due to the
            // missing object and not to the counting.
            EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                                     [](const std::string& l) { return l.rfind("Playing Sound:", 0) == 0; }));
        }
        // Two more calls bring the count to the next one that plays. Four cases of three calls
        // each make the 12 expected at the end.
        counter->playFrozenObjectCannotBeMoved(nullptr);
        counter->playFrozenObjectCannotBeMoved(nullptr);
    }
    EXPECT_EQ(counter->getFrozenRequests(), 12);
    EXPECT_TRUE(logged("Current Frozen weight value: 12"));
}

} // namespace
