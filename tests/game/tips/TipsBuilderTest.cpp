/*
 * Checks how a tips file becomes a chain of tips and what a level does when the file cannot be
 * used. The file tests write JSON into the bundle's tips folder and name it through the level
 * configuration. They then call TipsBuilder directly, to see the chain or the exception, or go
 * through startLevelTips, which turns a failure into one log line and the finished notification.
 * One test runs real levels from map to scene through the same hook. The voice tests at the end
 * call static functions and need no file.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelLimits.h"
#include "game/tips/Tip.h"
#include "game/tips/TipsBuilder.h"
#include "game/tips/VoiceTips.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/UserInputObject.h"
#include "tests/game/tips/TipsTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <algorithm>
#include <list>
#include <string>
#include <vector>

namespace {

using tipstest::TipsTest;

// The board is made bare, with a configuration but no level around it, so the builder and the hook
// can be run without a scene.
class TipsBuilderTest : public TipsTest {
protected:
    void SetUp() override {
        TipsTest::SetUp();
        // A skip or fatal failure in the base returns only from the base's SetUp, so it is asked
        // for again here; board then stays null.
        if (IsSkipped() || HasFatalFailure()) return;
        board = GameBoard::create();
        board->retain();
        LevelConfiguration* configuration = LevelConfiguration::create();
        board->setLevelConfiguration(configuration);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a skipped or failed SetUp, when there is no board to
        // release.
        if (board) board->release();
        TipsTest::TearDown();
    }
    void name(const std::string& onboarding) {
        board->getLevelConfiguration()->setOnboardingName(onboarding);
    }

    // The types of the chain built, in order; the chain is then released
    // unstarted.
    std::vector<std::string> built() {
        // Stays empty when buildTips returns null, so a level without tips compares equal to an
        // empty list.
        std::vector<std::string> types;
        Tip* tip = TipsBuilder::create()->buildTips(board);
        while (tip) {
            types.push_back(tip->getTypeName());
            // The next tip is read before the release, which may destroy the tip that holds the
            // pointer.
            Tip* next = tip->getNext();
            tip->release();
            tip = next;
        }
        return types;
    }

    GameBoard* board = nullptr;
};

// Order and skipping are judged by type names alone. A missing file makes buildTips throw, so an
// empty result for the names with slashes or dots also shows that they were turned down before any
// read.
TEST_F(TipsBuilderTest, ChainsTheKnownTypesOfTheFileInOrder) {
    const std::string tap = R"({"type": "TapBlockFactory"})";
    const std::string voice = R"({"type": "PlayVoice", "voice": "a"})";
    const struct {
        const char* what;
        std::string onboarding;
        std::string file;
        std::vector<std::string> types;
    } cases[] = {
        {"no onboarding name: no file is read", "", chain({tap}), {}},
        {"an empty list", "t", chain({}), {}},
        {"only unknown types (the case differs)", "t", chain({R"({"type": "tapBlockFactory"})"}), {}},
        {"A, X, B is A then B",
         "t",
         chain({tap, R"({"type": "Nothing"})", voice}),
         {"TapBlockFactory", "PlayVoice"}},
        {"keys besides AfterStart are not read",
         "t",
         R"({"Other": 1, "AfterStart": [{"type": "SliceBlock"}]})",
         {"SliceBlock"}},
        {"a name with a slash names no file", "../t", chain({tap}), {}},
        {"a name with a backslash names no file", "a\\t", chain({tap}), {}},
        {"a name with dots names no file", "..", chain({tap}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeTips("t", c.file);
        // The same text is also stored under the empty name, as ".json", so the first row has no
        // tips because of its name and not because a file is lacking.
        writeTips("", c.file);
        name(c.onboarding);
        EXPECT_EQ(built(), c.types);
    }
    EXPECT_TRUE(logged("Tips: the onboarding name \"../t\" is no tips file name; the level has no tips"));
}

// Fractions are cut toward zero, not rounded: 6.9 gives 6 and -2.5 gives -2, where rounding down
// would give -3. A missing repeatAfter counts as 0.
TEST_F(TipsBuilderTest, ReadsRepeatAfterAtBuildAndTruncatesIntegerKeys) {
    writeTips("t", chain({R"({"type": "DragDropBlock", "dragNodeTag": 6.9, "dropNodeTag": -2.5})",
                          R"({"type": "DragDropBlock", "repeatAfter": 2.5})"}));
    name("t");
    Tip* first = TipsBuilder::create()->buildTips(board);
    ASSERT_NE(first, nullptr);
    Tip* second = first->getNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getRepeatAfter(), 0.0f);
    EXPECT_EQ(second->getRepeatAfter(), 2.5f);
    EXPECT_EQ(first->readInteger("dragNodeTag"), 6);
    EXPECT_EQ(first->readInteger("dropNodeTag"), -2);
    // Keys of the type are read when used: a missing one fails then.
    EXPECT_THROW(second->readInteger("dragNodeTag"), json::invalid_index);
    EXPECT_EQ(second->getNext(), nullptr);
    second->release();
    first->release();
}

// Each row goes through both paths: the builder lets the reader's exception out, and the hook then
// meets the same file and must absorb it.
TEST_F(TipsBuilderTest, ReadingErrorsLeaveTheBuilderAndTheLevelHookEndsTheTips) {
    // AnyReaderError has two uses: in a row it accepts whichever reader exception comes, and as
    // the starting value below it stands for nothing caught yet. Parser is a json::exception that
    // is neither of the two narrower kinds.
    enum Raised { Parser, Missing, WrongKind, AnyReaderError };
    const struct {
        const char* what;
        std::string file;
        Raised raised;
    } cases[] = {
        {"malformed text", R"({"AfterStart": [)", Parser},
        // The reader reads no text as a value that is no object.
        {"a missing file reads as empty text", "", AnyReaderError},
        {"the root is no object", "[]", WrongKind},
        {"no AfterStart", "{}", Missing},
        {"AfterStart no array", R"({"AfterStart": {}})", WrongKind},
        {"an element no object", R"({"AfterStart": [1]})", WrongKind},
        {"a type that is an object", R"({"AfterStart": [{"type": {}}]})", WrongKind},
        {"no type", R"({"AfterStart": [{"repeatAfter": 1}]})", Missing},
        {"repeatAfter text", R"({"AfterStart": [{"type": "SliceBlock", "repeatAfter": "1"}]})", WrongKind},
        {"a bad tip after a good one", R"({"AfterStart": [{"type": "SliceBlock"}, {"type": []}]})",
         WrongKind},
    };
    bridgetest::NotificationCounter finished(Tip::kFinishedExecutingTips);
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty text stands for no file at all: nothing is written, and the name points to a
        // file that does not exist.
        if (c.file.empty()) {
            name("absent");
        } else {
            writeTips("t", c.file);
            name("t");
        }
        // The narrower exceptions are caught ahead of json::exception, so that a missing key or a
        // wrong kind is not recorded as a parser error.
        Raised raised = AnyReaderError;
        try {
            TipsBuilder::create()->buildTips(board);
            ADD_FAILURE() << "no exception";
        } catch (const json::invalid_index&) {
            raised = Missing;
        } catch (const json::invalid_type_cast&) {
            raised = WrongKind;
        } catch (const json::exception&) {
            raised = Parser;
        }
        if (c.raised != AnyReaderError) EXPECT_EQ(raised, c.raised);
        // The level's hook: one log line, the tips over, the level goes on.
        log.clear();
        startLevelTips(board);
        // The counter outlives the rows, so the total must grow by exactly one in each; a row that
        // finished twice or not at all fails here.
        EXPECT_EQ(finished.count, ++expected);
        int lines = 0;
        // rfind from position 0 is a prefix test, and its result adds 0 or 1 to the count.
        for (const std::string& line : log)
            lines += line.rfind("Tips: Game-Assets/json/gameSceneTips/", 0) == 0;
        EXPECT_EQ(lines, 1);
        // Two rows raise Missing; the text of the file picks the one without AfterStart, since the
        // other lacks "type" and would name a different key.
        if (c.raised == Missing && c.file == "{}") {
            EXPECT_TRUE(
                logged("Tips: Game-Assets/json/gameSceneTips/t.json cannot be read at key \"AfterStart\"; "
                       "the level goes on without its tips"));
        }
        // The malformed text is 16 characters long, so offset 16 is its end: the parser ran out of
        // input inside the open array.
        if (c.raised == Parser) {
            EXPECT_TRUE(
                logged("Tips: Game-Assets/json/gameSceneTips/t.json cannot be read at offset 16; the level "
                       "goes on without its tips"));
        }
    }
}

// The chain builds without error, because keys of a type are read only when used. The failure
// comes while the first tip starts, and the second must not take over.
TEST_F(TipsBuilderTest, ABadKeyAtStartEndsTheChainWithOneLineAndTheTipsFinished) {
    // CollectPowerUp needs its start notification as it starts.
    writeTips("t", chain({R"({"type": "CollectPowerUp", "power_up_tag": 16})", R"({"type": "SliceBlock"})"}));
    name("t");
    // Registered before the start, since the notification is posted during startLevelTips.
    bridgetest::NotificationCounter finished(Tip::kFinishedExecutingTips);
    startLevelTips(board);
    EXPECT_EQ(finished.count, 1);
    EXPECT_TRUE(
        logged("Tips: Game-Assets/json/gameSceneTips/t.json: tip \"CollectPowerUp\" cannot be read at key "
               "\"startNotification\"; the level goes on without its tips"));
    // Nothing of the chain is left to hear the level's notifications.
    engine::__NotificationCenter::getInstance()->postNotification("exit_level");
    // A second finish would mean that the ended chain still reacted to the level.
    EXPECT_EQ(finished.count, 1);
}

// Tests both sides of the limit: 64 tips are built, 65 are refused.
TEST_F(TipsBuilderTest, TipsBeyondWhatALevelMayHoldAreRefusedBeforeAnyIsBuilt) {
    using levellimits::kMaxTips;
    const std::string tap = R"({"type": "TapBlockFactory"})";
    name("t");
    // As many as a level may hold: all built.
    writeTips("t", chain(std::vector<std::string>(kMaxTips, tap)));
    EXPECT_EQ(built().size(), static_cast<size_t>(kMaxTips));
    // One more, or a file too large to read: none built, and the level's
    // hook goes on without tips.
    const std::string padded =
        chain({tap}) + std::string(static_cast<size_t>(levellimits::kMaxTipsFileBytes), ' ');
    // The padding is spaces after valid JSON, so size is the only reason to refuse it. The chain
    // of one tip takes 45 bytes, which makes 45 + 65536 = 65581 bytes in the message.
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {chain(std::vector<std::string>(kMaxTips + 1, tap)), "it holds 65 tips, more than 64"},
        {padded, "its file of " + std::to_string(padded.size()) + " bytes is larger than 65536"},
    };
    bridgetest::NotificationCounter finished(Tip::kFinishedExecutingTips);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        writeTips("t", c.file);
        EXPECT_THROW(TipsBuilder::create()->buildTips(board), TipsOverLimit);
        // Empties the log after the direct call, so the line looked for can only come from the
        // hook.
        log.clear();
        startLevelTips(board);
        EXPECT_TRUE(logged("Tips: Game-Assets/json/gameSceneTips/t.json is refused: " + c.reason +
                           "; the level goes on without its tips"))
            << ::testing::PrintToString(log);
    }
    // One finish for each file, from the hook; the direct builds throw and post none.
    EXPECT_EQ(finished.count, 2);
}

// The launch's hook from the level to its tips, for one test.
struct LevelTipsHook {
    // The starter is static in BaseLevel and so shared by all levels; the destructor clears it
    // even when an assertion ends the test early, and later tests start without it.
    LevelTipsHook() { BaseLevel::setTipsStarter(&startLevelTips); }
    ~LevelTipsHook() { BaseLevel::setTipsStarter(nullptr); }
};

// Uses the plain TipsTest fixture because each level brings its own board. The tip's effect on one
// block tells whether the chain ran.
TEST_F(TipsTest, ALevelWhoseTipsFileCannotBeUsedIsPlayedWithoutItsTips) {
    LevelTipsHook hook;
    // The tip hides the loose blocks as soon as it starts.
    const std::string hide = R"({"type": "SetVisibilityOfUserInputObjects", "isVisible": false})";
    const std::string padding(static_cast<size_t>(levellimits::kMaxTipsFileBytes), ' ');
    // The document's own object adds one level around these arrays, so the whole text is
    // kMaxNesting + 1 deep. They sit under a key the builder does not read, so the refusal
    // concerns the whole file.
    const std::string deep = deepnesting::nested(engine::kMaxNesting, "[", "", "]");
    struct Case {
        // Serves as tips file name, map name and the map's onboarding setting, which ties the
        // three together.
        const char* name;
        std::string file;
        std::string why; // what the line says after the file's path
    };
    const std::vector<Case> cases = {
        {"good", chain({hide}), ""},
        {"large", chain({hide}) + padding,
         "is refused: its file of " + std::to_string(chain({hide}).size() + padding.size()) +
             " bytes is larger than 65536"},
        {"crowded", chain(std::vector<std::string>(levellimits::kMaxTips + 1, hide)),
         "is refused: it holds 65 tips, more than 64"},
        {"broken", "{\"AfterStart\": [" + hide, "cannot be read at offset"},
        {"deep", "{\"AfterStart\": [" + hide + "], \"more\": " + deep + "}", "cannot be read at offset"},
    };
    std::vector<LevelTest::Row> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        writeTips(cases[i].name, cases[i].file);
        const std::string map = std::string(cases[i].name) + ".tmx";
        writeLevelMap(map, bridgetest::bridgeMap(20, {bridgetest::Gap{4, 3, "3"}},
                                                 {bridgetest::blockAt(3, 250, 150)},
                                                 {{"onboarding", cases[i].name}}));
        // Levels count from 1 while the cases count from 0, so case 0 is level 1; the loop below
        // adds the same 1.
        rows.push_back({static_cast<int>(i) + 1, "BRIDGE", map});
    }
    seed(rows);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Made anew for each level and before it is pushed, so its count covers this level alone.
        bridgetest::NotificationCounter finished(Tip::kFinishedExecutingTips);
        log.clear();
        BaseLevel* level = nullptr;
        // A fatal assertion inside the lambda would leave only the lambda, so null is tested there
        // and asserted afterwards.
        const std::string output = deepnesting::logOf([&] {
            level = pushLevel(static_cast<int>(i) + 1);
            if (level) load();
        });
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(level->isLoaded());
        EXPECT_FALSE(level->wasRefused());
        const std::list<UserInputObject*> blocks = getUserInputObjectsWithTag(level, kTagUserInputObject);
        // Fatal, because front() below needs a block to exist.
        ASSERT_EQ(blocks.size(), 1u);
        // The space after ".json" matters: a line about a single tip goes on with a colon there
        // and is not counted.
        const std::string line = "Tips: Game-Assets/json/gameSceneTips/" + std::string(c.name) + ".json ";
        int lines = 0;
        for (const std::string& each : log) lines += each.rfind(line, 0) == 0;
        if (c.why.empty()) {
            // The control: its tip runs.
            EXPECT_FALSE(blocks.front()->isVisible());
            EXPECT_EQ(lines, 0);
        } else {
            // No tip ran, the tips are over, and one line says why.
            EXPECT_TRUE(blocks.front()->isVisible());
            EXPECT_EQ(finished.count, 1);
            EXPECT_EQ(lines, 1) << ::testing::PrintToString(log);
            // Start and end of the line are checked, and what lies between, such as the parser's
            // offset, is left open.
            const bool said = std::any_of(log.begin(), log.end(), [&](const std::string& each) {
                return each.rfind(line + c.why, 0) == 0 &&
                       each.find("; the level goes on without its tips\n") != std::string::npos;
            });
            EXPECT_TRUE(said) << ::testing::PrintToString(log);
        }
        // The nesting refusal is a separate line on standard output, so it is sought in the
        // captured output.
        if (std::string(c.name) == "deep") {
            EXPECT_TRUE(deepnesting::holdsRefusal(output, "game JSON", "Game-Assets/json/gameSceneTips/deep.json"));
        }
        // The level is taken off and two frames run before the next one is pushed.
        director->popScene();
        frames(2);
    }
}

// An empty key at the start or between commas is kept, one after the last comma is dropped, and
// spaces are not trimmed: "a,,b" gives three keys, "a," only one.
TEST_F(TipsBuilderTest, VoiceKeysSplitAtEveryComma) {
    const struct {
        const char* voice;
        std::vector<std::string> keys;
    } cases[] = {
        {"a", {"a"}}, {"a,b", {"a", "b"}},       {"a,,b", {"a", "", "b"}}, {",a", {"", "a"}}, {"a,", {"a"}},
        {"", {}},     {" a , b", {" a ", " b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayVoiceTip::splitVoiceKeys(c.voice), c.keys) << c.voice;
}

// Tag 3 has no lines of its own and gets those of tag 16, which pins the fallback for other tags.
TEST_F(TipsBuilderTest, VoiceLinesByPowerUpTag) {
    const struct {
        int tag;
        const char* collect;
        const char* highlight;
    } cases[] = {
        {16, "scissors help you cut blocks_1", "How_many_times_you_can_cut_the_logs_1"},
        {17, "Glue helps you join blocks_1", "How_many_times_you_can_glue_the_logs_1"},
        {25, "balloons_help_you_put_out_the_fire", "you_have_limited_balloons_use_them_wisely"},
        {3, "scissors help you cut blocks_1", "How_many_times_you_can_cut_the_logs_1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            CollectPowerUpTip::collectVoice(c.tag),
            (std::vector<std::string>{"Look here_1", "you found some help", "Pause", c.collect, "Pause"}))
            << c.tag;
        EXPECT_EQ(HighlightPowerUpPanelTip::highlightLine(c.tag), c.highlight) << c.tag;
    }
}

} // namespace
